/*
 * Asks for the carry-over's option: BtOk accepts, Button2 rejects, and Option gives 1 when
 * RadioGroup1Item1 is checked, otherwise 0.
 */
#include "estimate/Kurikosi.h"

#include "platform/ui/FormRelease.h"

#include "ui_Kurikosi.h"

TFrKuri1::TFrKuri1(QWidget *parent) : QDialog(parent), ui(new Ui::TFrKuri1)
{
    ui->setupUi(this);
    connect(ui->BtOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrKuri1::~TFrKuri1()
{
    ui::releaseForm(this, ui);
}

qint16 TFrKuri1::Option() const
{
    return ui->RadioGroup1Item1->isChecked() ? 1 : 0;
}
