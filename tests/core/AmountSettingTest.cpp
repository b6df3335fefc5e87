#include "EngineFixture.h"

#include "core/AmountSetting.h"
#include "support/CaseNames.h"

#include <QFile>

namespace {

using namespace amount;

// ---- Price bands, exclusions, new prices ------------------------------------------------------

struct SettingBandCase {
    const char *price;
    int digits;
};

class BandDigitsTest : public ::testing::TestWithParam<SettingBandCase> { };

// Each band chooses its own position (band i takes item index i + 2 here: 1 → tens …).
TEST_P(BandDigitsTest, ThePriceFallsInOneClosedBand)
{
    const BandChoices bands = {2, 3, 4, 5, 6, 7};
    EXPECT_EQ(BandDigits(bands, F(GetParam().price)), GetParam().digits);
}

INSTANTIATE_TEST_SUITE_P(Prices, BandDigitsTest,
                         ::testing::Values(SettingBandCase {"0", 1}, SettingBandCase {"99", 1},
                                           SettingBandCase {"100", 2}, SettingBandCase {"99.5", -1},
                                           SettingBandCase {"999.99", -1},
                                           SettingBandCase {"1000", 3},
                                           SettingBandCase {"9999999", 6},
                                           SettingBandCase {"10000000", -1},
                                           SettingBandCase {"-1", -1}),
                         [](const auto &info) { return testsupport::caseName(info.param.price); });

TEST(BandDigits, TheDefaultItemLeavesThePriceToTheCoversRounding)
{
    EXPECT_EQ(BandDigits({0, 1, 0, 0, 0, 0}, F("99")), -1);
    EXPECT_EQ(BandDigits({0, 1, 0, 0, 0, 0}, F("100")), 0);
}

struct SettingPriceCase {
    const char *name;
    const char *price;
    int numerator;
    int denominator;
    BandChoices bands;
    int rounding; // fHasu
    const char *expected;
};

class NewPriceTest : public ::testing::TestWithParam<SettingPriceCase> { };

TEST_P(NewPriceTest, RoundsByTheBandOrByTheCover)
{
    const SettingPriceCase c = GetParam();
    const Factor factor(Fixed::fromInt(c.numerator), Fixed::fromInt(c.denominator));
    EXPECT_EQ(NewPrice(F(c.price), factor, c.bands, c.rounding, 1), F(c.expected));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, NewPriceTest, ::testing::Values(
    // 1,234 ÷ 100 × 1.1 = 13.574 → 14 hundreds.
    SettingPriceCase{"Hundreds", "1234", 11, 10, {0, 0, 3, 0, 0, 0}, 1, "1400"},
    SettingPriceCase{"HundredsTruncated", "1234", 11, 10, {0, 0, 3, 0, 0, 0}, 2, "1300"},
    SettingPriceCase{"WholeYenUp", "1234", 11, 10, {0, 0, 1, 0, 0, 0}, 3, "1358"},
    // The default: the cover's rounding to one decimal (TanSyo 1).
    SettingPriceCase{"DefaultOneDecimal", "99.5", 11, 10, {2, 2, 2, 2, 2, 2}, 1, "109.5"},
    SettingPriceCase{"DefaultExactHalf", "45", 1, 4, {0, 0, 0, 0, 0, 0}, 1, "11.3"},
    // Exact: 1/3 of 300 is 100 with nothing cut before rounding up.
    SettingPriceCase{"ThirdExact", "300", 1, 3, {0, 0, 0, 0, 0, 0}, 3, "100"},
    SettingPriceCase{"NegativeFactor", "1000", -1, 2, {0, 0, 0, 1, 0, 0}, 1, "-500"}),
    [](const auto &info) { return testsupport::caseName(info.param.name); });
// clang-format on

TEST(IsAdjustable, PairsExcludeByKindByCodeOrByBoth)
{
    const Exclusions kinds = {ExclusionPair {100, 0}, ExclusionPair {200, 0}};
    EXPECT_FALSE(IsAdjustable(kinds, 100, 1001));
    EXPECT_FALSE(IsAdjustable(kinds, 200, 5003));
    EXPECT_TRUE(IsAdjustable(kinds, 300, 5003));

    const Exclusions both = {ExclusionPair {100, 5003}};
    EXPECT_FALSE(IsAdjustable(both, 100, 5003));
    EXPECT_TRUE(IsAdjustable(both, 100, 5004));
    EXPECT_TRUE(IsAdjustable(both, 200, 5003));

    const Exclusions code = {ExclusionPair {}, ExclusionPair {0, 5003}};
    EXPECT_FALSE(IsAdjustable(code, 300, 5003));
    EXPECT_TRUE(IsAdjustable(Exclusions {}, 0, 0));
}

// ---- kinset.dat -------------------------------------------------------------------------------

TEST(KinSettingsFile, KeepsTheChoicesAndReadsWhatItCanOfADamagedFile)
{
    const QString path
        = testsupport::freshDir(QStringLiteral("kinset")) + QStringLiteral("/kinset.dat");
    const BandChoices defaults = {1, 1, 1, 1, 1, 1};
    EXPECT_FALSE(ReadKinSettings(path, defaults));

    KinSettings kept;
    kept.bands = {0, 4, 3, 5, 6, 7};
    kept.exclusions = {QStringLiteral("100"), QString(), QString(), QStringLiteral("5003")};
    WriteKinSettings(path, kept);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("0,4,3,5,6,7\r\n100,,,5003,,,,,,\r\n"));
    file.close();
    const std::optional<KinSettings> read = ReadKinSettings(path, defaults);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->bands, kept.bands);
    EXPECT_EQ(read->exclusions, kept.exclusions);
    const Exclusions pairs = ExclusionsOf(read->exclusions);
    EXPECT_EQ(pairs[0].kind, 100);
    EXPECT_EQ(pairs[1].code, 5003);

    // Line 1 only, with a choice beyond its list and one that is no number; text in line 2.
    for (const QByteArray &bytes :
         {QByteArray("3,9,x\r\n"), QByteArray("3,9,x\r\nab,12345678\r\n")}) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        const std::optional<KinSettings> damaged = ReadKinSettings(path, defaults);
        ASSERT_TRUE(damaged);
        EXPECT_EQ(damaged->bands, (BandChoices {1, 1, 1, 1, 1, 1}));
        EXPECT_EQ(damaged->exclusions, (std::array<QString, 10> {}));
    }
}

