/*
 * Exercises how the engine deletes, copies, pastes and renumbers lines, and how the levels hanging
 * below them follow. Copying goes through the work tables Z9WMEI (lines) and Z9WKBN (levels):
 * copyRows fills them from an estimate, and PasteFromWork inserts their content into a level,
 * which may belong to another estimate. A level row names its level by number in fHinCD, so a
 * paste has to give new numbers to levels that clash and change row, parent and code together.
 * Further tests hold the limit on level numbers and check that a refused paste leaves the estimate
 * as it was.
 */
#include "EngineFixture.h"

namespace {

class Copy : public EngineTest {
protected:
    // What the window's copy command does: empty the clipboard, copy each row, rebase.
    void copyRows(int levelNumber, std::initializer_list<int> rows, const char *key = Key)
    {
        // Without emptying both tables, rows of an earlier copy would be pasted along. Rebasing
        // takes a level, not a row, so it runs once, after the last row is in.
        Database::EmptyTable(folder, QStringLiteral("Z9WMEI.DB"));
        Database::EmptyTable(folder, QStringLiteral("Z9WKBN.DB"));
        for (int row : rows)
            dbm->CopyLinesToWork(key, levelNumber, row);
        dbm->RebaseWorkSumRanges(key, levelNumber);
    }

    // For a level row the code is the number of the level it stands for.
    QString code(int levelNumber, int row, const char *key = Key)
    {
        return value("Z9MEISAI.DB", {key, levelNumber, row}, "fHinCD").toString();
    }

