/*
 * Exercises the material summary from database rows to display text, along with the conditions
 * dialog, the pie chart and the item change built around it. The database tests share a fixture: a
 * test first creates levels and the rows that open them, then adds item lines, and then calls
 * Summarize and compares the formatted cells. The dialog and item change tests reuse that fixture,
 * the first driving real widgets and the second reading prices back from the line table. The
 * category, text and chart tests need no database and build their settings, rows and totals by
 * hand. Expected values are the strings a user would see, so rounding and digit grouping are
 * checked too.
 */
#include "tools/MaterialSummary.h"
#include "tools/ItemChange.h"
#include "tools/ui/ZMChart.h"
#include "tools/ui/ZMJyou.h"

#include "core/EngineFixture.h"

#include "ui_ZMChart.h"
#include "ui_ZMJyou.h"

#include <QLegend>
#include <QPieSeries>
#include <QPieSlice>
#include <QRadioButton>
#include <QStringList>
#include <QTest>
#include <QTreeWidget>

namespace {

using namespace summary;

// Shared by the summary, dialog and item change tests. Its helpers write table rows through the
// engine fixture, so the fixture must be set up before any of them is called.
class MaterialSummaryTest : public EngineTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the cover, level and row helpers below write into
        // the tables it prepares.
        EngineTest::SetUp();
        cover({{"fKMei", QStringLiteral("倉庫新築")}, {"fTaniPer", 1}});
        level(0, 0);
        // Codes ending in 00 name a major and the others name a kind inside it, so 1200 and 1203
        // both belong to major 12. The names appear in the heading rows that the layout tests
        // compare.
        for (auto [code, name] : {std::pair {1200, "電線"},
                                  {1203, "電線管"},
                                  {1300, "器具"},
                                  {9900, "経費"},
                                  {9901, "労務"},
                                  {9902, "雑費"}})
            addRow("Z7HINCD.DB", {{"fCD", code}, {"fMei", QString::fromUtf8(name)}});
    }

    // An item line whose stored amounts are quantity × price and quantity × cost.
    void itemLine(int levelNumber, int row, const char *code, int kind, const char *quantity,
                  const char *price, const char *cost = "0", const char *unit = "m",
                  FieldValues values = {})
    {
        // Fixed keeps the products exact: 1.5 × 100.5 is stored as 150.75, so any rounding seen in
        // a result comes from the summary and not from the test data.
        const Fixed q = F(quantity);
        line(levelNumber, row, QString::fromLatin1(code), 0,
             {{"fHinsyu", kind},
              {"fMei", QStringLiteral("品") + QString::fromLatin1(code)},
              {"fTani", QString::fromUtf8(unit)},
              {"fMSu", quantity},
              {"fGSu", quantity},
              {"fMTan", price},
              {"fMGen", cost},
              {"fKin", (q * F(price)).toString()},
              {"fGen", (q * F(cost)).toDouble()},
              {"fKake", 0.5}});
        // The overrides are written after the line exists, so they win over the defaults above. A
        // test can thus store an amount that differs from quantity × price, or move the line to
        // another kind or supplier.
        if (values.size() > 0)
            setRow("Z9MEISAI.DB", {Key, levelNumber, row}, values);
    }

    void settings(FieldValues values)
    {
        Table drv(folder, QStringLiteral("Z9drv.DB"));
        drv.Open();
        // Append on an empty table and Edit otherwise keeps the settings in one record, so a
        // second call updates the same record instead of adding another.
        if (drv.IsEmpty())
            drv.Append();
        else
            drv.Edit();
        for (const auto &[name, value] : values)
            drv.FieldByName(QString::fromLatin1(name)).SetValue(value);
        drv.Post();
    }

    // Takes the conditions by value, so setting the mode here leaves the caller's copy untouched
    // and a test can reuse it with another supplier.
    Result run(Mode mode = Mode::ByItem, Conditions c = {})
    {
        c.mode = mode;
        // Overwrites whatever the caller put there; every summary run through this helper uses the
        // same percent rule.
        c.percentUnitRule = 1;
        return Summarize(*dbm, Key, c);
    }

    // Code and name of every row, "code:name".
    static QStringList shape(const Result &result)
    {
        // Headings and subtotals are kept along with the items. Subtotal rows have no code and
        // show up as ":name", which makes both their order and their presence comparable.
        QStringList out;
        for (const QStringList &row : result.rows)
            out << row[Code] + u':' + row[Name];
        return out;
    }

    // Returns a pointer into the result's own rows, so the Result must be a named object that
    // outlives it. Gives null when the item is absent.
    static const QStringList *rowOf(const Result &result, const QString &code)
    {
        for (const QStringList &row : result.rows) {
            // The price test skips headings, which leave that cell empty and could otherwise be
            // taken for an item with the same code.
            if (row[Code] == code && !row[Price].isEmpty())
                return &row;
        }
        return nullptr;
    }
};

