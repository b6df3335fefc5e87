/*
 * Describes the table of units for the shared code-table dialog and opens it once the base class
 * exists.
 */
#include "masters/ui/ZMTani.h"

namespace {

CodeTableSpec taniSpec()
{
    CodeTableSpec spec;
    spec.formName = QStringLiteral("FrmTani");
    spec.caption = QStringLiteral("単位設定");
    spec.tableName = QStringLiteral("Z6TANI.DB");
    spec.countPlace = CodeTableSpec::CountLabel;
    spec.clientSize = {332, 373};
    // Codes run from 1 to 40 and the prompt forbids duplicates, so the table is meant for at most
    // 40 units.
    spec.columns = {
        CodeColumn(QStringLiteral("fCode"), QStringLiteral("コード"),
                   QStringLiteral("単位 ｺｰﾄﾞ番号（１～４０ 重複はできません。）"))
            .Range(1, 40)
            .Required()
            .Width(40),
        CodeColumn(QStringLiteral("fMei"), QStringLiteral("単位"),
                   QStringLiteral("単位入力（２文字以内）"))
            .Ime(ImeMode::Hiragana)
            .Width(35),
    };
    return spec;
}

} // namespace

TFrmTani::TFrmTani(QWidget *parent) : TFrmCodeTable(taniSpec(), parent)
{
    OpenTable();
}
