/*
 * Checks the rules that fill in or change the fields of a line while it is being entered. The
 * fixture keeps one freshly appended record open in the lines table; a test sets some of its
 * fields, hands the table to a rule and reads the same record back. Most tests therefore never
 * post the line; only the factor numbers out of range need a stored row first. The length check
 * for price texts works on strings alone and uses no table.
 */
#include "core/EngineFixture.h"

#include "document/LineRules.h"
#include "support/RawRows.h"

#include <gtest/gtest.h>

namespace {

// A line of the estimate being entered: appended to the lines table, not yet stored.
class LineRulesTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        lines = std::make_unique<Table>(folder, QStringLiteral("Z9MEISAI.DB"));
        lines->Open();
        // Leaves the table in insert state, so that fields can be set and the rules can write to
        // the record before anything is stored.
        lines->Append();
    }
    void TearDown() override
    {
        // The table is released before the base fixture's teardown, so it does not outlive what
        // that fixture set up.
        lines.reset();
        EngineTest::TearDown();
    }

    Field &f(const char *name) { return lines->FieldByName(name); }

    std::unique_ptr<Table> lines;
};

// ---- The cost quantity following the estimate quantity --------------------------------------

struct QuantityCase {
    const char *name;
    bool costShown;
    // Quantities are texts because an empty field and a "0" are different cases here.
    const char *cost; // fGSu before the entry
    const char *estimate; // fMSu entered
    const char *expected; // fGSu after
};

class FollowEstimateQuantityTest : public LineRulesTest,
                                   public ::testing::WithParamInterface<QuantityCase> { };

