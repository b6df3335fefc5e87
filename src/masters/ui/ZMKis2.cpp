/*
 * Maintains the formulas that calculate an item's price and cost, and the range of items each
 * formula covers. The table description, letters and legend go to TFrmFormulaMaster, and the
 * constructor then adds this table's own rules to the fields and the grid. The range kind in
 * fSyuTai drives most of them: applyRangeRule locks or opens the range columns, DBGrd1ColEnter
 * skips locked ones, and TblKisBeforePost checks the ranges. Two handlers keep automatic
 * calculation and included breakdowns from being set together.
 */
#include "masters/ui/ZMKis2.h"

#include "core/controls/ZMGrid.h"
#include "platform/db/DbError.h"
#include "platform/ui/Dialogs.h"

namespace {

// The letters a formula may use; U is not among them. The constructor and CheckFormula both take
// them from here, and each has a line in kisLegend, so a new letter needs an entry there too.
constexpr QStringView KisLetters = u"ABCDEFGHIJKLMNOPQRSTV";

// Grid columns 4 to 9 show the range fields fHSyuS … fHinE2, the fifth to tenth fields.
constexpr int FirstRangeColumn = 4;
// Grid columns and table fields are counted separately, both from 0. The numbers agree only as
// long as both follow the same order.
constexpr int LastRangeColumn = 9;
constexpr int FirstRangeField = 4;
constexpr int LastRangeField = 9;

// Describes the columns in a fixed order. Positions in this list are used below for hints and
// input mode, and in the constructor for pick lists and the range columns, so inserting a column
// means adjusting those numbers.
CodeTableSpec kisSpec()
{
    CodeTableSpec spec;
    spec.formName = QStringLiteral("FrmKis2");
    spec.caption = QStringLiteral("自動計算品番設定");
    spec.tableName = QStringLiteral("Z9KIS.DB");
    spec.clientSize = {900, 480};
    spec.sizeable = true;
    const auto col = [](const char *field, const char *label, const char *hint, double min,
                        double max, bool required = false) {
        CodeColumn column(QString::fromLatin1(field), QString::fromUtf8(label),
                          QString::fromUtf8(hint));
        column.Range(min, max);
        column.required = required;
        return column;
    };
    const char *startCode = "計算対照範囲の 開始 品名ｺｰﾄﾞ番号 入力";
    const char *endCode = "計算対照範囲の 終了 品名ｺｰﾄﾞ番号 入力";
    const char *digit = "四捨五入桁 入力（整数値は「0」/ 未入力の時は初期設定に従う）";
    spec.columns = {
        col("fCD1", "品 種", "品種ｺｰﾄﾞ番号(100-9999)入力", 100, 9999, true),
        col("fCD2", "品 番", "品名ｺｰﾄﾞ番号(1001-90999)入力", 1001, 90999, true),
        col("fMei", "名  称", "計算式名称 入力（全角７文字以内）", 0, 0),
        col("fSyuTai", "範 囲",
            "計算範囲の設定: 1...ｺｰﾄﾞ範囲/ 2...材料/ 3...経費（労務費含む）/ 4...労務費", 1, 4,
            true),
        col("fHSyuS", "開始品種", "計算対照範囲の 開始 品種ｺｰﾄﾞ番号 入力", 100, 9999),
        col("fHSyuE", "終了品種", "計算対照範囲の 終了 品種ｺｰﾄﾞ番号 入力", 100, 9999),
        col("fHinS1", "開始品番１", startCode, 1001, 90999),
        col("fHinE1", "終了品番１", endCode, 1001, 90999),
        col("fHinS2", "開始品番２", startCode, 1001, 90999),
        col("fHinE2", "終了品番２", endCode, 1001, 90999),
        col("fSiki1", "単価計算式", "単価計算式 入力（半角３６文字以内）", 0, 0),
        col("fMaru1", "桁", "", 0, 9),
        col("fSiki2", "原価計算式", "原価 計算式 入力（半角３６文字以内）", 0, 0),
        col("fMaru2", "桁", "", 0, 9),
        col("fKeiKu", "ｵｰﾄ", "再計算時の処理 1...再計算しない/ 2...再計算する/ 3...自動計算", 1, 3,
            true),
        col("fKeiKu2", "工事項目行の内訳", "工事項目行の内訳 1...内訳を含まない/ 2...内訳を含む", 1,
            2),
    };
    // Column 2 is the name, and 11 and 13 are the rounding digits for price and cost, which share
    // one hint text apart from its first word.
    spec.columns[2].ime = ImeMode::Hiragana;
    spec.columns[11].hint = QStringLiteral("単価 ") + QString::fromUtf8(digit);
    spec.columns[13].hint = QStringLiteral("原価 ") + QString::fromUtf8(digit);
    return spec;
}

// The letters after the "-" line are totals over the range set in the row; those before it are
// values of the item master, labour rates and the like.
TFrmFormulaMaster::Legend kisLegend()
{
    return {{"A", "マスター単価"},     {"B", "マスター原価"},     {"V", "マスター定価"},
            {"C", "マスター歩掛１"},   {"D", "マスター歩掛２"},   {"Q", "マスター歩掛３"},
            {"R", "マスター歩掛４"},   {"S", "マスター歩掛５"},   {"T", "選択歩掛"},
            {"E", "労務単価 Ａ"},      {"F", "労務単価 Ｂ"},      {"G", "労務単価 Ｃ"},
            {"H", "労務単価 Ｄ"},      {"I", "労務単価 Ｅ"},      {"J", "単 価 率"},
            {"-", "以下設定範囲内"},   {"K", "見積金額計"},       {"L", "見積原価計"},
            {"M", "歩掛計（見積数）"}, {"N", "歩掛計（原価数）"}, {"O", "数量計（見積数）"},
            {"P", "数量計（原価数）"}};
}

// A coded field shown through its pick list: 1 … n as its entry, anything else blank; set
// from an entry, from empty (1) or from a whole number.
void bindCoded(Field &field, const QStringList &entries)
{
    field.OnGetText = [entries](Field &f, QString &text, bool) {
        const int value = f.AsInteger();
        // Value 2 shows the second entry. Null, 0 or a number beyond the list shows as blank and
        // never indexes outside it.
        text
            = !f.IsNull() && value >= 1 && value <= entries.size() ? entries[value - 1] : QString();
    };
    field.OnSetText = [entries](Field &f, const QString &text) {
        if (text.isEmpty()) {
            f.SetAsInteger(1);
            return;
        }
        // The stored number is the entry's position plus 1, so "3 経費" is stored as 3. Text that is
        // no entry, such as a typed "3", goes on to the field's own conversion.
        if (const qsizetype at = entries.indexOf(text); at >= 0) {
            f.SetAsInteger(int(at) + 1);
            return;
        }
        f.SetAsString(text);
    };
}

} // namespace

