/*
 * Lets the user pick the print layout of the level row the given table stands on, and posts it to
 * that row on OK.
 */
#include "estimate/SelLayout.h"

#include "platform/db/Table.h"
#include "platform/ui/FormRelease.h"

#include "ui_SelLayout.h"

TFrmLay::TFrmLay(Table &levels, const QString &levelName, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrmLay), levels_(levels)
{
    ui->setupUi(this);
    ui->EdKouMei->setText(levelName);
    const int layout = levels_.FieldByName("fLayout").AsInteger();
    // Item 1 stands for layout 3, so layout 5 selects item 3 and BtOkClick turns item 3 back into
    // 5.
    if (layout > 0 && layout - 2 < ui->CbLayout->count())
        ui->CbLayout->setCurrentIndex(layout - 2);
    connect(ui->BtOk, &QPushButton::clicked, this, &TFrmLay::BtOkClick);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmLay::~TFrmLay()
{
    ui::releaseForm(this, ui);
}

void TFrmLay::BtOkClick()
{
    const int item = ui->CbLayout->currentIndex();
    levels_.Edit();
    levels_.FieldByName("fLayout").SetAsInteger(item <= 0 ? 0 : item + 2);
    levels_.Post();
    accept();
}
