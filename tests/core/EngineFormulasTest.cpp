/*
 * Checks the two kinds of price formula the engine evaluates. Composite formulas are worked out
 * for one line held in the test's own window table: letters stand for fields of the line, the
 * cover and the settings record, and the source argument decides which of the line's prices they
 * read. Automatic formulas are stored in Z9KIS and evaluated while RecalcLevelLines goes through a
 * level, with K as the total of the lines above and J as the cover's fTRitsu divided by 100.
 */
#include "EngineFixture.h"

namespace {

// ---- Composite unit prices, evaluated for the estimate window's current line

class Composite : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // With TanSyo at 0 the prices below come out whole, for example 10/3 as 3; the base
        // TearDown puts back 1.
        TanSyo = 0;
        dbm->TblDrv.Edit();
        dbm->TblDrv.FieldByName(QStringLiteral("fFMSu1")).SetAsFloat(2.5);
        dbm->TblDrv.Post();
        cover({{"fRoumu1", "20000"}, {"fRoumu2", ""}});
        // Master and entered values differ: 1000 and 800 for the price, 0 and 600 for the cost, 0
        // and 0.4 for factor 3. Where the master value is 0, source 1 falls back to the entered
        // one.
        line(0, 1, QStringLiteral("2001"), int(LineKind::Composite),
             {{"fMasTan", 1000.0},
              {"fMTan", "800"},
              {"fMasGen", 0.0},
              {"fMGen", "600"},
              {"fMKake1", 0.1},
              {"fMKake3", 0.0},
              {"fKake", 0.4},
              {"fRitsu1", 0},
              {"fRitsu2", 5},
              {"fHokyu", 1.5},
              {"fTeiTan", 1500.0}});
        window = std::make_unique<Table>(folder, QStringLiteral("Z9MEISAI.DB"));
        window->Open();
        window->FindKey({Key, 0, 1});
    }

    void TearDown() override
    {
        // The window must close before the base drops the connections it uses.
        window.reset();
        EngineTest::TearDown();
    }

    // factor goes in and out: a formula that isn't empty sets it to the last factor it used, or to
    // 0 for none.
    Fixed eval(const char *formula, const char *digit, int source, int &factor)
    {
        return dbm->EvalFukFormula(Key, *window, QString::fromLatin1(formula),
                                   QString::fromLatin1(digit), source, factor);
    }

    std::unique_ptr<Table> window; // the estimate window's line table
};

// A composite formula's price the line does not hold refuses before anything is written,
// naming the field and the line; the line keeps its prices.
TEST_F(Composite, APriceBeyondTheLinesRangeIsRefusedNamingFieldAndLine)
{
    // The line's fHinsyu 150 leads to formula 1 by way of fFTanCD. Even with A at 800 the first
    // formula gives 80000000000, far past the limit of 9999999999.9.
    addRow("Z7HINCD.DB", {{"fCD", 150}, {"fMei", QStringLiteral("複合")}, {"fFTanCD", 1}});
    addRow("Z9FUK.DB", {{"fCD", 1}, {"fSiki1", "A*100000000"}, {"fSiki2", "B"}});
    window->Edit();
    window->FieldByName("fHinsyu").SetAsInteger(150);
    try {
        dbm->RecalcCompositeLine(Key, *window, 0);
        ADD_FAILURE() << "taken: " << window->FieldByName("fMTan").AsString().toStdString();
    } catch (const NumberError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("工事項目 0, 行 1 : 項目 '単価' は -9999999999.9 から "
                                 "9999999999.9 の範囲が許されます"));
    }
    EXPECT_EQ(window->FieldByName("fMTan").AsString(), QStringLiteral("800"));
    EXPECT_TRUE(window->FieldByName("fSouTan").IsNull());
    window->Cancel();
}

struct CompositeCase {
    const char *name;
    const char *formula;
    const char *digit;
    int source;
    int rounding; // the cover's fHasu
    const char *value;
    int factor;
};