// A hidden cost quantity takes whatever was entered, even an emptied quantity, since the user
// could not see an old figure left there. A shown one is filled only while it is empty: 7 stays 7,
// and 0 counts as a figure too.
TEST_P(FollowEstimateQuantityTest, FollowsUnlessAShownColumnHoldsAFigure)
{
    const QuantityCase &c = GetParam();
    f("fGSu").SetAsString(QString::fromUtf8(c.cost));
    f("fMSu").SetAsString(QString::fromUtf8(c.estimate));
    FollowEstimateQuantity(*lines, c.costShown);
    EXPECT_EQ(f("fGSu").AsString(), QString::fromUtf8(c.expected));
    // The rule reads the estimate quantity and must leave it as entered.
    EXPECT_EQ(f("fMSu").AsString(), QString::fromUtf8(c.estimate));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FollowEstimateQuantityTest,
    ::testing::Values(QuantityCase {"HiddenColumnFollows", false, "7", "3", "3"},
                      QuantityCase {"HiddenColumnFollowsAnEmptiedQuantity", false, "7", "", ""},
                      QuantityCase {"ShownEmptyColumnFollows", true, "", "2.5", "2.5"},
                      QuantityCase {"ShownColumnKeepsTheUsersFigure", true, "7", "3", "7"},
                      QuantityCase {"ShownZeroIsAFigureOfItsOwn", true, "0", "3", "0"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- A line about to be stored --------------------------------------------------------------

TEST_F(LineRulesTest, AStoredLineTakesItsEstimateAndLevelAndNoEmptyFigure)
{
    f("fHinCD").SetAsString(QStringLiteral("1001"));
    f("fMTan").SetAsString(QStringLiteral("12.5"));
    // A level number that differs from the one passed below, to show that the level passed wins: 9
    // becomes 3.
    f("fKouNo").SetAsInteger(9);
    CompleteLineForStore(*lines, QStringLiteral("FrmMis_2"), 3);

    EXPECT_EQ(f("fMisNo").AsString(), QStringLiteral("FrmMis_2"));
    EXPECT_EQ(f("fKouNo").AsInteger(), 3);
    // Taken from the code text "1001" as a number; the test itself never sets this field.
    EXPECT_EQ(f("fSHin").AsInteger(), 1001);
    EXPECT_EQ(f("fMTan").AsString(), QStringLiteral("12.5")); // a figure given stays
    for (const char *name : {"fMSu", "fGSu", "fMGen", "fKin"})
        EXPECT_EQ(f(name).AsString(), QStringLiteral("0")) << name;
    // Every number of the row is 0 rather than empty, text fields stay empty.
    for (const char *name : {"fZai", "fZGen", "fRitsu1", "fGyoKu", "fKake", "fMKake3"}) {
        EXPECT_FALSE(f(name).IsNull()) << name;
        EXPECT_EQ(f(name).AsInteger(), 0) << name;
    }
    EXPECT_TRUE(f("fMei").IsNull());
}

// ---- The numbered factor ---------------------------------------------------------------------

struct FactorCase {
    const char *name;
    int number; // fKake1
    // 9 here means that the factor already in the line was kept.
    double expected; // fKake after
};

class TakeNumberedFactorTest : public LineRulesTest,
                               public ::testing::WithParamInterface<FactorCase> { };

TEST_P(TakeNumberedFactorTest, TakesTheFactorOfItsNumberOnly)
{
    const FactorCase &c = GetParam();
    if (c.number < 0 || c.number > 5) {
        // A number outside the list is one a damaged file leaves: stored below the table layer.
        f("fMisNo").SetAsString(QStringLiteral("K"));
        // The row has to be in the file before the UPDATE below can reach it.
        lines->Post();
        testsupport::storeBelowRules(
            folder, QStringLiteral("UPDATE \"Z9MEISAI.DB\" SET fKake1=%1").arg(c.number));
        // The UPDATE went past this table object, so the rows are read again; the record is then
        // put back into edit for the fields set below.
        lines->Refresh();
        lines->First();
        lines->Edit();
    } else {
        f("fKake1").SetAsInteger(c.number);
    }
    // 9 is none of the five numbered factors, which run from 1.1 to 1.5, so a factor left alone
    // can be told from one taken: number 3 gives 1.3, while 0, 6 and -1 leave 9.
    f("fKake").SetAsFloat(9);
    for (int n = 1; n <= 5; ++n)
        f(QStringLiteral("fMKake%1").arg(n).toLatin1().constData()).SetAsFloat(1 + n / 10.0);
    TakeNumberedFactor(*lines);
    EXPECT_DOUBLE_EQ(f("fKake").AsFloat(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TakeNumberedFactorTest,
                         ::testing::Values(FactorCase {"None", 0, 9}, FactorCase {"First", 1, 1.1},
                                           FactorCase {"Third", 3, 1.3},
                                           FactorCase {"Fifth", 5, 1.5},
                                           FactorCase {"BeyondTheFifth", 6, 9},
                                           FactorCase {"Negative", -1, 9}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Price texts -----------------------------------------------------------------------------

TEST(PriceText, FitsTwelveBytesOfTheFile)
{
    EXPECT_TRUE(PriceTextFits(QStringLiteral("ABCDEFGHIJKL")));
    EXPECT_FALSE(PriceTextFits(QStringLiteral("ABCDEFGHIJKLM")));
    // Full-width characters count two bytes each: these six fill the twelve bytes exactly, and the
    // seventh below makes fourteen.
    EXPECT_TRUE(PriceTextFits(QStringLiteral("一式別途見積")));
    EXPECT_FALSE(PriceTextFits(QStringLiteral("一式別途見積書")));
    EXPECT_TRUE(PriceTextFits(QStringLiteral("ｲｯｼｷﾍﾞｯﾄﾐﾂﾓﾘ"))); // half-width kana: 1 byte each
}

// The flag chooses the field: true puts the text into fTanStr, false into fKinStr. The prices
// start at 500 so that their zeroing shows, and the second call must leave the text of the first
// in place.
TEST_F(LineRulesTest, APriceTextTakesThePlaceOfThePricesItZeroes)
{
    for (const char *name : {"fMTan", "fMGen", "fTeiTan"})
        f(name).SetAsString(QStringLiteral("500"));
    PutPriceText(*lines, true, QStringLiteral("別途"));
    EXPECT_EQ(f("fTanStr").AsString(), QStringLiteral("別途"));
    EXPECT_TRUE(f("fKinStr").AsString().isEmpty());
    for (const char *name : {"fMTan", "fMGen", "fTeiTan"})
        EXPECT_EQ(f(name).AsFloat(), 0) << name;

    PutPriceText(*lines, false, QStringLiteral("一式"));
    EXPECT_EQ(f("fKinStr").AsString(), QStringLiteral("一式"));
    EXPECT_EQ(f("fTanStr").AsString(), QStringLiteral("別途"));
}

} // namespace
