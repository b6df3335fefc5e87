/*
 * Checks what the engine derives from the tree of levels: the nodes shown for it, the print order,
 * and the flags that pass from a level to those below. Two links describe the tree, and the tests
 * set them separately: the level rows among the lines, which the nodes and print numbers follow,
 * and the parent number in the level table, which the flag tests rely on. Circles, detached levels
 * and missing records appear throughout, because each walk has to end and leave unrelated levels
 * alone.
 */
#include "EngineFixture.h"
#include "support/CaseNames.h"

namespace {

class Tree : public EngineTest {
protected:
    // Reads the field from the table itself, so a test sees what was stored and not what a data
    // module table holds in memory.
    int flag(int levelNumber, const char *field = "fFLG")
    {
        return value("Z9KBN.DB", {Key, levelNumber}, field).toInt();
    }
};

TEST_F(Tree, NodesFollowTheLevelRowsInRowOrder)
{
    cover();
    level(0, 0);
    // With fPrtFlg 1 the node shows image 52 whether selected or not; the others use 0 and, when
    // selected, 1.
    level(7, 0, {{"fPrtFlg", 1}});
    level(2, 7);
    line(0, 1, QStringLiteral("7"), 0, {{"fMei", "A"}});
    item(0, 2, "10");
    line(0, 3, QStringLiteral("3"), 0); // no name, and no level row for 3
    line(7, 1, QStringLiteral("2"), 0, {{"fMei", "基礎"}});

    TFrmDbm::LevelTreeNode root;
    dbm->FillLevelTree(Key, root, 0);
    // Two nodes for three lines: the item in row 2 gets none, while row 3 gets one although level
    // 3 has no record.
    ASSERT_EQ(root.children.size(), 2u);
    const auto &seven = root.children[0];
    EXPECT_EQ(seven.text, QStringLiteral("7   A"));
    EXPECT_EQ(seven.level, 7);
    EXPECT_EQ(seven.imageIndex, 52);
    EXPECT_EQ(seven.selectedIndex, 52);
    ASSERT_EQ(seven.children.size(), 1u);
    EXPECT_EQ(seven.children[0].text, QStringLiteral("2   基礎"));
    EXPECT_EQ(seven.children[0].selectedIndex, 1);
    const auto &three = root.children[1];
    EXPECT_EQ(three.text, QStringLiteral("3  "));
    EXPECT_EQ(three.imageIndex, 0);
    EXPECT_EQ(three.selectedIndex, 1);

    // Refilling replaces the children.
    setRow("Z9MEISAI.DB", {Key, 0, 3}, {{"fMei", "B"}});
    // Two children again afterwards, not four: the old ones are dropped before the new ones are
    // added.
    dbm->RefillLevelTree(Key, root, 0);
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[1].text, QStringLiteral("3   B"));
}

