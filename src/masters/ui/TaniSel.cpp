/*
 * Lets the user pick a unit or a kind from a list bound to the current item of FrmHin. One of the
 * two set-up methods has to be called before the dialog is shown: it keeps the former value and
 * ties the list to its source table and to the item's field. FrmHin and FrmDbm must exist for as
 * long as the dialog is in use.
 */
#include "masters/ui/TaniSel.h"

#include "core/ZMTbl.h"
#include "core/controls/ZMGrid.h"
#include "masters/ui/ZMHin.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"

#include "ui_TaniSel.h"

TFrmSel1::TFrmSel1(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmSel1)
{
    ui->setupUi(this);
    // Opened for both uses of the dialog; the table of kinds is opened only in SetUpForKind.
    FrmDbm->TblTan.Open();
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Button2, &QPushButton::clicked, this, &TFrmSel1::reject);
    connect(ui->DBLook1, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

TFrmSel1::~TFrmSel1()
{
    ui::releaseForm(this, ui);
}

void TFrmSel1::SetUpForUnit(const QString &currentUnit)
{
    OldTani = currentUnit;
    setWindowTitle(QStringLiteral("単位選択"));
    DsrSel.SetDataSet(&FrmDbm->TblTan);
    ui->DBLook1->SetListSource(&DsrSel);
    ui->DBLook1->SetKeyField(QStringLiteral("fMei"));
    ui->DBLook1->SetListField(QStringLiteral("fCode;fMei"));
    ui->DBLook1->SetDataSource(&FrmHin->DsrHin);
    ui->DBLook1->SetDataField(QStringLiteral("fTani"));
}

void TFrmSel1::SetUpForKind(const Field &currentKind)
{
    if (!currentKind.IsNull())
        OldHinsyu = currentKind.AsInteger();
    setWindowTitle(QStringLiteral("品種選択"));
    FrmDbm->TblHsy.Open();
    DsrSel.SetDataSet(&FrmDbm->TblHsy);
    ui->DBLook1->SetListSource(&DsrSel);
    ui->DBLook1->SetKeyField(QStringLiteral("fCD"));
    ui->DBLook1->SetListField(QStringLiteral("fCD;fMei"));
    ui->DBLook1->SetDataSource(&FrmHin->DsrHin);
    ui->DBLook1->SetDataField(QStringLiteral("fHinsyu"));
}

void TFrmSel1::reject()
{
    ui::guarded([this] {
        Table &items = FrmHin->TblHin;
        const Field *selected = FrmHin->ItemGrid()->SelectedField();
        // The grid's selected column tells which of the two former values applies. Without an open
        // edit or insert there is no pending change to take back, and writing to the field is
        // skipped.
        if ((items.State() == DataSetState::Edit || items.State() == DataSetState::Insert)
            && selected) {
            if (selected->FieldName() == u"fTani")
                items.FieldByName("fTani").SetAsString(OldTani);
            else if (selected->FieldName() == u"fHinsyu")
                items.FieldByName("fHinsyu").SetAsInteger(OldHinsyu);
        }
    });
    // Comes last, so the former value is back in the item before the dialog closes.
    QDialog::reject();
}
