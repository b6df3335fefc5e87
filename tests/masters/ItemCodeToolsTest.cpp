/*
 * Tests the change of item codes: the checks made on typed input, the move itself, its undo and
 * its behaviour on failure. CheckCodeRange and CheckCodeMove take the entered text and return a
 * refusal or nothing, while MoveItemCodes takes numbers and writes. A caller is expected to check
 * first, as ShiftedOrRenumbered does; other tests call the move directly to set up states of their
 * own. Set rows refer to items by code, so they have to change along with the items, and the logs
 * must allow the way back.
 */
#include "ItemTablesFixture.h"

#include "masters/ItemClipboard.h"
#include "masters/ItemCodeTools.h"
#include "masters/ItemLogs.h"

namespace {

// Class 5 limits both codes to 5001 to 5999, while class 0 stands for no class limit and allows
// 1001 to 90999. A refusal also names the field to return to, except for text that is no number,
// where the focus stays None.
TEST(ItemCodeRange, ChecksAndMessages)
{
    struct Case {
        int classCode;
        const char *first, *last;
        const char *message; // empty: accepted
        hin::Refusal::Focus focus;
    };
    const Case cases[] = {
        {5, "5001", "5999", "", hin::Refusal::None},
        {0, "1001", "90999", "", hin::Refusal::None},
        {5, "4999", "5010", "\r\n開始品ｺｰﾄﾞは 5001 から 5999 までの値が許されます",
         hin::Refusal::First},
        {5, "5001", "6000", "\r\n終了品ｺｰﾄﾞは 5001 から 5999 までの値が許されます",
         hin::Refusal::Last},
        {0, "1000", "1001", "\r\n開始品ｺｰﾄﾞは 1001 から 90999 までの値が許されます",
         hin::Refusal::First},
        {5, "5010", "5005", "\r\n開始品ｺｰﾄﾞが終了品ｺｰﾄﾞより大きい", hin::Refusal::First},
        {5, "", "5005", "\r\n'' は有効な整数値ではありません", hin::Refusal::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.classCode << " " << c.first << ".." << c.last);
        const auto refused = hin::CheckCodeRange(c.classCode, QString::fromUtf8(c.first),
                                                 QString::fromUtf8(c.last));
        EXPECT_EQ(refused ? refused->text : QString(), QString::fromUtf8(c.message));
        if (refused) {
            EXPECT_EQ(refused->focus, c.focus);
        }
    }
}

class ItemCodeToolsTest : public ItemTablesFixture {
protected:
    void SetUp() override
    {
        ItemTablesFixture::SetUp();
        for (int c : {5, 6})
            addClass(c, 100);
    }
    // Empties the item table first, so that each round of a loop starts from the same codes
    // whatever the previous round moved.
    void resetItems(std::initializer_list<int> codes)
    {
        Table(folders.items, QStringLiteral("Z9HINMEI.DB")).EmptyTable();
        for (int code : codes)
            addItem(code);
    }
    QList<TFrmDbm::SetLinkRecord> setLog() const
    {
        return hin::ReadSetLinks(hin::SideFile::SetLog);
    }
};

TEST_F(ItemCodeToolsTest, ShiftedOrRenumbered)
{
    struct Case {
        bool renumber;
        QList<int> after;
    };
    // Moving 5001, 5002 and 5005 to 5003 either adds 2 to each code, giving 5007 at the end, or
    // numbers them in sequence up to 5005. In the second case the last item lands on its own old
    // code, which must not count as already taken.
    for (const Case &c : {Case {false, {5003, 5004, 5007}}, Case {true, {5003, 5004, 5005}}}) {
        SCOPED_TRACE(c.renumber);
        resetItems({5001, 5002, 5005});
        const auto refused = hin::CheckCodeMove(5, QStringLiteral("5001"), QStringLiteral("5005"),
                                                QStringLiteral("5003"), c.renumber);
        ASSERT_FALSE(refused) << refused->text.toStdString();
        // The result is the last new code, which differs between the two modes although the
        // arguments are otherwise equal.
        EXPECT_EQ(hin::MoveItemCodes({5001, 5005, 5003, c.renumber}), c.after.back());
        EXPECT_EQ(itemCodes(), c.after);
        EXPECT_EQ(itemField(c.after[0], "fMei").toString(), QStringLiteral("品5001"));
    }
}

TEST_F(ItemCodeToolsTest, RefusalsWriteNothing)
{
    resetItems({5998, 5999, 6001});
    // Gives the log a known empty state, so that the check at the end can tell whether a refused
    // move wrote to it.
    hin::LogStream(hin::SideFile::ItemLog).publish(); // an empty log
    struct Case {
        const char *first, *last, *newCode;
        bool renumber;
        const char *message;
    };
    // Classes 5 and 6 exist, and 6001 is occupied. Renumbering two items from 5999 would need 5999
    // and 6000, which leaves the class. Shifting 5998 to 6001 stays inside class 6 but meets the
    // existing item. In the row with 5997 the missing start item is reported, even though 6001 is
    // taken as well.
    const Case cases[] = {
        {"5998", "5999", "5999", true, "\r\n変更後の品ｺｰﾄﾞが同じ分類内に収まりません"},
        {"5998", "5999", "6001", false, "\r\n変更後の品ｺｰﾄﾞと同じ品名ﾏｽﾀが存在します"},
        {"5998", "5999", "6000", false, "\r\n変更後の品ｺｰﾄﾞが同じ分類内に収まりません"},
        {"5997", "5999", "6001", false, "\r\n開始品ｺｰﾄﾞが存在しません"},
        {"5998", "5999", "999", false, "\r\n新ｺｰﾄﾞは 1001 から 90999 の範囲で入力して下さい"},
        {"5998", "5999", "7001", false, "\r\n新ｺｰﾄﾞの分類が存在しません"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        const auto refused
            = hin::CheckCodeMove(5, QString::fromUtf8(c.first), QString::fromUtf8(c.last),
                                 QString::fromUtf8(c.newCode), c.renumber);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->text, QString::fromUtf8(c.message));
    }
    // Class 0 lets the range span two classes, so both ends pass the range check and both items
    // exist. The refusal names the differing classes and not the missing class 7, so that check
    // has to come first.
    const auto acrossClasses = hin::CheckCodeMove(0, QStringLiteral("5998"), QStringLiteral("6001"),
                                                  QStringLiteral("7001"), false);
    ASSERT_TRUE(acrossClasses);
    EXPECT_EQ(acrossClasses->text,
              QStringLiteral("\r\n開始と終了の品名ﾏｽﾀは同じ分類でなければなりません"));
    const QList<int> unchanged {5998, 5999, 6001};
    EXPECT_EQ(itemCodes(), unchanged);
    EXPECT_TRUE(hin::ReadSideFile(hin::SideFile::ItemLog).isEmpty());
}

// A set item and a child moved: the set rows follow with their row numbers, quantities and
// kinds, and the set-link log holds each moved row with its former codes.
TEST_F(ItemCodeToolsTest, SetRowsFollowTheirItems)
{
    addItem(5001, {{"fSetFlg", QStringLiteral("1")}});
    addItem(5002, {{"fSetFlg", QStringLiteral("2")}});
    addItem(5003, {{"fSetFlg", QStringLiteral("2")}});
    addItem(5010, {{"fSetFlg", QStringLiteral("1")}});
    addSetRow(5001, 1, 5002, 2.5);
    addSetRow(5001, 2, 5003);
    addSetRow(5010, 1, 5003);
    // Only the set item moves. Its children keep their codes, and the row of set 5010 must stay
    // untouched.
    hin::MoveItemCodes({5001, 5001, 6001, false});
    using Row = std::tuple<int, int, int>;
    EXPECT_EQ(setRows(), (std::vector<Row> {{5010, 1, 5003}, {6001, 1, 5002}, {6001, 2, 5003}}));
    Table set(folders.items, QStringLiteral("Z9HINSET.DB"));
    set.Open();
    ASSERT_TRUE(set.FindKey({6001, 1}));
    EXPECT_DOUBLE_EQ(set.FieldByName("fbai").AsFloat(), 2.5);
    // In the table foCD follows the set's new code. In the log below, the same field keeps the
    // former code, which is what an undo needs.
    EXPECT_EQ(set.FieldByName("foCD").AsInteger(), 6001);
    const auto log = setLog();
    // Two entries, one for each row of the moved set; the row of set 5010 did not change and is
    // not logged.
    ASSERT_EQ(log.size(), 2);
    for (const auto &r : log) {
        EXPECT_EQ(r.kind, hin::RowMoved);
        EXPECT_EQ(r.fCD, 6001);
        EXPECT_EQ(r.foCD, 5001);
    }
    EXPECT_EQ(itemField(6001, "fSetFlg").toString(), QStringLiteral("1"));

    // A child moved: every set row that named it names the new code.
    hin::MoveItemCodes({5003, 5003, 5500, false});
    // 5003 was a child in two sets, so both rows change, each keeping its row number.
    EXPECT_EQ(setRows(), (std::vector<Row> {{5010, 1, 5500}, {6001, 1, 5002}, {6001, 2, 5500}}));
}

// The item undo takes a code change back, set rows included; a second undo moves again.
TEST_F(ItemCodeToolsTest, ACodeChangeIsUndoneAndRedone)
{
    addItem(5001, {{"fSetFlg", QStringLiteral("1")}, {"fTanka", 12}});
    addItem(5002, {{"fSetFlg", QStringLiteral("2")}});
    addSetRow(5001, 1, 5002, 3);
    // Set item and child move together by 9, to 5010 and 5011, so both codes in the one set row
    // have to change.
    hin::MoveItemCodes({5001, 5002, 5010, false});
    using Row = std::tuple<int, int, int>;
    EXPECT_EQ(setRows(), (std::vector<Row> {{5010, 1, 5011}}));
    hin::UndoItemAction();
    EXPECT_EQ(itemCodes(), (QList<int> {5001, 5002}));
    EXPECT_EQ(itemField(5001, "fTanka").toDouble(), 12);
    EXPECT_EQ(setRows(), (std::vector<Row> {{5001, 1, 5002}}));
    hin::UndoItemAction();
    EXPECT_EQ(itemCodes(), (QList<int> {5010, 5011}));
    EXPECT_EQ(setRows(), (std::vector<Row> {{5010, 1, 5011}}));
}

// An error while writing (here a stale set row already holding the new key) takes back the
// whole change: items, set rows and the former undo log stay as they were.
TEST_F(ItemCodeToolsTest, AFailedChangeLeavesEverythingAsItWas)
{
    addItem(5001, {{"fSetFlg", QStringLiteral("1")}, {"fTanka", 100}});
    addItem(5002, {{"fSetFlg", QStringLiteral("2")}});
    addSetRow(5001, 1, 5002);
    // Set rows are keyed by set code and row number, so moving row 1 of 5001 to 6001 collides with
    // this one. No item 6001 exists, so the item table by itself gives no reason to fail.
    addSetRow(6001, 1, 5002); // left over, without its item
    {
        // Puts recognisable content in the log. A failed move must not publish its own log over
        // it, or the previous action could no longer be undone.
        hin::LogStream earlier(hin::SideFile::ItemLog);
        earlier.write("earlier");
        earlier.publish();
    }
    EXPECT_ANY_THROW(hin::MoveItemCodes({5001, 5001, 6001, false}));
    const QList<int> codes {5001, 5002};
    EXPECT_EQ(itemCodes(), codes);
    EXPECT_EQ(itemField(5001, "fTanka").toDouble(), 100);
    using Row = std::tuple<int, int, int>;
    EXPECT_EQ(setRows(), (std::vector<Row> {{5001, 1, 5002}, {6001, 1, 5002}}));
    Table set(folders.items, QStringLiteral("Z9HINSET.DB"));
    set.Open();
    ASSERT_TRUE(set.FindKey({5001, 1}));
    // The row still carries its old set code in this second field too, so no half-changed row was
    // left behind.
    EXPECT_EQ(set.FieldByName("foCD").AsInteger(), 5001);
    EXPECT_EQ(hin::ReadSideFile(hin::SideFile::ItemLog), QByteArray("earlier"));
}

} // namespace
