/*
 * Checks what the engine does to single lines: recomputing automatic items, sending amounts to
 * cost columns, and finding the rounding position of a price. The Lines fixture writes the
 * settings record, an item rule and matching estimate lines. Each test then calls one dbm method
 * and compares the fields with figures worked out by hand. Cover, level, rule and line have to be
 * stored before the recalculation, since it works from the tables. SplitCostColumns works on a
 * record open for editing instead, and its tests cancel the edit afterwards.
 */
#include "EngineFixture.h"

namespace {

class Lines : public EngineTest {
protected:
    void settings(FieldValues values)
    {
        // Edits the current settings record in place, so fields not named keep their values, and
        // Post stores the changes together.
        dbm->TblDrv.Edit();
        for (const auto &[name, value] : values)
            dbm->TblDrv.FieldByName(QString::fromLatin1(name)).SetValue(value);
        dbm->TblDrv.Post();
    }

    // An automatically calculated item 5001 of kind 100 whose price formula is a constant.
    void autoItem(int when, const char *price = "1234", const char *cost = "")
    {
        // The pair fCD1 100 and fCD2 5001 is what ties this rule to the lines of autoLine, which
        // carry fHinsyu 100 and code 5001.
        addRow("Z9KIS.DB",
               {{"fCD1", 100},
                {"fCD2", 5001},
                {"fSyuTai", 2},
                {"fSiki1", price},
                {"fSiki2", cost},
                {"fMaru1", 0},
                {"fMaru2", 0},
                {"fKeiKu", when},
                {"fKeiKu2", 1}});
    }
    void autoLine(int row, int kind, const char *quantity, const char *costQuantity,
                  const char *unit = "")
    {
        // Stored without a price, so fMTan reads 0 until a recalculation fills it from the item's
        // formula.
        line(0, row, QStringLiteral("5001"), kind,
             {{"fHinsyu", 100}, {"fMSu", quantity}, {"fGSu", costQuantity}, {"fTani", unit}});
    }
};

struct WhenCase {
    const char *name;
    int kind; // LineKind of the line
    int keiKu; // when the item is recomputed
    // Cast to TFrmDbm::FormulaLines: 0 in the cases after an edit, 1 in those of the full
    // recalculation.
    int mode;
    bool recomputed;
};

class RecalcWhenTest : public Lines, public ::testing::WithParamInterface<WhenCase> { };

TEST_P(RecalcWhenTest, RecomputesByTheItemsRuleAndTheMode)
{
    const WhenCase c = GetParam();
    cover();
    level(0, 0);
    autoItem(c.keiKu);
    autoLine(1, c.kind, "2", "2");
    dbm->RecalcLevelLines(Key, 0, 0, TFrmDbm::FormulaLines(c.mode));
    EXPECT_EQ(lineNumber(0, 1, "fMTan"), c.recomputed ? F("1234") : F("0"));
    // Quantity 2 at the formula's price 1234 gives 2468, which also lands in the cost column fZai.
    EXPECT_EQ(lineNumber(0, 1, "fKin"), c.recomputed ? F("2468") : F("0"));
    EXPECT_EQ(lineNumber(0, 1, "fZai"), c.recomputed ? F("2468") : F("0"));
}

// The line's kind counts as well as the rule: with rule 3 in mode 0 a line of kind 3 is
// recomputed, while one of kind 2 stays at 0.
INSTANTIATE_TEST_SUITE_P(
    Rules, RecalcWhenTest,
    ::testing::Values(WhenCase {"AlwaysAfterAnEdit", 3, 3, 0, true},
                      WhenCase {"AlwaysInTheFullRecalculation", 3, 3, 1, true},
                      WhenCase {"FullOnlyAfterAnEdit", 3, 2, 0, false},
                      WhenCase {"FullOnlyInTheFullRecalculation", 3, 2, 1, true},
                      WhenCase {"Never", 3, 1, 1, false},
                      WhenCase {"FormulaLineAfterAnEdit", 2, 3, 0, false},
                      WhenCase {"FormulaLineInTheFullRecalculation", 2, 2, 1, true}),
    [](const auto &info) { return std::string(info.param.name); });

struct AmountCase {
    const char *name;
    int percentRule; // the cover's fTaniPer
    const char *costRule; // the settings global GSyori
    const char *unit;
    const char *quantity;
    const char *costQuantity;
    const char *amount;
    const char *cost;
};

class LineAmountTest : public Lines, public ::testing::WithParamInterface<AmountCase> { };

TEST_P(LineAmountTest, ComputesTheAmountsOfARecomputedLine)
{
    const AmountCase c = GetParam();
    cover({{"fTaniPer", c.percentRule}});
    // Chooses the quantity the cost is multiplied by, so it has to be set before the
    // recalculation.
    GSyori = quint8(QByteArray(c.costRule).toInt());
    level(0, 0);
    autoItem(3, "1234", "100");
    autoLine(1, 3, c.quantity, c.costQuantity, c.unit);
    // Starting amounts that show whether a line was touched: without quantities they must survive
    // as 18510 and 50, while a repeated percent division would turn 18510 into 185.
    setRow("Z9MEISAI.DB", {Key, 0, 1}, {{"fKin", "18510"}, {"fGen", 50.0}});
    dbm->RecalcLevelLines(Key, 0, 0, TFrmDbm::FormulaLines::AfterEdit);
    EXPECT_EQ(lineNumber(0, 1, "fKin"), F(c.amount));
    EXPECT_EQ(lineNumber(0, 1, "fGen"), F(c.cost));
    // A second recalculation changes nothing.
    dbm->RecalcLevelLines(Key, 0, 0, TFrmDbm::FormulaLines::AfterEdit);
    EXPECT_EQ(lineNumber(0, 1, "fKin"), F(c.amount));
    EXPECT_EQ(lineNumber(0, 1, "fGen"), F(c.cost));
}

// With the percent rule 15 × 1234 = 18510 is divided by 100 and rounded to 185, and the cost 15 ×
// 100 = 1500 becomes 15. For quantities 2 and 3, cost rule 1 gives 3 × 100 = 300 and rule 2 gives
// 2 × 100 = 200.
INSTANTIATE_TEST_SUITE_P(
    Rules, LineAmountTest,
    ::testing::Values(AmountCase {"PercentRuleOn", 1, "1", "％", "15", "15", "185", "15"},
                      AmountCase {"PercentRuleOnHalfWidth", 1, "1", " % ", "15", "15", "185", "15"},
                      AmountCase {"PercentRuleOff", 0, "1", "％", "15", "15", "18510", "1500"},
                      AmountCase {"CostOnCostQuantity", 1, "1", "m", "2", "3", "2468", "300"},
                      AmountCase {"CostOnEstimateQuantity", 1, "2", "m", "2", "3", "2468", "200"},
                      // Without quantities the amounts stay, and are not divided again.
                      AmountCase {"NoQuantity", 1, "1", "％", "", "", "18510", "50"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Lines, LinesUpToTheFirstRowKeepTheirValues)
{
    cover();
    level(0, 0);
    autoItem(3);
    autoLine(1, 3, "1", "1");
    autoLine(2, 3, "1", "1");
    // The third argument is the last row left alone: with 1, row 1 keeps its empty price and row 2
    // is recomputed.
    dbm->RecalcLevelLines(Key, 0, 1, TFrmDbm::FormulaLines::AfterEdit);
    EXPECT_EQ(lineNumber(0, 1, "fMTan"), F("0"));
    EXPECT_EQ(lineNumber(0, 2, "fMTan"), F("1234"));
}

// ---- Cost columns

struct LineSplitCase {
    const char *name;
    int kind; // fHinsyu
    const char *code;
    const char *amountField; // where fKin goes; none when empty
    const char *costField;
};

class SplitTest : public Lines, public ::testing::WithParamInterface<LineSplitCase> { };

TEST_P(SplitTest, SendsTheAmountsToTheColumnOfTheFirstMatchingPair)
{
    const LineSplitCase c = GetParam();
    // The pairs are code ranges. Pair 9 (5500 to 5600) lies inside pair 1 (5000 to 5999), so code
    // 5550 matches both and shows that the earlier pair wins.
    settings({{"fBunS1", 5000},
              {"fBunE1", 5999},
              {"fBunS3", 6000},
              {"fBunE3", 6999},
              {"fBunS9", 5500},
              {"fBunE9", 5600},
              {"fBunS13", 7000},
              {"fBunE13", 7999}});
    line(0, 1, QString::fromLatin1(c.code), 0,
         {{"fHinsyu", c.kind}, {"fKin", "1000"}, {"fGen", 600.0}, {"fZai", 999.0}});
    Table window(folder, QStringLiteral("Z9MEISAI.DB"));
    window.Open();
    ASSERT_TRUE(window.FindKey({Key, 0, 1}));
    window.Edit();
    dbm->SplitCostColumns(window);
    // Starts at 2, leaving the first two entries of LineAmountFields unchecked. An empty expected
    // name matches no column, so all the columns compared must then be 0, including fZai, which
    // started at 999.
    for (int i = 2; i < AmountFieldCount; ++i) {
        const QString name = QString::fromLatin1(LineAmountFields[i]);
        const double expected = name == QLatin1String(c.amountField) ? 1000
            : name == QLatin1String(c.costField)                     ? 600
                                                                     : 0;
        EXPECT_EQ(window.FieldByName(name).AsFloat(), expected) << qPrintable(name);
    }
    window.Cancel();
}

INSTANTIATE_TEST_SUITE_P(
    Columns, SplitTest,
    ::testing::Values(LineSplitCase {"Material", 120, "6100", "fZai", "fZGen"},
                      LineSplitCase {"Expenses", 9900, "6100", "fKeihi", "fKGen"},
                      LineSplitCase {"LabourBeforeOther", 9900, "5550", "fRoumu", "fRGen"},
                      LineSplitCase {"Other4", 9950, "7100", "fEKei4", "fEGen4"},
                      LineSplitCase {"CostKindInNoPair", 9900, "8000", "", ""},
                      LineSplitCase {"NoKind", 0, "6100", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Kind 120 would send the 1000 to fZai if the line had a code; without one the old 999 has to
// stay.
TEST_F(Lines, ALineWithoutCodeKeepsItsColumns)
{
    line(0, 1, QString(), 0, {{"fHinsyu", 120}, {"fKin", "1000"}, {"fZai", 999.0}});
    Table window(folder, QStringLiteral("Z9MEISAI.DB"));
    window.Open();
    window.FindKey({Key, 0, 1});
    window.Edit();
    dbm->SplitCostColumns(window);
    EXPECT_EQ(window.FieldByName(QStringLiteral("fZai")).AsFloat(), 999);
    window.Cancel();
}

// ---- Price bands

struct BandCase {
    const char *name;
    const char *price;
    int setting; // the choice of every band
    int digits;
};

class PriceBandTest : public Lines, public ::testing::WithParamInterface<BandCase> { };

TEST_P(PriceBandTest, AnswersTheBandsRoundingPosition)
{
    const BandCase c = GetParam();
    // Each band's choice within its list (the first band's ends at 2).
    settings({{"fTHasu1", std::min(c.setting, 2)},
              {"fTHasu2", c.setting == 3 ? 2 : c.setting},
              {"fTHasu3", c.setting},
              {"fTHasu4", c.setting},
              {"fTHasu5", c.setting},
              {"fTHasu6", c.setting + 4}});
    // The position is one less than the stored choice, and -1 means none: choice 0 gives -1,
    // choice 1 gives 0, and choice 5 in the top band gives 4.
    EXPECT_EQ(dbm->PriceBandDigits(F(c.price)), c.digits);
}

// Prices outside the bands, such as -5 or 99.5, answer -1 although a choice is set.
INSTANTIATE_TEST_SUITE_P(
    Bands, PriceBandTest,
    ::testing::Values(BandCase {"Negative", "-5", 2, -1}, BandCase {"BetweenBands", "99.5", 2, -1},
                      BandCase {"BetweenHigherBands", "999.25", 2, -1},
                      BandCase {"InitialSetting", "50", 0, -1}, BandCase {"WholeUnits", "99", 1, 0},
                      BandCase {"Tens", "120", 3, 1}, BandCase {"Zero", "0", 1, 0},
                      BandCase {"TopBand", "1000000", 1, 4},
                      BandCase {"TopBandHasNoEnd", "5000000000", 1, 4}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
