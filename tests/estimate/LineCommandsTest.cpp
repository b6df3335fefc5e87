/*
 * Drives the line commands of an estimate window (level moves, delete, undo, special lines, copy
 * and paste, zero-line deletion, recalculation) by menu item, shortcut and dialog, then checks
 * what was stored. A test writes lines straight into the work tables, puts a level on the grid,
 * triggers the command, and compares table contents, cover total and window state with worked
 * figures. Answers to message boxes and handlers for prompts must be set up before the command
 * that raises them. The flags UndoAvailable and PasteAvailable, the clipboard, BackupDir and the
 * backup delay lie outside the windows, so they carry over from one window to another. Two
 * parameterised suites reuse the same helpers for tables of cases.
 */
#include "LineFixture.h"

#include "core/controls/ZMGrid.h"
#include "estimate/DelMeisai.h"
#include "estimate/Saikeisan.h"
#include "files/Zmio7.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "tools/ui/pasteopt.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <string_view>
#include <utility>

namespace {

// The readers here open their own Table on the work folder at each call, so a check sees the
// stored records and not the edit buffer or cached rows of the window under test.
class LineCommandsTest : public LineFixture {
protected:
    // An item line of that estimate quantity (and cost quantity) and price, cost price 0.
    void line(TFrmMis *w, int level, int row, const char *code, const char *quantity = "1",
              const char *price = "0", const QVariantMap &more = {})
    {
        // The quantity goes into both fMSu and fGSu. On a subtotal line the same two fields hold
        // the first and last row of its range, so subtotals have to override fGSu through the
        // extra values.
        QVariantMap values {{"fMSu", QString::fromLatin1(quantity)},
                            {"fGSu", QString::fromLatin1(quantity)},
                            {"fMTan", QString::fromLatin1(price)},
                            {"fMGen", QStringLiteral("0")}};
        // Extra values win over the defaults because they are assigned to the same keys
        // afterwards: quantity "1" with fGSu "2" stores fMSu 1 and fGSu 2, which is the range 1-2
        // on a subtotal.
        for (auto it = more.begin(); it != more.end(); ++it)
            values[it.key()] = it.value();
        // The qualification is needed: this line() hides the one of the base class, and an
        // unqualified call would find only this signature, which takes no map as its fifth
        // argument.
        LineFixture::line(w, level, row, code, values);
    }

    QString field(TFrmMis *window, int level, int row, const char *name) const
    {
        Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        if (!lines.FindKey({window->Key(), level, row}))
            return QStringLiteral("<none>");
        return lines.FieldByName(name).AsString();
    }

    // The total is read from the stored cover record, so it shows what a command has rolled up and
    // written, independent of the labels in the window.
    double coverTotal(TFrmMis *window) const
    {
        Table cover(folders.work, QStringLiteral("Z9KENMEI.DB"));
        cover.Open();
        cover.FindKey({window->Key()});
        return cover.FieldByName("fKin").AsFloat();
    }

    // Three levels: 0 holds the level rows of 1 and 2; 1 holds an item and the level row of 3.
    // Item amounts: 2 × 1000 in level 1, 3 × 500 and 1 × 250 in level 3, 1 × 100 in level 2.
    TFrmMis *threeLevels()
    {
        TFrmMis *w = NewEstimate(*FrmDbm);
        addLevel(w, 1, 0);
        addLevel(w, 2, 0);
        addLevel(w, 3, 1);
        // A level row carries the number of the level it opens as its code, here "1" for level 1,
        // while its name is given explicitly. Item lines use codes such as 1001 and keep the name
        // the fixture gives them.
        line(w, 0, 1, "1", "1", "0", {{"fMei", QStringLiteral("A工事")}});
        line(w, 0, 2, "2", "1", "0", {{"fMei", QStringLiteral("B工事")}});
        line(w, 1, 1, "1001", "2", "1000");
        line(w, 1, 2, "3", "1", "0", {{"fMei", QStringLiteral("C工事")}});
        line(w, 3, 1, "1002", "3", "500");
        line(w, 3, 2, "1003", "1", "250");
        line(w, 2, 1, "1004", "1", "100");
        // The lines were written without rolling anything up, so the totals are calculated once
        // from the top: 2000 in level 1, 1500 + 250 in level 3 and 100 in level 2 make 3850. The
        // window's cover is then refreshed, because the calculation ran outside its data set.
        dbm->RecalcLevel(w->Key(), 0, 1, 0);
        w->Document().TblKen.Refresh();
        return w;
    }