// A line in level 5 (level row quantity 3) inside level 2 (quantity 2) counts six times and
// its amount comes from the multiplied quantity, rounded once; the same item in level 0 joins
// the same row.
TEST_F(MaterialSummaryTest, QuantitiesAreMultipliedUpTheLevelsAndEqualItemsMerge)
{
    level(2, 0);
    level(5, 2);
    // Opens level 2 from row 1 of level 0 with quantity 2; the next call opens level 5 from level
    // 2 with quantity 3. Together they give the factor 6.
    levelRow(0, 1, 2, "2", "2");
    levelRow(2, 1, 5, "3", "3");
    itemLine(5, 1, "12001", 1200, "1.5", "100.5", "60");
    itemLine(0, 2, "12001", 1200, "1", "100.5", "60");
    const Result r = run();
    ASSERT_FALSE(r.empty);
    const QStringList *row = rowOf(r, QStringLiteral("12001"));
    // ASSERT rather than EXPECT, because the checks below dereference the pointer and must not run
    // when the row is missing.
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)[Quantity], QStringLiteral("10")); // 1.5 × 6 + 1
    EXPECT_EQ((*row)[Amount], QStringLiteral("1,005")); // 10 × 100.5, not 905 + 101
    EXPECT_EQ((*row)[CostAmount], QStringLiteral("600"));
    EXPECT_EQ((*row)[Profit], QStringLiteral("405"));
    // 405 / 1005 is 40.298…%, shown with one decimal.
    EXPECT_EQ((*row)[ProfitRatio], QStringLiteral("40.3"));
    // The summed quantity 10 times the 0.5 that itemLine stores in fKake.
    EXPECT_EQ((*row)[Hours], QStringLiteral("5.0000"));
    EXPECT_EQ((*row)[Kind], QStringLiteral("1200"));
    EXPECT_EQ(r.levelNumber, QStringLiteral("0"));
    EXPECT_EQ(r.levelName, QStringLiteral("倉庫新築"));
    EXPECT_EQ(r.amount, F("1005"));
}

// A line whose levels above all have quantity 1 keeps its own stored amounts.
TEST_F(MaterialSummaryTest, UnmultipliedLinesKeepTheirStoredAmounts)
{
    level(2, 0);
    levelRow(0, 1, 2, "1", "1");
    // The stored 207 and 99 differ on purpose from 2 × 100 and 2 × 50, so a recomputed amount
    // would show up as 200 or 100.
    itemLine(2, 1, "12001", 1200, "2", "100", "50", "m", {{"fKin", "207"}, {"fGen", 99.0}});
    const Result r = run();
    const QStringList *row = rowOf(r, QStringLiteral("12001"));
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)[Amount], QStringLiteral("207"));
    EXPECT_EQ((*row)[CostAmount], QStringLiteral("99"));
}

// Describes two lines of the same item code, A in level 0 and B in level 2, and what the summary
// makes of them. The amount and price expected are those of the first matching row.
struct GroupCase {
    const char *name;
    const char *unitA, *quantityA, *priceA;
    const char *unitB, *quantityB, *priceB;
    int rows; // item rows of code 12001
    const char *firstAmount;
    const char *firstPrice;
};

class GroupTest : public MaterialSummaryTest, public ::testing::WithParamInterface<GroupCase> { };

// Lump sums merge at any price (shown as quantity 1 at their summed amount); other lines only
// at equal price and cost; "％" amounts recomputed from a summed quantity are divided by 100.
TEST_P(GroupTest, EqualItemsFormOneGroup)
{
    const GroupCase &c = GetParam();
    level(2, 0);
    levelRow(0, 1, 2, "1", "1");
    itemLine(0, 2, "12001", 1200, c.quantityA, c.priceA, "0", c.unitA);
    itemLine(2, 1, "12001", 1200, c.quantityB, c.priceB, "0", c.unitB);
    // Replaces the stored amounts by 1 each. Adding them would give 2, so the expected 4 can come
    // only from recomputing: (30 + 40) × 5 / 100 = 3.5, rounded up.
    if (QString::fromUtf8(c.unitA).trimmed() == u"％") {
        setRow("Z9MEISAI.DB", {Key, 0, 2}, {{"fKin", "1"}});
        setRow("Z9MEISAI.DB", {Key, 2, 1}, {{"fKin", "1"}});
    }
    const Result r = run();
    int rows = 0;
    const QStringList *first = nullptr;
    // Counts the rows with the item's code and remembers the first, since lines that stay apart
    // produce several rows with the same code.
    for (const QStringList &row : r.rows) {
        if (row[Code] == u"12001") {
            ++rows;
            first = first ? first : &row;
        }
    }
    EXPECT_EQ(rows, c.rows);
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)[Amount], QString::fromUtf8(c.firstAmount));
    EXPECT_EQ((*first)[Price], QString::fromUtf8(c.firstPrice));
}

