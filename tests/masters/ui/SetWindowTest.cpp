/*
 * Drives the item master's set window against real tables: the fixture stores items, classes and
 * set rows, opens both windows, edits TblSet2 either directly or through grid keystrokes, then
 * compares the stored rows and item flags with what is expected. Two rules run through the tests.
 * The rows of a set item stay numbered 1, 2, 3 without gaps, and an item's fSetFlg is "2" while
 * some set item has it as a child. Items must be stored before openWindows, which needs 1010 to be
 * there.
 */
#include "ItemMasterFixture.h"

#include "masters/ui/SetHin.h"
#include "masters/ui/ZMHin.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ui/DbGrid.h"

#include <QApplication>
#include <QTest>

#include <string_view>
#include <tuple>

namespace {

using SetRows = std::vector<std::tuple<int, int, int>>;

// A set item 1010 with the children of its rows, an item master window and its set window.
class SetWindowTest : public ItemMasterFixture {
protected:
    void SetUp() override
    {
        ItemMasterFixture::SetUp();
        addClass(1, 100);
        // Flag "1" marks a set item and "2" a child. 1005 carries a quantity of its own and 1006
        // carries none, so the two show the copied and the default quantity; neither is a child
        // yet, so a test can watch the mark arrive.
        addItem(1010, {{"fSetFlg", "1"}});
        addItem(1020, {{"fSetFlg", "1"}});
        addItem(1005, {{"fHinSu1", 2.5}});
        addItem(1006);
    }
    // Stores each child as an item already marked "2" and gives it the next row number under 1010,
    // so {1001, 1002} becomes rows 1 and 2. An empty list leaves 1010 without rows.
    void withChildren(const QList<int> &children)
    {
        int row = 0;
        for (int child : children) {
            addItem(child, {{"fSetFlg", "2"}});
            addSetRow(1010, ++row, child);
        }
    }
    void openWindows()
    {
        items = std::make_unique<TFrmHin>();
        items->ShowPage(TFrmHin::Items);
        // The window is created on top of the item window and held by a plain pointer; the fixture
        // itself never deletes it.
        set = new TFrmSet1(items.get());
        set->show();
        // 1010 has to be the current set item, because TblSet2 shows and numbers the rows of the
        // record TblSet1 stands on.
        ASSERT_TRUE(set->TblSet1.Locate(QStringLiteral("fCD"), {1010}));
    }
    // Reads the row numbers as displayed, which during an insert can differ from the stored ones.
    // Records count from 1, and the scope visits record r without ending a pending insert.
    QStringList shownRows()
    {
        QStringList shown;
        DataSet &ds = set->TblSet2;
        for (int r = 1; r <= ds.RecordCount(); ++r) {
            DataSet::RecordScope scope(ds, r);
            shown.append(ds.FieldByName("fGyo").DisplayText());
        }
        return shown;
    }

