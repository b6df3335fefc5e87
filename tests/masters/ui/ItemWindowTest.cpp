#include "CodeRangeTyping.h"
#include "ItemMasterFixture.h"

#include "core/controls/ZMGrid.h"
#include "masters/ui/SetHin.h"
#include "masters/ui/ZMHani2.h"
#include "masters/ui/ZMHin.h"
#include "platform/db/Collation.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/Fonts.h"
#include "support/ChildCase.h"
#include "support/GridTyping.h"
#include "support/ModalDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sqlite3.h>

#include <cstdio>
#include <functional>

namespace {

class ItemWindowTest : public ItemMasterFixture {
protected:
    std::unique_ptr<TFrmHin> open(TFrmHin::Page page = TFrmHin::Items)
    {
        auto window = std::make_unique<TFrmHin>();
        window->ShowPage(page);
        return window;
    }
    static QString count(const TFrmHin &w)
    {
        return w.findChild<QLabel *>(QStringLiteral("StBar1Count"))->text();
    }
    static QComboBox *classes(const TFrmHin &w)
    {
        return w.findChild<QComboBox *>(QStringLiteral("Combo1"));
    }
    static void choose(TFrmHin &w, int index)
    {
        classes(w)->setCurrentIndex(index);
        w.Combo1Change();
    }
};

// Another user holds the item master locked while 品名編集 opens: the opening waits once, in
// all, then says so and shows no window; what runs while the box is up (its event loop) waits
// no more, so the box paints at once; once the lock is gone the next try opens it whole.
TEST_F(ItemWindowTest, AMasterHeldByAnotherUserOpensNothingAndTheNextTryWorks)
{
    addClass(1, 100);
    addItem(1001);
    Database::DropUnusedConnections();
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open((folders.items + Database::FileName()).toUtf8().constData(), &other),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    struct Restore {
        sqlite3 *db;
        ~Restore()
        {
            sqlite3_close(db);
            Database::SetBusyWait(5000);
            Database::SetBusyActionsByInput(false);
        }
    } restore {other};
    Database::SetBusyWait(1000);
    Database::SetBusyActionsByInput(true); // as the program's application object has it

    // The waits begun, as the busy cursor hears them: none while the box is up.
    int waits = 0, waitsWhileShown = -1;
    Database::SetBusyObserver([&waits](bool waiting) { waits += waiting ? 1 : 0; });
    QElapsedTimer clock;
    clock.start();
    qint64 boxShown = 0;
    dialogs.onBox = [&](const ui::MessageBoxInfo &) {
        boxShown = clock.elapsed();
        const int before = waits;
        QApplication::processEvents(); // the box's own event loop, before it paints
        waitsWhileShown = waits - before;
    };
    ItemMasterCommand(TFrmHin::Items);
    Database::SetBusyObserver({});
    const qint64 waited = clock.elapsed();
    EXPECT_GE(boxShown, 1000);
    EXPECT_EQ(waitsWhileShown, 0);
    EXPECT_EQ(waits, 1);
    EXPECT_LT(waited, 2000); // a second wait would make it twice the bounded time
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral("他のユーザーが使用中です。")))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_EQ(FrmHin, nullptr);

    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    dialogs.onBox = {};
    dialogs.boxes.clear();
    Database::EndBusyWait(); // the user's next click
    QString shownCount;
    testsupport::whenShown<TFrmHin>([&](TFrmHin *w) {
        shownCount = count(*w);
        w->close();
    });
    ItemMasterCommand(TFrmHin::Items);
    EXPECT_EQ(shownCount, QStringLiteral("登録件数 1／1 件"));
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
}

// An item master that cannot be read is reported with its folder before the window shows; the
// window still opens, so that another master can be chosen on its list page.
TEST_F(ItemWindowTest, ADamagedMasterIsReportedBeforeTheWindowShows)
{
    Database::DropUnusedConnections();
    {
        QFile f(folders.items + Database::FileName());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.resize(0);
        f.write(QByteArray(8192, 'x'));
    }
    QString shownCount;
    testsupport::whenShown<TFrmHin>([&](TFrmHin *w) {
        shownCount = count(*w);
        w->close();
    });
    ItemMasterCommand(TFrmHin::Items);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(
        QStringLiteral("品名マスタのデータベースファイルを開けません。\r\nﾌｫﾙﾀﾞ: ")
        + folders.items))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_EQ(shownCount, QStringLiteral("ﾌｧｲﾙは閉じています"));
}

TEST_F(ItemWindowTest, ChooserAndCountShowTheClassificationAndTheMaster)
{
    addClass(1, 100, QStringLiteral("鉄筋"));
    addClass(12, 200, QStringLiteral("型枠"));
    for (int code : {1001, 1002, 12001})
        addItem(code);
    auto w = open();
    QStringList entries;
    for (int i = 0; i < classes(*w)->count(); ++i)
        entries.append(classes(*w)->itemText(i));
    EXPECT_EQ(entries,
              (QStringList {QStringLiteral("0  全分類"), QStringLiteral("1  鉄筋"),
                            QStringLiteral("12 型枠")}));
    EXPECT_EQ(count(*w), QStringLiteral("登録件数 3／3 件"));
    choose(*w, 1);
    EXPECT_EQ(count(*w), QStringLiteral("登録件数 2／3 件"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("品名管理"));
    w->ShowPage(TFrmHin::Classes);
    EXPECT_EQ(count(*w), QStringLiteral("登録件数 2 件"));
}

// The chooser changed with the keys, from one classification to another, to all and back to
// one: each change shows the chosen classification's items and its count, asks nothing, and
// leaves the code field's limits on the classification shown.
TEST_F(ItemWindowTest, EveryChangeOfTheChooserShowsTheChosenClassification)
{
    addClass(5, 500, QStringLiteral("外注工事"));
    addClass(7, 700, QStringLiteral("内装材料"));
    for (int code : {5001, 5002, 7001})
        addItem(code);
    auto w = open();
    w->show();
    QComboBox *chooser = classes(*w);
    chooser->setFocus();
    TZMGrid *grid = w->ItemGrid();
    const auto shownCodes = [&] {
        const int column = grid->Columns().IndexOf(QStringLiteral("fCD"));
        QStringList codes;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            codes << grid->model()->index(row, column).data().toString();
        return codes.join(u' ');
    };
    struct Step {
        Qt::Key key;
        const char *entry, *codes, *count;
        int refused; // a code of another classification, refused by the limits (0: none)
    };
    const Step steps[] = {
        {Qt::Key_Down, "5  外注工事", "5001 5002", "登録件数 2／3 件", 7001}, // 0 -> 5
        {Qt::Key_Down, "7  内装材料", "7001", "登録件数 1／3 件", 5003}, // 5 -> 7
        {Qt::Key_Up, "5  外注工事", "5001 5002", "登録件数 2／3 件", 7002}, // 7 -> 5
        {Qt::Key_Home, "0  全分類", "5001 5002 7001", "登録件数 3／3 件", 0}, // 5 -> 0
        {Qt::Key_End, "7  内装材料", "7001", "登録件数 1／3 件", 5003}, // 0 -> 7
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.entry);
        QTest::keyClick(chooser, step.key);
        EXPECT_EQ(chooser->currentText(), QString::fromUtf8(step.entry));
        EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
        dialogs.boxes.clear();
        EXPECT_EQ(shownCodes(), QString::fromUtf8(step.codes));
        EXPECT_EQ(count(*w), QString::fromUtf8(step.count));
        if (step.refused != 0) {
            w->TblHin.Append();
            EXPECT_THROW(w->TblHin.FieldByName("fCD").SetAsInteger(step.refused), DbError);
            w->TblHin.Cancel();
        }
    }
}