bool TFrmKis2::CheckFormula(QStringView text)
{
    // The leading :: reaches the free function; without it the name would find this method itself.
    return ::CheckFormula(text, {KisLetters});
}

// The order of the entries is their meaning: bindCoded stores position plus 1. The list is static,
// so the constructor can take its address for the pick lists.
const QStringList &TFrmKis2::SyuTaiEntries()
{
    static const QStringList entries {QStringLiteral("1 ｺｰﾄﾞ"), QStringLiteral("2 材料"),
                                      QStringLiteral("3 経費"), QStringLiteral("4 労務費")};
    return entries;
}

const QStringList &TFrmKis2::KeiKuEntries()
{
    static const QStringList entries {QStringLiteral("1 再計算しない"),
                                      QStringLiteral("2 再計算する"), QStringLiteral("3 自動計算")};
    return entries;
}

const QStringList &TFrmKis2::KeiKu2Entries()
{
    static const QStringList entries {QStringLiteral("1 内訳含まない"),
                                      QStringLiteral("2 内訳を含む")};
    return entries;
}

// Attaches all field, table and grid handlers before opening the table, so the first rows shown
// already follow the rules.
TFrmKis2::TFrmKis2(QWidget *parent)
    : TFrmFormulaMaster(kisSpec(), {KisLetters}, {KisLetters}, kisLegend(), 23, parent)
{
    bindFormulaField(QStringLiteral("fSiki1"));
    bindFormulaField(QStringLiteral("fSiki2"));
    Field &syuTai = Tbl.FieldByName("fSyuTai");
    bindCoded(syuTai, SyuTaiEntries());
    // Setting the range kind: 2 to 4 empty the six range fields (by position).
    const auto setSyuTai = syuTai.OnSetText;
    // Wraps the handler set by bindCoded, which was copied just before. It runs first, so the
    // value read back is the number and not the text typed.
    syuTai.OnSetText = [this, setSyuTai](Field &f, const QString &text) {
        setSyuTai(f, text);
        const int value = f.AsInteger();
        if (value >= 2 && value <= 4) {
            // Kinds 2 to 4 do not use a code range, so values left from kind 1 are removed before
            // the columns are locked.
            for (int i = FirstRangeField; i <= LastRangeField; ++i)
                Tbl.Fields(i).Clear();
        }
        applyRangeRule();
    };
    bindCoded(Tbl.FieldByName("fKeiKu"), KeiKuEntries());
    Field &keiKu2 = Tbl.FieldByName("fKeiKu2");
    bindCoded(keiKu2, KeiKu2Entries());
    const auto setKeiKu2 = keiKu2.OnSetText;
    keiKu2.OnSetText = [this, setKeiKu2](Field &f, const QString &text) {
        // The old value is kept because the new one can be judged only after conversion.
        const QVariant before = f.Value();
        setKeiKu2(f, text);
        // Automatic calculation (3) excludes included breakdowns (2). On this side the new choice
        // is taken back; TblKisfKeiKuValidate covers the other order of entry and changes the
        // breakdown field instead.
        if (f.AsInteger() == 2 && Tbl.FieldByName("fKeiKu").AsInteger() == 3) {
            ui::alert(
                ui::Beep::Information,
                QStringLiteral("\n\r自動計算の場合、工事項目行の内訳を含むことはできません。"),
                ui::BoxKind::Error);
            f.SetValue(before);
        }
    };
    Tbl.FieldByName("fKeiKu").OnValidate = [this](Field &f) { TblKisfKeiKuValidate(f); };
    Tbl.BeforePost = [this](DataSet &ds) { TblKisBeforePost(ds); };
    // New rows start without breakdowns, the value that is compatible with every calculation mode.
    Tbl.OnNewRecord = [](DataSet &ds) { ds.FieldByName("fKeiKu2").SetAsInteger(1); };
    // The rule depends on the current row, so it is applied again whenever the row or one of its
    // values changes.
    connect(&Dsr, &DataSource::dataChange, this, [this] { applyRangeRule(); });

    for (const auto &[column, entries] :
         {std::pair {3, &SyuTaiEntries()}, {14, &KeiKuEntries()}, {15, &KeiKu2Entries()}})
        Grid()->Columns()[column].SetPickList(*entries);
    const auto previousKeyDown = Grid()->OnKeyDown;
    Grid()->OnKeyDown = [this, previousKeyDown](int &key, Qt::KeyboardModifiers modifiers) {
        // The key is noted before the earlier handler runs, because that handler may move the
        // column and so bring DBGrd1ColEnter to read it. The left arrow is kept as 37.
        lastKey_ = key == Qt::Key_Left ? 37 : key;
        previousKeyDown(key, modifiers);
    };
    OpenTable();
    applyRangeRule();
}