class CompositeTest : public Composite, public ::testing::WithParamInterface<CompositeCase> { };

TEST_P(CompositeTest, EvaluatesAndRounds)
{
    const CompositeCase c = GetParam();
    setRow("Z9KENMEI.DB", {Key}, {{"fHasu", c.rounding}});
    int factor = -1;
    EXPECT_EQ(eval(c.formula, c.digit, c.source, factor), F(c.value));
    EXPECT_EQ(factor, c.factor);
    EXPECT_TRUE(host.warnings.isEmpty());
}

// The first case is 1000 × 1.05 + 20000 × 0.1 = 3050. B+A with source 1 is 600 + 1000. A+B+C with
// source 2 is 800 + 600 + 0.1, rounded to 1400. C+Q*10 is 0.1 + 0.4 × 10 = 4.1, so 4, and reports
// factor 3 since Q came last. The rates case adds up 1500, 5, 1.5 and 2.5. Digit 2 rounds to
// hundreds.
INSTANTIATE_TEST_SUITE_P(
    Formulas, CompositeTest,
    ::testing::Values(CompositeCase {"MasterPriceAndLabour", "A*1.05+E*C", "", 0, 1, "3050", 1},
                      CompositeCase {"HundredsHalfUp", "3051", "2", 0, 1, "3100", 0},
                      CompositeCase {"HundredsTruncated", "3051", "2", 0, 2, "3000", 0},
                      CompositeCase {"EnteredWhereMasterIsZero", "B+A", "", 1, 1, "1600", 0},
                      CompositeCase {"LineValues", "A+B+C", "", 2, 1, "1400", 1},
                      CompositeCase {"LastFactorUsed", "C+Q*10", "", 1, 1, "4", 3},
                      CompositeCase {"RatesHokyuListAndConstants", "K*100+U+V+L+M", "", 0, 1,
                                     "1509", 0},
                      CompositeCase {"NestedGroups", "2*(3+(4-1))", "", 0, 1, "12", 0},
                      CompositeCase {"SignBeforeALetter", "-A+2000", "", 0, 1, "1000", 0},
                      CompositeCase {"UnitPriceDecimals", "10/3", "", 0, 1, "3", 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Composite, DivisionByZeroWarnsAndCountsZero)
{
    int factor = 7;
    EXPECT_EQ(eval("(A+B)/J", "", 0, factor), F("0"));
    EXPECT_EQ(host.warnings, QStringList {QStringLiteral("ぜろで割ろうとした")});
    // Only the quotient counts as zero: 1 + 0 + 2 = 3. An automatic formula is different and drops
    // to 0 as a whole.
    EXPECT_EQ(eval("1+(4/0)+2", "", 0, factor), F("3"));
    EXPECT_EQ(host.warnings.size(), 2);
}

TEST_F(Composite, EmptyFormulaGivesZeroAndKeepsTheFactor)
{
    int factor = 4;
    EXPECT_EQ(eval("", "", 0, factor), F("0"));
    EXPECT_EQ(factor, 4);
}

TEST_F(Composite, LettersWithoutMeaningAreRefused)
{
    int factor = 0;
    // T is refused here although automatic formulas know it, and a lower-case letter fails
    // although A is known.
    for (const char *formula : {"A+N", "O", "P*2", "W", "a", "F+1", "12a", "T"})
        EXPECT_THROW(eval(formula, "", 0, factor), NumberError) << formula;
}

// ---- Automatically calculated items over the lines above them

class Automatic : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // fTRitsu 80 makes J 0.8, and the two items make K 15000 for a line on row 3.
        cover({{"fTRitsu", 80}});
        level(0, 0);
        level(1, 0);
        item(0, 1, "10000");
        item(0, 2, "5000");
    }

    void autoItem(const char *formula, int subLevels = 1, const char *digit = "0")
    {
        // The record is found by kind 100 and code 5001, which autoLine() puts on its lines.
        // subLevels goes to fKeiKu2: 1 leaves out the lines of levels below, 2 brings them in.
        addRow("Z9KIS.DB",
               {{"fCD1", 100},
                {"fCD2", 5001},
                {"fSyuTai", 2},
                {"fSiki1", formula},
                {"fMaru1", QString::fromLatin1(digit)},
                {"fKeiKu", 3},
                {"fKeiKu2", subLevels}});
    }
    void autoLine(int row, FieldValues values = {})
    {
        line(0, row, QStringLiteral("5001"), int(LineKind::AutoFormula),
             {{"fHinsyu", 100}, {"fMSu", "1"}, {"fGSu", "1"}});
        if (values.size() > 0)
            setRow("Z9MEISAI.DB", {Key, 0, row}, values);
    }
    Fixed price(int row) { return lineNumber(0, row, "fMTan"); }
};