// The tree keeps the level rows it read and, refilled, reads again only the rows written since:
// whatever the change, it shows what a reading of every line shows.
TEST_F(Tree, ARefilledTreeShowsEveryChangeOfTheLevelRows)
{
    // Flattens a tree into one line: a dot per depth, the node text, then the image index, with |
    // between nodes. ".2   工事0" is level 2 one step down with image 0.
    const auto text = [](const TFrmDbm::LevelTreeNode &root) {
        QStringList out;
        // A lambda cannot call itself by name, so the walk goes through a std::function that it
        // captures by reference.
        const std::function<void(const TFrmDbm::LevelTreeNode &, int)> walk
            = [&](const TFrmDbm::LevelTreeNode &node, int depth) {
                  for (const auto &child : node.children) {
                      out << QString(depth, u'.') + child.text + QString::number(child.imageIndex);
                      walk(child, depth + 1);
                  }
              };
        walk(root, 0);
        return out.join(u'|');
    };
    // Works on a table object of its own, so the deletion does not pass through the data module's
    // tables.
    const auto remove = [&](int levelNumber, int row) {
        Table t(folder, QStringLiteral("Z9MEISAI.DB"));
        t.Open();
        ASSERT_TRUE(t.FindKey({Key, levelNumber, row}));
        t.Delete();
    };
    struct Change {
        const char *name;
        std::function<void()> make;
        const char *tree;
    };
    // The changes build on each other, so their order matters: the row deleted as (0, 0) is there
    // only because an earlier change moved row 3 to 0. Turning row (1, 1) into an item hides level
    // 4 too, and turning it back shows both again.
    const std::vector<Change> changes {
        {"a level row renamed",
         [&] {
             setRow("Z9MEISAI.DB", {Key, 0, 1}, {{"fMei", "新"}});
         },
         "1   新0|.2   工事0|3   工事0"},
        {"a level row added", [&] { levelRow(2, 1, 4); },
         "1   新0|.2   工事0|..4   工事0|3   工事0"},
        {"a level row moved before another",
         [&] {
             setRow("Z9MEISAI.DB", {Key, 0, 3}, {{"fGyoNo", 0}});
         },
         "3   工事0|1   新0|.2   工事0|..4   工事0"},
        {"a level row made an item",
         [&] {
             setRow("Z9MEISAI.DB", {Key, 1, 1}, {{"fHinCD", "1001"}});
         },
         "3   工事0|1   新0"},
        {"an item made a level row",
         [&] {
             setRow("Z9MEISAI.DB", {Key, 1, 1}, {{"fHinCD", "2"}});
         },
         "3   工事0|1   新0|.2   工事0|..4   工事0"},
        {"a level row deleted", [&] { remove(0, 0); }, "1   新0|.2   工事0|..4   工事0"},
        {"another estimate's level row", [&] { line(0, 1, QStringLiteral("3"), 0, {}, "Other"); },
         "1   新0|.2   工事0|..4   工事0"},
        {"nothing written", [] {}, "1   新0|.2   工事0|..4   工事0"},
    };
    cover();
    cover({}, "Other");
    for (const int number : {0, 1, 2, 3, 4})
        level(number, 0);
    level(0, 0, {}, "Other");
    levelRow(0, 1, 1);
    levelRow(1, 1, 2);
    levelRow(0, 3, 3);
    item(0, 2, "10");
    TFrmDbm::LevelTreeNode root;
    dbm->FillLevelTree(Key, root, 0);
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        change.make();
        // The same root is kept through all rounds, so anything left over from an earlier change
        // would show in the text.
        dbm->RefillLevelTree(Key, root, 0);
        EXPECT_EQ(text(root), QString::fromUtf8(change.tree));
        // Read whole: another estimate's tree in between drops what was kept.
        TFrmDbm::LevelTreeNode other, whole;
        // This fill has to come between the two for the estimate under test; without it the second
        // could be answered from the kept rows and the comparison would prove nothing.
        dbm->FillLevelTree(QStringLiteral("Other"), other, 0);
        dbm->FillLevelTree(Key, whole, 0);
        EXPECT_EQ(text(whole), text(root));
    }
}

TEST_F(Tree, ALevelRowPointingBackUpEndsTheWalk)
{
    cover();
    level(0, 0);
    level(1, 0);
    levelRow(0, 1, 1);
    // Level 1 contains a level row for itself.
    levelRow(1, 1, 1);
    TFrmDbm::LevelTreeNode root;
    dbm->FillLevelTree(Key, root, 0);
    ASSERT_EQ(root.children.size(), 1u);
    int counter = 1;
    dbm->NumberPrtCD(Key, 0, counter);
    // Levels 0 and 1 take the numbers 1 and 2, so the next free one is 3. Level 1 is counted once
    // despite its own row.
    EXPECT_EQ(counter, 3);
}