// The jump takes a code below every item's to the first item: the search is no entry of a code.
TEST_F(ItemWindowTest, JumpToACodeBelowEveryItemShowsTheFirstItem)
{
    addClass(5, 500);
    addItem(5001);
    addItem(5002);
    auto w = open();
    choose(*w, 1);
    dialogs.inputAnswers = {QStringLiteral("5")};
    w->findChild<QPushButton *>(QStringLiteral("Button4"))->click();
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(w->TblHin.FieldByName("fCD").AsInteger(), 5001);
    EXPECT_EQ(count(*w), QStringLiteral("登録件数 2／2 件"));
}

// Opening the window reads the items the grid shows, not a list of them all: the counts, of
// the classification listed and of the whole master, are the database's counts.
TEST_F(ItemWindowTest, OpeningListsTheItemsOnce)
{
    addClass(1, 100, QStringLiteral("鉄筋"));
    constexpr int Items = 100;
    for (int code = 1001; code < 1001 + Items; ++code)
        addItem(code);
    const qint64 before = Connection::rowsStepped();
    auto w = open();
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(count(*w), QStringLiteral("登録件数 100／100 件"));
    EXPECT_LT(Connection::rowsStepped() - before, Items);
    choose(*w, 1); // a classification chosen lists its items again
    EXPECT_EQ(count(*w), QStringLiteral("登録件数 100／100 件"));
}

// On every page each caption fits its button. Pictures of the pages go to the folder
// ZM_SHOTS names, for a look.
TEST_F(ItemWindowTest, EveryPageFitsItsCaptions)
{
    addClass(1, 100, QStringLiteral("鉄筋"));
    addItem(1001,
            {{"fHinban", QStringLiteral("D10-AB")}, {"fMei", QStringLiteral("異形鉄筋 D10")}});
    addRow(folders.masters, QStringLiteral("Z7HINCD.DB"),
           {{"fCD", 100}, {"fMei", QStringLiteral("鉄筋材")}});
    auto w = open();
    w->resize(1000, 560);
    w->show();
    const QString shots = qEnvironmentVariable("ZM_SHOTS");
    for (auto page : {TFrmHin::Items, TFrmHin::Classes, TFrmHin::Kinds, TFrmHin::Masters}) {
        w->ShowPage(page);
        QApplication::processEvents();
        for (auto *button : w->findChildren<QAbstractButton *>()) {
            if (!button->isVisible() || button->text().isEmpty())
                continue;
            SCOPED_TRACE(button->objectName().toStdString());
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 4, button->width());
        }
        if (!shots.isEmpty())
            w->grab().save(shots + QStringLiteral("/item-window-%1.png").arg(int(page)));
    }
}

TEST_F(ItemWindowTest, AMasterWithoutTablesShowsTheFileClosed)
{
    dbm->Session2.ModifyAlias(
        ZMROHIN7.toString(),
        {{QStringLiteral("PATH"), testsupport::freshDir(QStringLiteral("empty"))}});
    auto w = open();
    EXPECT_FALSE(w->TblHin.Active());
    EXPECT_EQ(count(*w), QStringLiteral("ﾌｧｲﾙは閉じています"));
}

TEST_F(ItemWindowTest, InsertingProposesTheCodeBeforeTheCurrentRow)
{
    addClass(1, 100);
    for (int code : {1001, 1005, 1007})
        addItem(code);
    auto w = open();
    choose(*w, 1);
    ASSERT_TRUE(w->TblHin.Locate(QStringLiteral("fCD"), {1007}));
    w->TblHin.Insert();
    EXPECT_EQ(w->TblHin.FieldByName("fCD").AsInteger(), 1006);
    w->TblHin.Cancel();
    w->LastKey = 40; // appended with the down arrow
    w->TblHin.Insert();
    EXPECT_TRUE(w->TblHin.FieldByName("fCD").IsNull());
}

TEST_F(ItemWindowTest, ACodeOfAMissingClassificationIsRefusedInAll)
{
    addClass(1, 100);
    addItem(1001);
    auto w = open();
    w->TblHin.Append();
    EXPECT_THROW(w->TblHin.FieldByName("fCD").SetAsInteger(5001), SilentAbort);
    EXPECT_EQ(
        dialogs.boxTexts().value(0),
        QStringLiteral("このコードが属する分類 '5' がありません。分類 '5' を先に登録してください"));
    w->TblHin.FieldByName("fCD").SetAsInteger(1002);
    w->TblHin.Post();
    // With a classification chosen the field's limits hold its codes.
    choose(*w, 1);
    w->TblHin.Append();
    EXPECT_THROW(w->TblHin.FieldByName("fCD").SetAsInteger(2001), DbError);
}

TEST_F(ItemWindowTest, PostingFillsEmptyNumbersAndDropsTheAutoMasterColour)
{
    addClass(1, 100);
    addItem(1001, {{"fColor", 0x0000FF}});
    auto w = open();
    w->TblHin.Edit();
    w->TblHin.FieldByName("fMei").SetAsString(QStringLiteral("改"));
    w->TblHin.Post();
    EXPECT_TRUE(itemField(1001, "fColor").isNull());
    EXPECT_EQ(itemField(1001, "fTanka").toDouble(), 0.0);
    EXPECT_FALSE(itemField(1001, "fTanka").isNull());
    EXPECT_FALSE(itemField(1001, "fRi2").isNull());
}

// A second user who posted the same code first: the table's key refuses ours and nothing of
// either row is lost.
TEST_F(ItemWindowTest, SameCodePostedByAnotherUserIsRefusedByTheKey)
{
    addClass(1, 100);
    addItem(1001);
    auto w = open();
    addItem(1002, {{"fMei", QStringLiteral("先の品")}}); // the other user's post
    w->TblHin.Append();
    w->TblHin.FieldByName("fCD").SetAsInteger(1002);
    w->TblHin.FieldByName("fMei").SetAsString(QStringLiteral("後の品"));
    EXPECT_THROW(w->TblHin.Post(), KeyViolation);
    EXPECT_EQ(w->TblHin.State(), DataSetState::Insert);
    EXPECT_EQ(w->TblHin.FieldByName("fMei").AsString(), QStringLiteral("後の品"));
    EXPECT_EQ(itemField(1002, "fMei").toString(), QStringLiteral("先の品"));
    w->TblHin.FieldByName("fCD").SetAsInteger(1003);
    w->TblHin.Post();
    EXPECT_EQ(itemCodes(), (QList<int> {1001, 1002, 1003}));
}

