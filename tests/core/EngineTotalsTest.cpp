/*
 * Checks how the engine rolls amounts up an estimate: from lines to level totals, on to the level
 * row in the parent level, through subtotal and tax lines, and finally to the cover. The tests
 * write rows into the tables, call the data module and read the stored fields back. Two paths have
 * to agree: SumLevel, which carries a changed level upwards, and RecalcEstimate, which rebuilds
 * the totals. Further tests take up rounding, payments, broken parent chains, numbers too large
 * for their fields and quantities multiplied along the chain.
 */
#include "EngineFixture.h"

#include "core/LineVocabulary.h"

#include <map>

namespace {

// A bill with three levels below the top one:
//   level 0: item 10000/7000, level row → 1 (quantity 2), level row → 2 (quantity 1),
//            subtotal 1-3, tax 1-4, subtotal 1-5
//   level 1: item 1000/800 (factor products 2), price-text line 500, note, payment 3000
//   level 2: level row → 3 (quantity 3), composite line 200/150 (factor products 0.5)
//   level 3: item 100/60 (factor products 1.5)
class Totals : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        cover({{"fPHyo", "2"}});
        level(0, 0);
        level(1, 0);
        level(2, 0);
        // Level 3 hangs below level 2, so a change here passes two level rows, (2, 1) and (0, 3),
        // before it counts in the top level.
        level(3, 2);
        item(0, 1, "10000", "7000");
        levelRow(0, 2, 1, "2", "2");
        levelRow(0, 3, 2);
        sumLine(0, 4, LineKind::Subtotal, 1, 3);
        sumLine(0, 5, LineKind::Tax, 1, 4);
        // The range 1 to 5 takes in the subtotal at row 4 too, yet the expected result is 13500 +
        // 1350 = 14850: a subtotal inside a range is not counted again.
        sumLine(0, 6, LineKind::Subtotal, 1, 5);
        item(1, 1, "1000", "800",
             {{"fMSu", "2"}, {"fGSu", "2"}, {"fKake", 1.0}, {"fBuKin", 2.0}, {"fBuGen", 2.0}});
        line(1, 2, QStringLiteral("1003"), int(LineKind::PriceText),
             {{"fKin", "500"}, {"fZai", 500.0}, {"fHinsyu", 100}, {"fKinStr", "別途"}});
        // This amount has to stay out of the totals: level 1 comes to 1000 + 500 = 1500, not 2200.
        line(1, 3, QStringLiteral("91003"), int(LineKind::Note), {{"fKin", "700"}});
        line(1, 4, QStringLiteral("91004"), int(LineKind::Payment), {{"fKin", "3000"}});
        levelRow(2, 1, 3, "3", "3");
        line(2, 2, QStringLiteral("1002"), int(LineKind::Composite),
             {{"fKin", "200"},
              {"fGen", 150.0},
              {"fZai", 200.0},
              {"fZGen", 150.0},
              {"fMSu", "1"},
              {"fGSu", "1"},
              {"fKake", 0.5},
              {"fBuKin", 0.5},
              {"fBuGen", 0.5},
              {"fHinsyu", 100}});
        item(3, 1, "100", "60",
             {{"fMSu", "1"}, {"fGSu", "1"}, {"fKake", 1.5}, {"fBuKin", 1.5}, {"fBuGen", 1.5}});
    }

    // What a window does after the lines of a level changed.
    void afterChange(int levelNumber)
    {
        // The order runs from source to result: line amounts, then the sum lines that add them up,
        // then the level totals, which SumLevel also carries to the parents.
        dbm->RecalcLevelLines(Key, levelNumber, 0, TFrmDbm::FormulaLines::AfterEdit);
        dbm->RecalcSumLines(Key, levelNumber);
        dbm->SumLevel(Key, levelNumber);
    }

    void buildBottomUp()
    {
        // Deepest level first, so that each parent is handled with the amounts of its level rows
        // already in place.
        for (int n : {3, 2, 1, 0})
            afterChange(n);
    }

    // The totals RecalcEstimate keeps: the 18 amounts, tax and the four factor totals.
    struct Snapshot {
        std::vector<Fixed> cover;
        std::map<int, std::vector<Fixed>> levels;
        // Keyed by level number and row number.
        std::map<std::pair<int, int>, std::vector<Fixed>> levelRows;
        // Compares member by member, so a single differing amount makes two snapshots unequal.
        bool operator==(const Snapshot &) const = default;
    };
    // Reads the stored fields back without recalculating. The top level has no entry under levels,
    // because its totals stand on the cover.
    Snapshot snapshot()
    {
        Snapshot s;
        // Returns a joined copy; the range-for loops below keep that temporary alive until they
        // end.
        auto names = [](const AmountFieldNames &amounts, std::initializer_list<const char *> more) {
            std::vector<const char *> out(amounts.begin(), amounts.end());
            out.insert(out.end(), more);
            return out;
        };
        for (const char *f :
             names(CoverAmountFields, {"fZei", "fBuKin", "fBuGen", "fBuKin2", "fBuGen2"}))
            s.cover.push_back(coverNumber(f));
        for (int n : {1, 2, 3})
            for (const char *f :
                 names(LevelAmountFields, {"fTZei", "fTKake1", "fTKake2", "fTKakeF1", "fTKakeF2"}))
                s.levels[n].push_back(levelNumber(n, f));
        // Level and row of the three level rows from SetUp, leading to levels 1, 2 and 3.
        for (auto [lv, row] : {std::pair {0, 2}, {0, 3}, {2, 1}})
            for (const char *f :
                 names(LineAmountFields,
                       {"fMKake1", "fMasTan", "fMasGen", "fMKake4", "fMKake5", "fMTan", "fMGen"}))
                s.levelRows[{lv, row}].push_back(lineNumber(lv, row, f));
        return s;
    }
};

