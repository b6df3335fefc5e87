/*
 * Asks which conditions a deletion of lines should use and only reports the answer: the caller
 * runs the dialog and then reads ByQuantity and ByPrice. Both check boxes share one handler that
 * keeps BtOk in step with them.
 */
#include "estimate/DelMeisai.h"

#include "platform/ui/FormRelease.h"

#include "ui_DelMeisai.h"

TFrDelMei::TFrDelMei(QWidget *parent) : QDialog(parent), ui(new Ui::TFrDelMei)
{
    ui->setupUi(this);
    // clicked is emitted for the user's clicks but not for setChecked, so code that ticks a box
    // must call CbSuClick itself.
    connect(ui->CbSu, &QCheckBox::clicked, this, &TFrDelMei::CbSuClick);
    connect(ui->CbTan, &QCheckBox::clicked, this, &TFrDelMei::CbSuClick);
    connect(ui->BtOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrDelMei::~TFrDelMei()
{
    ui::releaseForm(this, ui);
}

bool TFrDelMei::ByQuantity() const
{
    return ui->CbSu->isChecked();
}

bool TFrDelMei::ByPrice() const
{
    return ui->CbTan->isChecked();
}

void TFrDelMei::CbSuClick()
{
    ui->BtOk->setEnabled(ui->CbSu->isChecked() || ui->CbTan->isChecked());
}
