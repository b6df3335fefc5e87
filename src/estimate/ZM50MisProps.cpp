// The property command of the line grid and the composite conversion of a price or cost.
#include "estimate/ZM50Mis.h"

#include "core/FieldNumbers.h"
#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/myLib50.h"
#include "estimate/ChgFuku.h"
#include "estimate/MisEdit.h"

#include "ui_ZM50Mis.h"

#include <QLabel>

// The line's item code picks the dialog: code 0 or a level row opens TFrMeiEd2, any other code
// TFrMeiEd1. Nothing here posts or cancels the line after either dialog closes.
void TFrmMis::MnMEditClick()
{
    using namespace engine;
    if (!TblMei.Active() || TblMei.IsEmpty())
        return;
    const int code = lineCode(TblMei.FieldByName("fHinCD").AsString());
    if (isLevelRowCode(code) || code == 0) {
        TFrMeiEd2 dialog(this, this);
        dialog.SetLevelName(ui->LKouName->text());
        // Only a browsing line is switched; one already in edit or insert keeps that state.
        if (TblMei.State() == DataSetState::Browse)
            TblMei.Edit();
        dialog.exec();
        return;
    }
    TFrMeiEd1 dialog(this, this);
    if (Item("MnFuEdit")->isChecked())
        dialog.setWindowTitle(dialog.windowTitle() + QStringLiteral("　[複合単価編集ﾓｰﾄﾞ]"));
    Table kinds(ZMROTBL7.toString(), QStringLiteral("Z7HINCD.DB"));
    kinds.SetSessionName(QStringLiteral("Session1"));
    kinds.Open();
    // A kind not found in the table leaves the dialog's kind name unset here.
    if (kinds.FindKey({intOf(TblMei.FieldByName("fHinsyu"))}))
        dialog.SetKindName(kinds.FieldByName("fMei").AsString());
    dialog.SetLevelName(ui->LKouName->text());
    if (TblMei.State() == DataSetState::Browse)
        TblMei.Edit();
    dialog.exec();
}

void TFrmMis::MnSelFukuClick()
{
    TFrChgFuku dialog(this, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Taken after the dialog closes; with no cell selected, the accepted value is dropped before
    // the line enters editing.
    Field *cell = ui->DBGrd1->SelectedField();
    if (!cell)
        return;
    if (TblMei.State() == DataSetState::Browse)
        TblMei.Edit();
    // No rounding is passed, unlike MnZai1Click, which hands over the cover's fHasu.
    putCommandFigure(*cell, Fixed::fromDouble(dialog.Value()));
}