TEST_F(Automatic, TotalsTheLinesAboveOnly)
{
    autoItem("K*J");
    autoLine(3);
    item(0, 4, "7000");
    dbm->RecalcLevelLines(Key, 0, 0, TFrmDbm::FormulaLines::AfterEdit);
    // 15000 × 0.8 = 12000; row 4 would have raised it to 17600. fSouTan adds the cover's 10
    // percent tax: 13200.
    EXPECT_EQ(price(3), F("12000"));
    EXPECT_EQ(lineNumber(0, 3, "fSouTan"), F("13200"));
    EXPECT_EQ(lineNumber(0, 3, "fKin"), F("12000"));
}

TEST_F(Automatic, AnEarlierAutomaticLineCountsWithItsFreshAmount)
{
    autoItem("K*J");
    autoLine(3);
    autoLine(4);
    dbm->RecalcLevelLines(Key, 0, 0, TFrmDbm::FormulaLines::AfterEdit);
    // Row 3 comes to 12000 first, so row 4 sees 27000 × 0.8 = 21600.
    EXPECT_EQ(price(4), F("21600"));
}

struct SubLevelCase {
    const char *name;
    int keiKu2;
    const char *price;
};

class SubLevelTest : public Automatic, public ::testing::WithParamInterface<SubLevelCase> { };

TEST_P(SubLevelTest, LevelRowsAboveBringTheirLevelOnlyWhenAsked)
{
    // With its lines, level 1 adds 2 × 3000, giving 21000 × 0.8 = 16800; without them the price
    // stays at 12000.
    levelRow(0, 3, 1, "2", "2");
    item(1, 1, "3000");
    autoItem("K*J", GetParam().keiKu2);
    autoLine(4);
    dbm->RecalcLevelLines(Key, 0, 0, TFrmDbm::FormulaLines::AfterEdit);
    EXPECT_EQ(price(4), F(GetParam().price));
}

INSTANTIATE_TEST_SUITE_P(Ranges, SubLevelTest,
                         ::testing::Values(SubLevelCase {"WithoutTheirLines", 1, "12000"},
                                           SubLevelCase {"WithTheirLines", 2, "16800"}),
                         [](const auto &info) { return std::string(info.param.name); });

struct ChoiceCase {
    const char *name;
    double factor1, factor3;
    int answer;
    int dialogs;
    const char *price;
};

class FactorChoiceTest : public Automatic, public ::testing::WithParamInterface<ChoiceCase> { };

