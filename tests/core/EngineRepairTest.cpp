/*
 * Runs the engine's passes that rebuild derived figures under one Key: factor products, level
 * totals, subtotal products, null numbers and the figures of price-text lines. Each test stores
 * rows through the fixture's helpers, calls a pass on dbm and reads lines, levels and the cover
 * back from the tables. Figures climb: a level row takes its values from the level it points to,
 * so the deepest level has to be finished before the one above it, and level 0 feeds the cover.
 * Several tests plant stale or null values first, so a pass that wrote nothing would fail.
 */
#include "EngineFixture.h"

#include "support/RawRows.h"

namespace {

class Repair : public EngineTest {
protected:
    // A line of a kind with quantities and a labour factor.
    void factorLine(int levelNumber, int row, int kind, const char *quantity,
                    const char *costQuantity, double factor, const char *code = "1001")
    {
        // Quantities go in as text and the factor as a number. The kind is free, so a test can
        // give a note or a subtotal real quantities and check that they stay out of a total.
        line(levelNumber, row, QString::fromLatin1(code), kind,
             {{"fMSu", quantity}, {"fGSu", costQuantity}, {"fKake", factor}});
    }
};

TEST_F(Repair, RecalcAfterLoadFinishesInnerLevelsFirst)
{
    cover();
    level(0, 0);
    level(1, 0);
    level(2, 1);
    level(3, 2);
    // Quantity and cost quantity differ on the level rows of levels 0, 1 and 2, so swapping the
    // two chains would change the totals on the way up.
    levelRow(0, 1, 1, "2", "3");
    factorLine(0, 2, 0, "1", "1", 0.5);
    levelRow(1, 1, 2, "1", "2");
    factorLine(1, 2, int(LineKind::Tax), "1", "1", 2); // tax lines count here
    levelRow(2, 1, 3, "3", "4");
    levelRow(2, 2, 9, "", ""); // its level is missing
    factorLine(3, 1, 0, "2", "2", 0.5);
    factorLine(3, 2, int(LineKind::PriceText), "1", "1", 1);
    // The note, level name and subtotal carry quantities and a factor of 1; counting the note
    // alone would lift level 3 from 2 to 7.
    factorLine(3, 3, int(LineKind::Note), "5", "5", 1, "91003");
    factorLine(3, 4, int(LineKind::LevelName), "5", "5", 1, "91000");
    factorLine(3, 5, int(LineKind::Subtotal), "1", "4", 1, "91001");
    dbm->RecalcAfterLoad(Key, 0);

    EXPECT_EQ(levelNumber(3, "fTKakeF1"), F("2")); // 2 × 0.5 + 1 × 1
    EXPECT_EQ(levelNumber(3, "fTKakeF2"), F("2"));
    // Level 3 totals 2 in both columns, so this row gets 3 × 2 = 6 for the estimate and 4 × 2 = 8
    // for the cost.
    EXPECT_EQ(lineNumber(2, 1, "fMKake4"), F("6"));
    EXPECT_EQ(lineNumber(2, 1, "fMKake5"), F("8"));
    EXPECT_EQ(lineNumber(2, 1, "fBuKin"), F("6"));
    EXPECT_EQ(levelNumber(2, "fTKakeF1"), F("6"));
    // Cost quantity 2 times level 2's cost total 8. The tax line adds 1 × 2, which gives level 1
    // its totals 6 + 2 = 8 and 16 + 2 = 18.
    EXPECT_EQ(lineNumber(1, 1, "fMKake5"), F("16"));
    EXPECT_EQ(levelNumber(1, "fTKakeF1"), F("8"));
    EXPECT_EQ(levelNumber(1, "fTKakeF2"), F("18"));
    EXPECT_EQ(lineNumber(0, 1, "fMKake4"), F("16"));
    // Level 0 adds its own line's 1 × 0.5 to the level row's products: 2 × 8 + 0.5 = 16.5 and 3 ×
    // 18 + 0.5 = 54.5. Handling an outer level before an inner one would bring stale totals up
    // here.
    EXPECT_EQ(coverNumber("fBuKin2"), F("16.5"));
    EXPECT_EQ(coverNumber("fBuGen2"), F("54.5"));
}

struct BuKinCase {
    const char *name;
    int kind;
    const char *code;
    const char *estimate;
    const char *cost;
};

class UpgradeBuKinTest : public Repair, public ::testing::WithParamInterface<BuKinCase> { };

TEST_P(UpgradeBuKinTest, SetsTheQuantityTimesFactorProducts)
{
    const BuKinCase c = GetParam();
    cover();
    level(0, 0);
    factorLine(0, 1, c.kind, "3", "4", 0.25, c.code);
    // fBuKin starts at a wrong 99, so each case proves an overwrite. The 7 and 8 matter to the
    // level row alone, which takes them as its products instead of multiplying.
    setRow("Z9MEISAI.DB", {Key, 0, 1}, {{"fMKake4", 7.0}, {"fMKake5", 8.0}, {"fBuKin", 99.0}});
    dbm->UpgradeBuKin(Key);
    EXPECT_EQ(lineNumber(0, 1, "fBuKin"), F(c.estimate));
    EXPECT_EQ(lineNumber(0, 1, "fBuGen"), F(c.cost));
    // Tax and note lines expect 0, so this makes sure a zero was really stored and the field was
    // not left null.
    EXPECT_FALSE(value("Z9MEISAI.DB", {Key, 0, 1}, "fBuGen").isNull());
}

// An ordinary line gives 3 × 0.25 = 0.75 and 4 × 0.25 = 1. LevelRow has the same kind 0 as Item,
// so its code "5" is what sets it apart.
INSTANTIATE_TEST_SUITE_P(Kinds, UpgradeBuKinTest,
                         ::testing::Values(BuKinCase {"Item", 0, "1001", "0.75", "1"},
                                           BuKinCase {"Composite", 1, "1001", "0.75", "1"},
                                           BuKinCase {"PriceText", 7, "1001", "0.75", "1"},
                                           BuKinCase {"LevelRow", 0, "5", "7", "8"},
                                           BuKinCase {"Tax", 4, "91002", "0", "0"},
                                           BuKinCase {"Note", 6, "91003", "0", "0"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Repair, SubtotalProductsAreTheSumsOverTheirRange)
{
    cover();
    level(0, 0);
    level(1, 0);
    item(0, 1, "1", "0", {{"fBuKin", 1.5}, {"fBuGen", 2.0}});
    item(0, 2, "1"); // products null
    line(0, 3, QStringLiteral("1003"), int(LineKind::PriceText), {{"fBuKin", 0.25}});
    line(0, 4, QStringLiteral("91002"), int(LineKind::Tax), {{"fBuKin", 10.0}});
    line(0, 5, QStringLiteral("91003"), int(LineKind::Note), {{"fBuKin", 100.0}});
    // Rows 1 to 5 give 1.5 + 0.25 + 10 = 11.75: the null products add nothing, the tax line counts
    // with its stored product, and the note's 100 is left out.
    sumLine(0, 6, LineKind::Subtotal, 1, 5);
    sumLine(1, 1, LineKind::Subtotal, 4, 9); // its first row is missing
    // With no line in rows 4 to 9 the sum is 0, and it has to replace this 5 rather than leave it
    // standing.
    setRow("Z9MEISAI.DB", {Key, 1, 1}, {{"fBuKin", 5.0}});
    // Level 2: the range's first row was deleted; the lines after it count, as the engine
    // counts them when it recomputes the subtotal.
    level(2, 0);
    item(2, 2, "1", "0", {{"fBuKin", 0.5}, {"fBuGen", 1.0}});
    item(2, 3, "1", "0", {{"fBuKin", 2.0}});
    sumLine(2, 4, LineKind::Subtotal, 1, 3);
    dbm->UpgradeSubtotalBuKin(Key);
    EXPECT_EQ(lineNumber(0, 6, "fBuKin"), F("11.75"));
    EXPECT_EQ(lineNumber(0, 6, "fBuGen"), F("2"));
    EXPECT_EQ(lineNumber(1, 1, "fBuKin"), F("0"));
    EXPECT_EQ(lineNumber(2, 4, "fBuKin"), F("2.5"));
    EXPECT_EQ(lineNumber(2, 4, "fBuGen"), F("1"));
    // The regular recalculation must reach the same 0.5 + 2 = 2.5 as the upgrade; otherwise the
    // figure would change at the next recompute.
    dbm->RecalcSumLines(Key, 2);
    EXPECT_EQ(lineNumber(2, 4, "fBuKin"), F("2.5"));
    EXPECT_EQ(lineNumber(2, 4, "fBuGen"), F("1"));
}

TEST_F(Repair, NullNumbersOfCoverAndLevelsBecomeZero)
{
    // Just the key is set, so the other cover fields start without a value from the test.
    addRow("Z9KENMEI.DB", {{"fMisNo", Key}});
    level(0, 0);
    level(1, 0);
    item(0, 1, "10");
    dbm->UpgradeNullFields(Key);
    for (const char *field : {"fKin", "fZei", "fZRitsu", "fKinHa", "fNyukin", "fSyaCD"})
        EXPECT_FALSE(value("Z9KENMEI.DB", {Key}, field).isNull()) << field;
    EXPECT_EQ(coverNumber("fZei"), F("0"));
    // The pass does not fill every null: these two cover fields stay null, and so does the factor
    // of the line below.
    EXPECT_TRUE(value("Z9KENMEI.DB", {Key}, "fKMei").isNull());
    EXPECT_TRUE(value("Z9KENMEI.DB", {Key}, "fZHasu").isNull());
    for (int n : {0, 1})
        EXPECT_FALSE(value("Z9KBN.DB", {Key, n}, "fTKakeF1").isNull());
    EXPECT_TRUE(value("Z9MEISAI.DB", {Key, 0, 1}, "fKake").isNull());
}

TEST_F(Repair, LevelRowsTakeTheirLevelsFactorTotal)
{
    cover();
    // No level row points to level 0, so its 9 must not turn up in any line.
    level(0, 0, {{"fTKakeF1", 9.0}});
    level(1, 0, {{"fTKakeF1", 2.5}});
    level(2, 1, {{"fTKakeF1", 0.75}});
    levelRow(0, 1, 1);
    levelRow(1, 1, 2);
    item(0, 2, "1", "0", {{"fKake", 4.0}});
    dbm->UpgradeParentKake(Key);
    EXPECT_EQ(lineNumber(0, 1, "fKake"), F("2.5"));
    EXPECT_EQ(lineNumber(1, 1, "fKake"), F("0.75"));
    // An ordinary line keeps the factor it was given, since it has no level to take one from.
    EXPECT_EQ(lineNumber(0, 2, "fKake"), F("4"));
}

// A price-text line a file holds with the figures of its former price gives them up, and its
// level's totals and the cover's move by them; a level whose figures the engine cannot read
// keeps them as read, and the file still opens.
TEST_F(Repair, PriceTextLinesGiveUpTheFiguresOfTheirFormerPrice)
{
    cover();
    level(0, 0);
    level(1, 0);
    levelRow(0, 1, 1, "2", "2");
    item(1, 1, "100", "0", {{"fSouKin", 110.0}});
    line(1, 2, QStringLiteral("1002"), int(LineKind::PriceText),
         {{"fMSu", "2"},
          {"fTanStr", "一式"},
          {"fKin", "599"},
          {"fSouTan", 329.7},
          {"fSouKin", 659.0}});
    // Builds the totals with the old figures still in them, so the later drop from 1538 to 220 can
    // come from the mending alone.
    dbm->SumLevel(Key, 1);
    ASSERT_EQ(coverNumber("fSouKin"), F("1538")); // 2 × (110 + 659)
    const std::vector<TFrmDbm::MendedFigure> told = dbm->MendPriceTextLines(Key, {1});
    QStringList toldText;
    for (const TFrmDbm::MendedFigure &m : told)
        toldText << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(m.level)
                        .arg(m.row)
                        .arg(m.field, m.before.toString(), m.after.toString());
    // Each changed figure is reported with its level, row, field, old and new value. The quantity
    // and the unit text are not in the list.
    EXPECT_EQ(toldText.join(u'|'),
              QStringLiteral("1 2 fSouTan 329.7 0|1 2 fKin 599 0|1 2 fSouKin 659 0"));
    for (const char *field : {"fKin", "fSouTan", "fSouKin"})
        EXPECT_EQ(lineNumber(1, 2, field), Fixed()) << field;
    EXPECT_EQ(levelNumber(1, "fTSouKin"), F("110"));
    EXPECT_EQ(levelNumber(1, "fTKin"), F("100"));
    // The level row's quantity 2 applies to what is left: 2 × 110 = 220 and 2 × 100 = 200.
    EXPECT_EQ(coverNumber("fSouKin"), F("220"));
    EXPECT_EQ(coverNumber("fKin"), F("200"));
    EXPECT_EQ(dbm->CheckLevelTotals(Key), -1);

    // Puts the 659 back beside a quantity that is no number. Nothing may be mended or reported
    // now, and the cover stays at 220 although the line holds 659 again.
    testsupport::storeBelowRules(folder,
                                 QStringLiteral("UPDATE \"Z9MEISAI.DB\" SET fMSu='2a', "
                                                "fSouKin=659.0 WHERE fMisNo='%1' AND "
                                                "fKouNo=1 AND fGyoNo=2")
                                     .arg(QLatin1StringView(Key)));
    EXPECT_TRUE(dbm->MendPriceTextLines(Key, {1}).empty());
    EXPECT_EQ(lineNumber(1, 2, "fSouKin"), F("659"));
    EXPECT_EQ(coverNumber("fSouKin"), F("220"));
}

} // namespace
