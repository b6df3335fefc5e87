#include "exchange/ui/ZMTaniKB.h"

#include "core/TableCatalog.h"
#include "platform/db/DbError.h"
#include "platform/text/Cp932.h"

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
    // A price book's unit is matched whole: one longer than the field is refused, not cut. The
    // field takes the text whole and its rule (or the table's width) decides.
    Field &unit = Tbl.FieldByName("fTan");
    const int width = unit.Size();
    unit.SetSize(0);
    unit.OnValidate = [width](Field &field) {
        const QString text = field.AsString();
        if (field.Domain())
            field.CheckDomain(text);
        if (width > 0 && cp932::byteLength(text) > width)
            throw DbError(
                QStringLiteral("項目 '%1' : '%2' は %3 バイトを超えます（全角 %4 文字まで）。")
                    .arg(field.MessageLabel(), text)
                    .arg(width)
                    .arg(width / 2));
    };
}

void ShowPriceBookUnits(QWidget *owner)
{
    TFrTaniKB dialog(owner);
    dialog.exec();
}
