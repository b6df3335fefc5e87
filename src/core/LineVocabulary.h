#pragma once

#include <array>

// What the codes, kinds and amount fields of estimate lines mean: shared by the engine,
// the estimate window and every reader of the work tables.

// What a line's code (fHinCD, decimal text) stands for.
enum class LineCodeRange {
    NeverStored, // 0, 1000, 91005 and above, negative codes
    LevelRow, // 1-999: the line stands for the level whose fKouNo is the code
    Item, // 1001-90999: an item of the item master in use, class = code / 1000
    Special, // 91000-91004: SpecialLineCode
};

constexpr int FirstLevelCode = 1;
constexpr int LastLevelCode = 999;
constexpr int FirstItemCode = 1001;
constexpr int LastItemCode = 90999;

// A level's lines are numbered 1 to 999: the estimate file's reader refuses any other number,
// and the sort moves lines through the numbers 1000 to 1999. Every road that adds lines to a
// level refuses, before it changes anything, to take it past the last.
constexpr int LastLineNumber = 999;
constexpr const char *LineLimitMessage = "明細行が９９９行を超えるため、追加できません。";

constexpr bool exceedsLineLimit(int lines, int added)
{
    return added > 0 && lines + added > LastLineNumber;
}

constexpr LineCodeRange lineCodeRange(int code)
{
    if (code >= FirstLevelCode && code <= LastLevelCode)
        return LineCodeRange::LevelRow;
    if (code >= FirstItemCode && code <= LastItemCode)
        return LineCodeRange::Item;
    if (code >= 91000 && code <= 91004)
        return LineCodeRange::Special;
    return LineCodeRange::NeverStored;
}

constexpr bool isLevelRowCode(int code)
{
    return lineCodeRange(code) == LineCodeRange::LevelRow;
}

// Codes above the level rows: item and special lines, which carry amounts of their own.
constexpr bool isItemOrSpecialCode(int code)
{
    return code > LastLevelCode;
}

// The class (1 to 90) an item code belongs to; it must exist in Z9HIMST.DB.
constexpr int itemClassOf(int itemCode)
{
    return itemCode / 1000;
}

// The kind (fHinsyu) an item counts under: its own when not 0, else its class's.
constexpr int itemKindOf(int ownKind, int classKind)
{
    return ownKind != 0 ? ownKind : classKind;
}

enum class SpecialLineCode {
    LevelName = 91000, // first line of a new level; its name is typed by the user
    Subtotal = 91001, // 小計
    Tax = 91002, // 消費税, accepted only while the cover's TaxMode is Manual
    Note = 91003, // 注釈
    Payment = 91004, // 入金, accepted only on a bill whose payments are entered as lines
};

// Line kinds (fGyoKu, grid column "区"). 9 and 10 are not used.
enum class LineKind {
    Normal = 0, // item or level row
    Composite = 1, // 複合単価
    Formula = 2, // 計算式
    AutoFormula = 3, // 自動計算式
    Tax = 4, // sums over the row range in fMSu..fGSu
    Subtotal = 5, // sums over the row range in fMSu..fGSu
    Note = 6,
    PriceText = 7, // 単価文字: the price and amount columns hold text
    LevelName = 8,
    Payment = 11,
};

constexpr int FirstSpecialCode = int(SpecialLineCode::LevelName);
constexpr int LastSpecialCode = int(SpecialLineCode::Payment);

constexpr LineKind lineKindOf(SpecialLineCode code)
{
    switch (code) {
    case SpecialLineCode::LevelName:
        return LineKind::LevelName;
    case SpecialLineCode::Subtotal:
        return LineKind::Subtotal;
    case SpecialLineCode::Tax:
        return LineKind::Tax;
    case SpecialLineCode::Note:
        return LineKind::Note;
    case SpecialLineCode::Payment:
        return LineKind::Payment;
    }
    return LineKind::Normal;
}

// Tax and subtotal lines: they sum a row range of their level (fMSu to fGSu).
constexpr bool isSumLine(int kind)
{
    return kind == int(LineKind::Tax) || kind == int(LineKind::Subtotal);
}

// Names a special line gets in fMei (UTF-8). The subtotal's name comes from the registry
// value SumStr, this being its default; level-name and note lines get none.
constexpr const char *DefaultSubtotalName = "小      計";
constexpr const char *TaxLineName = "消 費 税";
constexpr const char *PaymentLineName = "当月入金額";

// The cover's tax handling (fZSyori, one digit of text).
enum class TaxMode {
    Automatic = 1, // 自動計算する
    Manual = 2, // 自動計算しない: tax lines may be entered
    Included = 3, // 消費税込み
};

constexpr const char *taxModeCaption(TaxMode mode)
{
    switch (mode) {
    case TaxMode::Automatic:
        return "自動計算する";
    case TaxMode::Manual:
        return "自動計算しない";
    case TaxMode::Included:
        return "消費税込み";
    }
    return "";
}

// Nine pairs of amount and cost, in the field order of all three tables: code copies the
// eighteen fields as one run, so the order is part of the table formats.
enum class AmountCategory {
    Whole, // the line's amount and cost
    Material, // 材料費
    Labour, // 労務費
    Expenses, // 諸経費
    Other, // その他
    Other1, // その他１
    Other2,
    Other3,
    Other4,
};

constexpr int AmountCategoryCount = 9;
constexpr int AmountFieldCount = 2 * AmountCategoryCount;

// Position of a category's amount (cost = false) or cost field in the run of eighteen.
constexpr int amountSlot(AmountCategory category, bool cost)
{
    return 2 * int(category) + (cost ? 1 : 0);
}

using AmountFieldNames = std::array<const char *, AmountFieldCount>;

constexpr AmountFieldNames LineAmountFields = {
    "fKin",  "fGen",   "fZai",   "fZGen",  "fRoumu", "fRGen",  "fKeihi", "fKGen",  "fEKei",
    "fEGen", "fEKei1", "fEGen1", "fEKei2", "fEGen2", "fEKei3", "fEGen3", "fEKei4", "fEGen4",
};

constexpr AmountFieldNames LevelAmountFields = {
    "fTKin",   "fTGen",   "fTZai",   "fTZGen",  "fTRou",   "fTRGen",
    "fTKei",   "fTKGen",  "fTEKei",  "fTEGen",  "fTEKei1", "fTEGen1",
    "fTEKei2", "fTEGen2", "fTEKei3", "fTEGen3", "fTEKei4", "fTEGen4",
};

constexpr AmountFieldNames CoverAmountFields = {
    "fKin",    "fGenka",  "fZai",    "fZGen",   "fRKin",   "fRGen",
    "fKKin",   "fKGen",   "fTa0Kin", "fTa0Gen", "fTa1Kin", "fTa1Gen",
    "fTa2Kin", "fTa2Gen", "fTa3Kin", "fTa3Gen", "fTa4Kin", "fTa4Gen",
};