TEST_P(FactorChoiceTest, TheChosenFactorStandsForT)
{
    const ChoiceCase c = GetParam();
    autoItem("T*1000");
    autoLine(3, {{"fMKake1", c.factor1}, {"fMKake3", c.factor3}, {"fMei", QStringLiteral("配管")}});
    host.factorAnswer = c.answer;
    dbm->RecalcLevelLines(Key, 0, 0, TFrmDbm::FormulaLines::AfterEdit);
    // The second run shows that an answer isn't remembered: where several factors are set, the
    // dialog comes again and dialogs is 2.
    dbm->RecalcLevelLines(Key, 0, 0, TFrmDbm::FormulaLines::AfterEdit);
    EXPECT_EQ(price(3), F(c.price));
    ASSERT_EQ(int(host.choices.size()), c.dialogs);
    if (c.dialogs > 0) {
        const auto &choice = host.choices.front();
        EXPECT_EQ(choice.message1,
                  QStringLiteral("設定された式に選択歩掛があります。歩掛を選択してください。"));
        EXPECT_EQ(choice.message2, QStringLiteral("式：T*1000"));
        EXPECT_EQ(choice.kind, 100);
        EXPECT_EQ(choice.itemCode, 5001);
        EXPECT_EQ(choice.source, 4);
        EXPECT_EQ(choice.name, QStringLiteral("配管"));
    }
}

// A single factor is used unasked, 0.3 × 1000 = 300; with none set, factor 1 stands in at 0. When
// both are set the dialog decides, and answer 0 falls back to factor 1: 0.1 × 1000 = 100.
INSTANTIATE_TEST_SUITE_P(
    Factors, FactorChoiceTest,
    ::testing::Values(ChoiceCase {"OnlyFactorThree", 0, 0.3, 0, 0, "300"},
                      ChoiceCase {"NoFactorTakesFactorOne", 0, 0, 0, 0, "0"},
                      ChoiceCase {"SeveralAskEveryTime", 0.1, 0.3, 3, 2, "300"},
                      ChoiceCase {"CancelTakesFactorOne", 0.1, 0.3, 0, 2, "100"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Automatic, DivisionByZeroWarnsAndCountsZero)
{
    // J is 0.8, so the divisor is 0. The + 5 is lost too, and 0 replaces the old price of 77.
    autoItem("K/(J-0.8)+5");
    autoLine(3, {{"fMTan", "77"}});
    dbm->RecalcLevelLines(Key, 0, 0, TFrmDbm::FormulaLines::AfterEdit);
    EXPECT_EQ(price(3), F("0")); // the whole flat formula yields 0
    EXPECT_EQ(host.warnings, QStringList {QStringLiteral("0 による除算.")});
}

TEST_F(Automatic, ALetterWithoutMeaningRefusesTheWholeRecalculation)
{
    // U has a value in composite formulas but none here. The price of 77 must survive the
    // exception.
    autoItem("K+U");
    autoLine(3, {{"fMTan", "77"}});
    EXPECT_THROW(dbm->RecalcLevelLines(Key, 0, 0, TFrmDbm::FormulaLines::AfterEdit), NumberError);
    EXPECT_EQ(price(3), F("77"));
}

// A formula's price the line's price does not hold (the totals above at a factor of a
// million) refuses the recalculation naming the field and the line; the line keeps its price.
TEST_F(Automatic, APriceBeyondTheLinesRangeRefusesNamingFieldAndLine)
{
    // 15000 × 1000000 = 15000000000 is over the limit of 9999999999.9.
    autoItem("K*1000000");
    autoLine(3, {{"fMTan", "77"}});
    try {
        dbm->RecalcLevelLines(Key, 0, 0, TFrmDbm::FormulaLines::AfterEdit);
        ADD_FAILURE() << "taken: " << price(3).toString().toStdString();
    } catch (const NumberError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("工事項目 0, 行 3 : 項目 '単価' は -9999999999.9 から "
                                 "9999999999.9 の範囲が許されます"));
    }
    EXPECT_EQ(price(3), F("77"));
}

TEST_F(Automatic, RoundsByTheDigitOrThePriceBand)
{
    // Digit 2 means hundreds, as in the composite cases, so 12000 / 7 ends at 1700.
    autoItem("K*J/7", 1, "2");
    autoLine(3);
    dbm->RecalcLevelLines(Key, 0, 0, TFrmDbm::FormulaLines::AfterEdit);
    EXPECT_EQ(price(3), F("1700")); // 1714.29 to hundreds
}

} // namespace