TEST_F(Tree, PrintOrderIsDepthFirstByRow)
{
    cover();
    level(0, 0);
    level(1, 0);
    level(2, 3);
    level(3, 0);
    // No level row leads here, so the walk does not reach level 5 and its 77 has to stay.
    level(5, 1000, {{"fPrtCD", 77}});
    levelRow(0, 1, 3);
    levelRow(0, 2, 1);
    levelRow(3, 1, 2);
    int counter = 1;
    dbm->NumberPrtCD(Key, 0, counter);
    // Level 3 comes before level 1 because its row is first, and level 2 follows its parent at
    // once. The level number plays no part.
    EXPECT_EQ(flag(0, "fPrtCD"), 1);
    EXPECT_EQ(flag(3, "fPrtCD"), 2);
    EXPECT_EQ(flag(2, "fPrtCD"), 3);
    EXPECT_EQ(flag(1, "fPrtCD"), 4);
    EXPECT_EQ(flag(5, "fPrtCD"), 77);
    EXPECT_EQ(counter, 5);
}

// Printing, the spreadsheet and the exports walk the levels this way.
struct PrintOrderCase {
    const char *name;
    QVariant order; // the settings' fJyun
    bool printedOnly;
    // The expected fKouNo values in the order walked.
    std::vector<int> levels;
};

// GoogleTest finds this by argument-dependent lookup and prints the name; without it a failing
// case would be shown as raw bytes.
void PrintTo(const PrintOrderCase &c, std::ostream *os)
{
    *os << c.name;
}

class LevelsInPrintOrder : public Tree, public ::testing::WithParamInterface<PrintOrderCase> { };

TEST_P(LevelsInPrintOrder, TakesTheLevelsInUseInTheOrderTheSettingsChoose)
{
    const PrintOrderCase c = GetParam();
    cover();
    cover({}, "Other");
    level(0, 0, {{"fPrtFlg", 0}});
    level(1, 0, {{"fPrtFlg", 0}});
    level(2, 3, {{"fFLG", 0}, {"fPrtFlg", 0}});
    level(3, 0, {{"fPrtFlg", 1}});
    level(4, 3, {{"fPrtFlg", 0}});
    level(5, 1000, {{"fPrtCD", 77}, {"fPrtFlg", 0}});
    level(0, 0, {}, "Other");
    levelRow(0, 1, 3);
    levelRow(0, 2, 1);
    levelRow(3, 1, 2);
    levelRow(3, 2, 4);
    dbm->TblDrv.Edit();
    dbm->TblDrv.FieldByName("fJyun").SetValue(c.order);
    dbm->TblDrv.Post();
    dbm->TblKen.Open();
    // Puts the cover table on another estimate, so the check at the end shows that the call moves
    // it to the right one.
    dbm->TblKen.FindKey({"Other"});

    // The second argument is a filter on the level table. Level 2 has fFLG 0 and drops out in
    // either form.
    dbm->OpenLevelsInPrintOrder(QString::fromLatin1(Key),
                                c.printedOnly ? QStringLiteral("(fFLG = 1) and (fPrtFlg = 0)")
                                              : QStringLiteral("fFLG = 1"));
    std::vector<int> walked;
    Table &levels = dbm->TblKbn;
    for (levels.First(); !levels.Eof(); levels.Next())
        walked.push_back(levels.FieldByName("fKouNo").AsInteger());
    EXPECT_EQ(walked, c.levels);
    EXPECT_EQ(dbm->TblKen.FieldByName("fMisNo").AsString(), QString::fromLatin1(Key));
    EXPECT_TRUE(dbm->TblMei.Active());
}

// By print order the walk is depth first, with level 5 last through its 77. By parent it sorts on
// parent, then number. With the print filter level 3 goes, but its child 4 stays.
INSTANTIATE_TEST_SUITE_P(
    Settings, LevelsInPrintOrder,
    ::testing::Values(PrintOrderCase {"PrintOrder", "0", false, {0, 3, 4, 1, 5}},
                      PrintOrderCase {"ByParent", "1", false, {0, 1, 3, 4, 5}},
                      PrintOrderCase {"ByParentWhenUnset", QVariant(), false, {0, 1, 3, 4, 5}},
                      PrintOrderCase {"PrintedOnly", "0", true, {0, 4, 1, 5}}),
    [](const auto &info) { return testsupport::caseName(info.param.name); });

