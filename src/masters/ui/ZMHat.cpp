/*
 * Describes the supplier table to the shared code-table dialog: hatSpec builds the texts, the size
 * and two columns, and the constructor hands them to TFrmCodeTable and opens the table.
 */
#include "masters/ui/ZMHat.h"

namespace {

CodeTableSpec hatSpec()
{
    CodeTableSpec spec;
    spec.formName = QStringLiteral("FrmHat");
    spec.caption = QStringLiteral("発注先設定");
    spec.tableName = QStringLiteral("Z6HAT.db");
    spec.countPlace = CodeTableSpec::CountLabel;
    spec.clientSize = {466, 376};
    spec.closeCaption = QStringLiteral("閉じる(&C)");
    spec.columns = {
        CodeColumn(QStringLiteral("fCD"), QStringLiteral("コード"),
                   QStringLiteral("発注先 ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）"))
            .Range(1, 999),
        CodeColumn(QStringLiteral("fMei"), QStringLiteral("名称"),
                   QStringLiteral("発注先名称（３２文字以内）"))
            .Ime(ImeMode::Hiragana),
    };
    return spec;
}

} // namespace

TFrmHat::TFrmHat(QWidget *parent) : TFrmCodeTable(hatSpec(), parent)
{
    // The spec names the table, so the opening waits until the base is built.
    OpenTable();
}
