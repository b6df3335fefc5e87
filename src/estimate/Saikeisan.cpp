/*
 * Lets the user choose whether a full recalculation replaces the composite prices and by which
 * rule; the choice reaches CompositeOption on OK, while cancelling leaves that field as it was.
 */
#include "estimate/Saikeisan.h"

#include "platform/ui/FormRelease.h"

#include "ui_Saikeisan.h"

TFrSai1::TFrSai1(QWidget *parent) : QDialog(parent), ui(new Ui::TFrSai1)
{
    ui->setupUi(this);
    connect(ui->CbFuku1, &QCheckBox::toggled, this, &TFrSai1::CbFuku1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrSai1::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrSai1::~TFrSai1()
{
    ui::releaseForm(this, ui);
}

void TFrSai1::CbFuku1Click()
{
    const bool on = ui->CbFuku1->isChecked();
    for (QRadioButton *button : {ui->RbFuk1, ui->RbFuk2, ui->RbFuk3})
        button->setEnabled(on);
}

void TFrSai1::Button1Click()
{
    // With the box ticked the third button is the fallback, so 3 also results if none of the three
    // is checked.
    CompositeOption = !ui->CbFuku1->isChecked() ? 0
        : ui->RbFuk1->isChecked()               ? 1
        : ui->RbFuk2->isChecked()               ? 2
                                                : 3;
    accept();
}