    // Many levels in one go: numbers first … last under the top level, each with no lines.
    void manyLevels(int first, int last)
    {
        Table t(folder, QStringLiteral("Z9KBN.DB"));
        t.Open();
        for (int n = first; n <= last; ++n) {
            t.Append();
            t.FieldByName(QStringLiteral("fMisNo")).SetAsString(QString::fromLatin1(Key));
            t.FieldByName(QStringLiteral("fKouNo")).SetAsInteger(n);
            t.FieldByName(QStringLiteral("fOKouNo")).SetAsInteger(0);
            t.Post();
        }
    }
};

// ---- Deleting

TEST_F(Copy, DeletingALevelRowWithoutLinesStillDeletesItsLevel)
{
    cover();
    level(0, 0);
    level(1, 0);
    levelRow(0, 1, 1);
    item(0, 2, "100");
    dbm->DeleteLine(Key, 0, 1);
    EXPECT_FALSE(exists("Z9MEISAI.DB", {Key, 0, 1}));
    EXPECT_FALSE(exists("Z9KBN.DB", {Key, 1}));
    EXPECT_TRUE(exists("Z9MEISAI.DB", {Key, 0, 2}));
}

TEST_F(Copy, DeletingALevelRowTakesItsWholeBranchAndNothingElse)
{
    cover();
    level(0, 0);
    level(1, 0);
    level(2, 1);
    level(3, 0);
    // Level 0 leads to 1 and 3, and 1 leads on to 2. Deleting row 1 must therefore take levels 1
    // and 2 with their lines and spare level 3.
    levelRow(0, 1, 1);
    levelRow(0, 2, 3);
    item(1, 1, "10");
    levelRow(1, 2, 2);
    item(2, 1, "20");
    item(2, 2, "30");
    item(3, 1, "40");
    dbm->DeleteLine(Key, 0, 1);
    EXPECT_EQ(rowCount("Z9MEISAI.DB", {Key, 1}), 0);
    EXPECT_EQ(rowCount("Z9MEISAI.DB", {Key, 2}), 0);
    EXPECT_FALSE(exists("Z9KBN.DB", {Key, 1}));
    EXPECT_FALSE(exists("Z9KBN.DB", {Key, 2}));
    EXPECT_TRUE(exists("Z9KBN.DB", {Key, 3}));
    EXPECT_EQ(rowCount("Z9MEISAI.DB", {Key, 3}), 1);
    EXPECT_EQ(rowCount("Z9MEISAI.DB", {Key, 0}), 1);
}

TEST_F(Copy, MissingCoverOrLineDoesNothing)
{
    level(0, 0);
    item(0, 1, "10");
    // No cover has been written yet, so the delete is turned away and the line stays.
    dbm->DeleteLine(Key, 0, 1);
    EXPECT_TRUE(exists("Z9MEISAI.DB", {Key, 0, 1}));
    cover();
    // With a cover in place, row 5 is still missing; neither call may fail or put a row in the
    // work table.
    dbm->DeleteLine(Key, 0, 5);
    dbm->CopyLinesToWork(Key, 0, 5);
    EXPECT_EQ(rowCount("Z9WMEI.DB"), 0);
}

// ---- Copying and pasting

class CopyBranch : public Copy {
protected:
    // Level 0: item, level row → 1, item; level 1 holds a level row → 2; level 3 has four
    // lines and is where the copy is pasted.
    void SetUp() override
    {
        Copy::SetUp();
        cover();
        level(0, 0);
        level(1, 0);
        level(2, 1, {{"fPrtFlg", 1}});
        level(3, 0);
        item(0, 1, "1000");
        levelRow(0, 2, 1);
        item(0, 3, "2000");
        levelRow(0, 4, 3);
        levelRow(1, 1, 2);
        item(2, 1, "300");
        for (int row = 1; row <= 4; ++row)
            item(3, row, "1");
        // Levels are totalled from the bottom up, as a parent's total needs its children's: 300
        // for level 2, 300 for 1, 4 for 3, then level 0.
        for (int n : {2, 1, 3, 0})
            dbm->SumLevel(Key, n);
    }
};

TEST_F(CopyBranch, CopiesTheLinesWithEveryLevelBelowThem)
{
    copyRows(0, {1, 2, 3});
    EXPECT_EQ(rowCount("Z9WMEI.DB", {Key, 0}), 3);
    EXPECT_EQ(rowCount("Z9WMEI.DB", {Key, 1}), 1);
    EXPECT_EQ(rowCount("Z9WMEI.DB", {Key, 2}), 1);
    EXPECT_EQ(rowCount("Z9WKBN.DB"), 2);
    EXPECT_EQ(rowCount("Z9WMEI.DB"), 5);
}

TEST_F(CopyBranch, PastesWithFreeLevelNumbersAndMovesOnlyByTheTopLines)
{
    copyRows(0, {1, 2, 3});
    ASSERT_TRUE(dbm->PasteFromWork(Key, 3, 2));

    // Level 3: row 1 stays, the three lines come at 2 to 4, the old rows 2 to 4 at 5 to 7.
    EXPECT_EQ(rowCount("Z9MEISAI.DB", {Key, 3}), 7);
    EXPECT_EQ(lineNumber(3, 2, "fKin"), F("1000"));
    EXPECT_EQ(lineNumber(3, 4, "fKin"), F("2000"));
    EXPECT_EQ(lineNumber(3, 7, "fKin"), F("1"));
    // Levels 1 and 2 are in use: the pasted ones take 4 and 5.
    EXPECT_EQ(code(3, 3), QStringLiteral("4"));
    EXPECT_EQ(value("Z9MEISAI.DB", {Key, 3, 3}, "fSHin").toInt(), 4);
    // The parent is the level pasted into, 3, where the copied level had 0. One step down, level 5
    // gets the new number 4 as its parent.
    EXPECT_EQ(value("Z9KBN.DB", {Key, 4}, "fOKouNo").toInt(), 3);
    EXPECT_EQ(value("Z9KBN.DB", {Key, 4}, "fFLG").toInt(), 1);
    EXPECT_EQ(code(4, 1), QStringLiteral("5"));
    EXPECT_EQ(value("Z9KBN.DB", {Key, 5}, "fOKouNo").toInt(), 4);
    EXPECT_EQ(value("Z9KBN.DB", {Key, 5}, "fPrtFlg").toInt(), 1);
    EXPECT_EQ(lineNumber(5, 1, "fKin"), F("300"));
    // The level and the cover were recalculated.
    EXPECT_EQ(levelNumber(3, "fTKin"), F("3304"));
    EXPECT_EQ(lineNumber(0, 4, "fKin"), F("3304"));
    // The clipboard stays for the next paste.
    EXPECT_EQ(rowCount("Z9WMEI.DB"), 5);
}

TEST_F(CopyBranch, KeepsLevelNumbersAnotherEstimateDoesNotUse)
{
    // Only the level row is copied. The target holds just level 0, so numbers 1 and 2 are free
    // there and stay, and the 300 reaches the target's cover.
    copyRows(0, {2});
    cover({}, "FrmMis_1");
    level(0, 0, {}, "FrmMis_1");
    ASSERT_TRUE(dbm->PasteFromWork(QStringLiteral("FrmMis_1"), 0, 1));
    EXPECT_EQ(code(0, 1, "FrmMis_1"), QStringLiteral("1"));
    EXPECT_EQ(code(1, 1, "FrmMis_1"), QStringLiteral("2"));
    EXPECT_EQ(number("Z9MEISAI.DB", {"FrmMis_1", 2, 1}, "fKin"), F("300"));
    EXPECT_EQ(number("Z9KENMEI.DB", {"FrmMis_1"}, "fKin"), F("300"));
}

struct SubtotalPasteCase {
    const char *name;
    int firstCopied; // the three lines copied: item, item, subtotal over both
};

class SubtotalPasteTest : public Copy, public ::testing::WithParamInterface<SubtotalPasteCase> { };

TEST_P(SubtotalPasteTest, ThePastedSubtotalCoversThePastedLines)
{
    cover();
    level(0, 0);
    for (int row = 1; row <= 7; ++row)
        item(0, row, "10");
    const int first = GetParam().firstCopied;
    setRow("Z9MEISAI.DB", {Key, 0, first}, {{"fKin", "100"}});
    setRow("Z9MEISAI.DB", {Key, 0, first + 1}, {{"fKin", "200"}});
    // A subtotal keeps the first and last row it covers in fMSu and fGSu. Its own amount is left
    // at 10, so the 300 expected later shows that the paste recalculated it.
    setRow("Z9MEISAI.DB", {Key, 0, first + 2},
           {{"fHinCD", "91001"},
            {"fGyoKu", int(LineKind::Subtotal)},
            {"fMSu", QString::number(first)},
            {"fGSu", QString::number(first + 1)}});
    copyRows(0, {first, first + 1, first + 2});
    // The three lines land on rows 5 to 7, so the range must read 5 to 6. When they were copied
    // from rows 5 to 7, source and target ranges are equal, while the source lines themselves move
    // down to 8 to 10.
    ASSERT_TRUE(dbm->PasteFromWork(Key, 0, 5));
    EXPECT_EQ(code(0, 7), QStringLiteral("91001"));
    EXPECT_EQ(value("Z9MEISAI.DB", {Key, 0, 7}, "fMSu").toString(), QStringLiteral("5"));
    EXPECT_EQ(value("Z9MEISAI.DB", {Key, 0, 7}, "fGSu").toString(), QStringLiteral("6"));
    EXPECT_EQ(lineNumber(0, 7, "fKin"), F("300"));
}

INSTANTIATE_TEST_SUITE_P(Sources, SubtotalPasteTest,
                         ::testing::Values(SubtotalPasteCase {"FromTheTop", 1},
                                           SubtotalPasteCase {"FromThePasteRows", 5}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- The limit of 999 levels

struct LimitCase {
    const char *name;
    int copiedLevels;
    bool pasted;
};

class LevelLimitTest : public Copy, public ::testing::WithParamInterface<LimitCase> { };

TEST_P(LevelLimitTest, RefusesAClipboardThatWouldPass999Levels)
{
    cover();
    level(0, 0);
    // With level 0 this makes 999 level records, and 999 is the only number left below the limit.
    // One copied level fits and gives 1000 records; two don't fit.
    manyLevels(1, 998);
    item(0, 1, "10");
    // The clipboard of another estimate: level rows for levels 1 and 2, each a level.
    for (int n = 1; n <= GetParam().copiedLevels; ++n) {
        addRow(
            "Z9WMEI.DB",
            {{"fMisNo", "FrmMis_9"}, {"fKouNo", 0}, {"fGyoNo", n}, {"fHinCD", QString::number(n)}});
        addRow("Z9WKBN.DB", {{"fMisNo", "FrmMis_9"}, {"fKouNo", n}, {"fOKouNo", 0}});
    }
    EXPECT_EQ(dbm->PasteFromWork(Key, 0, 1), GetParam().pasted);
    EXPECT_EQ(rowCount("Z9MEISAI.DB", {Key, 0}), GetParam().pasted ? 2 : 1);
    EXPECT_EQ(rowCount("Z9KBN.DB", {Key}), GetParam().pasted ? 1000 : 999);
    EXPECT_EQ(host.warnings.size(), GetParam().pasted ? 0 : 1);
    if (!GetParam().pasted) {
        EXPECT_EQ(host.warnings.front(), QStringLiteral("工事項目が９９９を超えています。"));
        EXPECT_TRUE(host.lastYesButton);
        EXPECT_TRUE(host.lastBeep);
    }
}

INSTANTIATE_TEST_SUITE_P(Clipboards, LevelLimitTest,
                         ::testing::Values(LimitCase {"OneLevel", 1, true},
                                           LimitCase {"TwoLevels", 2, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Copy, RunningOutOfLevelNumbersInsideAPasteLeavesNothingBehind)
{
    cover();
    level(0, 0);
    manyLevels(1, 998);
    item(0, 1, "10");
    // Two level rows whose levels were never copied: the first count passes.
    for (int n = 1; n <= 2; ++n)
        addRow(
            "Z9WMEI.DB",
            {{"fMisNo", "FrmMis_9"}, {"fKouNo", 0}, {"fGyoNo", n}, {"fHinCD", QString::number(n)}});
    // Number 999 can serve only one of the two rows. The refusal must leave no trace: no level
    // 999, and the old line still on row 1 with its 10.
    EXPECT_FALSE(dbm->PasteFromWork(Key, 0, 1));
    EXPECT_EQ(host.warnings, QStringList {QStringLiteral("工事項目が９９９を超えています。")});
    EXPECT_EQ(rowCount("Z9MEISAI.DB", {Key, 0}), 1);
    EXPECT_EQ(lineNumber(0, 1, "fKin"), F("10"));
    EXPECT_FALSE(exists("Z9KBN.DB", {Key, 999}));
}

// ---- Numbers

TEST_F(Copy, FreeLevelNumberKeepsAnUnusedWishElseTakesTheLowestFree)
{
    cover();
    level(0, 0);
    level(1, 0);
    level(2, 0);
    level(4, 0);
    // 7 is unused and granted. 4 is taken, and the lowest gap is 3. For an estimate without levels
    // the wish holds.
    EXPECT_EQ(dbm->FreeLevelNumber(Key, 7), 7);
    EXPECT_EQ(dbm->FreeLevelNumber(Key, 4), 3);
    EXPECT_EQ(dbm->FreeLevelNumber(QStringLiteral("other"), 4), 4);
}

TEST_F(Copy, RenumberLinesClosesTheGaps)
{
    cover();
    level(0, 0);
    // Each amount repeats the row's old number, so the amounts show that the order survived.
    for (int row : {2, 5, 9})
        item(0, row, QByteArray::number(row).constData());
    dbm->RenumberLines(Key, 0);
    EXPECT_EQ(lineNumber(0, 1, "fKin"), F("2"));
    EXPECT_EQ(lineNumber(0, 2, "fKin"), F("5"));
    EXPECT_EQ(lineNumber(0, 3, "fKin"), F("9"));
    EXPECT_EQ(rowCount("Z9MEISAI.DB", {Key, 0}), 3);
}

} // namespace