TEST_F(ItemWindowTest, SetFlagChangesKeepTheSetRows)
{
    addClass(1, 100);
    addItem(1001, {{"fSetFlg", "2"}});
    addItem(1002, {{"fSetFlg", "2"}});
    addItem(1010, {{"fSetFlg", "1"}});
    addItem(1020);
    addSetRow(1010, 1, 1001);
    addSetRow(1010, 2, 1002);
    auto w = open();
    Field &flag = w->TblHin.FieldByName("fSetFlg");
    ASSERT_TRUE(w->TblHin.Locate(QStringLiteral("fCD"), {1010}));
    EXPECT_EQ(flag.DisplayText(), QStringLiteral("ｾｯﾄ"));
    w->TblHin.Edit();
    flag.SetText(QStringLiteral("解除"));
    w->TblHin.Post();
    EXPECT_TRUE(setRows().empty());
    EXPECT_EQ(setFlag(1001), QString());

    // A new set item opens the set window.
    ASSERT_TRUE(w->TblHin.Locate(QStringLiteral("fCD"), {1020}));
    w->TblHin.Edit();
    flag.SetText(QStringLiteral("1 ｾｯﾄ"));
    w->TblHin.Post();
    EXPECT_EQ(setFlag(1020), QStringLiteral("1"));
    ASSERT_NE(FrmSet1, nullptr);
    EXPECT_TRUE(FrmSet1->isVisible());
}

// An item made a set item opens the set window once the item's write has ended: the window
// reads the set rows as committed (the rows left from an earlier set item of the code gone),
// and no other user of the master waits while it opens.
TEST_F(ItemWindowTest, TheSetWindowOpensOnceTheItemsWriteHasEnded)
{
    addClass(1, 100);
    addItem(1001);
    addItem(1020);
    addSetRow(1020, 1, 1001); // left from an earlier set item 1020
    auto w = open();
    struct OnShown : QObject {
        QString folder;
        int shown = 0;
        bool inWrite = false;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show && qobject_cast<TFrmSet1 *>(watched)) {
                ++shown;
                const std::shared_ptr<Connection> items = Connection::find(folder);
                inWrite = items && items->inTransaction();
            }
            return false;
        }
    } onShown;
    onShown.folder = w->TblHin.Folder();
    qApp->installEventFilter(&onShown);
    ASSERT_TRUE(w->TblHin.Locate(QStringLiteral("fCD"), {1020}));
    w->TblHin.Edit();
    w->TblHin.FieldByName("fSetFlg").SetText(QStringLiteral("1 ｾｯﾄ"));
    w->TblHin.Post();
    qApp->removeEventFilter(&onShown);
    EXPECT_EQ(onShown.shown, 1);
    EXPECT_FALSE(onShown.inWrite);
    ASSERT_NE(FrmSet1, nullptr);
    EXPECT_TRUE(FrmSet1->isVisible());
    EXPECT_TRUE(setRows().empty());
}

// The columns rebuilt from the layout saved at closing keep their list, their 「…」 buttons
// and their read-only mark; a paste of what the ｾｯﾄ cell shows, or of a text off its list,
// is refused naming the column and keeps the set and its members.
TEST_F(ItemWindowTest, APasteIntoTheSetColumnOfASavedLayoutKeepsTheSet)
{
    addClass(1, 100);
    addItem(1001, {{"fSetFlg", "2"}});
    addItem(1010, {{"fSetFlg", "1"}});
    addSetRow(1010, 1, 1001);
    open()->reject(); // the first closing saves the columns
    ASSERT_TRUE(QFileInfo::exists(folders.items + QStringLiteral("Z9hincol.dat")));

    auto w = open();
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    TZMGrid *grid = w->ItemGrid();
    const DBGridColumns &columns = grid->Columns();
    const auto column
        = [&](const char *field) { return columns[columns.IndexOf(QString::fromLatin1(field))]; };
    EXPECT_EQ(column("fSetFlg").PickList(),
              (QStringList {QStringLiteral("解除"), QStringLiteral("1 ｾｯﾄ")}));
    EXPECT_TRUE(column("fTani").EllipsisButton());
    EXPECT_TRUE(column("fHinsyu").EllipsisButton());
    EXPECT_TRUE(column("fImage").ReadOnly());

    ASSERT_TRUE(w->TblHin.Locate(QStringLiteral("fCD"), {1010}));
    grid->setFocus();
    for (const char *pasted : {"ｾｯﾄ", "3"}) {
        dialogs.boxes.clear();
        testsupport::pasteIntoCell(grid, "fSetFlg", QString::fromUtf8(pasted));
        ASSERT_EQ(dialogs.boxes.size(), 1) << pasted;
        // The whole paste is refused by the list, which holds no such entry.
        EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("項目 'ｾｯﾄ' : '")))
            << dialogs.boxes[0].text.toStdString();
        EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("' は一覧の値ではありません。")))
            << dialogs.boxes[0].text.toStdString();
        if (QLineEdit *editor = grid->InplaceEditor()) // the cell's text given up
            QTest::keyClick(editor, Qt::Key_Escape);
        if (w->TblHin.State() != DataSetState::Browse && w->TblHin.Modified())
            w->TblHin.Post();
        else if (w->TblHin.State() != DataSetState::Browse)
            w->TblHin.Cancel();
        EXPECT_EQ(setFlag(1010), QStringLiteral("1")) << pasted;
    }
    EXPECT_EQ(setFlag(1001), QStringLiteral("2"));
    EXPECT_EQ(setRows().size(), 1u);
}

TEST_F(ItemWindowTest, DeletingAClassificationAsksFirst)
{
    addClass(3, 100);
    addItem(3001);
    addItem(3002);
    auto w = open(TFrmHin::Classes);
    dialogs.boxAnswers = {ui::Answer::Cancel};
    EXPECT_THROW(w->TblHme.Delete(), SilentAbort);
    EXPECT_EQ(dialogs.boxTexts().value(0),
              QStringLiteral("分類ｺｰﾄﾞ '3' の品名ﾏｽﾀを全て削除します。"));
    EXPECT_EQ(itemCodes(), (QList<int> {3001, 3002}));
    EXPECT_EQ(w->TblHme.RecordCount(), 1);
    dialogs.boxAnswers = {ui::Answer::Ok};
    w->TblHme.Delete();
    EXPECT_TRUE(itemCodes().isEmpty());
    EXPECT_EQ(w->TblHme.RecordCount(), 0);
}

TEST_F(ItemWindowTest, RenumberingAClassificationMovesItsItems)
{
    addClass(3, 100);
    addItem(3001);
    addItem(3007);
    auto w = open(TFrmHin::Classes);
    w->TblHme.Edit();
    w->TblHme.FieldByName("fCD").SetAsInteger(5);
    w->TblHme.Post();
    EXPECT_EQ(itemCodes(), (QList<int> {5001, 5007}));
    EXPECT_EQ(classes(*w)->itemText(1).left(2), QStringLiteral("5 "));
}

TEST_F(ItemWindowTest, JumpTakesDigitsAsACodeAndAnythingElseAsAPartNumber)
{
    addClass(1, 100);
    addClass(2, 100);
    addItem(1001, {{"fHinban", QStringLiteral("ZZ-1")}});
    addItem(2003, {{"fHinban", QStringLiteral("999990001")}});
    addItem(2005, {{"fHinban", QStringLiteral("AB-5")}});
    auto w = open();
    choose(*w, 1);
    w->JumpTo(QStringLiteral("2004"));
    EXPECT_EQ(w->TblHin.FieldByName("fCD").AsInteger(), 2005);
    EXPECT_EQ(classes(*w)->currentIndex(), 0);
    EXPECT_EQ(w->TblHin.RecordCount(), 3);
    w->JumpTo(QStringLiteral("ab"));
    EXPECT_EQ(w->TblHin.FieldByName("fCD").AsInteger(), 2005);
    w->JumpTo(QStringLiteral("999990001")); // above 999990000: a part number
    EXPECT_EQ(w->TblHin.FieldByName("fCD").AsInteger(), 2003);
}