// The leading space in " 式" checks that units are compared trimmed. A line in 式 with quantity 2 is
// not a lump sum, so it stays apart from the one at 5,000 because its price differs.
INSTANTIATE_TEST_SUITE_P(Groups, GroupTest,
                         ::testing::Values(GroupCase {"LumpSumsAtAnyPrice", "式", "1", "5000",
                                                      " 式", "1", "3000", 1, "8,000", "8,000"},
                                           GroupCase {"DifferentPricesApart", "m", "2", "100", "m",
                                                      "2", "150", 2, "200", "100"},
                                           GroupCase {"LumpSumAndQuantityApart", "式", "1", "5000",
                                                      "式", "2", "6000", 2, "5,000", "5,000"},
                                           GroupCase {"PercentDividedOnce", "％", "30", "5", "％",
                                                      "40", "5", 1, "4", "5"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The rows of the three layouts for a material major 12 (kinds 1200 and 1203), a major 13 and
// the cost kinds 9901 (labour) and 9902 (other).
TEST_F(MaterialSummaryTest, TheThreeLayouts)
{
    // Sets two code ranges: 90100 to 90199 makes item 90101 labour, and 90200 to 90299 makes 90201
    // fall under "other". The item code decides the category here, not the kind 9901 or 9902.
    settings({{"fBunS1", 90100}, {"fBunE1", 90199}, {"fBunS9", 90200}, {"fBunE9", 90299}});
    itemLine(0, 1, "12001", 1200, "1", "100");
    itemLine(0, 2, "12031", 1203, "2", "100");
    itemLine(0, 3, "13001", 1300, "1", "50");
    itemLine(0, 4, "90101", 9901, "1", "1000");
    itemLine(0, 5, "90201", 9902, "1", "10");

    const QStringList byItem {
        "1200:電線",           "12001:品12001",       "1203:電線管",    "12031:品12031",
        ":小　分　類  計",     ":品  種  小  計",     "1300:器具",      "13001:品13001",
        ":品  種  小  計",     ":材　料　費　小　計", "9900:経費",      "9901:労務",
        "90101:品90101",       ":労　務　費　小　計", "9902:雑費",      "90201:品90201",
        ":そ　の　他　小　計", ":経　費　合　計",     ":合　  　    計"};
    const Result item = run(Mode::ByItem);
    EXPECT_EQ(shape(item), byItem);
    // Items and the subtotals of each major are gone, but kind headings remain. The cost block
    // keeps its 9900 heading and shows category subtotals without the kinds 9901 and 9902.
    const QStringList byKind {"1200:電線",           "1203:電線管",     "1300:器具",
                              ":材　料　費　小　計", "9900:経費",       ":労　務　費　小　計",
                              ":そ　の　他　小　計", ":経　費　合　計", ":合　  　    計"};
    const Result kind = run(Mode::ByKind);
    EXPECT_EQ(shape(kind), byKind);
    // The heading row of major 12 carries 100 + 2 × 100, while the row of kind 1203 below it
    // carries just its own 2 × 100.
    EXPECT_EQ(kind.rows[0][Amount], QStringLiteral("300")); // the major's totals
    EXPECT_EQ(kind.rows[1][Amount], QStringLiteral("200")); // the kind's own
    // One row per major, and the 9900 heading disappears as well, leaving the cost subtotals to
    // follow the material subtotal directly.
    const QStringList byMajor {"1200:電線",           "1300:器具",           ":材　料　費　小　計",
                               ":労　務　費　小　計", ":そ　の　他　小　計", ":経　費　合　計",
                               ":合　  　    計"};
    const Result major = run(Mode::ByMajor);
    EXPECT_EQ(shape(major), byMajor);

    // The layout changes rows only, so totals and subtotals must agree in all three modes.
    for (const Result *r : {&item, &kind, &major}) {
        // Totals hold three cells per group: material at index 0, then cost category n at index 3
        // × n. Labour is category 1 at index 3 and "other" is category 7 at index 21, which makes
        // 8 × 3 = 24 cells.
        EXPECT_EQ(r->totals.mid(0, 3), (QStringList {"350", "0", "350"}));
        EXPECT_EQ(r->totals.mid(3, 3), (QStringList {"1000", "0", "1000"}));
        EXPECT_EQ(r->totals.mid(21, 3), (QStringList {"10", "0", "10"}));
        // Three cells per material major in row order: 300 for major 12, then 50 for major 13.
        EXPECT_EQ(r->subtotals, (QStringList {"300", "0", "300", "50", "0", "50"}));
        // 350 material + 1000 labour + 10 other, with digit grouping that the totals cells do not
        // have.
        EXPECT_EQ(r->rows.back()[Amount], QStringLiteral("1,360"));
        EXPECT_EQ(r->totals.size(), 24);
    }
}

TEST_F(MaterialSummaryTest, MaterialOnlyAndCostOnly)
{
    itemLine(0, 1, "12001", 1200, "1", "100");
    EXPECT_EQ(shape(run()),
              (QStringList {"1200:電線", "12001:品12001", ":品  種  小  計", ":材　料　費　小　計",
                            ":合　  　    計"}));
    // Turns the same line into a cost line. Its name stays 品12001 because only the kind and the
    // code are rewritten.
    setRow("Z9MEISAI.DB", {Key, 0, 1}, {{"fHinsyu", 9901}, {"fHinCD", "90101"}});
    const Result costOnly = run();
    EXPECT_EQ(shape(costOnly),
              (QStringList {"9900:経費", "9901:労務", "90101:品12001", ":その他３　小　計",
                            ":経　費　合　計", ":合　  　    計"}));
    // Without material lines these cells are empty rather than "0", so an absent group can be told
    // from one that sums to zero.
    EXPECT_EQ(costOnly.totals.mid(0, 3), (QStringList {"", "", ""}));
    // No code ranges are set in this test, so the item lands in category 5, at index 3 × 5 = 15,
    // which is also why its subtotal reads その他３.
    EXPECT_EQ(costOnly.totals.mid(15, 3), (QStringList {"100", "0", "100"}));
}

// Lines that never enter: tax, subtotal, note and name lines, lines without a kind, and
// (with a supplier chosen) lines of other suppliers. No line at all leaves the result empty.
TEST_F(MaterialSummaryTest, OnlyItemLinesOfTheSupplierEnter)
{
    itemLine(0, 1, "12001", 1200, "1", "100", "0", "m", {{"fHatCD", 3}});
    itemLine(0, 2, "12002", 1200, "1", "100", "0", "m", {{"fGyoKu", 4}});
    itemLine(0, 3, "12003", 1200, "1", "100", "0", "m", {{"fHinsyu", 0}});
    itemLine(0, 4, "12004", 1200, "1", "100", "0", "m", {{"fHatCD", 7}});
    Conditions c;
    c.supplier = 3;
    const Result r = run(Mode::ByItem, c);
    EXPECT_EQ(shape(r),
              (QStringList {"1200:電線", "12001:品12001", ":品  種  小  計", ":材　料　費　小　計",
                            ":合　  　    計"}));
    // None of the lines carries supplier 9, so nothing is left to summarize and the empty flag is
    // set.
    c.supplier = 9;
    EXPECT_TRUE(run(Mode::ByItem, c).empty);
}

// One choice of levels and the items expected from it. An empty choice means the levels in use.
struct LevelCase {
    const char *name;
    QStringList chosen;
    QStringList codes; // item rows
    const char *quantity5; // quantity shown for the item of level 5
};

class LevelChoiceTest : public MaterialSummaryTest,
                        public ::testing::WithParamInterface<LevelCase> { };

// Level 3 (row quantity 2) under 0, level 5 (row quantity 3) under 3, level 4 unflagged under
// 0, level 6 flagged under the unflagged 4.
TEST_P(LevelChoiceTest, LevelsInUseOrChosen)
{
    level(3, 0);
    level(5, 3);
    // Clearing fFLG takes level 4 out of use. Level 6 keeps its flag but is reached only through
    // 4, so it drops out with it.
    level(4, 0, {{"fFLG", 0}});
    level(6, 4);
    levelRow(0, 1, 3, "2", "2");
    levelRow(3, 1, 5, "3", "3");
    levelRow(0, 2, 4, "1", "1");
    levelRow(4, 1, 6, "1", "1");
    itemLine(3, 2, "12003", 1200, "1", "10");
    itemLine(5, 1, "12005", 1200, "1", "10");
    itemLine(4, 2, "12004", 1200, "1", "10");
    itemLine(6, 1, "12006", 1200, "1", "10");
    Conditions c;
    c.levels = GetParam().chosen;
    const Result r = run(Mode::ByItem, c);
    QStringList codes;
    for (const QStringList &row : r.rows) {
        // A filled price marks an item row, so the codes of headings do not get into the list.
        if (!row[Price].isEmpty())
            codes << row[Code];
    }
    EXPECT_EQ(codes, GetParam().codes);
    // The third case has no row for 12005, so its empty quantity5 is not compared.
    if (const QStringList *five = rowOf(r, QStringLiteral("12005"))) {
        EXPECT_EQ((*five)[Quantity], QString::fromUtf8(GetParam().quantity5));
    }
}

// With no choice, the item in level 5 counts 2 × 3 = 6 times. With 3 and 5 chosen it counts 3
// times: the quantity of the row that opens level 3 lies outside the choice and is not applied.
// Choosing 4 and 6 by number brings them in despite the cleared flag.
INSTANTIATE_TEST_SUITE_P(
    Levels, LevelChoiceTest,
    ::testing::Values(LevelCase {"InUse", {}, {"12003", "12005"}, "6"},
                      LevelCase {"ChosenThreeAndFive", {"3", "5"}, {"12003", "12005"}, "3"},
                      LevelCase {"ChosenUnflagged", {"4", "6"}, {"12004", "12006"}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MaterialSummaryTest, TheChosenLevelNamesTheLabels)
{
    level(3, 0);
    levelRow(0, 1, 3, "1", "1");
    // The label's name comes from the row in level 0 that opens level 3, not from a line inside
    // level 3.
    setRow("Z9MEISAI.DB", {Key, 0, 1}, {{"fMei", QStringLiteral("基礎工事")}});
    itemLine(3, 1, "12001", 1200, "1", "10");
    Conditions c;
    c.levels = QStringList {"3"};
    Result r = run(Mode::ByItem, c);
    EXPECT_EQ(r.levelNumber, QStringLiteral("3"));
    EXPECT_EQ(r.levelName, QStringLiteral("基礎工事"));
    // A supplier the level row does not carry leaves the label as it was.
    setRow("Z9MEISAI.DB", {Key, 3, 1}, {{"fHatCD", 2}});
    // The item line now belongs to supplier 2, so the result is not empty, but the opening row
    // does not, so levelName stays unset.
    c.supplier = 2;
    r = run(Mode::ByItem, c);
    EXPECT_FALSE(r.levelName.has_value());
    EXPECT_FALSE(r.empty);
}

// Composite lines at their master price group and price by the master values.
TEST_F(MaterialSummaryTest, CompositeLinesAtTheirMasterPrice)
{
    // The stored price 150 and cost 0 differ from the master values 120 and 80. The expected 240
    // and 160 are 2 × 120 and 2 × 80, so neither stored amount is used.
    itemLine(0, 1, "12001", 1200, "2", "150", "0", "m",
             {{"fGyoKu", 1}, {"fMasTan", 120.0}, {"fMasGen", 80.0}});
    Conditions c;
    c.compositeMode = 1;
    const QStringList *row = nullptr;
    const Result r = run(Mode::ByItem, c);
    row = rowOf(r, QStringLiteral("12001"));
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)[Price], QStringLiteral("120"));
    EXPECT_EQ((*row)[Amount], QStringLiteral("240"));
    EXPECT_EQ((*row)[CostAmount], QStringLiteral("160"));
}

// An item code, whether the free classes have names, and the category number expected for them.
struct CategoryCase {
    const char *name;
    qint64 code;
    bool names; // fBunMei1 … 4 set
    int category;
};

class CategoryTest : public ::testing::TestWithParam<CategoryCase> { };

TEST_P(CategoryTest, CodesFallInTheirRanges)
{
    // Range n runs from n × 100 to n × 100 + 9, counted from 1, so a code's leading digits tell
    // which range it hits: 409 is the end of range 4.
    CategorySettings s;
    for (int n = 1; n <= 14; ++n) {
        s.start[size_t(n)] = n * 100;
        s.end[size_t(n)] = n * 100 + 9;
    }
    if (GetParam().names) {
        for (int n = 1; n <= 4; ++n)
            s.names[size_t(n)] = QStringLiteral("分類%1").arg(n);
    }
    EXPECT_EQ(CostCategoryOf(s, GetParam().code), GetParam().category);
}

// Ranges 1 and 2 share category 1, 3 and 4 share category 2, and 9 and 10 share category 7. Range
// 5 yields category 3 only when its class has a name and otherwise falls back to 5, where codes
// outside all ranges also go. Codes 200, 409 and 1009 show that both ends of a range are included.
INSTANTIATE_TEST_SUITE_P(
    Ranges, CategoryTest,
    ::testing::Values(
        CategoryCase {"Range1", 105, false, 1}, CategoryCase {"Range2", 200, false, 1},
        CategoryCase {"Range3", 300, false, 2}, CategoryCase {"Range4", 409, false, 2},
        CategoryCase {"Range5Named", 500, true, 3}, CategoryCase {"Range5Unnamed", 500, false, 5},
        CategoryCase {"Range6Named", 600, true, 3}, CategoryCase {"Range7Named", 700, true, 4},
        CategoryCase {"Range11Named", 1100, true, 5},
        CategoryCase {"Range12Unnamed", 1200, false, 5},
        CategoryCase {"Range13Named", 1300, true, 6}, CategoryCase {"Range9", 900, false, 7},
        CategoryCase {"Range10", 1009, true, 7}, CategoryCase {"None", 5000, true, 5}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MaterialSummaryTexts, SupplierCodeAndLumpSumRows)
{
    EXPECT_EQ(SupplierCodeOf(QStringLiteral("12 山田商店")), 12);
    // A text that does not begin with a number gives 0.
    EXPECT_EQ(SupplierCodeOf(QStringLiteral("指定無し")), 0);
    QStringList row(ColumnCount, QString());
    row[Quantity] = QStringLiteral("1");
    row[CostQuantity] = QStringLiteral("2");
    row[Unit] = QStringLiteral(" 式 ");
    // The flag selects the quantity to test: false reads Quantity, which is 1 here, and true reads
    // CostQuantity, which is 2 and so no lump sum. The unit matches in spite of the spaces around
    // it.
    EXPECT_TRUE(IsLumpSumRow(row, false));
    EXPECT_FALSE(IsLumpSumRow(row, true));
}

} // namespace

// ---- The conditions dialog -------------------------------------------------------------------

namespace {

// Adds a small level tree to the summary fixture and renders the dialog's tree as text, so a whole
// state of choices is compared in one step.
class ConditionsDialogTest : public MaterialSummaryTest {
protected:
    // Level 3 (named) and 7 (no name) under 0, level 5 under 3.
    void SetUp() override
    {
        MaterialSummaryTest::SetUp();
        level(3, 0);
        level(5, 3);
        level(7, 0);
        levelRow(0, 1, 3);
        levelRow(3, 1, 5);
        levelRow(0, 2, 7);
        // Blanks the name after the opening row exists, to check that a level without a name still
        // gets a node with its number.
        setRow("Z9MEISAI.DB", {Key, 0, 2}, {{"fMei", QString()}});
    }
    static QStringList texts(TFrmJyou &dialog)
    {
        QStringList out;
        // The lambda calls itself, which needs a named type such as std::function. It visits a
        // parent before its children, so the texts follow the tree from top to bottom.
        std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *node) {
            out << node->text(0) + (TFrmJyou::Chosen(node) ? u'+' : u'-');
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i));
        };
        walk(dialog.ui->TreeView1->topLevelItem(0));
        return out;
    }
};

TEST_F(ConditionsDialogTest, TheTreeAndTheLevelsChosen)
{
    // The third argument comes back as LabourBase and the fourth as CompositeMode; the last is the
    // stored choice of levels. An empty choice opens with every level marked.
    TFrmJyou dialog(*dbm, Key, 1, 0, {});
    EXPECT_EQ(texts(dialog), (QStringList {"0  倉庫新築+", "3   工事+", "5   工事+", "7  +"}));
    EXPECT_EQ(dialog.ui->lSelCnt->text(), QStringLiteral("全工事項目"));
    EXPECT_TRUE(dialog.ui->RadioGroup11->isChecked());

    // Unchoosing a parent unchooses its descendants; a child chosen alone stays alone.
    QTreeWidget *tree = dialog.ui->TreeView1;
    // The key acts on the current item, so level 3 has to be made current before the space is
    // sent.
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_EQ(texts(dialog), (QStringList {"0  倉庫新築+", "3   工事-", "5   工事-", "7  +"}));
    // Levels 0 and 7 remain; the count replaces the "all" text as soon as one level is missing.
    EXPECT_EQ(dialog.ui->lSelCnt->text(), QStringLiteral("2 件"));
    // Level 5 is now chosen through the button's handler while its parent 3 stays unchosen.
    tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0));
    dialog.SpeedButton1Click();
    dialog.ui->RadioGroup21->setChecked(true);
    dialog.ui->Button1->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Levels is read after the accepting click. It holds 5 without 3, so a child does not bring
    // its parent into the choice.
    EXPECT_EQ(dialog.Levels, (QStringList {"0", "5", "7"}));
    EXPECT_EQ(dialog.LabourBase, 1);
    EXPECT_EQ(dialog.CompositeMode, 1);

    // Reopened, the stored choice is shown.
    TFrmJyou again(*dbm, Key, 0, 0, {"5"});
    EXPECT_EQ(texts(again), (QStringList {"0  倉庫新築-", "3   工事-", "5   工事+", "7  -"}));
}

