/*
 * Serves two code tables, the remarks and the line remarks, with one dialog of two columns. The
 * constructor passes the remarks' spec to the base; SelectMaster then swaps table, caption, hint
 * and text size for the kind asked.
 */
#include "masters/ui/ZMBco.h"

#include "masters/ui/MasterDialogs.h"

namespace {

CodeTableSpec bcoSpec(bool lineRemarks)
{
    CodeTableSpec spec;
    spec.formName = QStringLiteral("FrmBco");
    spec.caption = lineRemarks ? QStringLiteral("明細備考設定") : QStringLiteral("備考設定");
    spec.tableName = lineRemarks ? QStringLiteral("Z8MBC.DB") : QStringLiteral("Z6BCO.DB");
    spec.clientSize = {466, 376};
    spec.columns = {
        CodeColumn(QStringLiteral("fBikCD"), QStringLiteral("コード"),
                   QStringLiteral("備考 ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）"))
            .Range(1, 999)
            .Required(),
        CodeColumn(QStringLiteral("fBikou"), QStringLiteral("備考"),
                   lineRemarks ? QStringLiteral("備考名称（１５文字以内）")
                               : QStringLiteral("備考名称（３２文字以内）"))
            .Ime(ImeMode::Hiragana),
    };
    return spec;
}

} // namespace

TFrmBco::TFrmBco(QWidget *parent) : TFrmCodeTable(bcoSpec(false), parent) { }

void TFrmBco::SelectMaster(int kind)
{
    const bool lineRemarks = kind == 1;
    const CodeTableSpec spec = bcoSpec(lineRemarks);
    // The table is closed before its name and fields change, and opened once caption and hint
    // match it.
    Tbl.Close();
    Tbl.SetTableName(spec.tableName);
    masterdlg::prepareFields(Tbl, spec.columns);
    setWindowTitle(spec.caption);
    NameHint = spec.columns[1].hint;
    setColumnHint(QStringLiteral("fBikou"), NameHint);
    OpenTable();
    // Twice the characters the hints allow: 15 give 30, 32 give 64.
    Tbl.FieldByName("fBikou").SetSize(lineRemarks ? 30 : 64);
}