TEST_F(ItemWindowTest, RowSelectModeSelectsAllRowsShown)
{
    addClass(1, 100);
    for (int code : {1001, 1002, 1003})
        addItem(code);
    auto w = open();
    w->SetRowSelect(true);
    w->TblHin.Locate(QStringLiteral("fCD"), {1002});
    w->SelectAllRows();
    EXPECT_EQ(w->ItemGrid()->SelectedRows().Count(), 3);
    EXPECT_EQ(w->TblHin.FieldByName("fCD").AsInteger(), 1002);
    EXPECT_FALSE(w->ItemGrid()->Options() & DBGrid::Editing);
    w->SetRowSelect(false);
    EXPECT_TRUE(w->ItemGrid()->Options() & DBGrid::Editing);
}

// Every road that chooses rows in row-select mode notes the chosen items as bookmarks in row
// order, and chooses them in one step whatever their number: one range of rows and a fixed
// few changes of the selection (each change reads the bookmarks again), never one per row.
TEST_F(ItemWindowTest, EveryWayOfChoosingRowsNotesThemOnceInRowOrder)
{
    addClass(1, 100);
    addClass(2, 200);
    for (int code : {1001, 1002, 1003, 1004, 1005, 2001, 2002, 2003})
        addItem(code);
    const QList<int> all {1001, 1002, 1003, 1004, 1005, 2001, 2002, 2003};
    const struct {
        const char *name;
        std::function<void(TFrmHin &, TZMGrid *)> choose;
        QList<int> codes;
        int ranges; // of the selection afterwards; -1: as the view makes them
    } cases[] = {
        {"SelectAll",
         [](TFrmHin &w, TZMGrid *) { testsupport::child<QAbstractButton>(&w, "SpAll")->click(); },
         all, 1},
        {"Range",
         [](TFrmHin &w, TZMGrid *) {
             testsupport::whenShown<TFrmHani2>([](TFrmHani2 *d) {
                 QTest::keyClicks(d->eStrHin, QStringLiteral("1003"));
                 QTest::keyClicks(d->eEndHin, QStringLiteral("2002"));
                 testsupport::child<QPushButton>(d, "Button1")->click();
             });
             testsupport::child<QAbstractButton>(&w, "SpHani")->click();
         },
         {1003, 1004, 1005, 2001, 2002},
         1},
        {"ShiftClick",
         [](TFrmHin &, TZMGrid *grid) {
             const auto rowAt = [grid](int row) {
                 return grid->visualRect(grid->model()->index(row, 0)).center();
             };
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowAt(1));
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowAt(4));
         },
         {1002, 1003, 1004, 1005},
         -1},
        {"AllButOneCtrlClicked",
         [](TFrmHin &w, TZMGrid *grid) {
             testsupport::child<QAbstractButton>(&w, "SpAll")->click();
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                               grid->visualRect(grid->model()->index(3, 0)).center());
         },
         {1001, 1002, 1003, 1005, 2001, 2002, 2003},
         -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto w = open();
        w->show();
        w->SetRowSelect(true);
        TZMGrid *grid = w->ItemGrid();
        int changes = 0;
        QObject::connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged,
                         [&changes] { ++changes; });
        c.choose(*w, grid);
        EXPECT_LE(changes, 3);
        if (c.ranges >= 0) {
            EXPECT_EQ(grid->selectionModel()->selection().size(), c.ranges);
        }
        QList<int> codes;
        for (const Bookmark &b : grid->SelectedRows().Items()) {
            w->TblHin.GotoBookmark(b);
            codes << w->TblHin.FieldByName("fCD").AsInteger();
        }
        EXPECT_EQ(codes, c.codes);
        w->close();
    }
}

TEST_F(ItemWindowTest, KindsRefuseAnUnknownFormula)
{
    addRow(folders.masters, QStringLiteral("Z9FUK.DB"),
           {{"fCD", 3}, {"fMei", QStringLiteral("式3")}});
    addRow(folders.masters, QStringLiteral("Z7HINCD.DB"),
           {{"fCD", 100}, {"fMei", QStringLiteral("鉄筋")}});
    auto w = open(TFrmHin::Kinds);
    w->TblHsy.Edit();
    EXPECT_THROW(w->TblHsy.FieldByName("fFTanCD").SetAsInteger(9), SilentAbort);
    EXPECT_EQ(dialogs.boxTexts().value(0), QStringLiteral("\r\n複合単価式が設定されていません"));
    w->TblHsy.FieldByName("fFTanCD").SetAsInteger(3);
    w->TblHsy.Post();
    EXPECT_EQ(w->TblHsy.FieldByName("fFTanMei").AsString(), QStringLiteral("式3"));
}