    // Chooses rows of the level on show, so showLines() has to come first. An empty list just
    // clears the choice; otherwise the record stays on the last row listed, which is then the
    // current line for the next command.
    void choose(TFrmMis *window, std::initializer_list<int> rows)
    {
        DBGrid *grid = window->ui->DBGrd1;
        grid->SelectedRows().Clear();
        for (int row : rows) {
            // Choosing works on the current record, so the cursor has to move to the row before it
            // can be marked.
            window->Document().TblMei.FindKey({window->Key(), window->ShownLevel(), row});
            grid->SelectedRows().SetCurrentRowSelected(true);
        }
    }
};

// ---- Level moves ---------------------------------------------------------------------------

// 上の階層へ and 下の階層へ are bound like every command of the window: opening the 見積書
// menu enables them by the shown level and line, and their shortcuts keep working after it.
TEST_F(LineCommandsTest, LevelMovesStayAliveOnceTheEstimateMenuHasOpened)
{
    TFrmMis *w = shownNewEstimate();
    addLevel(w, 1, 0);
    line(w, 0, 1, "1", "1", "0", {{"fMei", QStringLiteral("A工事")}});
    line(w, 1, 1, "1001", "2", "1000");
    showLines(w, 0); // on the level row of level 1
    w->ui->DBGrd1->setFocus();
    QMenu *menu = w->findChild<QMenu *>(QStringLiteral("K1"));
    ASSERT_TRUE(menu);
    // popup() returns at once, and showing the menu is what runs the enabling code. Hiding it
    // straight away closes the popup again, so that it does not take the key presses that follow.
    const auto openMenu = [menu] {
        menu->popup(QPoint());
        menu->hide();
    };
    QAction *up = w->Item("MnUeKai");
    QAction *down = w->Item("MnSitaKai");

    openMenu();
    EXPECT_FALSE(up->isEnabled()); // nothing above the top level
    EXPECT_TRUE(down->isEnabled());
    // A shortcut fires only while its action is enabled, so arriving in level 1 proves that the
    // enabling done by the menu outlives the menu.
    QTest::keyClick(w->ui->DBGrd1, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(w->ShownLevel(), 1);

    // The menu is opened again because the enabling belongs to the level shown at that moment:
    // going up was disabled at the top and must become possible in level 1.
    openMenu();
    EXPECT_TRUE(up->isEnabled());
    QTest::keyClick(w->ui->DBGrd1, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(w->ShownLevel(), 0);
}

// ---- Delete, undo, redo ---------------------------------------------------------------------

TEST_F(LineCommandsTest, UndoAlternatesWithRedoUntilALineIsTyped)
{
    TFrmMis *w = NewEstimate(*FrmDbm);
    for (int row = 1; row <= 3; ++row)
        line(w, 0, row, "1001", "1", "100");
    showLines(w, 0);
    w->Document().TblMei.FindKey({w->Key(), 0, 2});

    dialogs.boxAnswers = {ui::Answer::Yes};
    choosePopUpItem(w, "Delete2");
    EXPECT_EQ(dialogs.boxTexts(), QStringList {QStringLiteral("明細を削除しますか？")});
    // Names are made from the level and the row a line was created on, so they identify it after
    // renumbering: "2:品0-3" is the former third line, now on row 2.
    EXPECT_EQ(rowsOf(w, 0), (QStringList {"1:品0-1", "2:品0-3"}));
    EXPECT_TRUE(UndoAvailable);

    const QStringList before {"1:品0-1", "2:品0-2", "3:品0-3"};
    const QStringList after {"1:品0-1", "2:品0-3"};
    // One command serves both directions. The first call brings the deleted line back, the second
    // deletes it again and the third restores it, with the flag staying set throughout. The record
    // count checks that the window's own data set follows the table, 3, 2 and 3 rows.
    for (const QStringList &expected : {before, after, before}) {
        choosePopUpItem(w, "Undo2");
        EXPECT_EQ(rowsOf(w, 0), expected);
        EXPECT_TRUE(UndoAvailable);
        EXPECT_EQ(w->Document().TblMei.RecordCount(), expected.size());
    }

    // Typing into a line ends the alternation.
    w->Document().TblMei.Edit();
    // Entering edit mode is enough to end it; nothing has to be posted, so the edit can be
    // cancelled afterwards without leaving a change.
    EXPECT_FALSE(UndoAvailable);
    w->Document().TblMei.Cancel();
}

TEST_F(LineCommandsTest, DeleteAnsweredNoChangesNothingAndTakesNoSnapshot)
{
    TFrmMis *w = NewEstimate(*FrmDbm);
    line(w, 0, 1, "1001");
    showLines(w, 0);
    dialogs.boxAnswers = {ui::Answer::No};
    choosePopUpItem(w, "Delete2");
    EXPECT_EQ(rowsOf(w, 0).size(), 1);
    EXPECT_FALSE(UndoAvailable);
    // The snapshot file has to be absent as well as the flag unset: the question must be answered
    // before anything is saved for undo.
    EXPECT_FALSE(QFile::exists(zmio::UndoSnapshotPath(*FrmDbm, 1)));
}

TEST_F(LineCommandsTest, ChosenRowsGoTogetherAndTheRestIsNumberedWithoutGaps)
{
    TFrmMis *w = NewEstimate(*FrmDbm);
    for (int row = 1; row <= 6; ++row)
        line(w, 0, row, "1001");
    showLines(w, 0);
    // The choice has a gap on purpose. Rows 2, 3 and 5 go, so row 4 moves up by two to row 2 and
    // row 6 by three to row 3.
    choose(w, {2, 3, 5});
    dialogs.boxAnswers = {ui::Answer::Yes};
    choosePopUpItem(w, "Delete2");
    EXPECT_EQ(rowsOf(w, 0), (QStringList {"1:品0-1", "2:品0-4", "3:品0-6"}));
    // The deleted rows must not stay chosen, or the next command would start from a choice that no
    // longer matches the lines.
    EXPECT_EQ(w->ui->DBGrd1->SelectedRows().Count(), 0);
}

TEST_F(LineCommandsTest, DeletingALevelRowTakesItsSubTreeAndItsNode)
{
    TFrmMis *w = threeLevels();
    showLines(w, 0);
    w->Document().TblMei.FindKey({w->Key(), 0, 1});
    dialogs.boxAnswers = {ui::Answer::Yes};
    choosePopUpItem(w, "Delete2");
    EXPECT_EQ(rowsOf(w, 0), QStringList {"1:B工事"});
    // Deletion has to go down more than one step: level 3 hangs below level 1, not below the
    // deleted row's own level, and must be empty too.
    EXPECT_TRUE(rowsOf(w, 1).isEmpty());
    EXPECT_TRUE(rowsOf(w, 3).isEmpty());
    EXPECT_EQ(rowsOf("Z9KBN.DB", w->Key()), 1 + 1); // the root and level 2
    QTreeWidgetItem *root = w->ui->Tree1->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 1);
    // A tree node keeps its level number under UserRole, so this tells that the node left is the
    // one of level 2 and not just that one node is left.
    EXPECT_EQ(root->child(0)->data(0, Qt::UserRole).toInt(), 2);
    // 3850 less 2000 of level 1 and 1750 of level 3 leaves the 100 of level 2.
    EXPECT_DOUBLE_EQ(coverTotal(w), 100);
}

// ---- Special lines ---------------------------------------------------------------------------

// A special line by its menu item on a row inserted before row 2, on a row appended and over
// the row the grid stands on: stored where it stands, the rows and the sum range after it
// moved, the line count shown current. Rows 1 and 2 are items, row 3 subtotals them.
TEST_F(LineCommandsTest, SpecialLinesAreStoredWhereTheyStandFromTheirMenuItems)
{
    // How the grid stands when the item is triggered: in a new row opened before row 2, in a new
    // row after the last, or on the stored row 2, which is then overwritten.
    enum class Row { Inserted, Appended, Existing };
    const struct {
        const char *item;
        const char *code;
        Row row;
        // Expected "row:code" of the whole level. An insertion at row 2 falls inside the range
        // 1-2, so the subtotal moves from row 3 to 4 and its range grows to 1-3. Appending and
        // overwriting shift no row, so the range stays 1-2.
        QStringList codes;
        int subtotal; // the row of the subtotal that was there, and its range
        QString range;
    } cases[] = {
        {"MnRem", "91003", Row::Inserted, {"1:1001", "2:91003", "3:1002", "4:91001"}, 4, "1-3"},
        {"MnRem", "91003", Row::Appended, {"1:1001", "2:1002", "3:91001", "4:91003"}, 3, "1-2"},
        {"MnRem", "91003", Row::Existing, {"1:1001", "2:91003", "3:91001"}, 3, "1-2"},
        {"MnSyou", "91001", Row::Inserted, {"1:1001", "2:91001", "3:1002", "4:91001"}, 4, "1-3"},
        {"MnSyou", "91001", Row::Appended, {"1:1001", "2:1002", "3:91001", "4:91001"}, 3, "1-2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + std::to_string(int(c.row)));
        TFrmMis *w = NewEstimate(*FrmDbm);
        line(w, 0, 1, "1001", "1", "100");
        line(w, 0, 2, "1002", "1", "200");
        // The subtotal is stored with first row 1 and last row 2 in the two quantity fields, the
        // form in which the range is read back below.
        line(w, 0, 3, "91001", "1", "0",
             {{"fGSu", QStringLiteral("2")}, {"fGyoKu", 5}, {"fMei", QStringLiteral("小計")}});
        showLines(w, 0);
        Table &lines = w->Document().TblMei;
        lines.FindKey({w->Key(), 0, 2});
        if (c.row == Row::Inserted)
            lines.Insert();
        else if (c.row == Row::Appended)
            lines.Append();
        // The menu is opened after the row is prepared, because enabling depends on the state at
        // opening and trigger() does nothing on a disabled action.
        openMenu(w, "K1"); // the menu opens
        ASSERT_TRUE(w->Item(c.item)->isEnabled());
        w->Item(c.item)->trigger();
        // At this point the code is only in the record being edited. Post() stores it, and the
        // rows and the range are compared after that.
        EXPECT_EQ(lines.FieldByName("fHinCD").AsString(), QString::fromLatin1(c.code));
        lines.Post();
        EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
        EXPECT_EQ(rowsOf(w, 0, "fHinCD"), c.codes);
        EXPECT_EQ(field(w, 0, c.subtotal, "fMSu") + u'-' + field(w, 0, c.subtotal, "fGSu"),
                  c.range);
        EXPECT_EQ(w->ui->LGyo->text(), QString::number(c.codes.size()));
        EXPECT_TRUE(w->Document().IsModified());
        // The changes are dropped so that closing is not held up by a modified estimate, and the
        // recorded boxes are cleared so that the next case starts its check for no boxes from an
        // empty list.
        w->Document().ForgetChanges();
        ASSERT_TRUE(closeWindow(w));
        dialogs.boxes.clear();
    }
}

// ---- Copy and paste -------------------------------------------------------------------------

TEST_F(LineCommandsTest, ASubLevelCopiedIntoAnotherLevelCarriesItsTotalsAndUndoesAndRedoes)
{
    TFrmMis *w = threeLevels();
    EXPECT_DOUBLE_EQ(coverTotal(w), 2000 + 1500 + 250 + 100);

    showLines(w, 1);
    w->Document().TblMei.FindKey({w->Key(), 1, 2}); // the level row of C工事
    choosePopUpItem(w, "Copy2");
    EXPECT_TRUE(PasteAvailable);

    showLines(w, 2);
    w->Document().TblMei.FindKey({w->Key(), 2, 1});
    // On the last line the prompt asks where: before it.
    bool asked = false;
    // The handler is registered before the command because the prompt is modal: the paste does not
    // return until the prompt is closed. Rejecting it is the answer for pasting before the line,
    // and the flag proves that the prompt came up at all.
    whenShown<TFrmPst>([&asked](TFrmPst *prompt) {
        asked = true;
        prompt->reject();
    });
    choosePopUpItem(w, "Paste2");
    EXPECT_TRUE(asked);
    EXPECT_EQ(rowsOf(w, 2), (QStringList {"1:C工事", "2:品2-1"}));
    // The code of the pasted level row is the number of the level created for the copy. It must
    // not be 3, or both rows would open the same lines and a change below one would show below the
    // other.
    const int pasted = field(w, 2, 1, "fHinCD").toInt();
    EXPECT_NE(pasted, 3);
    EXPECT_EQ(rowsOf(w, pasted), (QStringList {"1:品3-1", "2:品3-2"}));
    EXPECT_EQ(w->CurrentLineNo(), 1);
    EXPECT_EQ(windowAccess(w).NextInsertLine(), 0);

    // Level 1 still counts 2000 and the original level 3 with 1750; the copy adds another 1750 to
    // level 2 beside its 100, which makes 5600.
    const double reference = 2000 + 1750 + 1750 + 100;
    EXPECT_DOUBLE_EQ(coverTotal(w), reference);
    // The everyday roll-up and the full recalculation agree.
    dbm->RecalcLevel(w->Key(), 0, 1, 0);
    EXPECT_DOUBLE_EQ(coverTotal(w), reference);

    choosePopUpItem(w, "Undo2");
    EXPECT_EQ(rowsOf(w, 2), QStringList {"1:品2-1"});
    EXPECT_TRUE(rowsOf(w, pasted).isEmpty());
    EXPECT_DOUBLE_EQ(coverTotal(w), 3850);
    choosePopUpItem(w, "Undo2");
    // The second undo works as a redo and must bring the sub-level back under the same number,
    // since the restored level row refers to it by that number.
    EXPECT_EQ(rowsOf(w, pasted), (QStringList {"1:品3-1", "2:品3-2"}));
    EXPECT_DOUBLE_EQ(coverTotal(w), reference);
    // The window shows what the tables hold: the level's lines and the new node.
    EXPECT_EQ(w->Document().TblMei.RecordCount(), 2);
    EXPECT_EQ(w->ui->LGyo->text(), QStringLiteral("2"));
    int nodes = 0;
    // Nodes with a parent are counted, which leaves out the root: levels 1, 2 and 3 and the pasted
    // one make 4.
    for (QTreeWidgetItemIterator node(w->ui->Tree1); *node; ++node)
        nodes += (*node)->parent() ? 1 : 0;
    EXPECT_EQ(nodes, 4);
}

// A level row pasted makes a new level; shown, then undone, the level is gone: the window goes
// to the root with its totals and node, and the grid shows the root's lines.
TEST_F(LineCommandsTest, AnUndoThatTakesTheShownLevelAwayShowsTheRoot)
{
    TFrmMis *w = threeLevels();
    main->show();
    showLines(w, 0);
    DBGrid *grid = w->ui->DBGrd1;
    w->Document().TblMei.FindKey({w->Key(), 0, 2}); // B工事, level 2
    choosePopUpItem(w, "Copy2");
    // Row 1 is not the last line, so the paste goes before it without a prompt and no handler is
    // needed.
    w->Document().TblMei.FindKey({w->Key(), 0, 1});
    choosePopUpItem(w, "Paste2");
    ASSERT_EQ(rowsOf(w, 0), (QStringList {"1:B工事", "2:A工事", "3:B工事"}));
    const int pasted = field(w, 0, 1, "fHinCD").toInt();
    ASSERT_NE(pasted, 2);
    grid->setFocus();
    // The pasted level is entered by shortcut so that it is the one on show when the undo removes
    // it, lines and node together.
    QTest::keyClick(grid, Qt::Key_D, Qt::ControlModifier); // 下の階層へ
    ASSERT_EQ(w->ShownLevel(), pasted);

    openMenu(w, "Edit1");
    ASSERT_TRUE(w->Item("Undo1")->isEnabled());
    w->Item("Undo1")->trigger();
    EXPECT_EQ(rowsOf(w, 0), (QStringList {"1:A工事", "2:B工事"}));
    EXPECT_EQ(w->ShownLevel(), 0);
    EXPECT_EQ(w->ui->LTitle1->text(), QStringLiteral("合  計"));
    // The label is formatted for reading, so thousands separators and padding are removed before
    // comparing: 2000 + 1750 + 100 without the copy.
    EXPECT_EQ(w->ui->LKin->text().remove(u',').trimmed(), QStringLiteral("3850"));
    EXPECT_EQ(w->ui->Tree1->currentItem(), w->ui->Tree1->topLevelItem(0));
    EXPECT_EQ(w->Document().TblMei.RecordCount(), 2);
    // The record count alone could match another level, so the level number on the current record
    // is checked too; it has to be the root's 0.
    EXPECT_EQ(w->Document().TblMei.FieldByName("fKouNo").AsInteger(), 0);
}

TEST_F(LineCommandsTest, PastePlacesByTheCurrentLineAndRefusesSeveralChosenRows)
{
    TFrmMis *w = NewEstimate(*FrmDbm);
    for (int row = 1; row <= 3; ++row)
        line(w, 0, row, "1001");
    showLines(w, 0);
    w->Document().TblMei.FindKey({w->Key(), 0, 1});
    choosePopUpItem(w, "Copy2");

    // Not the last line: before it, without asking.
    w->Document().TblMei.FindKey({w->Key(), 0, 2});
    choosePopUpItem(w, "Paste2");
    EXPECT_EQ(rowsOf(w, 0), (QStringList {"1:品0-1", "2:品0-1", "3:品0-2", "4:品0-3"}));

    // The last line, answered 行末に貼り付ける: after it.
    w->Document().TblMei.FindKey({w->Key(), 0, 4});
    whenShown<TFrmPst>([](TFrmPst *prompt) { child<QPushButton>(prompt, "Button1")->click(); });
    choosePopUpItem(w, "Paste2");
    EXPECT_EQ(rowsOf(w, 0).last(), QStringLiteral("5:品0-1"));

    choose(w, {1, 2});
    // The popup and the Edit menu hold separate actions for the same command, so each is opened
    // and checked on its own.
    openPopUp(w);
    EXPECT_FALSE(w->PopMn2->findChild<QAction *>(QStringLiteral("Paste2"))->isEnabled());
    openMenu(w, "Edit1");
    EXPECT_FALSE(w->Item("Paste1")->isEnabled());
    EXPECT_EQ(rowsOf(w, 0).size(), 5);
}

// After a paste the grid stands on the first pasted line, and the row clicked before the paste
// is no longer chosen: 削除 then takes the pasted line, not that row. Before a line and after
// the last (the prompt answered 行末に貼り付ける) alike.
TEST_F(LineCommandsTest, APasteLeavesTheGridOnTheFirstPastedLineAndNothingElseChosen)
{
    TFrmMis *w = shownNewEstimate();
    for (int row = 1; row <= 3; ++row)
        line(w, 0, row, "1001");
    showLines(w, 0);
    DBGrid *grid = w->ui->DBGrd1;
    // Uses a real mouse click, because the row chosen by clicking is the state under test. The
    // cell is scrolled into view first so that its rectangle lies in the viewport, and model rows
    // count from 0 while line numbers count from 1.
    const auto click = [&](int row) {
        const QModelIndex cell
            = grid->model()->index(row - 1, grid->Columns().IndexOf(QStringLiteral("fMei")));
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        QApplication::processEvents();
    };
    click(1);
    choosePopUpItem(w, "Copy2");

    // Row 2 is not the last, so the copy lands on row 2; row 3 is the last and the copy goes after
    // it, on row 4. Deleting the pasted line restores the original three, so the second case
    // starts from the same lines as the first.
    const struct {
        int clicked;
        bool atTheEnd; // the prompt's 行末に貼り付ける
        int pasted;
        QStringList afterDelete;
    } cases[] = {{2, false, 2, {"1:品0-1", "2:品0-2", "3:品0-3"}},
                 {3, true, 4, {"1:品0-1", "2:品0-2", "3:品0-3"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.clicked);
        click(c.clicked);
        ASSERT_EQ(grid->SelectedRows().Count(), 1);
        if (c.atTheEnd)
            whenShown<TFrmPst>(
                [](TFrmPst *prompt) { child<QPushButton>(prompt, "Button1")->click(); });
        choosePopUpItem(w, "Paste2");
        QApplication::processEvents();
        EXPECT_EQ(w->CurrentLineNo(), c.pasted);
        EXPECT_EQ(grid->currentIndex().row(), c.pasted - 1);
        // The grid's list of chosen rows and Qt's selection model are checked separately: a row
        // left in either could still look chosen or be taken by the deletion that follows.
        EXPECT_EQ(grid->SelectedRows().Count(), 0);
        EXPECT_TRUE(grid->selectionModel()->selectedRows().isEmpty());

        dialogs.boxAnswers = {ui::Answer::Yes};
        choosePopUpItem(w, "Delete2");
        EXPECT_EQ(rowsOf(w, 0), c.afterDelete);
    }
}

TEST_F(LineCommandsTest, AnEmptyLevelPastesFromRowOneAndACopyReachesAnotherWindow)
{
    TFrmMis *first = NewEstimate(*FrmDbm);
    line(first, 0, 1, "1001", "2", "300");
    dbm->RecalcLevel(first->Key(), 0, 1, 0);
    showLines(first, 0);
    choosePopUpItem(first, "Copy2");

    // The second estimate has no lines at all, so there is no current line to paste before or
    // after. Paste is enabled there although nothing was copied in that window.
    TFrmMis *second = showLines(NewEstimate(*FrmDbm), 0);
    openMenu(second, "Edit1");
    EXPECT_TRUE(second->Item("Paste1")->isEnabled());
    choosePopUpItem(second, "Paste2");
    EXPECT_EQ(rowsOf(second, 0), QStringList {"1:品0-1"});
    EXPECT_DOUBLE_EQ(coverTotal(second), 600);
}

// Lines pasted from an estimate at 8 %, tax mode 1 and amounts truncated into one at 10 %,
// tax mode 3 (tax in the prices) and amounts half up take that estimate's figures for what
// follows from their prices: 税込単価 550 for 500, the level row's 748 for 2.5 × 299. 再計算
// then moves nothing, neither a typed figure nor a total.
TEST_F(LineCommandsTest, PastedLinesTakeTheTargetEstimatesFiguresAndARecalculationKeepsThem)
{
    TFrmMis *source = NewEstimate(*FrmDbm);
    setCover(source, "fZRitsu", 8);
    setCover(source, "fZSyori", QStringLiteral("1"));
    setCover(source, "fKinHa", 2);
    addLevel(source, 1, 0);
    line(source, 0, 1, "1001", "10", "500");
    line(source, 0, 2, "1", "1", "0", {{"fMei", QStringLiteral("A工事")}});
    line(source, 1, 1, "1002", "2.5", "299");
    dbm->RecalcLevel(source->Key(), 0, 1, 0);
    // Conditions for the rest of the test: 500 with 8 % is 540, and 2.5 × 299 = 747.5 is cut to
    // 747. If the source held the target's figures already, the paste would prove nothing.
    ASSERT_EQ(field(source, 0, 1, "fSouTan"), QStringLiteral("540"));
    ASSERT_EQ(field(source, 0, 2, "fKin"), QStringLiteral("747"));
    showLines(source, 0);
    choose(source, {1, 2});
    choosePopUpItem(source, "Copy2");

    TFrmMis *target = showLines(NewEstimate(*FrmDbm), 0);
    setCover(target, "fZRitsu", 10);
    setCover(target, "fZSyori", QStringLiteral("3"));
    setCover(target, "fKinHa", 1);
    choosePopUpItem(target, "Paste2");
    const int level = field(target, 0, 2, "fHinCD").toInt();
    ASSERT_GT(level, 0);
    // The figures of every pasted line, typed and derived, and the cover's total.
    const auto figures = [&] {
        QStringList all;
        for (const auto &[lvl, row] : {std::pair {0, 1}, std::pair {0, 2}, std::pair {level, 1}}) {
            for (const char *name :
                 {"fMSu", "fGSu", "fMTan", "fMGen", "fSouTan", "fKin", "fSouKin"})
                all << QStringLiteral("%1.%2.%3=").arg(lvl).arg(row).arg(QLatin1String(name))
                        + field(target, lvl, row, name);
        }
        return all << QString::number(coverTotal(target));
    };
    EXPECT_EQ(field(target, 0, 1, "fMTan"), QStringLiteral("500"));
    // The typed price stays 500 while the derived figures are made anew: 500 with 10 % is 550,
    // times 10 is 5500, and 747.5 rounds half up to 748. The cover total counts the 10 × 500
    // without that tax.
    EXPECT_EQ(field(target, 0, 1, "fSouTan"), QStringLiteral("550"));
    EXPECT_EQ(field(target, 0, 1, "fSouKin"), QStringLiteral("5500"));
    EXPECT_EQ(field(target, level, 1, "fKin"), QStringLiteral("748"));
    EXPECT_EQ(field(target, 0, 2, "fKin"), QStringLiteral("748"));
    EXPECT_DOUBLE_EQ(coverTotal(target), 5000 + 748);
    const QStringList pasted = figures();

    // The recalculation dialog is confirmed as it opens, and the figures are compared as text,
    // field by field, so that even a change of notation would show.
    whenShown<TFrSai1>([](TFrSai1 *dialog) { child<QPushButton>(dialog, "Button1")->click(); });
    target->K11Click(true);
    EXPECT_EQ(figures(), pasted);
}

TEST_F(LineCommandsTest, CutCopiesThenDeletesWithoutAsking)
{
    TFrmMis *w = NewEstimate(*FrmDbm);
    line(w, 0, 1, "1001");
    line(w, 0, 2, "1002");
    showLines(w, 0);
    w->Document().TblMei.FindKey({w->Key(), 0, 1});
    choosePopUpItem(w, "Cut2");
    // Deleting asks first, but cutting must not; no answer is queued, and the list of boxes has to
    // stay empty.
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    EXPECT_EQ(rowsOf(w, 0), QStringList {"1:品0-2"});
    w->Document().TblMei.FindKey({w->Key(), 0, 1});
    // One line is left, so it is also the last and the prompt appears. Accepting it means after
    // the line, which puts the cut line on row 2.
    whenShown<TFrmPst>([](TFrmPst *prompt) { prompt->accept(); });
    choosePopUpItem(w, "Paste2");
    EXPECT_EQ(rowsOf(w, 0), (QStringList {"1:品0-2", "2:品0-1"}));
}

TEST_F(LineCommandsTest, SelectAllChoosesEveryLineOfTheLevel)
{
    TFrmMis *w = NewEstimate(*FrmDbm);
    for (int row = 1; row <= 4; ++row)
        line(w, 0, row, "1001");
    showLines(w, 0);
    choosePopUpItem(w, "SelectAll2");
    EXPECT_EQ(w->ui->DBGrd1->SelectedRows().Count(), 4);
}

// ---- Enabling -------------------------------------------------------------------------------

struct EnablingCase {
    const char *name;
    bool lines; // the level has a line
    bool paste; // PasteAvailable
    bool undo; // UndoAvailable
    int chosen; // rows chosen
    // Expected states. Cut, copy, delete and select all share one value, since they depend only on
    // the level having lines; paste and undo have their own.
    bool cutCopyDelete, pasteOn, undoOn;
};

// Runs the same body once per case, with the helpers of the line tests available.
class EditEnablingTest : public LineCommandsTest,
                         public ::testing::WithParamInterface<EnablingCase> { };

TEST_P(EditEnablingTest, RowChoosingState)
{
    const EnablingCase c = GetParam();
    TFrmMis *w = NewEstimate(*FrmDbm);
    if (c.lines) {
        for (int row = 1; row <= 3; ++row)
            line(w, 0, row, "1001");
    }
    showLines(w, 0);
    if (c.chosen > 0) {
        choose(w, {});
        for (int row = 1; row <= c.chosen; ++row) {
            w->Document().TblMei.FindKey({w->Key(), 0, row});
            w->ui->DBGrd1->SelectedRows().SetCurrentRowSelected(true);
        }
    }
    // The two flags are set by hand just before the menu opens, after the lines and the choice are
    // prepared, so that nothing done in the set-up decides the outcome.
    PasteAvailable = c.paste;
    UndoAvailable = c.undo;
    openMenu(w, "Edit1");
    for (const char *name : {"Cut1", "Copy1", "Delete1", "SelectAll1"})
        EXPECT_EQ(w->Item(name)->isEnabled(), c.cutCopyDelete) << name;
    EXPECT_EQ(w->Item("Paste1")->isEnabled(), c.pasteOn);
    EXPECT_EQ(w->Item("Undo1")->isEnabled(), c.undoOn);
    openPopUp(w);
    EXPECT_EQ(
        child<QMenu>(w, "PopMn2")->findChild<QAction *>(QStringLiteral("Paste2"))->isEnabled(),
        c.pasteOn);
}

// "twoChosen" differs from "paste" in the number of chosen rows, and that alone turns paste off.
// "emptyPaste" shows that paste needs no line in the level, unlike cut and copy.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditEnablingTest,
    ::testing::Values(EnablingCase {"empty", false, false, false, 0, false, false, false},
                      EnablingCase {"lines", true, false, true, 0, true, false, true},
                      EnablingCase {"paste", true, true, false, 1, true, true, false},
                      EnablingCase {"twoChosen", true, true, false, 2, true, false, false},
                      EnablingCase {"emptyPaste", false, true, false, 0, false, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LineCommandsTest, TheSummaryPageOffersOnlyPasteOfText)
{
    TFrmMis *w = NewEstimate(*FrmDbm);
    line(w, 0, 1, "1001");
    // Entering the page asks for the summary's conditions first.
    testsupport::whenShown<QDialog>([](QDialog *conditions) { conditions->reject(); });
    w->ui->PgcMis->setCurrentWidget(w->ui->Tbs4);
    // Paste on this page follows the system clipboard: off while it is empty, on once it holds
    // text. The other commands stay off in both rounds although the estimate has a line.
    for (const bool text : {false, true}) {
        if (text)
            QApplication::clipboard()->setText(QStringLiteral("x"));
        else
            QApplication::clipboard()->clear();
        openMenu(w, "Edit1");
        EXPECT_EQ(w->Item("Paste1")->isEnabled(), text);
        for (const char *name : {"Cut1", "Copy1", "Delete1"})
            EXPECT_FALSE(w->Item(name)->isEnabled()) << name;
    }
}

// ---- Zero lines -----------------------------------------------------------------------------

TEST_F(LineCommandsTest, TheZeroLineDialogNeedsACondition)
{
    TFrDelMei dialog;
    auto *ok = child<QPushButton>(&dialog, "BtOk");
    auto *quantity = child<QCheckBox>(&dialog, "CbSu");
    auto *price = child<QCheckBox>(&dialog, "CbTan");
    EXPECT_TRUE(quantity->isChecked());
    EXPECT_FALSE(price->isChecked());
    // Quantity is the only box ticked at the start, so one click leaves no condition and OK goes
    // off; ticking price alone is enough to bring it back.
    quantity->click();
    EXPECT_FALSE(ok->isEnabled());
    price->click();
    EXPECT_TRUE(ok->isEnabled());
}

struct ZeroCase {
    const char *name;
    // The states given to the two boxes of the dialog; in each case at least one is set, as OK
    // needs a condition.
    bool byQuantity, byPrice;
    QStringList rows; // what stays, "row:name"
    QString subtotal; // "first-last" of the subtotal, or "" when it went
};

class ZeroLinesTest : public LineCommandsTest, public ::testing::WithParamInterface<ZeroCase> { };

// Rows 1 and 3 have quantity 0, row 4 price 0; row 6 subtotals rows 2 to 5; row 7 is a note.
TEST_P(ZeroLinesTest, SubtotalRangesFollowTheDeletedRows)
{
    // With quantity alone, rows 1 and 3 go and rows 2, 4 and 5 become 1, 2 and 3, so the range 2-5
    // turns into 1-3 and the subtotal moves to row 4.
    const ZeroCase c = GetParam();
    TFrmMis *w = NewEstimate(*FrmDbm);
    line(w, 0, 1, "1001", "0", "100");
    line(w, 0, 2, "1002", "1", "100");
    line(w, 0, 3, "1003", "0", "100");
    line(w, 0, 4, "1004", "1", "0");
    line(w, 0, 5, "1005", "2", "100");
    // The subtotal has price 0 itself and the note below has no figures, yet both are expected to
    // stay: the conditions are not applied to these special lines.
    line(w, 0, 6, "91001", "2", "0",
         {{"fGSu", QStringLiteral("5")}, {"fGyoKu", 5}, {"fMei", QStringLiteral("小計")}});
    line(w, 0, 7, "91003", "", "", {{"fGyoKu", 6}, {"fMei", QStringLiteral("注")}});
    showLines(w, 0);
    whenShown<TFrDelMei>([&c](TFrDelMei *dialog) {
        child<QCheckBox>(dialog, "CbTan")->setChecked(c.byPrice);
        child<QCheckBox>(dialog, "CbSu")->setChecked(c.byQuantity);
        child<QPushButton>(dialog, "BtOk")->click();
    });
    w->Item("M1")->trigger();
    EXPECT_EQ(rowsOf(w, 0), c.rows);
    EXPECT_TRUE(w->Document().IsModified());
    // The row of the subtotal is taken from the expected list, "4:小計" giving 4, so a case does not
    // have to state it twice. It stays 0 when no subtotal is expected.
    int subtotalRow = 0;
    for (const QString &row : c.rows) {
        if (row.endsWith(QStringLiteral("小計")))
            subtotalRow = row.section(u':', 0, 0).toInt();
    }
    if (c.subtotal.isEmpty()) {
        EXPECT_EQ(subtotalRow, 0);
    } else {
        ASSERT_GT(subtotalRow, 0);
        EXPECT_EQ(field(w, 0, subtotalRow, "fMSu") + u'-' + field(w, 0, subtotalRow, "fGSu"),
                  c.subtotal);
    }
}

// With both conditions rows 1, 3 and 4 go, leaving rows 2 and 5 as 1 and 2 and the range 1-2. With
// price alone only row 4 goes, from inside the range, so the first row stays 2 and the last drops
// from 5 to 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZeroLinesTest,
    ::testing::Values(
        ZeroCase {
            "quantity", true, false, {"1:品0-2", "2:品0-4", "3:品0-5", "4:小計", "5:注"}, "1-3"},
        ZeroCase {"both", true, true, {"1:品0-2", "2:品0-5", "3:小計", "4:注"}, "1-2"},
        ZeroCase {"price",
                  false,
                  true,
                  {"1:品0-1", "2:品0-2", "3:品0-3", "4:品0-5", "5:小計", "6:注"},
                  "2-4"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LineCommandsTest, ASubtotalWhoseWholeRangeGoesDisappearsAndSubLevelsAreCleanedToo)
{
    TFrmMis *w = NewEstimate(*FrmDbm);
    addLevel(w, 1, 0);
    line(w, 0, 1, "1", "1", "0", {{"fMei", QStringLiteral("A工事")}});
    line(w, 0, 2, "1001", "0", "100");
    // The range is 2-2, just the line with quantity 0, so nothing is left to add up once that line
    // goes.
    line(w, 0, 3, "91001", "2", "0",
         {{"fGSu", QStringLiteral("2")}, {"fGyoKu", 5}, {"fMei", QStringLiteral("小計")}});
    line(w, 1, 1, "1002", "0", "100");
    line(w, 1, 2, "1003", "1", "100");
    showLines(w, 0);
    // Accepted with the boxes as they open, that is by quantity only. The level row has price 0
    // but quantity 1 and therefore stays.
    whenShown<TFrDelMei>([](TFrDelMei *dialog) { dialog->accept(); });
    chooseItem(w, "M1");
    EXPECT_EQ(rowsOf(w, 0), QStringList {"1:A工事"});
    EXPECT_EQ(rowsOf(w, 1), QStringList {"1:品1-2"});
    EXPECT_DOUBLE_EQ(coverTotal(w), 100); // recalculated from the top
    EXPECT_FALSE(UndoAvailable); // the zero-line deletion takes no snapshot
}

// ---- Full recalculation ---------------------------------------------------------------------

TEST_F(LineCommandsTest, RecalculationOptionsEnableTogetherAndGiveTheCompositeOption)
{
    struct Case {
        bool ticked;
        const char *button;
        int option;
    };
    // The first case picks a button and then takes the tick away: the option must be 0 whichever
    // button is set.
    for (const Case c : {Case {false, "RbFuk3", 0}, Case {true, "RbFuk1", 1},
                         Case {true, "RbFuk2", 2}, Case {true, "RbFuk3", 3}}) {
        TFrSai1 dialog;
        auto *box = child<QCheckBox>(&dialog, "CbFuku1");
        EXPECT_FALSE(child<QRadioButton>(&dialog, "RbFuk2")->isEnabled());
        // The box is ticked first in all cases because the buttons are disabled until then; its
        // state for the case is set only after the button has been chosen.
        box->setChecked(true);
        EXPECT_TRUE(child<QRadioButton>(&dialog, "RbFuk2")->isEnabled());
        child<QRadioButton>(&dialog, c.button)->setChecked(true);
        box->setChecked(c.ticked);
        child<QPushButton>(&dialog, "Button1")->click();
        EXPECT_EQ(dialog.CompositeOption, c.option) << c.button;
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

TEST_F(LineCommandsTest, RecalculationFromTheMenuAsksAndCancelTakesNoSnapshot)
{
    TFrmMis *w = threeLevels();
    // Button2 cancels the dialog, and no snapshot may have been made by then, or an undo would be
    // offered for a recalculation that never ran.
    whenShown<TFrSai1>([](TFrSai1 *dialog) { child<QPushButton>(dialog, "Button2")->click(); });
    w->K11Click(true);
    EXPECT_FALSE(UndoAvailable);

    // The tax-included price comes back as the price with tax mode 3 from the menu only.
    setCover(w, "fZRitsu", 10);
    // With false the recalculation runs without the dialog, so no handler is registered for this
    // call.
    w->K11Click(false);
    setCover(w, "fZSyori", 3);
    Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
    lines.Open();
    lines.FindKey({w->Key(), 2, 1});
    lines.Edit();
    // Only the tax-included price is changed, directly in the table, so it disagrees with the
    // stored price of 100 and the test can tell which of the two the recalculation starts from.
    lines.FieldByName("fSouTan").SetAsFloat(220);
    lines.Post();
    lines.Close();
    whenShown<TFrSai1>([](TFrSai1 *dialog) { child<QPushButton>(dialog, "Button1")->click(); });
    w->K11Click(true);
    EXPECT_TRUE(UndoAvailable);
    // From the menu the tax-included price leads: 220 at 10 % comes back as 200. The item has
    // quantity 1, so the total becomes 2000 + 1750 + 200 = 3950.
    EXPECT_EQ(field(w, 2, 1, "fMTan").toDouble(), 200);
    EXPECT_DOUBLE_EQ(coverTotal(w), 2000 + 1750 + 200);

    // Without the menu the price leads, and 200 at 10 % gives the same 220, so neither figure
    // moves.
    w->K11Click(false);
    EXPECT_EQ(field(w, 2, 1, "fMTan").toDouble(), 200);
    EXPECT_EQ(field(w, 2, 1, "fSouTan").toDouble(), 220);
}

// 再計算 rewrites every line and its undo puts every line back as it was: the backup that
// follows either reads the lines behind the window, whose thread reads a few rows while the
// backup is taken, and the backup is the estimate as it stands.
TEST_F(LineCommandsTest, TheBackupAfterARecalculationOrItsUndoReadsTheLinesBehindTheWindow)
{
    constexpr int Lines = 400;
    TFrmMis *w = NewEstimate(*FrmDbm);
    for (int row = 1; row <= Lines; ++row)
        line(w, 0, row, "1001", "2", "100");
    showLines(w, 0);
    // The directory ends in a slash because the file name is appended to it directly.
    BackupDir = testsupport::freshDir(QStringLiteral("backup")) + u'/';
    const QString backup
        = BackupDir + QStringLiteral("~=") + w->Document().BackupName() + QStringLiteral(".zk7");
    // A delay of a minute keeps the pending backup from starting by itself, so it runs only when
    // FlushBackup() is called and the row count covers just that. The old delay is kept to be put
    // back at the end.
    const int delay = std::exchange(EstimateDocument::Seam.backupDelayMs, 60000);
    // One backup is taken and finished beforehand, so that the one pending after each step comes
    // from that step.
    w->Document().Backup();
    w->Document().FinishBackup();
    const auto lastAmount = [&backup] {
        const zmio::ReadResult r = zmio::ReadEstimateBytes(bytesOf(backup), zmio::Zk7Format(), {});
        return r.data.lines.isEmpty() ? QStringLiteral("<none>")
                                      : r.data.lines.last().value(u"fKin").toString();
    };
    // The last line's amount, in the table and in the backup: none before the recalculation,
    // which its undo puts back (a file keeps it as 0).
    const struct {
        const char *step;
        const char *amount;
        const char *backedUp;
    } steps[] = {{"recalculation", "200", "200"}, {"undo", "", "0"}};
    // The order matters: the undo step takes back the recalculation of the step before it.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        if (std::string_view(step.step) == "undo") {
            chooseItem(*w, "Undo1");
        } else {
            whenShown<TFrSai1>(
                [](TFrSai1 *dialog) { child<QPushButton>(dialog, "Button1")->click(); });
            chooseItem(*w, "K11");
        }
        ASSERT_EQ(field(w, 0, Lines, "fKin"), QString::fromLatin1(step.amount));
        ASSERT_TRUE(w->Document().BackupPending());
        // The counter is compared before and after the flush, so earlier reads do not count. Fewer
        // than 100 of the 400 lines may be stepped through; reading the whole level in this call
        // would exceed that.
        const qint64 read = Connection::rowsStepped();
        w->Document().FlushBackup();
        EXPECT_LT(Connection::rowsStepped() - read, Lines / 4);
        // The file is read only after the backup has finished, as the flush may return while the
        // lines are still being read behind the window.
        w->Document().FinishBackup();
        EXPECT_EQ(lastAmount(), QString::fromLatin1(step.backedUp));
        const QByteArray behind = bytesOf(backup);
        // A second backup is written directly from the estimate as it stands and must match the
        // first byte for byte, which shows that reading behind the window missed no change.
        zmio::BackupEstimate(*FrmDbm, w->Key(), w->Context());
        EXPECT_EQ(bytesOf(backup), behind);
    }
    // The delay and the directory are shared beyond this window, so both are put back for the
    // tests that follow.
    EstimateDocument::Seam.backupDelayMs = delay;
    BackupDir.clear();
}

// A recalculation that stops on a line that is no number gives the line table its handlers
// and its display back.
TEST_F(LineCommandsTest, ARecalculationStoppedByAnErrorAttachesItsHandlersAgain)
{
    TFrmMis *w = threeLevels();
    // The quantity cannot be turned into a number, which makes the calculation throw when it
    // reaches this line in level 2.
    line(w, 2, 2, "1005", "abc", "100");
    showLines(w, 2);
    int posts = 0;
    // The test puts its own counting handler in place before the recalculation, so it can tell
    // afterwards that this very handler is back and not merely some handler.
    w->Document().TblMei.BeforePost = [&posts](DataSet &) { ++posts; };
    bool validated = false;
    w->Document().TblKen.FieldByName("fZRitsu").OnValidate
        = [&validated](Field &) { validated = true; };
    EXPECT_ANY_THROW(w->K11Click(false));
    EXPECT_FALSE(w->Document().TblMei.ControlsDisabled());
    ASSERT_TRUE(w->Document().TblMei.BeforePost);
    // Calling the handler by hand gives a count of exactly 1: it is the one set above, and the
    // recalculation did not run it on the lines it posted before stopping.
    w->Document().TblMei.BeforePost(w->Document().TblMei);
    EXPECT_EQ(posts, 1);
    ASSERT_TRUE(w->Document().TblKen.FieldByName("fZRitsu").OnValidate);
}

} // namespace