// ---- The run on an estimate -------------------------------------------------------------------

// Level 0: an item of kind 100 (2 × 1,234), the level row of 1, an item of kind 100 code 5003
// (1 × 500), an item of kind 200 (3 × 45). Level 1: an item of kind 300 (10 × 12,345), the
// remainder item 9001 of kind 900 (1 × 100), the level row of 2 (quantity 2). Level 2: an item
// of kind 300 (4 × 250) and a cost item of kind 9901 that no run scales.
class AmountSettingRun : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        cover();
        level(1, 0);
        level(2, 1);
        item(0, 1, "1001", 100, "2", "1234", "1000");
        levelRow(0, 2, 1);
        item(0, 3, "5003", 100, "1", "500", "400");
        item(0, 4, "2001", 200, "3", "45", "30");
        item(1, 1, "1002", 300, "10", "12345", "10000");
        item(1, 2, "9001", 900, "1", "100", "100");
        levelRow(1, 3, 2, "2", "2");
        item(2, 1, "1003", 300, "4", "250", "200");
        item(2, 2, "9950", 9901, "1", "700", "700");
        dbm->RecalcLevel(Key, 0, 2, 0);
        ASSERT_EQ(dbm->CheckLevelTotals(Key), -1);
        choices.remainderKind = 900;
        choices.remainderCode = 9001;
    }

    void item(int levelNumber, int row, const char *code, int kind, const char *quantity,
              const char *price, const char *cost)
    {
        line(levelNumber, row, QString::fromLatin1(code), 0,
             {{"fHinsyu", kind},
              {"fMSu", quantity},
              {"fGSu", quantity},
              {"fMTan", price},
              {"fMGen", cost},
              {"fTani", "個"}});
    }

    // Runs the amount setting on the level as the dialog's OK does; returns the outcome of
    // the factor, and keeps what the run reached.
    FactorOutcome run(int levelNumber, const char *target, Keep keep = Keep::Result)
    {
        choices.target = F(target);
        const Fixed current = CurrentTotals(*dbm, Key, levelNumber)[int(choices.mode)];
        const ScaleFactorResult f = ScaleFactor(*dbm, Key, levelNumber, current, choices);
        if (f.outcome == FactorOutcome::Scale)
            outcome = ApplyAmountSetting(*dbm, Key, levelNumber, f.factor, choices, pos, keep);
        fixedPart = f.fixedPart;
        return f.outcome;
    }

    // Every field of the estimate's rows, as text.
    std::map<QString, QString> rows()
    {
        std::map<QString, QString> out;
        for (const char *name : {"Z9KENMEI.DB", "Z9KBN.DB", "Z9MEISAI.DB"}) {
            Table t(folder, QString::fromLatin1(name));
            t.Open();
            for (t.First(); !t.Eof(); t.Next()) {
                const QString rowKey
                    = QString::fromLatin1(name) + u'/' + QString::number(t.RecNo());
                for (int i = 0; i < t.FieldCount(); ++i) {
                    Field &f = t.Fields(i);
                    QString text = f.AsString();
                    if (f.IsNumeric())
                        text = Fixed::fromDouble(f.AsFloat()).toString();
                    out[rowKey + u'.' + f.FieldName()]
                        = text.isEmpty() ? QStringLiteral("0") : text;
                }
            }
        }
        return out;
    }

    Choices choices;
    RemainderPos pos;
    Outcome outcome;
    Fixed fixedPart;
};

