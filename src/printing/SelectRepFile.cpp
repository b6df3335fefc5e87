/*
 * Lets the user tick entries of a list and closes with accept or reject; the caller fills and
 * reads the list through CkRep2 and sets FrSelRep, which the destructor empties.
 */
#include "printing/SelectRepFile.h"

#include "platform/ui/FormRelease.h"

#include "ui_SelectRepFile.h"

TFrSelRep *FrSelRep = nullptr;

TFrSelRep::TFrSelRep(QWidget *parent) : QDialog(parent), ui(new Ui::TFrSelRep)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrSelRep"));
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrSelRep::~TFrSelRep()
{
    if (FrSelRep == this)
        FrSelRep = nullptr;
    ui::releaseForm(this, ui);
}

QListWidget *TFrSelRep::CkRep2() const
{
    return ui->CkRep2;
}
