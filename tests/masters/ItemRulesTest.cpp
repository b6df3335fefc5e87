/*
 * Checks the rules that keep item codes, set flags and set rows in step when items are inserted,
 * changed, deleted or moved between classes. Flag "1" marks a set item and "2" a child of a set; a
 * code's thousands give its class, so 3001 belongs to class 3. The cases lay out items and set
 * rows through the fixture, call one rule directly, as if the post or delete had just happened,
 * and compare the tables read afresh afterwards.
 */
#include "ItemTablesFixture.h"

#include "core/ZMTbl.h"
#include "masters/ZMHinRules.h"

#include <tuple>

namespace {

using Rows = std::vector<std::tuple<int, int, int>>;

class ItemRulesTest : public ItemTablesFixture { };

// One insert: the codes present, the code of the row inserted before, whether the row is appended
// below instead, whether the list is limited to one class, and the expected code, where 0 means no
// proposal.
struct ProposalCase {
    const char *name;
    QList<int> items;
    int before;
    bool down;
    bool classChosen;
    int proposal;
};

class InsertProposalTest : public ItemTablesFixture,
                           public ::testing::WithParamInterface<ProposalCase> { };

TEST_P(InsertProposalTest, ProposesTheCodeBetween)
{
    const ProposalCase c = GetParam();
    for (int code : c.items)
        addItem(code);
    // Opened after the items are in, so the rule sees the whole list.
    Table all(folders.items, QStringLiteral("Z9HINMEI.DB"));
    all.Open();
    EXPECT_EQ(hin::InsertProposal(all, c.before, c.down, c.classChosen), c.proposal);
}

// The proposal is the previous code plus 1 if that is still free: 1005 before 1007 gives 1006, but
// 1006 before 1007 gives 0. With a class chosen, 2005 after 1001 gives 2001, the first code of its
// class; without one it gives 1002. After 1999 the next code would be 2000, so 2001 is taken.
// Before a code ending in 001 there is no proposal, even if the class below has room.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsertProposalTest,
    ::testing::Values(ProposalCase {"EmptyTable", {}, 0, false, true, 0},
                      ProposalCase {"Before1001", {1001, 1005}, 1001, false, true, 0},
                      ProposalCase {"GapBefore1007", {1001, 1005, 1007}, 1007, false, true, 1006},
                      ProposalCase {"NoGap", {1001, 1006, 1007}, 1007, false, true, 0},
                      ProposalCase {"AppendedWithDown", {1001, 1005, 1007}, 1007, true, true, 0},
                      ProposalCase {"FirstOfItsClass", {1001, 2005}, 2005, false, true, 2001},
                      ProposalCase {"AcrossClassesInAll", {1001, 2005}, 2005, false, false, 1002},
                      ProposalCase {"Before001OfAClass", {1001, 2001}, 2001, false, false, 0},
                      ProposalCase {"NeverEnds000", {1999, 2005}, 2005, false, false, 2001}),
    [](const auto &info) { return std::string(info.param.name); });

// The set-flag table of an item post: old flag, new flag, code change.
TEST_F(ItemRulesTest, SetParentClearedRemovesItsRowsAndFreesUnsharedChildren)
{
    for (int code : {1001, 1002, 1003, 1004})
        addItem(code);
    addItem(1010, {{"fSetFlg", "1"}});
    addItem(1011, {{"fSetFlg", "1"}});
    Table t(folders.items, QStringLiteral("Z9HINMEI.DB"));
    t.Open();
    for (int child : {1001, 1002, 1003}) {
        ASSERT_TRUE(t.FindKey({child}));
        t.Edit();
        t.FieldByName("fSetFlg").SetAsString(QStringLiteral("2"));
        t.Post();
    }
    addSetRow(1010, 1, 1001);
    addSetRow(1010, 2, 1002);
    addSetRow(1011, 1, 1002);
    addSetRow(1011, 2, 1003);

    // The arguments are the old code and flag, then the new code and flag. Item 1001 was in set
    // 1010 alone and loses its mark, while the rows of 1011 stay untouched. False means that the
    // set window is not asked for.
    EXPECT_FALSE(hin::SetLinksAfterPost(*FrmDbm, 1010, QStringLiteral("1"), 1010, QString()));
    EXPECT_EQ(setRows(), (Rows {{1011, 1, 1002}, {1011, 2, 1003}}));
    EXPECT_EQ(setFlag(1001), QString());
    EXPECT_EQ(setFlag(1002), QStringLiteral("2")); // still a child of 1011
    // The rule must not leave the data module's own set table open.
    EXPECT_FALSE(dbm->TblSet.Active());
}

TEST_F(ItemRulesTest, ChildClearedLeavesItsSetsAndClosesTheGaps)
{
    addItem(1010, {{"fSetFlg", "1"}});
    addItem(1011, {{"fSetFlg", "1"}});
    for (int code : {1001, 1002, 1003})
        addItem(code, {{"fSetFlg", "2"}});
    addSetRow(1010, 1, 1001);
    addSetRow(1010, 2, 1002);
    addSetRow(1010, 3, 1003);
    addSetRow(1011, 1, 1002);
    addSetRow(1011, 2, 1001);
    // Item 1002 leaves both sets. In 1010 the child 1003 moves up from row 3 to row 2, in 1011 the
    // child 1001 from row 2 to row 1.
    hin::SetLinksAfterPost(*FrmDbm, 1002, QStringLiteral("2"), 1002, QString());
    EXPECT_EQ(setRows(), (Rows {{1010, 1, 1001}, {1010, 2, 1003}, {1011, 1, 1001}}));
}

