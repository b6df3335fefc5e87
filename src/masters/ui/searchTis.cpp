/*
 * Collects up to three search texts and reports through the dialog result whether there is
 * anything to search for; the caller reads the edits afterwards.
 */
#include "masters/ui/searchTis.h"

#include "platform/ui/KeyFilter.h"

#include "ui_searchTis.h"

TFrSearchTis::TFrSearchTis(QWidget *parent) : QDialog(parent), ui(new Ui::TFrSearchTis)
{
    ui->setupUi(this);
    ui::closeInputMethod(ui->EdTel1);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrSearchTis::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    if (parent)
        move(parent->window()->geometry().center() - rect().center());
}

// Defined here because the unique_ptr needs the complete Ui type to delete it.
TFrSearchTis::~TFrSearchTis() = default;

QLineEdit *TFrSearchTis::EdTei1() const
{
    return ui->EdTei1;
}

QLineEdit *TFrSearchTis::EdTei2() const
{
    return ui->EdTei2;
}

QLineEdit *TFrSearchTis::EdTel1() const
{
    return ui->EdTel1;
}

void TFrSearchTis::Button1Click()
{
    // Texts are not trimmed, so a single space counts as filled.
    const bool any = !ui->EdTei1->text().isEmpty() || !ui->EdTei2->text().isEmpty()
        || !ui->EdTel1->text().isEmpty();
    done(any ? Accepted : Rejected);
}