TEST_F(Totals, CarriesEveryLevelUpToTheCover)
{
    buildBottomUp();

    EXPECT_EQ(levelNumber(3, "fTKin"), F("100"));
    // fMTan holds the level total before the quantity; fKin is 100 × 3 = 300, fGen 60 × 3 = 180
    // and the factor 1.5 × 3 = 4.5.
    EXPECT_EQ(lineNumber(2, 1, "fMTan"), F("100"));
    EXPECT_EQ(lineNumber(2, 1, "fKin"), F("300"));
    EXPECT_EQ(lineNumber(2, 1, "fGen"), F("180"));
    EXPECT_EQ(lineNumber(2, 1, "fMKake4"), F("4.5"));
    // The composite line counts in the factor total with composite lines only.
    EXPECT_EQ(levelNumber(2, "fTKake1"), F("4.5"));
    // 4.5 from the level row plus 0.5 from the composite line.
    EXPECT_EQ(levelNumber(2, "fTKakeF1"), F("5"));
    // The price-text line counts, the note does not, the payment goes to the payments.
    EXPECT_EQ(levelNumber(1, "fTKin"), F("1500"));
    EXPECT_EQ(levelNumber(1, "fTNyukin"), F("3000"));
    // The 3000 paid in level 1 times the row's quantity 2, kept as text with four decimals.
    EXPECT_EQ(value("Z9MEISAI.DB", {Key, 0, 2}, "fTanStr").toString(), QStringLiteral("6000.0000"));
    EXPECT_EQ(lineNumber(0, 2, "fKin"), F("3000"));
    EXPECT_EQ(lineNumber(0, 2, "fGen"), F("1600"));

    // Rows 1 to 3 give 10000 + 3000 + 500, the last being level 2 with 300 + 200 at quantity 1.
    EXPECT_EQ(lineNumber(0, 4, "fKin"), F("13500"));
    // The tax line keeps its base in fMasTan and the tax itself in fKin.
    EXPECT_EQ(lineNumber(0, 5, "fMasTan"), F("13500"));
    EXPECT_EQ(lineNumber(0, 5, "fKin"), F("1350"));
    EXPECT_EQ(lineNumber(0, 6, "fKin"), F("14850"));
    EXPECT_EQ(coverNumber("fKin"), F("14850"));
    // 7000 + 1600 + 330, where level 2 costs 180 + 150.
    EXPECT_EQ(coverNumber("fGenka"), F("8930"));
    EXPECT_EQ(coverNumber("fZai"), F("14850") - F("1350"));
    EXPECT_EQ(coverNumber("fZei"), F("1350"));
    // Level 1 brings 2 × 2 = 4. Level 2 adds 4.5, or 5 when the composite line counts, which makes
    // 8.5 and 9.
    EXPECT_EQ(coverNumber("fBuKin"), F("8.5"));
    EXPECT_EQ(coverNumber("fBuKin2"), F("9"));
    EXPECT_EQ(coverNumber("fNyukin"), F("6000"));
    // -1 means that no level disagrees; otherwise the number of the first one that does comes
    // back.
    EXPECT_EQ(dbm->CheckLevelTotals(Key), -1);
    EXPECT_TRUE(host.coversChanged.contains(QString::fromLatin1(Key)));
}