TEST_F(ConditionsDialogTest, AllOrNoneChosenIsNoChoice)
{
    // Starts from level 3 alone, so choosing all and choosing none both have to change the tree
    // before accepting.
    for (const bool choose : {true, false}) {
        TFrmJyou dialog(*dbm, Key, 0, 0, {"3"});
        (choose ? dialog.ui->Button4 : dialog.ui->Button5)->click();
        EXPECT_EQ(dialog.ui->lSelCnt->text(),
                  choose ? QStringLiteral("全工事項目") : QStringLiteral("0 件"));
        dialog.ui->Button1->click();
        // Both extremes give an empty list, which the summary reads as "levels in use" and which
        // the dialog shows as all chosen when opened again.
        EXPECT_TRUE(dialog.Levels.isEmpty());
    }
}

} // namespace

// ---- The chart ---------------------------------------------------------------------------------

namespace {

using namespace summary;

// Builds a summary row with all its columns, since the chart code indexes cells by column. Cells
// not given stay empty, and an empty quantity is what sets a heading apart from an item.
QStringList row(const char *code, const char *name, const char *quantity = "")
{
    QStringList cells(ColumnCount, QString());
    cells[Code] = QString::fromUtf8(code);
    cells[Name] = QString::fromUtf8(name);
    cells[Quantity] = QString::fromUtf8(quantity);
    return cells;
}

// One slice per material major kind (headings only, up to "9900"), then per cost category
// with a subtotal; free classes without a name are called by their number.
TEST(SummaryChartTest, SlicesAndTheBar)
{
    // Only 1200 and 1300 should yield slices, taking the subtotals 500 and 100 in that order. The
    // item, the inner kind 1203, the subtotal without a code and everything from 9900 on must not
    // use one up.
    const std::vector<QStringList> rows {
        row("1200", "電線"), row("12001", "線", "2"), row("1203", "管"),  row("", "品  種  小  計"),
        row("1300", "器具"), row("9900", "経費"),     row("9901", "労務")};
    QStringList totals(24, QString());
    totals[0] = QStringLiteral("600");
    totals[3] = QStringLiteral("300");
    // Index 9 is category 3, the first free class, so it takes names[1]. Index 15 is category 5,
    // whose name is not set, which gives その他３.
    totals[9] = QStringLiteral("50");
    totals[15] = QStringLiteral("50");
    CategorySettings settings;
    settings.names[1] = QStringLiteral("運搬費");
    const ChartData data
        = BuildChartData(rows, {"500", "0", "500", "100", "0", "100"}, totals, settings);
    QStringList labels;
    for (const auto &[label, value] : data.slices)
        labels << label + u'=' + QString::number(value);
    EXPECT_EQ(labels,
              (QStringList {"電線=500", "器具=100", "労務費=300", "運搬費=50", "その他３=50"}));
    // 600 material + 300 + 50 + 50 of costs, so material is 60% and expenses are 40%.
    EXPECT_EQ(data.total, 1000);
    EXPECT_EQ(data.materialLabel, QStringLiteral("材料費　60%"));
    EXPECT_EQ(data.expenseLabel, QStringLiteral("経費　40%"));

    // Amounts that are all 0 give no shares, and nothing divides by 0.
    QStringList zero(24, QString());
    zero[0] = QStringLiteral("0");
    const ChartData empty = BuildChartData({}, {}, zero, settings);
    EXPECT_EQ(empty.materialLabel, QStringLiteral("材料費　0%"));
    EXPECT_EQ(empty.expenseLabel, QStringLiteral("経費　0%"));
}

TEST(SummaryChartTest, TheToolbarSwitchesTheLook)
{
    ChartData data;
    data.slices = {{QStringLiteral("電線"), 300}, {QStringLiteral("労務費"), 100}};
    data.material = 300;
    data.total = 400;
    TFrmChr chart(data);
    EXPECT_EQ(chart.Series1->count(), 2);
    // 300 of 400; the share is computed from the chart data and put in front of the label.
    EXPECT_TRUE(chart.Series1->slices().first()->label().startsWith(u"75 % "));
    QLegend *legend = chart.ui->Chart1->chart()->legend();
    const Qt::Alignment start = legend->alignment();
    // Four clicks go once round the legend positions and end at the first one.
    for (int i = 0; i < 4; ++i)
        chart.ui->Button1->click();
    EXPECT_EQ(legend->alignment(), start);
    chart.ui->bTitle->click();
    // The caption names what the next click brings: it offers the title once the title has been
    // removed.
    EXPECT_EQ(chart.ui->bTitle->text(), QStringLiteral("ﾀｲﾄﾙ有り(&T)"));
    EXPECT_TRUE(chart.ui->Chart1->chart()->title().isEmpty());
    chart.ui->bLegend->click();
    EXPECT_EQ(chart.ui->bLegend->text(), QStringLiteral("凡例有り(&H)"));
    chart.ui->bMark->click();
    EXPECT_EQ(chart.ui->bMark->text(), QStringLiteral("ﾏｰｶｰ有り(&M)"));
    chart.ui->b3D->click();
    EXPECT_EQ(chart.ui->b3D->text(), QStringLiteral("3D(&D)"));
    // Gives the window a fixed size so the image can be compared with the chart view, not with the
    // whole window.
    chart.resize(760, 538);
    const QImage image = chart.ChartImage();
    EXPECT_EQ(image.size(), chart.ui->Chart1->size());
}

} // namespace