// Prices of the item grid show their thousands and stand right.
TEST_F(ItemWindowTest, PricesShowTheirThousands)
{
    addClass(1, 100);
    addItem(1001, {{"fTanka", 1500.0}, {"fGenka", 1234567.5}, {"fTeika", 0.0}});
    auto w = open();
    TZMGrid *grid = w->ItemGrid();
    const auto cell = [grid](const char *field) {
        return grid->model()->index(0, grid->Columns().IndexOf(QString::fromLatin1(field)));
    };
    EXPECT_EQ(cell("fTanka").data().toString(), QStringLiteral("1,500"));
    EXPECT_EQ(cell("fGenka").data().toString(), QStringLiteral("1,234,567.5"));
    EXPECT_EQ(cell("fTeika").data().toString(), QStringLiteral("0"));
    EXPECT_TRUE(Qt::Alignment(cell("fTanka").data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);
}

// Prices with decimals show whole in the grid with the fonts this system has, from the first
// layout and from a narrower one kept in the columns file.
TEST_F(ItemWindowTest, PricesWithDecimalsShowWhole)
{
    ui::fonts::installSubstitutions(); // as the program does
    const QFont before = QApplication::font();
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    addClass(1, 100);
    addItem(1001, {{"fTanka", 12345.67}, {"fGenka", 9876.5}, {"fTeika", 23456.78}});
    for (int round = 0; round < 2; ++round) {
        auto w = open();
        TZMGrid *grid = w->ItemGrid();
        for (const char *field : {"fTanka", "fGenka", "fTeika"}) {
            const int column = grid->Columns().IndexOf(QString::fromLatin1(field));
            const QString text = grid->model()->index(0, column).data().toString();
            EXPECT_LE(QFontMetricsF(grid->font()).horizontalAdvance(text),
                      grid->columnWidth(column) - 4)
                << field << ' ' << text.toStdString() << " round " << round;
            grid->Columns()[column].SetWidth(40); // kept narrower at closing
        }
        w->close();
    }
    QApplication::setFont(before);
}

// ---- The first steps of a new installation ---------------------------------------------------

// A class without a kind is refused in words that say what to do; the kinds typed on the
// kinds page show beside the classes at once, under their own headings; the kind cell takes
// digits only.
TEST_F(ItemWindowTest, AClassAsksForItsKindAndTheKindsShowBesideIt)
{
    auto w = open(TFrmHin::Kinds);
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    auto *navigator = w->findChild<DBNavigator *>(QStringLiteral("DBNav1"));
    navigator->BtnClick(DBNavigator::Insert);
    w->TblHsy.FieldByName("fCD").SetAsInteger(100);
    w->TblHsy.FieldByName("fMei").SetAsString(QStringLiteral("配管材"));
    navigator->BtnClick(DBNavigator::Post);
    ASSERT_EQ(w->TblHsy.State(), DataSetState::Browse);

    w->findChild<QTabWidget *>(QStringLiteral("PgcHin"))->setCurrentIndex(TFrmHin::Classes);
    auto *kinds = w->findChild<DBGrid *>(QStringLiteral("DBGrd4"));
    ASSERT_TRUE(kinds);
    ASSERT_EQ(kinds->model()->rowCount(), 1);
    EXPECT_EQ(kinds->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("品種ｺｰﾄﾞ"));
    EXPECT_EQ(kinds->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("品種名"));

    auto *grid = w->findChild<DBGrid *>(QStringLiteral("DBGrd3"));
    ASSERT_TRUE(grid);
    navigator->BtnClick(DBNavigator::Insert);
    EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->window() : nullptr,
              w.get());
    EXPECT_TRUE(grid->hasFocus() || grid->isAncestorOf(QApplication::focusWidget()));
    w->TblHme.FieldByName("fCD").SetAsInteger(5);
    dialogs.boxes.clear();
    navigator->BtnClick(DBNavigator::Post);
    ASSERT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
    const QString said = dialogs.boxes[0].text;
    EXPECT_TRUE(said.contains(QStringLiteral("品種ｺｰﾄﾞを入力してください"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral(".DB"), Qt::CaseInsensitive)) << said.toStdString();
    EXPECT_FALSE(said.contains(folders.items)) << said.toStdString();
    EXPECT_EQ(w->TblHme.State(), DataSetState::Insert);

    grid->SetSelectedField(QStringLiteral("fHinsyu"));
    grid->edit(grid->currentIndex());
    QLineEdit *editor = grid->InplaceEditor();
    ASSERT_TRUE(editor);
    dialogs.beeps.clear();
    QTest::keyClicks(editor, QStringLiteral("a100"));
    EXPECT_EQ(editor->text(), QStringLiteral("100"));
    EXPECT_EQ(dialogs.beeps.size(), 1);
    QTest::keyClick(editor, Qt::Key_Tab);
    dialogs.boxes.clear();
    navigator->BtnClick(DBNavigator::Post);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(w->TblHme.FieldByName("fHinsyu").AsInteger(), 100);
}

struct PageRangeCase {
    const char *name;
    TFrmHin::Page page;
    const char *grid;
    CodeRange range;
};

class ItemPageRangeTest : public ItemWindowTest,
                          public ::testing::WithParamInterface<PageRangeCase> { };

// A code typed into a new row of a page of 品名管理 is stored at either end of its range and
// refused just below and just above, in words that give the range.
TEST_P(ItemPageRangeTest, ACodeTypedIntoThePageIsKeptWithinItsRange)
{
    const PageRangeCase &c = GetParam();
    auto w = open(c.page);
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    auto *grid = w->findChild<DBGrid *>(QString::fromLatin1(c.grid));
    ASSERT_TRUE(grid);
    typeCodesAtTheEnds(grid, w->findChild<DBNavigator *>(QStringLiteral("DBNav1")), c.range,
                       dialogs);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ItemPageRangeTest,
    ::testing::Values(
        PageRangeCase {"Classes", TFrmHin::Classes, "DBGrd3", {"fCD", 1, 90, {{"fHinsyu", "100"}}}},
        PageRangeCase {"Kinds", TFrmHin::Kinds, "DBGrd1", {"fCD", 1, 9999, {{"fMei", "配管材"}}}},
        PageRangeCase {
            "Masters", TFrmHin::Masters, "DBGrd6", {"fCD", 1, 9999, {{"fMei", "予備"}}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Esc gives up a typed row and never closes the window; whatever closes it runs the one
// closing, which keeps the grid's columns.
TEST_F(ItemWindowTest, EscNeverClosesAndEveryClosingKeepsTheColumns)
{
    addClass(1, 100);
    addItem(1001);
    auto w = open();
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    TZMGrid *grid = w->ItemGrid();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Escape);
    QTest::keyClick(grid, Qt::Key_Escape);
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());

    const QString columns = folders.items + QStringLiteral("Z9hincol.dat");
    QFile::remove(columns);
    w->reject(); // the system's own way out of a dialog
    EXPECT_TRUE(QFileInfo::exists(columns));
    EXPECT_FALSE(w->TblHin.Active());
}

// Down on a page's last row appends a row; closing the window (or turning to row selection)
// drops it while nothing was typed into it: no box asking for what it lacks, no row stored.
struct AppendedRowCase {
    const char *name;
    TFrmHin::Page page;
    const char *grid;
    std::function<void(TFrmHin &)> leave;
};

void PrintTo(const AppendedRowCase &c, std::ostream *os)
{
    *os << c.name;
}

class ItemWindowAppendedRowTest : public ItemWindowTest,
                                  public ::testing::WithParamInterface<AppendedRowCase> { };

TEST_P(ItemWindowAppendedRowTest, LeavingDropsARowAppendedAndLeftUntouched)
{
    const AppendedRowCase &c = GetParam();
    addClass(1, 100);
    addItem(1001);
    auto w = open(c.page);
    w->show();
    QApplication::setActiveWindow(w.get());
    auto *grid = w->findChild<DBGrid *>(QString::fromLatin1(c.grid));
    ASSERT_TRUE(grid);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_NE(grid->DataSource()->DataSet()->State(), DataSetState::Browse);
    c.leave(*w);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(itemCodes(), QList<int> {1001});
    Table classRows(folders.items, QStringLiteral("Z9HIMST.DB"));
    classRows.Open();
    EXPECT_EQ(classRows.RecordCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ItemWindowAppendedRowTest,
    ::testing::Values(
        AppendedRowCase {"ItemsClosed", TFrmHin::Items, "DBGrd5", [](TFrmHin &w) { w.close(); }},
        AppendedRowCase {"ClassesClosed", TFrmHin::Classes, "DBGrd3",
                         [](TFrmHin &w) { w.close(); }},
        AppendedRowCase {
            "ItemsToRowSelection", TFrmHin::Items, "DBGrd5",
            [](TFrmHin &w) { testsupport::child<QAbstractButton>(&w, "SpGyoSel")->click(); }}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Two users on one item master ------------------------------------------------------------

const char *const kSharedItemsVar = "ZM_SHARED_ITEMS";

// Types a price into item 1001's price cell of the window, as the user does; the editor stays
// open (the record is in edit from the first key).
QLineEdit *typePrice(TFrmHin &w, const QString &price)
{
    TZMGrid *grid = w.ItemGrid();
    EXPECT_TRUE(w.TblHin.FindKey({1001}));
    grid->SetSelectedField(QStringLiteral("fTanka"));
    grid->setFocus();
    grid->edit(grid->currentIndex());
    QLineEdit *editor = grid->InplaceEditor();
    if (!editor)
        return nullptr;
    editor->selectAll();
    QTest::keyClicks(editor, price);
    return grid->InplaceEditor();
}

QString shownPrice(TFrmHin &w)
{
    TZMGrid *grid = w.ItemGrid();
    return grid->model()
        ->index(grid->currentIndex().row(), grid->Columns().IndexOf(QStringLiteral("fTanka")))
        .data()
        .toString();
}

// The other user: the test program run again with ZM_SHARED_ITEMS naming the item master.
// Their own work folder, the same item master: they type 7777 into item 1001's price and
// leave the row, then say what messages they were shown and what their window shows for item 1001.
class ItemWindowOtherUser : public ItemWindowTest { };

TEST_F(ItemWindowOtherUser, DISABLED_TypesAPrice)
{
    const QString shared = qEnvironmentVariable(kSharedItemsVar);
    ASSERT_FALSE(shared.isEmpty());
    {
        // Their INI and master list name the shared master.
        Table list(folders.work, QStringLiteral("Z9hink.DB"));
        list.Open();
        ASSERT_TRUE(list.FindKey({1}));
        list.Edit();
        list.FieldByName("fPath").SetAsString(shared);
        list.Post();
    }
    dbm->PointAtFolders(folders.work, folders.masters, shared);
    auto w = open();
    w->show();
    if (QLineEdit *editor = typePrice(*w, QStringLiteral("7777")))
        QTest::keyClick(editor, Qt::Key_Down);
    // Each key typed into the refused record got the same message: its first line once.
    QStringList messages;
    for (const QString &text : dialogs.boxTexts())
        messages.append(text.trimmed().section(u'\n', 0, 0).trimmed());
    messages.removeDuplicates();
    EXPECT_TRUE(w->TblHin.FindKey({1001}));
    std::printf("message:%s\nshows:%s\n", qPrintable(messages.join(u'|')),
                qPrintable(shownPrice(*w)));
}

// A box of the program takes the focus while it is up, as a modal box does, and gives it back.
void takeTheFocusAsABoxDoes(QWidget *window)
{
    QDialog box(window);
    box.show();
    QApplication::setActiveWindow(&box);
    QApplication::processEvents();
    box.hide();
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
}

// The other user types one key into item 1001's price cell, their boxes taking the focus as
// real ones do; they say how many boxes they were shown.
TEST_F(ItemWindowOtherUser, DISABLED_TypesOneKey)
{
    const QString shared = qEnvironmentVariable(kSharedItemsVar);
    ASSERT_FALSE(shared.isEmpty());
    {
        Table list(folders.work, QStringLiteral("Z9hink.DB"));
        list.Open();
        ASSERT_TRUE(list.FindKey({1}));
        list.Edit();
        list.FieldByName("fPath").SetAsString(shared);
        list.Post();
    }
    dbm->PointAtFolders(folders.work, folders.masters, shared);
    auto w = open();
    w->show();
    QApplication::setActiveWindow(w.get());
    dialogs.onBox = [&w](const ui::MessageBoxInfo &) { takeTheFocusAsABoxDoes(w.get()); };
    TZMGrid *grid = w->ItemGrid();
    EXPECT_TRUE(w->TblHin.FindKey({1001}));
    grid->SetSelectedField(QStringLiteral("fTanka"));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_7);
    std::printf("boxes:%d\n", int(dialogs.boxes.size()));
}

class TwoUsersTest : public ItemWindowTest {
protected:
    // Runs the other user once; returns their lines "message:…" and "shows:…".
    QStringList otherUserTypes7777()
    {
        const auto other = testsupport::startChildCase(
            QStringLiteral("ItemWindowOtherUser.DISABLED_TypesAPrice"),
            {{QString::fromLatin1(kSharedItemsVar), folders.items}});
        EXPECT_TRUE(other->waitForFinished(60000));
        const QByteArray out = other->readAllStandardOutput();
        QStringList said;
        for (const QByteArray &line : out.split('\n'))
            if (line.startsWith("message:") || line.startsWith("shows:"))
                said.append(QString::fromUtf8(line));
        EXPECT_EQ(other->exitCode(), 0) << out.toStdString();
        return said;
    }

    // Another program writes the price without holding the record (an import, a tool's
    // statement).
    void anotherProgramWritesThePrice(int price)
    {
        sqlite3 *other = nullptr;
        ASSERT_EQ(sqlite3_open((folders.items + Database::FileName()).toUtf8().constData(), &other),
                  SQLITE_OK);
        const QByteArray sql
            = "UPDATE \"Z9HINMEI.DB\" SET fTanka=" + QByteArray::number(price) + " WHERE fCD=1001";
        EXPECT_EQ(sqlite3_exec(other, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
    }

    // The window shown, on item 1001's price, the grid focused.
    std::unique_ptr<TFrmHin> openOnThePrice()
    {
        auto w = open();
        w->show();
        EXPECT_TRUE(w->TblHin.FindKey({1001}));
        w->ItemGrid()->SetSelectedField(QStringLiteral("fTanka"));
        w->ItemGrid()->setFocus();
        return w;
    }

    // Another program deletes the item.
    void anotherProgramDeletes(int code)
    {
        sqlite3 *other = nullptr;
        ASSERT_EQ(sqlite3_open((folders.items + Database::FileName()).toUtf8().constData(), &other),
                  SQLITE_OK);
        collation::registerAll(other); // the indexes' orders
        const QByteArray sql = "DELETE FROM \"Z9HINMEI.DB\" WHERE fCD=" + QByteArray::number(code);
        EXPECT_EQ(sqlite3_exec(other, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(other);
        sqlite3_close(other);
    }

    void SetUp() override
    {
        ItemWindowTest::SetUp();
        addClass(1, 100);
        addItem(1001, {{"fTanka", 1500.0}});
        addItem(1002, {{"fTanka", 800.0}});
    }
};

// User A types 5555 into item 1001's price; meanwhile user B, in a program of their own, types
// 7777 into it: B is warned that A is editing it and sees the stored price; A's price is stored.
TEST_F(TwoUsersTest, WhileOneUserEditsAnItemTheOtherIsWarnedAndSeesWhatIsStored)
{
    auto w = open();
    w->show();
    QLineEdit *editor = typePrice(*w, QStringLiteral("5555"));
    ASSERT_TRUE(editor);
    const QStringList said = otherUserTypes7777();
    ASSERT_EQ(said.size(), 2);
    EXPECT_EQ(
        said[0],
        QStringLiteral(
            "message:レコードは他のユーザーが編集中です。しばらくしてからやり直してください。"));
    EXPECT_EQ(said[1], QStringLiteral("shows:1,500"));
    QTest::keyClick(editor, Qt::Key_Down); // to item 1002: the edit is posted
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(itemField(1001, "fTanka").toDouble(), 5555);
    // Once A is done, B's edit goes through.
    EXPECT_EQ(otherUserTypes7777(),
              (QStringList {QStringLiteral("message:"), QStringLiteral("shows:7,777")}));
    EXPECT_EQ(itemField(1001, "fTanka").toDouble(), 7777);
}

// While A edits item 1001, B types one key into its price: B is told once that A is editing it.
TEST_F(TwoUsersTest, OneKeyTypedIntoAnItemAnotherUserEditsIsRefusedOnce)
{
    auto w = open();
    w->show();
    ASSERT_TRUE(typePrice(*w, QStringLiteral("5555")));
    const auto other
        = testsupport::startChildCase(QStringLiteral("ItemWindowOtherUser.DISABLED_TypesOneKey"),
                                      {{QString::fromLatin1(kSharedItemsVar), folders.items}});
    ASSERT_TRUE(other->waitForFinished(60000));
    const QByteArray out = other->readAllStandardOutput();
    EXPECT_TRUE(out.contains("boxes:1\n")) << out.toStdString();
}

// B's window shows item 1001 at 1,500; A, in a program of their own, stores 7,777; B's window
// still shows 1,500 and B types 8888 over it, straight into the cell or into the editor B had
// opened before. B is told the item changed and sees A's price before anything is written (the
// box takes the keys while it is up); typed again over what B now sees, B's price goes through.
TEST_F(TwoUsersTest, TypingOverAPriceAnotherUserChangedSinceShowsTheirsFirst)
{
    for (const bool editorOpenBefore : {false, true}) {
        SCOPED_TRACE(editorOpenBefore ? "editor opened before" : "typed into the cell");
        anotherProgramWritesThePrice(1500);
        auto w = openOnThePrice();
        TZMGrid *grid = w->ItemGrid();
        if (editorOpenBefore) {
            grid->edit(grid->currentIndex());
            ASSERT_TRUE(grid->InplaceEditor());
            grid->InplaceEditor()->selectAll();
        }
        EXPECT_EQ(shownPrice(*w), QStringLiteral("1,500"));
        EXPECT_EQ(otherUserTypes7777(),
                  (QStringList {QStringLiteral("message:"), QStringLiteral("shows:7,777")}));
        EXPECT_EQ(shownPrice(*w), QStringLiteral("1,500"));

        const auto typeAndPost = [&](const QString &text) {
            for (QChar c : text) {
                QWidget *to
                    = grid->InplaceEditor() ? static_cast<QWidget *>(grid->InplaceEditor()) : grid;
                QTest::keyClick(to, c.toLatin1());
                if (!dialogs.boxes.isEmpty())
                    return;
            }
            QTest::keyClick(grid->InplaceEditor() ? static_cast<QWidget *>(grid->InplaceEditor())
                                                  : grid,
                            Qt::Key_Down);
        };
        dialogs.boxes.clear();
        typeAndPost(QStringLiteral("8888"));
        ASSERT_EQ(dialogs.boxes.size(), 1);
        EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral(
            "\r\nレコードは他のユーザーに変更されています。変更後の内容を表示します。")))
            << dialogs.boxes[0].text.toStdString();
        EXPECT_EQ(w->TblHin.State(), DataSetState::Browse);
        EXPECT_EQ(shownPrice(*w), QStringLiteral("7,777"));
        EXPECT_EQ(itemField(1001, "fTanka").toDouble(), 7777);

        dialogs.boxes.clear();
        typeAndPost(QStringLiteral("8888"));
        EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
        EXPECT_EQ(itemField(1001, "fTanka").toDouble(), 8888);
        w->close();
    }
}

// Another program deletes item 1001 while this window shows it. Typing into its price, or
// opening the price's editor, is refused with the box; with the box the grid already shows the
// rows as stored (item 1002 alone) and the count says so, and no editor is left open.
TEST_F(TwoUsersTest, AnItemAnotherUserDeletedGoesFromTheGridWithTheBox)
{
    for (const Qt::Key key : {Qt::Key_5, Qt::Key_F2}) {
        SCOPED_TRACE(key == Qt::Key_5 ? "typed into the cell" : "editor opened");
        auto w = openOnThePrice();
        TZMGrid *grid = w->ItemGrid();
        EXPECT_EQ(count(*w), QStringLiteral("登録件数 2／2 件"));
        anotherProgramDeletes(1001);

        int rowsWithTheBox = -1;
        QString countWithTheBox;
        dialogs.boxes.clear();
        dialogs.onBox = [&](const ui::MessageBoxInfo &) {
            rowsWithTheBox = grid->model()->rowCount();
            countWithTheBox = count(*w);
        };
        QTest::keyClick(grid, key);
        dialogs.onBox = {};
        ASSERT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
        EXPECT_TRUE(dialogs.boxes[0].text.contains(
            QStringLiteral("レコードは他のユーザーに削除されています。")))
            << dialogs.boxes[0].text.toStdString();
        EXPECT_EQ(rowsWithTheBox, 1);
        EXPECT_EQ(countWithTheBox, QStringLiteral("登録件数 1／1 件"));
        EXPECT_EQ(grid->model()->index(0, 0).data().toString().trimmed(), QStringLiteral("1002"));
        EXPECT_EQ(grid->InplaceEditor(), nullptr);
        EXPECT_EQ(w->TblHin.State(), DataSetState::Browse);
        EXPECT_EQ(itemField(1002, "fTanka").toDouble(), 800);
        w->close();
        addItem(1001, {{"fTanka", 1500.0}});
    }
}

// A box of the program as it is on the screen: modal, with the focus and an event loop of its
// own while it is up (which, unlike processing the events in place, lets go of an editor only
// once the key that typed into it is done).
void showAsABoxDoes(QWidget *window)
{
    QDialog box(window);
    box.setModal(true);
    QTimer::singleShot(0, &box, [&box] {
        QApplication::setActiveWindow(&box);
        box.accept();
    });
    box.exec();
    QApplication::setActiveWindow(window);
}

// Chooses an item of the grid's pop-up as a right click on the grid and a click on the item do.
void choosePopUpItem(TFrmHin &w, const char *name)
{
    QTimer::singleShot(0, [name] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        QAction *item = menu->findChild<QAction *>(QString::fromLatin1(name));
        menu->hide();
        ASSERT_TRUE(item && item->isEnabled()) << name;
        item->trigger();
    });
    emit w.ItemGrid()->customContextMenuRequested(QPoint(10, 10));
}

struct RoadAfterTheBox {
    const char *name;
    std::function<void(TFrmHin &)> take;
};

// From item 1002 the user clicks item 1001's price; another user deletes item 1001, and the
// user types 5: the box says so and the grid shows the items left, 1002 where 1001 was. Whatever
// the user does next, the key typed at 1001 is on no other item and nothing is stored of it.
TEST_F(TwoUsersTest, AKeyTypedAtAnItemAnotherUserDeletedLandsOnNoOtherItem)
{
    addItem(1003, {{"fTanka", 300.0}});
    const auto cell = [](TFrmHin &w, int row, const char *field) {
        TZMGrid *grid = w.ItemGrid();
        const QModelIndex at
            = grid->model()->index(row, grid->Columns().IndexOf(QString::fromLatin1(field)));
        return grid->visualRect(at).center();
    };
    const auto click = [&](TFrmHin &w, int row, const char *field) {
        QTest::mouseClick(w.ItemGrid()->viewport(), Qt::LeftButton, {}, cell(w, row, field));
    };
    const auto key = [](Qt::Key k) {
        return [k](TFrmHin &) { QTest::keyClick(QApplication::focusWidget(), k); };
    };
    const RoadAfterTheBox roads[] = {
        {"Enter", key(Qt::Key_Return)},
        {"Down", key(Qt::Key_Down)},
        {"Up", key(Qt::Key_Up)},
        {"a click on another row", [&](TFrmHin &w) { click(w, 1, "fTanka"); }},
        {"a click on another cell", [&](TFrmHin &w) { click(w, 0, "fMei"); }},
        {"the pop-up's 行挿入", [](TFrmHin &w) { choosePopUpItem(w, "MnIns"); }},
        {"the navigator's post",
         [](TFrmHin &w) {
             testsupport::child<DBNavigator>(&w, "DBNav1")->BtnClick(DBNavigator::Post);
         }},
        {"行 mode", [](TFrmHin &w) { testsupport::child<QToolButton>(&w, "SpGyoSel")->click(); }},
        {"closing the window", [](TFrmHin &w) { w.close(); }},
    };
    for (const RoadAfterTheBox &road : roads) {
        SCOPED_TRACE(road.name);
        auto w = open();
        w->show();
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        TZMGrid *grid = w->ItemGrid();
        ASSERT_TRUE(w->TblHin.FindKey({1002}));
        grid->setFocus();
        click(*w, 0, "fTanka");
        ASSERT_EQ(w->TblHin.FieldByName("fCD").AsInteger(), 1001);
        anotherProgramDeletes(1001);
        dialogs.boxes.clear();
        dialogs.onBox = [&w](const ui::MessageBoxInfo &) { showAsABoxDoes(w.get()); };
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
        dialogs.onBox = {};
        ASSERT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
        EXPECT_TRUE(dialogs.boxes[0].text.contains(
            QStringLiteral("レコードは他のユーザーに削除されています。")));
        EXPECT_EQ(w->TblHin.State(), DataSetState::Browse);
        EXPECT_EQ(shownPrice(*w), QStringLiteral("800"));

        road.take(*w);
        EXPECT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
        EXPECT_NE(w->TblHin.State(), DataSetState::Edit);
        w->close();
        EXPECT_EQ(itemField(1002, "fTanka").toDouble(), 800);
        EXPECT_EQ(itemField(1003, "fTanka").toDouble(), 300);
        if (!itemCodes().contains(1001)) // 行挿入 stores a new item in its place
            addItem(1001, {{"fTanka", 1500.0}});
    }
}

// A key as the window system delivers it: its press and its release each go where the focus
// is then (the release of a key whose press closed the cell editor reaches the grid), and each
// event is built in the one place the platform builds them, so that an event stands where the
// last one stood.
void keyAsThePlatformSendsIt(QWidget *window, Qt::Key key)
{
    alignas(QKeyEvent) static unsigned char place[sizeof(QKeyEvent)];
    const QString text
        = key >= Qt::Key_0 && key <= Qt::Key_9 ? QString(QChar(int(key))) : QString();
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        auto *event = new (place) QKeyEvent(type, key, Qt::NoModifier, text);
        QWidget *focus = QApplication::focusWidget();
        QApplication::sendEvent(focus ? focus : window->focusWidget(), event);
        event->~QKeyEvent();
    }
}

// Both users are on item 90001, the last: B deletes it and A types 5 at its price, which the
// box refuses. Whatever A does next, nothing of the refused edit is left in the grid: a row A
// appends or inserts starts empty, and the item B deleted stays deleted.
TEST_F(TwoUsersTest, AnItemAnotherUserDeletedStaysDeletedWhateverFollowsTheBox)
{
    addClass(90, 100);
    addItem(90001, {{"fTanka", 900.0}});
    addItem(90002, {{"fTanka", 100.0}});
    anotherProgramDeletes(1001);
    anotherProgramDeletes(1002);
    std::unique_ptr<TFrmHin> w;
    const auto key = [&w](Qt::Key k) { keyAsThePlatformSendsIt(w.get(), k); };
    // A row the user has not typed into shows no code and holds none.
    const auto emptyIfNew = [](TFrmHin &w) {
        if (w.TblHin.State() != DataSetState::Insert)
            return;
        EXPECT_TRUE(w.TblHin.FieldByName("fCD").IsNull())
            << w.TblHin.FieldByName("fCD").AsString().toStdString();
        TZMGrid *grid = w.ItemGrid();
        EXPECT_EQ(grid->model()
                      ->index(grid->currentIndex().row(), grid->Columns().IndexOf("fCD"))
                      .data()
                      .toString()
                      .trimmed(),
                  QString());
    };
    const RoadAfterTheBox roads[] = {
        {"Down, Up",
         [&](TFrmHin &w) {
             key(Qt::Key_Down);
             emptyIfNew(w);
             key(Qt::Key_Up);
         }},
        {"Down, Down",
         [&](TFrmHin &w) {
             key(Qt::Key_Down);
             emptyIfNew(w);
             key(Qt::Key_Down);
         }},
        {"the pop-up's 行挿入, Escape", // its row takes the code proposed before 90002
         [&](TFrmHin &w) {
             choosePopUpItem(w, "MnIns");
             key(Qt::Key_Escape);
         }},
        {"行 mode", [](TFrmHin &w) { testsupport::child<QToolButton>(&w, "SpGyoSel")->click(); }},
        {"closing the window", [](TFrmHin &w) { w.close(); }},
    };
    for (const RoadAfterTheBox &road : roads) {
        SCOPED_TRACE(road.name);
        w = open();
        w->show();
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        TZMGrid *grid = w->ItemGrid();
        ASSERT_TRUE(w->TblHin.FindKey({90001}));
        grid->SetSelectedField(QStringLiteral("fTanka"));
        grid->setFocus();
        key(Qt::Key_F2); // the editor open, as a click on the cell leaves it
        anotherProgramDeletes(90001);
        dialogs.boxes.clear();
        key(Qt::Key_5);
        ASSERT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
        EXPECT_TRUE(dialogs.boxes[0].text.contains(
            QStringLiteral("レコードは他のユーザーに削除されています。")));

        road.take(*w);
        EXPECT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
        w->close();
        EXPECT_FALSE(itemCodes().contains(90001));
        EXPECT_EQ(itemField(90002, "fTanka").toDouble(), 100);
        for (const int code : itemCodes())
            if (code != 90002)
                anotherProgramDeletes(code);
        addItem(90001, {{"fTanka", 900.0}});
        w.reset();
    }
}

// A types 5555 while another program stores 7777 without holding the record: A's save is
// refused in words that say so, and A's window shows 7,777, which stays stored.
TEST_F(TwoUsersTest, ASaveAfterAnotherProgramChangedTheItemIsRefusedAndShowsTheStoredItem)
{
    auto w = open();
    w->show();
    QLineEdit *editor = typePrice(*w, QStringLiteral("5555"));
    ASSERT_TRUE(editor);
    anotherProgramWritesThePrice(7777);
    QTest::keyClick(editor, Qt::Key_Down);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(
        QStringLiteral("\r\nレコードは他のユーザーに変更されています。変更後の内容を表示します。")))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_EQ(w->TblHin.State(), DataSetState::Browse);
    EXPECT_EQ(shownPrice(*w), QStringLiteral("7,777"));
    EXPECT_EQ(itemField(1001, "fTanka").toDouble(), 7777);
}

// The window read item 1001 before another program changed it: starting to edit the price
// shows the stored price, in the cell and in its editor.
TEST_F(TwoUsersTest, StartingAnEditReadsTheItemAfresh)
{
    auto w = open();
    w->show();
    ASSERT_TRUE(w->TblHin.FindKey({1001}));
    EXPECT_EQ(shownPrice(*w), QStringLiteral("1,500"));
    anotherProgramWritesThePrice(7777);
    TZMGrid *grid = w->ItemGrid();
    grid->SetSelectedField(QStringLiteral("fTanka"));
    grid->edit(grid->currentIndex());
    ASSERT_TRUE(grid->InplaceEditor());
    EXPECT_EQ(grid->InplaceEditor()->text(), QStringLiteral("7777"));
    EXPECT_EQ(shownPrice(*w), QStringLiteral("7,777"));
}

} // namespace