TEST_F(Totals, CarriesAChangeByDifferenceThroughSumLinesAndTax)
{
    buildBottomUp();
    setRow("Z9MEISAI.DB", {Key, 3, 1}, {{"fKin", "150"}, {"fZai", 150.0}});
    // Only level 3 is recalculated, so all that is checked below must come from SumLevel climbing
    // the chain.
    afterChange(3);

    // 150 × 3 = 450, then 450 + 200 = 650, then 10000 + 3000 + 650 = 13650. Tax on that is 1365,
    // and the sum is 15015.
    EXPECT_EQ(lineNumber(2, 1, "fKin"), F("450"));
    EXPECT_EQ(levelNumber(2, "fTKin"), F("650"));
    EXPECT_EQ(lineNumber(0, 3, "fKin"), F("650"));
    EXPECT_EQ(lineNumber(0, 4, "fKin"), F("13650"));
    EXPECT_EQ(lineNumber(0, 5, "fKin"), F("1365"));
    EXPECT_EQ(lineNumber(0, 6, "fKin"), F("15015"));
    EXPECT_EQ(coverNumber("fKin"), F("15015"));
    EXPECT_EQ(coverNumber("fZei"), F("1365"));
    EXPECT_EQ(coverNumber("fZai"), F("13650"));
    EXPECT_EQ(dbm->CheckLevelTotals(Key), -1);
}

TEST_F(Totals, FullRecalculationGivesTheSameTotals)
{
    buildBottomUp();
    setRow("Z9MEISAI.DB", {Key, 3, 1}, {{"fKin", "150"}, {"fZai", 150.0}});
    afterChange(3);
    const Snapshot incremental = snapshot();

    // Wipe every total the full recalculation rebuilds.
    setRow("Z9KENMEI.DB", {Key}, {{"fKin", 0}, {"fZei", 0}, {"fBuKin", 0}, {"fGenka", 1}});
    for (int n : {1, 2, 3})
        setRow("Z9KBN.DB", {Key, n}, {{"fTKin", 0}, {"fTKakeF1", 0}, {"fTZai", 9}});
    setRow("Z9MEISAI.DB", {Key, 0, 3}, {{"fKin", "1"}, {"fMKake4", 0}, {"fMTan", "0"}});
    // Makes sure the damage reaches fields the snapshot holds; otherwise the comparison at the end
    // would prove nothing.
    ASSERT_NE(snapshot(), incremental);
    // 0 is the top level, compared with the cover. Levels 1 to 3 were spoilt too but come later.
    EXPECT_EQ(dbm->CheckLevelTotals(Key), 0);

    dbm->RecalcEstimate(Key, 0);

    EXPECT_EQ(snapshot(), incremental);
    EXPECT_EQ(dbm->CheckLevelTotals(Key), -1);
}

TEST_F(Totals, SummingTheTopLevelReplacesWrongCoverTotals)
{
    buildBottomUp();
    setRow("Z9KENMEI.DB", {Key}, {{"fKin", 1}, {"fZei", 77}, {"fTeiKin", 5.0}});
    // fTeiKin drops from 5 to 0, so the cover amounts are replaced here and not corrected by a
    // difference.
    dbm->SumLevel(Key, 0);
    EXPECT_EQ(coverNumber("fKin"), F("14850"));
    EXPECT_EQ(coverNumber("fZei"), F("1350"));
    EXPECT_EQ(coverNumber("fTeiKin"), F("0"));
}

TEST_F(Totals, CheckFindsTheFirstLevelInUseThatDisagrees)
{
    buildBottomUp();
    // Level 2 sums to 500, so a price of 499 in its level row no longer matches.
    setRow("Z9MEISAI.DB", {Key, 0, 3}, {{"fMTan", "499"}});
    EXPECT_EQ(dbm->CheckLevelTotals(Key), 2);
    // A level with fFLG 0 is left out of the check, which hides the mismatch. An estimate that
    // does not exist also answers -1.
    setRow("Z9KBN.DB", {Key, 2}, {{"fFLG", 0}});
    EXPECT_EQ(dbm->CheckLevelTotals(Key), -1);
    EXPECT_EQ(dbm->CheckLevelTotals(QStringLiteral("none")), -1);
}

// ---- A level row and its level: quantities, rounding and the cost rule

