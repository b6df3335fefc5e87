#pragma once

// The material summary of an estimate: its items added up across lines and levels (equal
// items merged, quantities multiplied by the level rows above them), grouped by kind and
// major kind with subtotal rows, the material part, the cost categories and the whole. The
// estimate window shows the rows in its summary grid; the summary prints, the exports and
// the item change read them there.

#include "core/Fixed.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

class TFrmDbm;

namespace summary {

// The layout of the rows: one per item group (with kind headings and subtotals), one per
// kind, or one per major kind.
enum class Mode { ByItem = 0, ByKind = 1, ByMajor = 2 };

// The columns of a summary row; Kind is kept without being shown.
enum Column {
    Code = 0,
    Name = 1,
    Quantity = 2,
    CostQuantity = 3,
    Unit = 4,
    Price = 5,
    Amount = 6,
    Cost = 7,
    CostAmount = 8,
    Profit = 9,
    ProfitRatio = 10,
    Hours = 11,
    MasterPrice = 12,
    MasterCost = 13,
    PartNumber = 14,
    ExternalCode1 = 15,
    ExternalCode2 = 16,
    ListPrice = 17,
    ListAmount = 18,
    Kind = 19,
    ColumnCount = 20
};

// The captions of the rows that close a part of the summary.
inline const QString MaterialSubtotalCaption = QStringLiteral("材　料　費　小　計");
inline const QString CostTotalCaption = QStringLiteral("経　費　合　計");
inline const QString GrandTotalCaption = QStringLiteral("合　  　    計");
inline const QString KindSubtotalCaption = QStringLiteral("小　分　類  計");
inline const QString MajorSubtotalCaption = QStringLiteral("品  種  小  計");

// The cost categories of the subtotals: 0 material, 1 labour, 2 expenses, 3 … 6 the four free
// classes, 7 other.
struct CategorySettings {
    std::array<qint64, 15> start {}; // fBunS1 … fBunS14 ([0] unused)
    std::array<qint64, 15> end {}; // fBunE1 … fBunE14
    std::array<QString, 5> names; // fBunMei1 … fBunMei4 ([0] unused); empty: not in use
    // The settings record's ranges and names (all empty without a record).
    static CategorySettings read(TFrmDbm &dbm);
};
// The category of a cost item's code: the first of the settings' ranges that holds it, a
// free class only while it has a name; a code in no range counts as free class 3.
int CostCategoryOf(const CategorySettings &settings, qint64 code);
// The caption of a category's subtotal row; a free class without a name is called by its
// number ("その他３").
QString CategoryCaption(const CategorySettings &settings, int category);
// A free class's name, or "その他" and its number in full-width digits when it has none.
QString FreeClassName(const CategorySettings &settings, int n);

// What a run takes from the estimate window.
struct Conditions {
    quint8 labourBase = 0; // 0: hours from estimate quantities; 1: from cost quantities
    quint8 compositeMode = 0; // 0: composite lines at their own price; 1: at the master price
    QStringList levels; // the chosen levels; empty: every level in use
    quint8 amountRounding = 1; // the cover's fKinHa
    quint8 percentUnitRule = 0; // the cover's fTaniPer
    int supplier = 0; // only the lines of this supplier (fHatCD); 0: every line
    Mode mode = Mode::ByItem;
};

struct Result {
    // No line entered the summary: the window keeps its rows' count and its labels.
    bool empty = true;
    // The data rows (the grid's rows 1 …), ColumnCount texts each, as shown.
    std::vector<QStringList> rows;
    // Three texts per cost category (amount, cost amount, profit) as its last subtotal row
    // wrote them; empty for a category without one. 24 texts.
    QStringList totals;
    // Three texts per material major kind, in row order.
    QStringList subtotals;
    QString levelNumber; // LKouNo2
    std::optional<QString> levelName; // LKouName2; none: the label keeps its text
    Fixed amount; // LKin2
    Fixed costAmount; // LGen2
};

// The summary of the estimate's lines in the order of kind, item code, price and cost. It
// writes nothing; the data module's TblMei4 is closed and back on its index MeiIX4 after it.
Result Summarize(TFrmDbm &dbm, const QString &key, const Conditions &conditions);

// The supplier code of a supplier choice's text: the number before its first blank.
int SupplierCodeOf(const QString &choiceText);

// Whether a grid row is a lump sum (quantity "1", cost quantity "1" where given, unit "式").
bool IsLumpSumRow(const QStringList &row, bool withCostQuantity);

} // namespace summary