// Fits the grid to the current row's range kind. With kind 3, for example, the four main range
// fields are no longer required and all six range columns become read-only.
void TFrmKis2::applyRangeRule()
{
    if (!Tbl.Active())
        return;
    // A kind not yet chosen, below 1, is treated like a code range, so the columns of a new row
    // are open.
    const bool codeRange = Tbl.FieldByName("fSyuTai").AsInteger() <= 1;
    // The second item range, fHinS2 to fHinE2, is optional and so is missing here.
    for (const char *name : {"fHSyuS", "fHSyuE", "fHinS1", "fHinE1"})
        Tbl.FieldByName(name).SetRequired(codeRange);
    for (int column = FirstRangeColumn; column <= LastRangeColumn; ++column) {
        // Equal values mean the column is in the wrong state. It is set only then, as this runs on
        // every data change.
        if (Grid()->Columns()[column].ReadOnly() == codeRange)
            Grid()->Columns()[column].SetReadOnly(!codeRange);
    }
}

void TFrmKis2::DBGrd1ColEnter()
{
    TFrmFormulaMaster::DBGrd1ColEnter();
    const int column = Grid()->SelectedIndex();
    if (column < FirstRangeColumn || column > LastRangeColumn || !Tbl.Active()
        || Tbl.FieldByName("fSyuTai").AsInteger() <= 1)
        return;
    // The read-only range columns are passed over in the direction of travel.
    Grid()->SetSelectedIndex(lastKey_ == 37 ? FirstRangeColumn - 1 : LastRangeColumn + 1);
}

