#include "exchange/ui/ZMTaniKB.h"

#include "core/TableCatalog.h"

namespace {

CodeTableSpec taniKBSpec()
{
    CodeTableSpec spec;
    spec.formName = QStringLiteral("FrTaniKB");
    spec.caption = QStringLiteral("建設物価単位設定");
    spec.tableName = QStringLiteral("TaniTbl.db");
    // The table lies in the work folder, not among the code masters.
    spec.sessionName = QStringLiteral("Session0");
    spec.databaseName = ZMROINI7.toString();
    spec.countPlace = CodeTableSpec::CountLabel;
    spec.clientSize = {332, 373};
    spec.columns = {
        CodeColumn(QStringLiteral("fCD"), QStringLiteral("コード"),
                   QStringLiteral("単位 ｺｰﾄﾞ番号（１～９９ 重複はできません。）"))
            .Range(1, 99)
            .Required()
            .Width(40),
        CodeColumn(QStringLiteral("fTan"), QStringLiteral("単位"),
                   QStringLiteral("単位入力（２文字以内）"))
            .Ime(ImeMode::Hiragana)
            .Width(35),
    };
    return spec;
}

} // namespace

TFrTaniKB::TFrTaniKB(QWidget *parent) : TFrmCodeTable(taniKBSpec(), parent)
{
    OpenTable();
}

void ShowPriceBookUnits(QWidget *owner)
{
    TFrTaniKB dialog(owner);
    dialog.exec();
}
