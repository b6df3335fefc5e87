/*
 * Holds two radio groups and passes their choices in and out as button indexes. Nothing here
 * stores a choice, so the caller has to read both getters after the dialog is accepted.
 */
#include "estimate/MisDrv.h"

#include "core/ZMGlobals.h"
#include "estimate/RadioItems.h"
#include "platform/ui/FormRelease.h"

#include "ui_MisDrv.h"

TFrMisDrv::TFrMisDrv(QWidget *parent) : QDialog(parent), ui(new Ui::TFrMisDrv)
{
    ui->setupUi(this);
    kinHa_ = radioItems(ui->rKinHa);
    taniPer_ = radioItems(ui->rTaniPer);
    connect(ui->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BtIni, &QPushButton::clicked, this, [this] { BtIniClick(); });
}

TFrMisDrv::~TFrMisDrv()
{
    ui::releaseForm(this, ui);
}

int TFrMisDrv::KinHaIndex() const
{
    // -1 while no button of the group is checked.
    return kinHa_->checkedId();
}

void TFrMisDrv::SetKinHaIndex(int index)
{
    // An index without a button leaves the current choice as it is.
    if (QAbstractButton *button = kinHa_->button(index))
        button->setChecked(true);
}

int TFrMisDrv::TaniPerIndex() const
{
    return taniPer_->checkedId();
}

void TFrMisDrv::SetTaniPerIndex(int index)
{
    if (QAbstractButton *button = taniPer_->button(index))
        button->setChecked(true);
}

void TFrMisDrv::Button2Click()
{
    accept();
}

void TFrMisDrv::BtIniClick()
{
    // The items count from 0 and KinHa from 1: a KinHa of 1 checks item 0.
    SetKinHaIndex(KinHa - 1);
    SetTaniPerIndex(TaniPer);
}
