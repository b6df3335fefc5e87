/*
 * Checks how links between set items and their children are deleted, closed up and copied. Links
 * live in Z9HINSET.DB, one row per child and numbered from 1 within a set, while the item master
 * Z9HINMEI.DB carries a set flag per item. The tests store both through small helpers, call the
 * engine and read the tables back, so the flags and the row numbering must agree after each
 * change.
 */
#include "EngineFixture.h"

namespace {

class SetLinks : public EngineTest {
protected:
    void itemMaster(int code, const char *setFlag)
    {
        addRow("Z9HINMEI.DB", {{"fCD", code}, {"fSetFlg", setFlag}});
    }
    void link(int set, int row, int child, QVariant quantity = 1.0)
    {
        addRow("Z9HINSET.DB", {{"fCD", set}, {"fGyo", row}, {"fHinCD", child}, {"fBai", quantity}});
    }
    // The children of a set in row order.
    std::vector<int> children(int set)
    {
        Table t(folder, QStringLiteral("Z9HINSET.DB"));
        t.Open();
        t.SetRange({set}, {set});
        std::vector<int> out;
        int expectedRow = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            // Each read also checks that rows run 1, 2, 3 without a gap, so a test that compares
            // children checks the numbering too.
            EXPECT_EQ(t.FieldByName(QStringLiteral("fGyo")).AsInteger(), ++expectedRow);
            out.push_back(t.FieldByName(QStringLiteral("fHinCD")).AsInteger());
        }
        return out;
    }
    QString setFlag(int code) { return value("Z9HINMEI.DB", {code}, "fSetFlg").toString(); }
};

TEST_F(SetLinks, DeletingASetFreesOnlyTheChildrenNoOtherSetHolds)
{
    itemMaster(1001, "1");
    itemMaster(1002, "1");
    itemMaster(2001, "2");
    itemMaster(2002, "2");
    itemMaster(2003, "2");
    link(1001, 1, 2001);
    link(1001, 2, 2002);
    link(1001, 3, 2003);
    link(1001, 4, 2003); // the same child twice
    link(1002, 1, 2002);

    // The item window keeps a range on TblHin meanwhile.
    dbm->TblHin.Open();
    dbm->TblHin.SetRange({2000}, {2999});
    dbm->DeleteSetItem(1001);
    EXPECT_TRUE(children(1001).empty());
    EXPECT_EQ(children(1002), std::vector<int> {2002});
    // 2001 was held by the deleted set alone and 2003 twice by that same set, so both lose their
    // flag. 2002 keeps "2" because set 1002 still holds it.
    EXPECT_EQ(setFlag(2001), QString());
    EXPECT_EQ(setFlag(2002), QStringLiteral("2"));
    EXPECT_EQ(setFlag(2003), QString());
    // The range 2000 to 2999 must survive the call: it covers 2001 to 2003, while the sets 1001
    // and 1002 lie outside it.
    EXPECT_EQ(dbm->TblHin.RecordCount(), 3);
    ASSERT_TRUE(dbm->TblHin.FindKey({2001}));
    // An empty QString equals a null one, so the comparisons above cannot tell them apart; this
    // shows the flag is null.
    EXPECT_TRUE(dbm->TblHin.FieldByName(QStringLiteral("fSetFlg")).IsNull());
    dbm->TblHin.Close();
}

TEST_F(SetLinks, RemovingAChildClosesTheGapInEverySet)
{
    const int child = 3000;
    // The child sits in the middle of set 1001 and at the end of set 1002, so one set has to
    // renumber its later rows and the other just gets shorter.
    for (int row = 1; row <= 4; ++row)
        link(1001, row, row == 2 ? child : 2000 + row);
    for (int row = 1; row <= 3; ++row)
        link(1002, row, row == 3 ? child : 2100 + row);
    link(1003, 1, 2201);
    dbm->RemoveSetChild(child);
    EXPECT_EQ(children(1001), (std::vector<int> {2001, 2003, 2004}));
    EXPECT_EQ(children(1002), (std::vector<int> {2101, 2102}));
    EXPECT_EQ(children(1003), std::vector<int> {2201});
}

TEST_F(SetLinks, LinksTravelWithTheirQuantityDecimals)
{
    link(1001, 1, 2001, 2.5);
    link(1001, 2, 2002, QVariant());
    dbm->TblSet.Open();
    TFrmDbm::SetLinkRecord record;
    // ReadSetLink fills the link's fields but leaves kind alone, so the caller sets it; it is
    // still 2 after the second read.
    record.kind = 2;
    ASSERT_TRUE(dbm->TblSet.FindKey({1001, 2}));
    dbm->ReadSetLink(record);
    EXPECT_EQ(record.fBai, 1) << "a null quantity reads as 1";
    ASSERT_TRUE(dbm->TblSet.FindKey({1001, 1}));
    dbm->ReadSetLink(record);
    EXPECT_EQ(record.kind, 2);
    EXPECT_EQ(record.fCD, 1001);
    EXPECT_EQ(record.fGyo, 1);
    EXPECT_EQ(record.fHinCD, 2001);

    // Through the undo log's bytes and back into a new link of another set.
    const QByteArray bytes = record.toBytes();
    ASSERT_EQ(bytes.size(), TFrmDbm::SetLinkRecord::Size);
    EXPECT_EQ(bytes.at(0), 2);
    const auto back = TFrmDbm::SetLinkRecord::fromBytes(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fBai, 2.5);
    // A record cut to 39 bytes is refused rather than read in part.
    EXPECT_FALSE(TFrmDbm::SetLinkRecord::fromBytes(bytes.left(39)));

    dbm->TblSet.Append();
    // The caller chooses the set before writing. With false the record's own 1001 does not replace
    // 1005, while row, child and quantity come from the record.
    dbm->TblSet.FieldByName(QStringLiteral("fCD")).SetAsInteger(1005);
    dbm->WriteSetLink(*back, false);
    dbm->TblSet.Post();
    dbm->TblSet.Close();
    EXPECT_EQ(value("Z9HINSET.DB", {1005, 1}, "fBai").toDouble(), 2.5);
    EXPECT_EQ(value("Z9HINSET.DB", {1005, 1}, "fHinCD").toInt(), 2001);
}

} // namespace