TEST_F(Tree, FlagsAreClearedUnderAnAncestorNotInUse)
{
    cover();
    level(0, 0);
    level(1, 0, {{"fFLG", 0}});
    level(2, 1);
    level(4, 2);
    level(3, 0);
    level(6, 1000);
    level(8, 9);
    level(9, 8);
    // Level 1 is not in use, so 2 and, through it, 4 are cleared. Level 3 has its parent in use, 6
    // is detached and 8 and 9 form a circle, so they keep their flag.
    dbm->ClearFlagsByAncestors(Key);
    EXPECT_EQ(flag(1), 0);
    EXPECT_EQ(flag(2), 0);
    EXPECT_EQ(flag(4), 0);
    EXPECT_EQ(flag(3), 1);
    EXPECT_EQ(flag(6), 1);
    EXPECT_EQ(flag(8), 1);
    EXPECT_EQ(flag(0), 1);
}

struct AncestorCase {
    int level;
    bool unflagged;
};

class AncestorTest : public Tree, public ::testing::WithParamInterface<AncestorCase> { };

TEST_P(AncestorTest, AnswersForTheChainBelowTheTop)
{
    cover();
    // The top level is unflagged, yet level 1 below it must still answer false: the top counts
    // only when asked about itself.
    level(0, 0, {{"fFLG", 0}});
    level(1, 0);
    level(2, 1, {{"fFLG", 0}});
    level(4, 2);
    level(8, 9);
    level(9, 8);
    EXPECT_EQ(dbm->AncestorUnflagged(Key, GetParam().level), GetParam().unflagged);
}

// Level 4 is true through its parent 2, and level 2 through its own flag. The circle of 8 and 9
// ends with false, as does the missing level 99.
INSTANTIATE_TEST_SUITE_P(Levels, AncestorTest,
                         ::testing::Values(AncestorCase {4, true}, AncestorCase {2, true},
                                           AncestorCase {1, false}, AncestorCase {0, true},
                                           AncestorCase {8, false}, AncestorCase {99, false}),
                         [](const auto &info) {
                             const auto &p = info.param;
                             return testsupport::caseName("Level", p.level);
                         });

TEST_F(Tree, SpreadingFlagsReachesEveryLevelBelowButNotTheTop)
{
    cover();
    level(0, 0);
    level(1, 0);
    level(2, 1);
    level(5, 2);
    level(3, 0);
    dbm->SetChildPrtFlags(Key, 0, 1);
    for (int n : {1, 2, 3, 5})
        EXPECT_EQ(flag(n, "fPrtFlg"), 1) << n;
    EXPECT_EQ(flag(0, "fPrtFlg"), 0);
    // One mark for each level changed; the level the spreading starts from gets none.
    EXPECT_EQ(host.marks.size(), 4u);
    EXPECT_EQ(host.marks.front().second, 1);

    dbm->SetChildFlags(Key, 1, 0);
    // The starting level keeps its own flag; only 2 and, below it, 5 are cleared.
    EXPECT_EQ(flag(1), 1);
    EXPECT_EQ(flag(2), 0);
    EXPECT_EQ(flag(5), 0);
    EXPECT_EQ(flag(3), 1);
}

TEST_F(Tree, SpreadingKeepsTheCallersPlaceInTheLevelTable)
{
    cover();
    level(0, 0);
    level(1, 0);
    level(2, 1);
    level(3, 2);
    dbm->TblKbn.SetIndexName(QStringLiteral("KbnIX2"));
    dbm->TblKbn.Open();
    // Level 2 is itself among the levels changed, so the cursor stands on a row that gets written.
    ASSERT_TRUE(dbm->TblKbn.Locate(QStringLiteral("fKouNo"), {2}));
    dbm->SetChildFlags(Key, 1, 0);
    EXPECT_EQ(dbm->TblKbn.IndexName(), QStringLiteral("KbnIX2"));
    EXPECT_EQ(dbm->TblKbn.FieldByName(QStringLiteral("fKouNo")).AsInteger(), 2);
    // Reads the row again, so the flag checked is the stored one.
    dbm->TblKbn.Refresh();
    EXPECT_EQ(dbm->TblKbn.FieldByName(QStringLiteral("fFLG")).AsInteger(), 0);
    dbm->TblKbn.Close();
}

} // namespace