// Setting automatic calculation while breakdowns are included keeps the new mode and sets the
// breakdown field back to 1, after telling the user.
void TFrmKis2::TblKisfKeiKuValidate(Field &field)
{
    if (field.AsInteger() == 3 && Tbl.FieldByName("fKeiKu2").AsInteger() == 2) {
        ui::alert(ui::Beep::Information,
                  QStringLiteral("自動計算の場合、工事項目行の内訳を含むことはできません。\n\r"
                                 "工事項目行の内訳を含まないに変更します。"),
                  ui::BoxKind::Warning);
        Tbl.FieldByName("fKeiKu2").SetAsInteger(1);
    }
}

// Checks the ranges before a row is saved. Other kinds are passed through, since choosing them
// empties the range fields.
void TFrmKis2::TblKisBeforePost(DataSet &ds)
{
    if (ds.FieldByName("fSyuTai").AsInteger() != 1)
        return;
    // Shows the message, moves to the field to correct and calls off the post, so only the first
    // failed check is reported.
    const auto refuse = [&](const char *text, const char *focus, ui::BoxKind kind) {
        ui::alert(ui::Beep::Information, QString::fromUtf8(text), kind);
        Grid()->SetSelectedField(QString::fromLatin1(focus));
        abortSilently();
    };
    const auto value = [&](const char *name) { return ds.FieldByName(name).AsInteger(); };
    // Start and end may be equal: 200 to 200 covers a single code.
    if (value("fHSyuE") < value("fHSyuS"))
        refuse("\r\n品種範囲の誤り", "fHSyuS", ui::BoxKind::Error);
    if (value("fHinE1") < value("fHinS1"))
        refuse("\r\n品番１範囲の誤り", "fHinS1", ui::BoxKind::Error);
    if (value("fHinE2") < value("fHinS2"))
        refuse("\r\n品番２範囲の誤り", "fHinS2", ui::BoxKind::Error);
    // An end without a start passes the comparison above, because the empty start counts as lower
    // than the end, so it needs this check of its own. Leaving both empty is allowed.
    if (!ds.FieldByName("fHinE2").IsNull() && ds.FieldByName("fHinS2").IsNull())
        refuse("\r\n開始品番２を入力してください", "fHinS2", ui::BoxKind::Warning);
}