struct TargetCase {
    const char *name;
    int level;
    Mode mode;
    const char *target;
    bool remainder;
};

class AmountSettingTargets : public AmountSettingRun,
                             public ::testing::WithParamInterface<TargetCase> { };

// With a remainder line the level's total meets the target exactly; with or without, the
// figures are those a full recalculation of the lines gives.
TEST_P(AmountSettingTargets, MeetsTheTargetAndAgreesWithAFullRecalculation)
{
    const TargetCase c = GetParam();
    choices.mode = c.mode;
    choices.bands = {1, 2, 3, 3, 3, 3};
    if (!c.remainder)
        choices.remainderCode = 0;
    ASSERT_EQ(run(c.level, c.target), FactorOutcome::Scale);
    EXPECT_EQ(pos.known(), c.remainder);
    EXPECT_EQ(outcome.reached, CurrentTotals(*dbm, Key, c.level)[int(c.mode)]);
    if (c.remainder) {
        EXPECT_EQ(outcome.reached, F(c.target));
        EXPECT_EQ(outcome.shortfall, Shortfall::None);
        EXPECT_EQ(pos.level, 1);
        EXPECT_EQ(pos.row, 2);
    } else {
        EXPECT_NE(outcome.reached, F(c.target)); // the bands' rounding is left over
        EXPECT_EQ(outcome.shortfall, Shortfall::NoRemainderItem);
    }
    EXPECT_EQ(dbm->CheckLevelTotals(Key), -1);
    const auto after = rows();
    dbm->RecalcLevel(Key, 0, 2, 0);
    EXPECT_EQ(rows(), after);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Targets, AmountSettingTargets, ::testing::Values(
    TargetCase{"CoverUp", 0, Mode::Estimate, "150000", true},
    TargetCase{"CoverDown", 0, Mode::Estimate, "98765", true},
    TargetCase{"CoverFar", 0, Mode::Estimate, "1000003", true},
    TargetCase{"CoverNoRemainder", 0, Mode::Estimate, "150000", false},
    TargetCase{"LevelOne", 1, Mode::Estimate, "120001", true},
    TargetCase{"CoverCosts", 0, Mode::Cost, "120000", true},
    TargetCase{"LevelOneCosts", 1, Mode::Cost, "99999", true}),
    [](const auto &info) { return testsupport::caseName(info.param.name); });