// No items are added here: the set rows follow a code change by themselves, first as a parent
// (1010 to 1015), then as a child in two sets (1001 to 1005).
TEST_F(ItemRulesTest, CodeChangesCarryTheLinks)
{
    addSetRow(1010, 1, 1001);
    addSetRow(1010, 2, 1002);
    addSetRow(1020, 1, 1001);
    hin::SetLinksAfterPost(*FrmDbm, 1010, QStringLiteral("1"), 1015, QStringLiteral("1"));
    EXPECT_EQ(setRows(), (Rows {{1015, 1, 1001}, {1015, 2, 1002}, {1020, 1, 1001}}));
    hin::SetLinksAfterPost(*FrmDbm, 1001, QStringLiteral("2"), 1005, QStringLiteral("2"));
    EXPECT_EQ(setRows(), (Rows {{1015, 1, 1005}, {1015, 2, 1002}, {1020, 1, 1005}}));
    Table set(folders.items, QStringLiteral("Z9HINSET.DB"));
    set.Open();
    // foCD and foHinCD repeat the two codes of the row, so a code change has to reach both pairs.
    for (set.First(); !set.Eof(); set.Next()) {
        EXPECT_EQ(set.FieldByName("foCD").AsInteger(), set.FieldByName("fCD").AsInteger());
        EXPECT_EQ(set.FieldByName("foHinCD").AsInteger(), set.FieldByName("fHinCD").AsInteger());
    }
}

TEST_F(ItemRulesTest, NewSetItemDropsLeftoverRowsAndAsksForTheSetWindow)
{
    addItem(1001, {{"fSetFlg", "2"}});
    addSetRow(1010, 1, 1001); // left over from an earlier set item 1010
    // Old code 0 with an empty flag stands for a new item. The leftover row would otherwise give
    // the new set a child nobody chose; 1001 is in no other set and loses its mark.
    EXPECT_TRUE(hin::SetLinksAfterPost(*FrmDbm, 0, QString(), 1010, QStringLiteral("1")));
    EXPECT_TRUE(setRows().empty());
    EXPECT_EQ(setFlag(1001), QString());
    EXPECT_FALSE(hin::SetLinksAfterPost(*FrmDbm, 1020, QString(), 1020, QString()));
}

TEST_F(ItemRulesTest, DeletingASetOrAChildRemovesItsLinks)
{
    addItem(1001, {{"fSetFlg", "2"}});
    addItem(1002, {{"fSetFlg", "2"}});
    addSetRow(1010, 1, 1001);
    addSetRow(1010, 2, 1002);
    addSetRow(1020, 1, 1002);
    addSetRow(1020, 2, 1001);
    // Row 1 of set 1020 goes and 1001 moves up into it. When set 1010 is deleted next, 1001 keeps
    // its flag because 1020 still holds it.
    hin::SetLinksAfterDelete(*FrmDbm, 1002, QStringLiteral("2"));
    EXPECT_EQ(setRows(), (Rows {{1010, 1, 1001}, {1020, 1, 1001}}));
    hin::SetLinksAfterDelete(*FrmDbm, 1010, QStringLiteral("1"));
    EXPECT_EQ(setRows(), (Rows {{1020, 1, 1001}}));
    EXPECT_EQ(setFlag(1001), QStringLiteral("2"));
}

TEST_F(ItemRulesTest, MovingAClassAsksBeforeReplacingAnItem)
{
    addItem(3001, {{"fSetFlg", "1"}});
    addItem(3002, {{"fSetFlg", "2"}});
    addItem(5001, {{"fSetFlg", "1"}});
    addItem(1001, {{"fSetFlg", "2"}});
    addSetRow(3001, 1, 3002);
    addSetRow(5001, 1, 1001);

    // Starts at -1, so a question that was not asked can be told from one about 0 items.
    int asked = -1;
    EXPECT_FALSE(hin::MoveClassItems(*FrmDbm, 3, 5, [&](int n) {
        asked = n;
        return false;
    }));
    // 3001 would land on the existing 5001, while 5002 is free: one item would be replaced. A
    // refusal leaves the codes as they were.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(itemCodes(), (QList<int> {1001, 3001, 3002, 5001}));

    EXPECT_TRUE(hin::MoveClassItems(*FrmDbm, 3, 5, [](int) { return true; }));
    EXPECT_EQ(itemCodes(), (QList<int> {1001, 5001, 5002}));
    // The replaced set item's links went with it; the moved items took theirs along.
    EXPECT_EQ(setRows(), (Rows {{5001, 1, 5002}}));
    EXPECT_EQ(setFlag(1001), QString());
    // The default name carries the code an item was added with, which shows that the row now at
    // 5001 is the former 3001.
    EXPECT_EQ(itemField(5001, "fMei").toString(), QStringLiteral("品3001"));
}

TEST_F(ItemRulesTest, DeletingAClassTakesItsItemsAndTheirLinks)
{
    addItem(2001, {{"fSetFlg", "1"}});
    addItem(2002, {{"fSetFlg", "2"}});
    addItem(3001, {{"fSetFlg", "2"}});
    addItem(4001, {{"fSetFlg", "1"}});
    addSetRow(2001, 1, 3001);
    addSetRow(4001, 1, 3001);
    addSetRow(4001, 2, 2002);
    // Both kinds of link go: the row of set 2001, and the row in which 2002 was a child of 4001.
    // The row with 3001 under 4001 touches no item of class 2 and stays.
    EXPECT_EQ(hin::DeleteClassItems(*FrmDbm, 2), 2);
    EXPECT_EQ(itemCodes(), (QList<int> {3001, 4001}));
    EXPECT_EQ(setRows(), (Rows {{4001, 1, 3001}}));
}

} // namespace
