/*
 * Describes the staff table, a required code and a name, for the shared code-table dialog. The
 * base class is built from the description first, and the constructor body then opens the table.
 */
#include "masters/ui/ZMTnt.h"

namespace {

CodeTableSpec tntSpec()
{
    CodeTableSpec spec;
    spec.formName = QStringLiteral("FrmTnt");
    spec.caption = QStringLiteral("担当者設定");
    spec.tableName = QStringLiteral("Z6TNT.DB");
    spec.countPlace = CodeTableSpec::CountLabel;
    // This description sets the panel count itself instead of keeping the default.
    spec.panelCount = 1;
    spec.clientSize = {332, 373};
    // The code field is 32-bit, the codes still 1 to 999.
    spec.columns = {
        CodeColumn(QStringLiteral("fTanCD"), QStringLiteral("コード"),
                   QStringLiteral("担当者 ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）"))
            .Range(1, 999)
            .Required(),
        CodeColumn(QStringLiteral("fTMei"), QStringLiteral("担当者名"),
                   QStringLiteral("名前（１０文字以内）"))
            .Ime(ImeMode::Hiragana),
    };
    return spec;
}

} // namespace

TFrmTnt::TFrmTnt(QWidget *parent) : TFrmCodeTable(tntSpec(), parent)
{
    OpenTable();
}
