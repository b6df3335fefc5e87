/*
 * Describes the company table for the shared code-table dialog and opens it once the base class
 * exists. The columns are a numeric code followed by text fields that differ in label, prompt and
 * input method.
 */
#include "masters/ui/ZMSya.h"

namespace {

CodeTableSpec syaSpec()
{
    CodeTableSpec spec;
    spec.formName = QStringLiteral("FrmSya");
    spec.caption = QStringLiteral("自社名設定");
    spec.tableName = QStringLiteral("Z8SYA.db");
    spec.clientSize = {758, 411};
    spec.sizeable = true;
    spec.closeCaption = QStringLiteral("閉じる(&C)");
    // Shortens the text columns. The code column is written out because it needs a range instead
    // of an input method. Full-width names and addresses open the input method in Hiragana, phone,
    // fax and postal numbers close it, and mail and URL leave it as it is.
    const auto text = [](const char *field, const char *label, const char *hint, ImeMode ime) {
        return CodeColumn(QString::fromLatin1(field), QString::fromUtf8(label),
                          QString::fromUtf8(hint))
            .Ime(ime);
    };
    spec.columns = {
        CodeColumn(QStringLiteral("fCD"), QStringLiteral("コード"),
                   QStringLiteral("自社名 ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）"))
            .Range(1, 999),
        text("fMei1", "社名", "社名入力（全角１６文字以内）", ImeMode::Hiragana),
        text("fMei2", "名称２", "名称２入力（全角１６文字以内）", ImeMode::Hiragana),
        text("fMei3", "名称３", "名称３入力（全角１６文字以内）", ImeMode::Hiragana),
        text("fAdd1", "住所１", "住所１入力（全角１６文字以内）", ImeMode::Hiragana),
        text("fAdd2", "住所２", "住所２入力（全角１６文字以内）", ImeMode::Hiragana),
        text("fTel1", "電話番号", "電話番号（半角１５文字以内）", ImeMode::Closed),
        text("fTel2", "FAX番号", "FAX番号（半角１５文字以内）", ImeMode::Closed),
        text("fYubin", "郵便番号", "郵便番号（半角８文字以内）", ImeMode::Closed),
        text("fMail", "メールアドレス", "メールアドレス（半角３２文字以内）", ImeMode::DontCare),
        text("fURL", "URL", "ＵＲＬ（半角１２８文字以内）", ImeMode::DontCare),
    };
    return spec;
}

} // namespace

TFrmSya::TFrmSya(QWidget *parent) : TFrmCodeTable(syaSpec(), parent)
{
    OpenTable();
}
