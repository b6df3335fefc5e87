/*
 * Runs copy, cut, paste and undo of items against real tables and then reads both the tables and
 * the side files. CutItems fills the clipboard file, and PasteItems takes its records from there,
 * so a paste needs an earlier cut or copy. Cuts and pastes also leave records in the item log and
 * the set log, which UndoItemAction plays back. Expected values therefore pin the logged records
 * as well as the visible result.
 */
#include "ItemTablesFixture.h"

#include "core/ZMTbl.h"
#include "masters/ItemClipboard.h"
#include "masters/ItemLogs.h"

namespace {

using SetRow = std::tuple<int, int, int>;

class ItemClipboardTest : public ItemTablesFixture {
protected:
    void SetUp() override
    {
        ItemTablesFixture::SetUp();
        // Class 3 is left out, and the refusal of 3001 in PasteTargetChecks depends on that.
        for (int c : {1, 2, 4, 5})
            addClass(c, 100);
    }
    // The clipboard and the item log share one stream format, so the same reader serves both. Each
    // entry is reduced to its kind and code: in these tests '0' marks an item that was cut or
    // copied, '1' one that a paste created, and '2' a child whose set flag changed.
    static QList<std::pair<char, int>> records(hin::SideFile file)
    {
        QList<std::pair<char, int>> out;
        for (const ItemStreamEntry &e : ReadItemStream(hin::ReadSideFile(file)))
            out.emplaceBack(e.record.kind(), e.record.code());
        return out;
    }
    static QList<std::pair<int, int>> setLog()
    {
        QList<std::pair<int, int>> out;
        for (const auto &r : hin::ReadSetLinks(hin::SideFile::SetLog))
            out.emplaceBack(int(r.kind), r.fCD * 100 + r.fGyo);
        return out;
    }
    static QStringList all()
    {
        QStringList fields;
        for (const hin::PasteField &f : hin::PasteFields)
            fields.append(QString::fromLatin1(f.field));
        return fields;
    }
    // Builds set 1001 with child 1002 in row 1, quantity 2, and child 1003 in row 2. Flag "1"
    // marks the set item and "2" a child. The quantity differs from the default row so that its
    // loss in an undo would show.
    void addSet()
    {
        addItem(1001, {{"fSetFlg", QStringLiteral("1")}});
        addItem(1002, {{"fSetFlg", QStringLiteral("2")}});
        addItem(1003, {{"fSetFlg", QStringLiteral("2")}, {"fTanka", 30}});
        addSetRow(1001, 1, 1002, 2);
        addSetRow(1001, 2, 1003);
    }
};

// A cut of a set item with two children, its undo and the undo of that undo.
TEST_F(ItemClipboardTest, CutOfASetItemAndItsUndoAndRedo)
{
    addSet();
    hin::CutItems(*FrmDbm, {1001}, true);
    EXPECT_EQ(records(hin::SideFile::Clipboard), (QList<std::pair<char, int>> {{'0', 1001}}));
    EXPECT_EQ(records(hin::SideFile::ItemLog),
              (QList<std::pair<char, int>> {{'0', 1001}, {'2', 1002}, {'2', 1003}}));
    EXPECT_EQ(setLog(), (QList<std::pair<int, int>> {{0, 100101}, {0, 100102}}));
    EXPECT_EQ(itemCodes(), (QList<int> {1002, 1003}));
    // With its last set gone, 1002 is no child any more and loses its flag, although the item
    // itself stays.
    EXPECT_EQ(setFlag(1002), QString());
    EXPECT_TRUE(setRows().empty());

    hin::UndoItemAction();
    EXPECT_EQ(itemCodes(), (QList<int> {1001, 1002, 1003}));
    EXPECT_EQ(setFlag(1001), QStringLiteral("1"));
    EXPECT_EQ(setFlag(1002), QStringLiteral("2"));
    EXPECT_EQ(setRows(), (std::vector<SetRow> {{1001, 1, 1002}, {1001, 2, 1003}}));
    // setRows() compares codes and row numbers only, so the quantity has to be read from the table
    // to prove that undo restored it.
    Table set(folders.items, QStringLiteral("Z9HINSET.DB"));
    set.Open();
    ASSERT_TRUE(set.FindKey({1001, 1}));
    EXPECT_DOUBLE_EQ(set.FieldByName("fbai").AsFloat(), 2);

    // An undo logs its own reverse, so calling it again repeats the cut, and a third call restores
    // the set once more.
    hin::UndoItemAction(); // cuts again
    EXPECT_EQ(itemCodes(), (QList<int> {1002, 1003}));
    EXPECT_EQ(setFlag(1003), QString());
    EXPECT_TRUE(setRows().empty());
    hin::UndoItemAction();
    EXPECT_EQ(setRows(), (std::vector<SetRow> {{1001, 1, 1002}, {1001, 2, 1003}}));
}

TEST_F(ItemClipboardTest, CopyLogsNothingToUndo)
{
    for (int code : {1001, 1002, 1003})
        addItem(code, {{"fTanka", code}});
    // The codes are handed over out of order, yet the clipboard holds them ascending.
    hin::CutItems(*FrmDbm, {1003, 1001, 1002}, false);
    EXPECT_EQ(records(hin::SideFile::Clipboard),
              (QList<std::pair<char, int>> {{'0', 1001}, {'0', 1002}, {'0', 1003}}));
    EXPECT_TRUE(hin::ReadSideFile(hin::SideFile::ItemLog).isEmpty());
    EXPECT_TRUE(hin::ReadSideFile(hin::SideFile::SetLog).isEmpty());
    // With both logs empty the undo finds nothing to do and must leave the items alone.
    hin::UndoItemAction();
    EXPECT_EQ(itemCodes(), (QList<int> {1001, 1002, 1003}));
}

TEST_F(ItemClipboardTest, PasteTargetChecks)
{
    struct Case {
        const char *text;
        const char *message;
    };
    // The class is the code divided by 1000, so 3001 asks for class 3. 5000 lies inside the
    // overall range and class 5 exists, but its last three digits are 0, which has a message of
    // its own.
    const Case cases[] = {
        {"999", "品ｺｰﾄﾞは 1001 ～ 90999 の値が許されます。"},
        {"91000", "品ｺｰﾄﾞは 1001 ～ 90999 の値が許されます。"},
        {"5000", "品ｺｰﾄﾞの下3桁は 1 ～ 999 の値が許されます。"},
        {"3001", "分類ｺｰﾄﾞ 3 がありません。分類を登録してからこの処理を行って下さい。"},
        {"", "\r\n'' は有効な整数値ではありません"},
        {"5001", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto refused = hin::CheckPasteTarget(QString::fromUtf8(c.text));
        // An accepted code gives no refusal and is turned into an empty string, which matches the
        // empty message in the last row.
        EXPECT_EQ(refused ? refused->text : QString(), QString::fromUtf8(c.message));
    }
}

// Paste spacing: one after another or the source's spacing kept.
TEST_F(ItemClipboardTest, PasteKeepsOrClosesTheSpacing)
{
    for (int code : {1001, 1003, 1010})
        addItem(code);
    hin::CutItems(*FrmDbm, {1001, 1003, 1010}, false);
    // With spacing kept, each code moves by the same distance: 1010 is 9 above 1001, so it lands
    // on 4010. With spacing closed, three items from 5001 end at 5003. The return value is the
    // last code written.
    EXPECT_EQ(hin::PasteItems(*FrmDbm, {4001, true, all()}), 4010);
    EXPECT_EQ(hin::PasteItems(*FrmDbm, {5001, false, all()}), 5003);
    EXPECT_EQ(itemCodes(), (QList<int> {1001, 1003, 1010, 4001, 4003, 4010, 5001, 5002, 5003}));
    EXPECT_EQ(itemField(4003, "fMei").toString(), QStringLiteral("品1003"));
    // The second paste replaced the log of the first, so the undo below removes 5001 to 5003 and
    // leaves the 4000 codes in place.
    EXPECT_EQ(records(hin::SideFile::ItemLog),
              (QList<std::pair<char, int>> {{'1', 5001}, {'1', 5002}, {'1', 5003}}));
    hin::UndoItemAction();
    EXPECT_EQ(itemCodes(), (QList<int> {1001, 1003, 1010, 4001, 4003, 4010}));
}

// Pasting over a child takes it out of its sets; undo puts it back at its row numbers. Only
// 単価 ticked keeps the target's other fields; undo gives the price back.
TEST_F(ItemClipboardTest, PasteOverAChildAndItsUndo)
{
    addSet();
    addItem(2001, {{"fTanka", 999}, {"fMei", QStringLiteral("源")}});
    hin::CutItems(*FrmDbm, {2001}, false);
    hin::PasteItems(*FrmDbm, {1002, false, {QStringLiteral("fTanka")}});
    // Row 1 is taken out and 1003 moves up from row 2 to row 1, leaving no gap in the numbering.
    EXPECT_EQ(setRows(), (std::vector<SetRow> {{1001, 1, 1003}}));
    EXPECT_EQ(itemField(1002, "fTanka").toDouble(), 999);
    EXPECT_EQ(itemField(1002, "fMei").toString(), QStringLiteral("品1002"));
    EXPECT_EQ(setFlag(1002), QString());
    // Only the removed row is logged, not the renumbering of 1003. Undo must therefore push 1003
    // back to row 2 when it puts 1002 in at row 1.
    EXPECT_EQ(setLog(), (QList<std::pair<int, int>> {{0, 100101}}));
    hin::UndoItemAction();
    EXPECT_EQ(setRows(), (std::vector<SetRow> {{1001, 1, 1002}, {1001, 2, 1003}}));
    EXPECT_EQ(itemField(1002, "fTanka").toDouble(), 0);
    EXPECT_EQ(setFlag(1002), QStringLiteral("2"));
}

// A copied set item arrives with copies of its rows, also when pasted onto its own code; a
// paste over a set item undoes to its own rows.
TEST_F(ItemClipboardTest, SetRowsTravelWithACopy)
{
    addSet();
    addItem(2001, {{"fSetFlg", QStringLiteral("1")}});
    addItem(2002, {{"fSetFlg", QStringLiteral("2")}});
    addSetRow(2001, 1, 2002);
    hin::CutItems(*FrmDbm, {1001}, false);
    // Source and target are the same set here. Its rows must survive being replaced by their own
    // copies, or the set would end up empty.
    hin::PasteItems(*FrmDbm, {1001, false, all()});
    EXPECT_EQ(setRows(), (std::vector<SetRow> {{1001, 1, 1002}, {1001, 2, 1003}, {2001, 1, 2002}}));
    EXPECT_EQ(setFlag(1003), QStringLiteral("2"));

    // The same clipboard is pasted a second time, so a paste must not use it up. Set 2001 gives up
    // its own row for 2002 and gets copies of the two rows of 1001.
    hin::PasteItems(*FrmDbm, {2001, false, all()});
    EXPECT_EQ(
        setRows(),
        (std::vector<SetRow> {{1001, 1, 1002}, {1001, 2, 1003}, {2001, 1, 1002}, {2001, 2, 1003}}));
    hin::UndoItemAction();
    EXPECT_EQ(setRows(), (std::vector<SetRow> {{1001, 1, 1002}, {1001, 2, 1003}, {2001, 1, 2002}}));
    EXPECT_EQ(setFlag(2002), QStringLiteral("2"));
}

} // namespace