// clang-format on

TEST_F(AmountSettingRun, ExcludedLinesKeepTheirPricesAndAnExcludedRemainderIsStillAdjusted)
{
    choices.bands = {1, 1, 3, 3, 3, 3}; // hundreds from 1,000 up: rounding leaves a difference
    choices.exclusions = {ExclusionPair {100, 0}, ExclusionPair {900, 9001}};
    ASSERT_EQ(run(0, "200000"), FactorOutcome::Scale);
    EXPECT_EQ(lineNumber(0, 1, "fMTan"), F("1234"));
    EXPECT_EQ(lineNumber(0, 3, "fMTan"), F("500"));
    EXPECT_NE(lineNumber(0, 4, "fMTan"), F("45"));
    EXPECT_EQ(lineNumber(2, 2, "fMTan"), F("700")); // a cost kind is never scaled
    EXPECT_NE(lineNumber(1, 2, "fMTan"), F("100")); // the remainder took the difference
    EXPECT_EQ(CurrentTotals(*dbm, Key, 0)[0], F("200000"));

    // Only code 5003 of kind 100.
    choices.exclusions = {ExclusionPair {100, 5003}};
    ASSERT_EQ(run(0, "300000"), FactorOutcome::Scale);
    EXPECT_EQ(lineNumber(0, 3, "fMTan"), F("500"));
    EXPECT_NE(lineNumber(0, 1, "fMTan"), F("1234"));
    EXPECT_EQ(CurrentTotals(*dbm, Key, 0)[0], F("300000"));
}

TEST_F(AmountSettingRun, NothingToScaleChangesNothing)
{
    const auto before = rows();
    // Every material kind excluded: M = E, no factor can be formed.
    choices.exclusions = {ExclusionPair {100, 0}, ExclusionPair {200, 0}, ExclusionPair {300, 0},
                          ExclusionPair {900, 0}};
    EXPECT_EQ(run(0, "200000"), FactorOutcome::NothingToScale);
    // A target that leaves nothing for the material: factor 0.
    choices.exclusions = {};
    const Fixed current = CurrentTotals(*dbm, Key, 0)[0];
    const Fixed material = coverNumber("fZai");
    EXPECT_EQ(run(0, (current - material).toString().toLatin1().constData()),
              FactorOutcome::OutOfReach);
    EXPECT_EQ(fixedPart, current - material);
    // Less than that would turn the prices round.
    EXPECT_EQ(run(0, "1"), FactorOutcome::OutOfReach);
    EXPECT_EQ(rows(), before);

    // A level without material: M = 0.
    level(3, 0);
    item(3, 1, "9950", 9901, "1", "700", "700");
    dbm->RecalcLevel(Key, 0, 2, 0);
    EXPECT_EQ(run(3, "5000"), FactorOutcome::NothingToScale);
    EXPECT_FALSE(pos.known());
}

// A cost line outside every cost-code range of the settings falls in no cost column, yet it
// is part of the level's total: the run leaves it as it is and meets the target beside it.
TEST_F(AmountSettingRun, ACostLineInNoCostColumnCountsInTheLevelsTotal)
{
    item(2, 3, "9001", 900, "1", "10", "10"); // the remainder item in level 2
    dbm->RecalcLevel(Key, 0, 2, 0);
    EXPECT_EQ(CurrentTotals(*dbm, Key, 2)[0], F("1710")); // 4 × 250, 700, 10
    ASSERT_EQ(run(2, "5000"), FactorOutcome::Scale);
    EXPECT_EQ(outcome.shortfall, Shortfall::None);
    EXPECT_EQ(levelNumber(2, "fTKin"), F("5000"));
    EXPECT_EQ(lineNumber(2, 2, "fMTan"), F("700"));
    EXPECT_EQ(dbm->CheckLevelTotals(Key), -1);
}