struct RollUpCase {
    const char *name;
    // Goes into the cover's fKinHa. In the cases 1 rounds half up, 2 cuts off and 3 rounds up.
    int amountRounding;
    // With 1 the cost is scaled by the cost quantity, with 2 by the estimate quantity: a cost of
    // 100 at quantities 2 and 3 becomes 300 or 200.
    const char *costRule; // the settings global GSyori
    const char *quantity;
    const char *costQuantity;
    const char *levelAmount;
    const char *levelCost;
    const char *rowAmount;
    const char *rowCost;
};

class RollUpTest : public EngineTest, public ::testing::WithParamInterface<RollUpCase> { };

TEST_P(RollUpTest, ScalesTheLevelTotalsByTheRowQuantities)
{
    const RollUpCase c = GetParam();
    cover({{"fKinHa", c.amountRounding}});
    // Converts the text to its number, so "2" gives 2 and not a character code.
    GSyori = quint8(QByteArray(c.costRule).toInt());
    level(0, 0);
    level(1, 0);
    levelRow(0, 1, 1, c.quantity, c.costQuantity);
    item(1, 1, c.levelAmount, c.levelCost);

    dbm->SumLevel(Key, 1);
    // The row keeps the level total unrounded, and rounding follows the multiplication: 333.5
    // stays in fMTan while fKin is 1000 or 1001.
    EXPECT_EQ(lineNumber(0, 1, "fMTan"), F(c.levelAmount));
    EXPECT_EQ(lineNumber(0, 1, "fKin"), F(c.rowAmount));
    EXPECT_EQ(lineNumber(0, 1, "fGen"), F(c.rowCost));
    EXPECT_EQ(levelNumber(1, "fTKin"), F(c.levelAmount));
    EXPECT_EQ(coverNumber("fKin"), F(c.rowAmount));
    EXPECT_EQ(coverNumber("fGenka"), F(c.rowCost));

    // The full recalculation scales the same way.
    setRow("Z9MEISAI.DB", {Key, 0, 1}, {{"fKin", "0"}, {"fGen", 0}});
    dbm->RecalcEstimate(Key, 0);
    EXPECT_EQ(lineNumber(0, 1, "fKin"), F(c.rowAmount));
    EXPECT_EQ(lineNumber(0, 1, "fGen"), F(c.rowCost));
    EXPECT_EQ(coverNumber("fGenka"), F(c.rowCost));
}

// 333.5 × 3 = 1000.5 tells cutting off from half up. 1000.5 × 0.5 = 500.25 gives 501 only when
// rounding up; half up would give 500.
INSTANTIATE_TEST_SUITE_P(
    Cases, RollUpTest,
    ::testing::Values(RollUpCase {"QuantityTwo", 1, "1", "2", "2", "1000", "600", "2000", "1200"},
                      RollUpCase {"Truncated", 2, "1", "3", "3", "333.5", "0", "1000", "0"},
                      RollUpCase {"HalfUp", 1, "1", "3", "3", "333.5", "0", "1001", "0"},
                      RollUpCase {"RoundedUp", 3, "1", "0.5", "0.5", "1000.5", "0", "501", "0"},
                      RollUpCase {"CostQuantity", 1, "1", "2", "3", "1000", "100", "2000", "300"},
                      RollUpCase {"CostOnEstimateQuantity", 1, "2", "2", "3", "1000", "100", "2000",
                                  "200"},
                      RollUpCase {"EmptyQuantity", 1, "1", "", "", "1000", "100", "0", "0"}),
    [](const auto &info) { return std::string(info.param.name); });

struct PaymentCase {
    const char *name;
    int entry; // the cover's fNyuKu
    const char *coverPayments;
};

class PaymentTest : public EngineTest, public ::testing::WithParamInterface<PaymentCase> { };

TEST_P(PaymentTest, PaymentLinesReachTheCoverOnlyWhenEnteredAsLines)
{
    // fNyukin starts at 1234 so that both outcomes can be told apart: entry 0 replaces it with the
    // sum of the payment lines, entry 1 keeps it.
    cover({{"fPHyo", "2"}, {"fNyuKu", GetParam().entry}, {"fNyukin", 1234.0}});
    level(0, 0);
    item(0, 1, "8000");
    line(0, 2, QStringLiteral("91004"), int(LineKind::Payment), {{"fKin", "5000"}});
    dbm->SumLevel(Key, 0);
    EXPECT_EQ(coverNumber("fKin"), F("8000"));
    EXPECT_EQ(coverNumber("fNyukin"), F(GetParam().coverPayments));
}

