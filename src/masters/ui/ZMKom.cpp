/*
 * Describes a code and name table as data and passes it to the shared code-table dialog. The table
 * is opened in the constructor body because the base class must first be built from that
 * description.
 */
#include "masters/ui/ZMKom.h"

namespace {

CodeTableSpec komSpec()
{
    CodeTableSpec spec;
    spec.formName = QStringLiteral("FrmKom");
    spec.caption = QStringLiteral("工事項目名設定");
    spec.tableName = QStringLiteral("Z6KOM.DB");
    spec.countPlace = CodeTableSpec::CountLabel;
    spec.clientSize = {466, 373};
    // The code is marked required and the name is not.
    spec.columns = {
        CodeColumn(QStringLiteral("fCD"), QStringLiteral("コード"),
                   QStringLiteral("工事項目 ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）"))
            .Range(1, 999)
            .Required(),
        CodeColumn(QStringLiteral("fMei"), QStringLiteral("工事項目名"),
                   QStringLiteral("項目名称（３２文字以内）"))
            .Ime(ImeMode::Hiragana),
    };
    return spec;
}

} // namespace

TFrmKom::TFrmKom(QWidget *parent) : TFrmCodeTable(komSpec(), parent)
{
    OpenTable();
}