    std::unique_ptr<TFrmHin> items;
    TFrmSet1 *set = nullptr;
};

// With rows 1, 2, 3 and an insert before row 2, the new row takes 2 and the old rows 2 and 3
// already display 3 and 4 before the post. The post then stores that numbering and marks 1006 as a
// child.
TEST_F(SetWindowTest, InsertingBeforeARowRenumbersTheRowsAfterIt)
{
    withChildren({1001, 1002, 1003});
    openWindows();
    Table &rows = set->TblSet2;
    ASSERT_TRUE(rows.Locate(QStringLiteral("fGyo"), {2}));
    rows.Insert();
    EXPECT_EQ(rows.FieldByName("fGyo").DisplayText(), QStringLiteral("2"));
    EXPECT_EQ(shownRows(),
              (QStringList {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4")}));
    rows.FieldByName("fHinCD").SetText(QStringLiteral("1006"));
    rows.Post();
    EXPECT_EQ(setRows(),
              (SetRows {{1010, 1, 1001}, {1010, 2, 1006}, {1010, 3, 1002}, {1010, 4, 1003}}));
    EXPECT_EQ(setFlag(1006), QStringLiteral("2"));
}

TEST_F(SetWindowTest, AppendingNumbersTheNewRowLast)
{
    withChildren({1001, 1002, 1003});
    openWindows();
    set->TblSet2.Append();
    set->TblSet2.FieldByName("fHinCD").SetText(QStringLiteral("1006"));
    set->TblSet2.Post();
    EXPECT_EQ(setRows(),
              (SetRows {{1010, 1, 1001}, {1010, 2, 1002}, {1010, 3, 1003}, {1010, 4, 1006}}));
}

// Deleting row 2 of four moves 1003 from 3 to 2 and 1004 from 4 to 3. The row of 1020 must keep
// its number, and its use of 1003 must keep that item's mark.
TEST_F(SetWindowTest, DeletingARowClosesTheGapAndFreesTheChild)
{
    withChildren({1001, 1002, 1003, 1004});
    addSetRow(1020, 1, 1003);
    openWindows();
    Table &rows = set->TblSet2;
    ASSERT_TRUE(rows.Locate(QStringLiteral("fGyo"), {2}));
    rows.Delete();
    EXPECT_EQ(setRows(),
              (SetRows {{1010, 1, 1001}, {1010, 2, 1003}, {1010, 3, 1004}, {1020, 1, 1003}}));
    // The cursor now stands on the row that moved up, which already reads its new number 2.
    EXPECT_EQ(rows.FieldByName("fGyo").AsInteger(), 2);
    EXPECT_EQ(setFlag(1002), QString());
    ASSERT_TRUE(rows.Locate(QStringLiteral("fGyo"), {2}));
    rows.Delete(); // 1003 is still a child of 1020
    EXPECT_EQ(setFlag(1003), QStringLiteral("2"));
    rows.Last();
    rows.Delete(); // the last row renumbers nothing
    EXPECT_EQ(setRows(), (SetRows {{1010, 1, 1001}, {1020, 1, 1003}}));
}

// Choosing a child fills fbai from that item's fHinSu1: 2.5 for 1005, and 1.0 for 1006, which was
// stored without one. Changing the code replaces the quantity taken before.
TEST_F(SetWindowTest, AChildTakesItsItemsQuantity)
{
    withChildren({});
    openWindows();
    Table &rows = set->TblSet2;
    rows.Append();
    rows.FieldByName("fHinCD").SetText(QStringLiteral("1005"));
    EXPECT_EQ(rows.FieldByName("fbai").AsFloat(), 2.5);
    rows.FieldByName("fHinCD").SetText(QStringLiteral("1006"));
    EXPECT_EQ(rows.FieldByName("fbai").AsFloat(), 1.0);
    rows.Post();
    EXPECT_EQ(rows.FieldByName("fGyo").AsInteger(), 1);
    EXPECT_EQ(rows.FieldByName("fMei2").AsString(), QStringLiteral("品1006"));
    // The master quantity counts as the item's own and the row keeps 0.
    rows.Edit();
    rows.FieldByName("fKu1").SetText(QStringLiteral("1 ﾏｽﾀ数量"));
    rows.Post();
    EXPECT_EQ(rows.FieldByName("fbai").AsFloat(), 0.0);
}

TEST_F(SetWindowTest, UnknownCodesAndSetItemsAreRefusedAsChildren)
{
    withChildren({});
    openWindows();
    Table &rows = set->TblSet2;
    rows.Append();
    EXPECT_THROW(rows.FieldByName("fHinCD").SetText(QStringLiteral("1999")), SilentAbort);
    EXPECT_THROW(rows.FieldByName("fHinCD").SetText(QStringLiteral("1020")), SilentAbort);
    // Text that is no number fails in the field's conversion with a DbError and brings no box, so
    // just two boxes are expected below.
    EXPECT_THROW(rows.FieldByName("fHinCD").SetText(QStringLiteral("x")), DbError);
    EXPECT_EQ(
        dialogs.boxTexts(),
        (QStringList {
            QStringLiteral("品名ﾏｽﾀ ｺｰﾄﾞ '1999' は存在しません。"),
            QStringLiteral(
                "品名ﾏｽﾀ ｺｰﾄﾞ '1020' はｾｯﾄ品番です。ｾｯﾄ品番は子品番として指定できません。")}));
    EXPECT_TRUE(rows.FieldByName("fHinCD").IsNull());
}

// Replacing the child of a row has to clear the flag of the old item, which no set uses any more,
// as well as set that of the new one.
TEST_F(SetWindowTest, ChangingAChildMovesTheMark)
{
    withChildren({1001});
    openWindows();
    Table &rows = set->TblSet2;
    rows.First();
    rows.Edit();
    rows.FieldByName("fHinCD").SetText(QStringLiteral("1006"));
    rows.Post();
    EXPECT_EQ(setFlag(1001), QString());
    EXPECT_EQ(setFlag(1006), QStringLiteral("2"));
}

// A child typed while the master has no set item is refused with a box that waits for no write:
// the master is free for other users while the box is shown, and nothing is stored.
TEST_F(ItemMasterFixture, AChildTypedWithoutASetItemIsRefusedOnceTheWriteHasEnded)
{
    addClass(1, 100);
    addItem(1006);
    auto items = std::make_unique<TFrmHin>();
    items->ShowPage(TFrmHin::Items);
    auto *set = new TFrmSet1(items.get());
    set->show();
    // 1006 has no set flag, so the set window has no current item to hang a child on.
    ASSERT_TRUE(set->TblSet1.IsEmpty());
    QStringList insideTheWrite;
    // The hook runs while the box is up, so it can see whether the item folder's connection is
    // still inside a transaction at that moment.
    dialogs.onBox = [&](const ui::MessageBoxInfo &box) {
        if (Connection::find(folders.items)->inTransaction())
            insideTheWrite << box.text;
    };
    auto *grid = set->findChild<DBGrid *>(QStringLiteral("DBGrd7"));
    ASSERT_TRUE(grid);
    QApplication::setActiveWindow(set);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Insert);
    grid->SetSelectedField(QStringLiteral("fHinCD"));
    // The first character goes to the grid; once an in-place editor exists, the remaining
    // characters must go to it.
    for (char ch : std::string_view("1006"))
        QTest::keyClick(
            grid->InplaceEditor() ? static_cast<QWidget *>(grid->InplaceEditor()) : grid, ch);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(
        dialogs.boxTexts(),
        QStringList {QStringLiteral("ｾｯﾄ品番が設定されていません。ｾｯﾄ品番を設定してから子品番を"
                                    "登録してください。")});
    EXPECT_TRUE(insideTheWrite.isEmpty());
    EXPECT_EQ(setRows(), SetRows {});
    // The hook refers to local variables, so it is taken off before they go out of scope.
    dialogs.onBox = nullptr;
}

// Down on the last row appends a row; closing the window stores it when a child was typed into
// it, and drops it when nothing was (no row with child 0 and quantity 0).
struct SetAppendedRowCase {
    const char *name;
    const char *typed;
    SetRows stored;
};

// GoogleTest finds this through the argument's namespace and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const SetAppendedRowCase &c, std::ostream *os)
{
    *os << c.name;
}

class SetWindowAppendedRowTest : public SetWindowTest,
                                 public ::testing::WithParamInterface<SetAppendedRowCase> { };

TEST_P(SetWindowAppendedRowTest, ClosingTheWindowStoresTheRowOnlyWhenTypedInto)
{
    const SetAppendedRowCase &c = GetParam();
    withChildren({1001});
    openWindows();
    auto *grid = set->findChild<DBGrid *>(QStringLiteral("DBGrd7"));
    ASSERT_TRUE(grid);
    QApplication::setActiveWindow(set);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down); // no second row below the untouched one
    // The grid must really be in an unposted insert here, otherwise closing the window would prove
    // nothing about the appended row.
    ASSERT_EQ(set->TblSet2.State(), DataSetState::Insert);
    grid->SetSelectedField(QStringLiteral("fHinCD"));
    for (QChar ch : QString::fromLatin1(c.typed))
        QTest::keyClick(grid->InplaceEditor() ? static_cast<QWidget *>(grid->InplaceEditor())
                                              : grid,
                        ch.toLatin1());
    set->close();
    // Neither case may ask or warn the user: the untouched row is dropped silently and the typed
    // one is stored silently.
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(setRows(), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, SetWindowAppendedRowTest,
    ::testing::Values(SetAppendedRowCase {"Nothing", "", SetRows {{1010, 1, 1001}}},
                      SetAppendedRowCase {"AChild", "1006",
                                          SetRows {{1010, 1, 1001}, {1010, 2, 1006}}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