INSTANTIATE_TEST_SUITE_P(Entries, PaymentTest,
                         ::testing::Values(PaymentCase {"AsLines", 0, "5000"},
                                           PaymentCase {"OnTheCover", 1, "1234"}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Damaged trees and amounts too large

TEST_F(EngineTest, ALevelCutOffFromTheTopLeavesTheCoverAlone)
{
    cover({{"fKin", 500}});
    level(0, 0);
    level(4, 0); // its level row is missing
    level(5, 1000); // detached
    level(6, 7); // 6 and 7 stand for each other
    level(7, 6);
    levelRow(6, 1, 7);
    levelRow(7, 1, 6);
    for (int n : {4, 5, 6, 7})
        item(n, 2, "100");
    // Each level is summed twice: a total that was added to instead of replaced would read 200.
    // For 6 and 7 the climb has to end although their parents form a circle.
    for (int n : {4, 5, 6, 7}) {
        dbm->SumLevel(Key, n);
        dbm->SumLevel(Key, n);
    }
    EXPECT_EQ(levelNumber(4, "fTKin"), F("100"));
    EXPECT_EQ(levelNumber(5, "fTKin"), F("100"));
    EXPECT_EQ(coverNumber("fKin"), F("500"));

    // A start inside the circle has to end as well, and without a warning to the host.
    dbm->RecalcEstimate(Key, 6);
    EXPECT_TRUE(host.warnings.isEmpty());
}

struct OverflowCase {
    const char *name;
    const char *quantity;
    const char *amount;
};

class OverflowTest : public EngineTest, public ::testing::WithParamInterface<OverflowCase> { };

TEST_P(OverflowTest, RefusesAndLeavesEveryTotalAsItWas)
{
    cover({{"fKin", 1}});
    level(0, 0);
    // A stored total that does not match the item. It must survive the exception, so nothing may
    // be written before the numbers up the chain are known to fit.
    level(1, 0, {{"fTKin", 7.0}});
    levelRow(0, 1, 1, GetParam().quantity);
    item(1, 1, GetParam().amount);

    EXPECT_THROW(dbm->SumLevel(Key, 1), NumberError);
    EXPECT_EQ(levelNumber(1, "fTKin"), F("7"));
    EXPECT_EQ(lineNumber(0, 1, "fKin"), F("0"));
    EXPECT_EQ(coverNumber("fKin"), F("1"));
}

// In the last case 1000 × -999999999999 is -999999999999000, fifteen digits and a sign, while the
// price alone still fits its 13 characters.
INSTANTIATE_TEST_SUITE_P(
    Amounts, OverflowTest,
    ::testing::Values(
        // quantity 999,999.999 × a level of 9,999,999,999.9 is beyond any amount
        OverflowCase {"BeyondFixed", "999999.999", "9999999999.9"},
        // a level total of 14 digits does not fit the 13-character price of its level row
        OverflowCase {"BeyondThePriceField", "1", "12345678901234"},
        // an amount of 16 characters does not fit the 15-character amount field
        OverflowCase {"BeyondTheAmountField", "1000", "-999999999999"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Quantities up the parent chain

struct FactorCase {
    const char *name;
    int levelNumber;
    // Handed to the host; an empty list sets no limit on the chain.
    QList<int> summaryLevels;
    double estimate;
    double cost;
};

class ParentQuantityTest : public EngineTest, public ::testing::WithParamInterface<FactorCase> { };

TEST_P(ParentQuantityTest, MultipliesTheQuantitiesOfTheLevelRowsAbove)
{
    cover();
    level(0, 0);
    level(1, 0);
    level(2, 1);
    levelRow(0, 1, 1, "2", "3");
    levelRow(1, 1, 2, "4", "5");
    host.summaryLevels = GetParam().summaryLevels;
    // 1 is the neutral factor and has to remain when there is no level row to multiply by.
    double estimate = 1;
    double cost = 1;
    dbm->ParentQuantityFactor(Key, GetParam().levelNumber, estimate, cost);
    EXPECT_DOUBLE_EQ(estimate, GetParam().estimate);
    EXPECT_DOUBLE_EQ(cost, GetParam().cost);
}

// Level 2 gives 2 × 4 = 8 and 3 × 5 = 15. A list without its parent, level 1, leaves both factors
// at 1, not at the 2 and 3 of the row further up.
INSTANTIATE_TEST_SUITE_P(Chains, ParentQuantityTest,
                         ::testing::Values(FactorCase {"Whole", 2, {}, 8, 15},
                                           FactorCase {"Top", 0, {}, 1, 1},
                                           FactorCase {"WithinSummary", 2, {0, 1}, 8, 15},
                                           FactorCase {"OutsideSummary", 2, {0}, 1, 1},
                                           FactorCase {"MissingLevel", 9, {}, 1, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
