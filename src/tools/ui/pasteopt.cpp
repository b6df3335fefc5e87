/*
 * Turns the choice between two buttons into the dialog's result, accepted for Button1 and rejected
 * for Button2; Escape, which rejects a QDialog, counts as Button2.
 */
#include "tools/ui/pasteopt.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRelease.h"

#include "ui_pasteopt.h"

TFrmPst::TFrmPst(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmPst)
{
    ui->setupUi(this);
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    ui::beep(ui::Beep::Information);
}

TFrmPst::~TFrmPst()
{
    ui::releaseForm(this, ui);
}