struct ShortfallCase {
    const char *name;
    int remainderCode; // the settings' remainder item
    const char *remainderQuantity; // of the remainder line 1.2 (9001)
    Shortfall shortfall;
};

class AmountSettingShortfalls : public AmountSettingRun,
                                public ::testing::WithParamInterface<ShortfallCase> { };

// Rounding to thousands leaves a difference; a run that keeps nothing says how far off the
// run would end and why, and leaves every row as it was; the run kept ends there.
TEST_P(AmountSettingShortfalls, SaysWhyTheTargetIsMissedBeforeAnythingChanges)
{
    const ShortfallCase c = GetParam();
    choices.remainderCode = c.remainderCode;
    choices.bands = {1, 1, 4, 4, 4, 4};
    setRow("Z9MEISAI.DB", {Key, 1, 2}, {{"fMSu", c.remainderQuantity}});
    dbm->RecalcLevel(Key, 0, 2, 0);
    const auto before = rows();
    ASSERT_EQ(run(0, "150001", Keep::Nothing), FactorOutcome::Scale);
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(outcome.shortfall, c.shortfall);
    const Outcome tried = outcome;
    ASSERT_EQ(run(0, "150001"), FactorOutcome::Scale);
    EXPECT_EQ(outcome.reached, tried.reached);
    EXPECT_EQ(CurrentTotals(*dbm, Key, 0)[0], tried.reached);
    if (c.shortfall == Shortfall::None) {
        EXPECT_EQ(tried.reached, F("150001"));
    } else {
        EXPECT_NE(tried.reached, F("150001"));
        const QString question = ShortfallQuestion(F("150001"), tried, choices);
        EXPECT_TRUE(question.startsWith(QStringLiteral("\r\n金額は設定金額 150,001 にならず、")))
            << question.toStdString();
        EXPECT_TRUE(question.endsWith(QStringLiteral("\r\nこのまま設定しますか？")));
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Reasons, AmountSettingShortfalls, ::testing::Values(
    ShortfallCase{"Met", 9001, "1", Shortfall::None},
    ShortfallCase{"NoRemainderItem", 0, "1", Shortfall::NoRemainderItem},
    ShortfallCase{"NoRemainderLine", 9002, "1", Shortfall::NoRemainderLine},
    ShortfallCase{"RemainderOfQuantityThree", 9001, "3", Shortfall::RemainderQuantity}),
    [](const auto &info) { return testsupport::caseName(info.param.name); });
// clang-format on

// A level row that leads back to a level being walked (a damaged level graph) ends the walks.
TEST_F(AmountSettingRun, ALevelGraphWithACycleEndsTheWalks)
{
    levelRow(2, 3, 1);
    choices.exclusions = {ExclusionPair {300, 0}};
    EXPECT_EQ(ExcludedAmount(*dbm, Key, 0, choices), F("123450") + F("2000"));
    choices.exclusions = {};
    EXPECT_EQ(run(0, "150000"), FactorOutcome::Scale);
}

// Blank lines (no code) are neither walked into as level 0 nor taken as the remainder line.
TEST_F(AmountSettingRun, ABlankLineIsNoLevelRowAndNoRemainder)
{
    line(2, 3, QString(), 0, {{"fMSu", "1"}});
    choices.remainderKind = 0;
    choices.remainderCode = 0;
    const Fixed level0Before = lineNumber(0, 1, "fMTan");
    ASSERT_EQ(run(2, "5000"), FactorOutcome::Scale);
    EXPECT_FALSE(pos.known());
    EXPECT_EQ(lineNumber(0, 1, "fMTan"), level0Before);
    EXPECT_EQ(dbm->CheckLevelTotals(Key), -1);
}

} // namespace