// ---- The item change ---------------------------------------------------------------------------

namespace {

// One way of applying the change and the prices expected afterwards, listed in the order in which
// the test reads the lines back.
struct ChangeCase {
    const char *name;
    bool lumpSum;
    QStringList levels;
    const char *prices; // fMTan of lines 1 … 5 after the change
};

class ItemChangeTest : public MaterialSummaryTest,
                       public ::testing::WithParamInterface<ChangeCase> { };

// Lines 1 and 2 (level 0, 2) are the row at 100; line 3 has another price, line 4 is a
// price-text line and line 5 the same code entered under another kind.
TEST_P(ItemChangeTest, TheLinesTheRowStandsFor)
{
    const ChangeCase &c = GetParam();
    level(2, 0);
    itemLine(0, 1, "12001", 1200, "1", "100");
    itemLine(2, 1, "12001", 1200, "1", "100");
    itemLine(0, 3, "12001", 1200, "1", "150");
    itemLine(0, 4, "12001", 1200, "1", "100", "0", "m", {{"fGyoKu", 7}});
    itemLine(0, 5, "12001", 1300, "1", "100");
    ItemChange change;
    change.code = 12001;
    change.kind = 1200;
    change.oldPrice = F("100");
    change.newPrice = F("120.5");
    change.newCost = F("80");
    // Old and new name are equal, so this change touches price and cost but must leave the item's
    // name as it was.
    change.oldName = QStringLiteral("品12001");
    change.newName = change.oldName;
    change.lumpSum = c.lumpSum;
    change.levels = c.levels;
    ChangeSummaryItem(*dbm, Key, change);
    QStringList prices;
    // Reads in the order of the lines created above. The second entry is row 1 of level 2, so a
    // position in the string is not a row number.
    for (auto [levelNumber, row] : {std::pair {0, 1}, {2, 1}, {0, 3}, {0, 4}, {0, 5}})
        prices << value("Z9MEISAI.DB", {Key, levelNumber, row}, "fMTan").toString();
    EXPECT_EQ(prices.join(u' '), QString::fromLatin1(c.prices));
    EXPECT_EQ(value("Z9MEISAI.DB", {Key, 0, 1}, "fMei").toString(), QStringLiteral("品12001"));
}

// A lump-sum change ignores the old price and so reaches the line at 150 too. With level 2 chosen,
// the matching line in level 0 keeps its 100. The last two lines stay at 100 in all three cases.
INSTANTIATE_TEST_SUITE_P(
    Rows, ItemChangeTest,
    ::testing::Values(ChangeCase {"AtItsPrice", false, {}, "120.5 120.5 150 100 100"},
                      ChangeCase {"LumpSumAtAnyPrice", true, {}, "120.5 120.5 120.5 100 100"},
                      ChangeCase {"ChosenLevels", false, {"2"}, "100 120.5 150 100 100"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
