/*
 * Builds the condition name dialog from a table description and leaves display and editing to
 * TFrmCodeTable. What it adds is a guard on deletion and a pick mode. For a pick, SetPickMode must
 * first be given the estimate's cover row; PickRow then copies the current set of captions into
 * it.
 */
#include "masters/ui/ZMJMei.h"

#include "platform/db/DbError.h"
#include "platform/ui/Dialogs.h"

namespace {

CodeTableSpec jmeiSpec()
{
    CodeTableSpec spec;
    spec.formName = QStringLiteral("FrmJMei");
    spec.caption = QStringLiteral("条件名設定");
    spec.tableName = QStringLiteral("Z6JYOMEI.DB");
    spec.clientSize = {790, 360};
    spec.navigatorName = QStringLiteral("DBNav1");
    spec.columns = {
        CodeColumn(QStringLiteral("fCD"), QStringLiteral("コード"),
                   QStringLiteral("コード番号（数字４桁以内 重複はできません。）"))
            .Range(1, 9999)
            .Required(),
        CodeColumn(QStringLiteral("fMei"), QStringLiteral("名称"),
                   QStringLiteral("名称入力（１０文字以内）"))
            .Ime(ImeMode::Hiragana)
            .Width(184),
    };
    // The field labels name the caption's place among the cover's fields, the grid titles
    // its line on the printed cover.
    const char *captions[][2] = {{"5. 工事名", "6. 工事名"},     {"6. 工事場所", "7. 工事場所"},
                                 {"7. 有効期限", "8. 有効期限"}, {"8. 備考", "9. 備考"},
                                 {"9. 概要", "10. 概要"},        {"10. 支払条件", "11. 支払条件"}};
    // Each pass adds one caption column: n = 0 gives fMei1, labelled "5. 工事名" but titled "6. 工事名"
    // in the grid.
    for (int n = 0; n < 6; ++n)
        spec.columns.append(CodeColumn(QStringLiteral("fMei%1").arg(n + 1),
                                       QString::fromUtf8(captions[n][0]),
                                       QStringLiteral("条件名入力（５文字以内）"))
                                .Ime(ImeMode::Hiragana)
                                .Width(86)
                                .Title(QString::fromUtf8(captions[n][1])));
    return spec;
}

} // namespace

TFrmJMei::TFrmJMei(QWidget *parent) : TFrmCodeTable(jmeiSpec(), parent)
{
    // The guard is attached before the table opens, so no row can be deleted without it.
    Tbl.BeforeDelete = [this](DataSet &ds) { TblJMeiBeforeDelete(ds); };
    OpenTable();
}

void TFrmJMei::TblJMeiBeforeDelete(DataSet &ds)
{
    const int code = ds.FieldByName("fCD").AsInteger();
    if (code < 1 || code > 3)
        return;
    ui::messageDlg(QStringLiteral("このﾚｺｰﾄﾞは削除できません"), ui::BoxKind::Warning,
                   ui::Buttons::Ok, this);
    // Returning normally would let the deletion continue, so it is called off here once the
    // message has been shown.
    abortSilently();
}

void TFrmJMei::SetPickMode(DataSet &cover)
{
    // Only the address is kept, so the cover's data set must outlive its use by this dialog.
    cover_ = &cover;
    TFrmCodeTable::SetPickMode(QStringLiteral("条件名選択"));
}

// Returns false and leaves the cover untouched when no cover was given or there is no row to pick.
bool TFrmJMei::PickRow()
{
    if (!cover_ || Tbl.IsEmpty())
        return false;
    if (cover_->State() == DataSetState::Browse)
        cover_->Edit();
    // All six captions are written, so a blank one in the set also replaces what the cover held.
    for (int n = 1; n <= 6; ++n)
        cover_->FieldByName(QStringLiteral("fJyo%1").arg(n))
            .SetValue(Tbl.FieldByName(QStringLiteral("fMei%1").arg(n)).Value());
    return true;
}
