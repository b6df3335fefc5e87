/*
 * Edits numbered formulas in a code table, together with two constants that are stored in the
 * settings record and not in that table. The spec, the legend and the two letter sets go to the
 * base form, and both formula fields are bound to it. Each constant has a button whose object name
 * is also its settings field; a click asks for a value, posts it and refreshes the constant's
 * legend row through showConstant, which also fills both rows at the start.
 */
#include "masters/ui/ZMFuk1.h"

#include "core/ZMTbl.h"
#include "core/controls/ZMGrid.h"
#include "platform/db/DbError.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"

#include <QLayout>
#include <QPushButton>
#include <QTableWidget>

namespace {

constexpr QStringView CheckedLetters = u"ABCDEFGHIJKLMNOPQRSTUV";
constexpr QStringView TypedLetters = u"ABCDEFGHIJKLMQRSTUV";

// Legend rows of the constants L and M.
constexpr int RowL = 18;
constexpr int RowM = 19;

CodeTableSpec fukSpec()
{
    CodeTableSpec spec;
    spec.formName = QStringLiteral("FrmFuk1");
    spec.caption = QStringLiteral("複合単価計算式設定");
    spec.tableName = QStringLiteral("Z9FUK.DB");
    spec.clientSize = {900, 480};
    spec.sizeable = true;
    // Shared end of both rounding hints: 0 rounds to a whole number, and an empty field follows
    // the initial setting.
    const char *digit = "四捨五入桁 入力（整数値は「0」/ 未入力の時は初期設定に従う）";
    spec.columns = {
        CodeColumn(QStringLiteral("fCD"), QStringLiteral("ｺｰﾄﾞ"),
                   QStringLiteral("複合単価式 ｺｰﾄﾞ番号（数字４桁以内 重複はできません。）"))
            .Range(1, 9999)
            .Required(),
        CodeColumn(QStringLiteral("fMei"), QStringLiteral("名称"),
                   QStringLiteral("複合単価計算式名称 入力（全角１０文字以内）"))
            .Ime(ImeMode::Hiragana),
        CodeColumn(QStringLiteral("fSiki1"), QStringLiteral("複合単価計算式"),
                   QStringLiteral("複合単価計算式 入力（半角６０文字以内）")),
        CodeColumn(QStringLiteral("fSiki2"), QStringLiteral("複合原価計算式"),
                   QStringLiteral("複合原価計算式 入力（半角６０文字以内）")),
        CodeColumn(QStringLiteral("fMaru1"), QStringLiteral("ﾏﾙﾒ桁"),
                   QStringLiteral("単価 ") + QString::fromUtf8(digit))
            .Range(0, 9),
        CodeColumn(QStringLiteral("fMaru2"), QStringLiteral("ﾏﾙﾒ桁"),
                   QStringLiteral("原価 ") + QString::fromUtf8(digit))
            .Range(0, 9),
    };
    return spec;
}

// The order counts: RowL and RowM are fixed row numbers for the last two entries, the 18th and
// 19th here. An entry added or removed before them means changing those constants too. Their texts
// start empty and are filled by showConstant.
TFrmFormulaMaster::Legend fukLegend()
{
    return {{"A", "単価"},
            {"B", "原価"},
            {"V", "定価"},
            {"C", "歩掛１"},
            {"D", "歩掛２"},
            {"Q", "歩掛３"},
            {"R", "歩掛４"},
            {"S", "歩掛５"},
            {"T", "選択歩掛"},
            {"E", "労務単価 Ａ"},
            {"F", "労務単価 Ｂ"},
            {"G", "労務単価 Ｃ"},
            {"H", "労務単価 Ｄ"},
            {"I", "労務単価 Ｅ"},
            {"J", "雑材率１"},
            {"K", "雑材率２"},
            {"U", "補給率"},
            {"L", ""},
            {"M", ""}};
}

} // namespace

bool TFrmFuk1::CheckFormula(QStringView text)
{
    // The leading :: picks the free function, which the member of the same name would otherwise
    // hide.
    return ::CheckFormula(text, {CheckedLetters});
}

QString TFrmFuk1::ConstantText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    // Up to 15 significant digits without trailing zeros: 0.1 shows as "0.1" and 1.50 as "1.5".
    return QStringLiteral("定数＝ ") + QString::number(value.toDouble(), 'g', 15);
}

TFrmFuk1::TFrmFuk1(QWidget *parent)
    : TFrmFormulaMaster(fukSpec(), {TypedLetters}, {CheckedLetters}, fukLegend(), 20, parent)
{
    bindFormulaField(QStringLiteral("fSiki1"));
    bindFormulaField(QStringLiteral("fSiki2"));
    for (const auto &[name, caption] : {std::pair {"fFLSu1", "定数 Ｌ"}, {"fFMSu1", "定数 Ｍ"}}) {
        auto *button = new QPushButton(QString::fromUtf8(caption), legendPanel());
        button->setObjectName(QString::fromLatin1(name));
        // In a QDialog a push button is otherwise an auto-default one, and Enter could press it.
        button->setAutoDefault(false);
        legendPanel()->layout()->addWidget(button);
        // The button is captured by value, so one handler serves both constants and tells them
        // apart by the object name.
        connect(button, &QPushButton::clicked, this,
                [this, button] { ui::guarded([&] { fFLSu1Click(button); }); });
    }
    OpenTable();
    showConstant(QStringLiteral("fFLSu1"));
    showConstant(QStringLiteral("fFMSu1"));
}

QPushButton *TFrmFuk1::ConstantButton(const QString &name) const
{
    // Null for a name that no button bears.
    return findChild<QPushButton *>(name);
}

void TFrmFuk1::showConstant(const QString &name)
{
    // Without an open settings table the legend row stays as it is.
    if (!FrmDbm || !FrmDbm->TblDrv.Active())
        return;
    const int row = name == u"fFLSu1" ? RowL : RowM;
    LegendGrid()->item(row, 1)->setText(ConstantText(FrmDbm->TblDrv.FieldByName(name).Value()));
}

// Asks for the constant of the button (named like its settings field) until the answer is a
// number or empty; a number is posted to the settings record at once.
void TFrmFuk1::fFLSu1Click(QPushButton *button)
{
    const QString name = button->objectName();
    const QString caption = button->text();
    for (;;) {
        const auto answer
            = ui::inputQuery(caption + QStringLiteral("の入力"),
                             caption + QStringLiteral("の値を入力してください"), QString(), this);
        // A cancel and an empty answer end alike: the stored constant is kept, so it cannot be
        // cleared this way.
        if (!answer || answer->isEmpty()) {
            Grid()->setFocus();
            return;
        }
        Table &drv = FrmDbm->TblDrv;
        // Edit, the assignment and Post share one try, so a refusal at any of them reaches the
        // Cancel below, and continue then asks again with an empty box.
        try {
            drv.Edit();
            drv.FieldByName(name).SetAsString(answer->trimmed());
            drv.Post();
        } catch (const DbError &error) {
            // The refused answer leaves the settings record as it was.
            drv.Cancel();
            ui::alert(ui::Beep::Information, QStringLiteral("\r\n") + error.Message(),
                      ui::BoxKind::Error, ui::Buttons::Ok, this);
            continue;
        }
        showConstant(name);
        Grid()->setFocus();
        return;
    }
}
