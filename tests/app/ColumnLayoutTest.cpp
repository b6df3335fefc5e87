/*
 * Checks how column layouts travel between layout files, the Z7Grid.DB rows of an estimate, its
 * line grid and the column dialog. GridLayoutTest shows a FakeEstimate inside a real main window,
 * makes it the current estimate and calls the layout routines directly, reading the result from
 * the table or the grid. ColumnDialogTest builds on that and works the dialog through its child
 * widgets, found by object name, as a user would. Rows are kept by estimate key and kind, so many
 * tests change one kind and look at what is left.
 */
#include "AppFixture.h"

#include "app/ZMmain.h"
#include "estimate/ColumnLayout.h"
#include "estimate/MeiIni2.h"
#include "platform/sys/IoError.h"
#include "support/CaseNames.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QtEndian>

namespace {

// The first count catalogue columns with widths rising from 10: columns(3) gives fGyoNo 10, fHinCD
// 11 and fMei 12. count must not exceed the catalogue.
QList<LayoutColumn> columns(int count)
{
    QList<LayoutColumn> list;
    for (int i = 0; i < count; ++i)
        list.append({ColumnCatalog()[size_t(i)].field, 10 + i});
    return list;
}

// ---- The current estimate's layout routines ---------------------------------------------

class GridLayoutTest : public AppFixture {
protected:
    void SetUp() override
    {
        // The base comes first: it creates the data module and the tables that the main window
        // uses.
        AppFixture::SetUp();
        main = std::make_unique<TFrmMain>();
        setMainWindowHost(main.get());
        // The MDI area wraps the estimate in a subwindow, which becomes its parent; TearDown has
        // to undo that.
        main->MdiClient()->addSubWindow(&estimate)->show();
        FrmMis = &estimate;
    }
    void TearDown() override
    {
        FrmMis = nullptr;
        // The estimate is a member of the fixture, not a heap object. Taking it out of its
        // subwindow keeps main.reset() from deleting it along with the window's children.
        main->MdiClient()->removeSubWindow(&estimate);
        main.reset();
        AppFixture::TearDown();
    }

    // fFldName of the rows of the estimate and kind, in fNo order.
    QStringList rows(int kind, const QString &key = QStringLiteral("FrmMis")) const
    {
        // A Table of its own reads what has been posted and moves no cursor of the data module.
        Table grd(work, QStringLiteral("Z7Grid.DB"));
        grd.Open();
        // Equal ends on the first two key fields leave just the rows of this estimate and kind.
        grd.SetRange({key, kind}, {key, kind});
        QStringList fields;
        for (grd.First(); !grd.Eof(); grd.Next())
            fields << grd.FieldByName(QStringLiteral("fFldName")).AsString();
        return fields;
    }

    QStringList gridFields() const
    {
        QStringList fields;
        for (int i = 0; i < estimate.grid.Columns().Count(); ++i)
            fields << estimate.grid.Columns()[i].FieldName();
        return fields;
    }

    // Returns the full path, ready to pass to LoadColumnFile.
    QString writeLayout(const QString &name, const QList<LayoutColumn> &layout) const
    {
        const QString path = work + name;
        ColumnLayoutFile::write(path, layout);
        return path;
    }

    FakeEstimate estimate;
    std::unique_ptr<TFrmMain> main;
};

// A shorter layout deletes the rows after it; an empty file changes nothing.
TEST_F(GridLayoutTest, LoadingAFileReplacesTheRowsOfTheKindOnly)
{
    layout::LoadColumnFile(*FrmDbm, writeLayout(QStringLiteral("Z8DRV2B.DAT"), columns(21)), 1);
    // Kind 2 is the control: its two rows must survive everything done to kind 1 below.
    layout::LoadColumnFile(*FrmDbm, writeLayout(QStringLiteral("Z8DRV2C.DAT"), columns(2)), 2);
    ASSERT_EQ(rows(1).size(), 21);

    // Three columns over 21: rows 4 to 21 have to go, not only the first three be overwritten.
    layout::LoadColumnFile(*FrmDbm, writeLayout(QStringLiteral("short.dat"), columns(3)), 1);
    EXPECT_EQ(
        rows(1),
        (QStringList {QStringLiteral("fGyoNo"), QStringLiteral("fHinCD"), QStringLiteral("fMei")}));
    layout::LoadColumnFile(*FrmDbm, writeLayout(QStringLiteral("empty.dat"), {}), 1);
    EXPECT_EQ(rows(1).size(), 3);
    // A missing file is treated like an empty one: the three rows stay.
    layout::LoadColumnFile(*FrmDbm, work + QStringLiteral("missing.dat"), 1);
    EXPECT_EQ(rows(1).size(), 3);
    EXPECT_EQ(rows(2).size(), 2);
}

TEST_F(GridLayoutTest, ColumnsTakeTheCatalogueRulesAndTaxIncludedOnesShowOnlyForMode3)
{
    // Five columns are loaded but four show, because fSouTan is left out while taxMode has its
    // initial value 1.
    layout::LoadColumns(*FrmDbm,
                        {{QStringLiteral("fGyoNo"), 28},
                         {QStringLiteral("fMei"), 200},
                         {QStringLiteral("fSouTan"), 70},
                         {QStringLiteral("fGen"), 70},
                         {QStringLiteral("fKaMei2"), 90}},
                        1);
    layout::ApplyLineGridColumns(*FrmDbm, 1);
    EXPECT_EQ(gridFields(),
              (QStringList {QStringLiteral("fGyoNo"), QStringLiteral("fMei"),
                            QStringLiteral("fGen"), QStringLiteral("fKaMei2")}));
    const DBGridColumns &grid = estimate.grid.Columns();
    // Positions are those of the shown columns: with fSouTan hidden, grid[2] is fGen and grid[3]
    // is fKaMei2.
    EXPECT_EQ(grid[1].Width(), 200);
    EXPECT_EQ(grid[1].TitleAlignment(), Qt::AlignLeft);
    EXPECT_EQ(grid[1].ImeMode(), ImeMode::Hiragana);
    EXPECT_FALSE(grid[1].ReadOnly());
    EXPECT_TRUE(grid[2].ReadOnly());
    EXPECT_EQ(grid[2].TitleAlignment(), Qt::AlignHCenter);
    EXPECT_EQ(grid[2].ImeMode(), ImeMode::Closed);
    EXPECT_EQ(grid[3].ImeMode(), ImeMode::Hiragana);
    EXPECT_EQ(grid[0].FontColor(), QColor(Qt::white));
    EXPECT_EQ(grid[0].Color(), QColor(128, 0, 0));
    EXPECT_EQ(estimate.linesCaption, QStringLiteral("明細"));

    estimate.taxMode = 3;
    // The tax mode is read when columns are applied, so changing it shows nothing until this
    // second call. fSouTan then returns to its loaded place, index 2.
    layout::ApplyLineGridColumns(*FrmDbm, 1);
    EXPECT_EQ(gridFields().at(2), QStringLiteral("fSouTan"));
}

TEST_F(GridLayoutTest, AnEstimateWithoutRowsOfTheKindKeepsItsColumns)
{
    // No rows of kind 12 exist, so the column added here by hand must survive. The page caption is
    // still updated, and with pattern 2 checked its bracketed name comes from fMeiPat2.
    estimate.grid.Columns().Add().SetFieldName(QStringLiteral("fKin"));
    estimate.pattern = 2;
    setSetting("fMeiPat2", QStringLiteral("外構"));
    layout::ApplyLineGridColumns(*FrmDbm, 12);
    EXPECT_EQ(gridFields(), QStringList {QStringLiteral("fKin")});
    EXPECT_EQ(estimate.linesCaption, QStringLiteral("明細 [外構]"));
}

TEST_F(GridLayoutTest, SavingTheGridDropsRowsBeyondItsColumns)
{
    layout::LoadColumns(*FrmDbm, columns(15), 1);
    for (int i = 0; i < 12; ++i) {
        DBGridColumn &column = estimate.grid.Columns().Add();
        // Starting at the second catalogue column makes the first saved field fHinCD instead of
        // the loaded fGyoNo, which shows that the rows were rewritten and not merely cut from 15
        // to 12.
        column.SetFieldName(ColumnCatalog()[size_t(i + 1)].field);
        column.SetWidth(40 + i);
    }
    layout::SaveGridColumns(*FrmDbm, 1);
    const QStringList saved = rows(1);
    ASSERT_EQ(saved.size(), 12);
    EXPECT_EQ(saved.first(), QStringLiteral("fHinCD"));
}

TEST_F(GridLayoutTest, OldBillLayoutsBecomeTheEstimateLayout)
{
    layout::LoadColumns(*FrmDbm, columns(4), 1);
    layout::LoadColumns(*FrmDbm, columns(2), 3);
    // The two columns of kind 3 replace the four of kind 1, and kind 3 is left empty.
    layout::RekeyOldGridLayout(*FrmDbm);
    EXPECT_EQ(rows(1), (QStringList {QStringLiteral("fGyoNo"), QStringLiteral("fHinCD")}));
    EXPECT_TRUE(rows(3).isEmpty());

    // With no rows left under kind 3, a second run must not touch kind 1, so its five new columns
    // stay.
    layout::LoadColumns(*FrmDbm, columns(5), 1);
    layout::RekeyOldGridLayout(*FrmDbm);
    EXPECT_EQ(rows(1).size(), 5);
}

// ---- Column dialog -----------------------------------------------------------------------

class ColumnDialogTest : public GridLayoutTest {
protected:
    // Gives the captions in list order; the field names and widths come from DisplayedColumns.
    QStringList displayed(const TFrmMIni &dialog) const
    {
        QStringList captions;
        const auto *list = dialog.findChild<QListWidget *>(QStringLiteral("LDis1"));
        for (int i = 0; i < list->count(); ++i)
            captions << list->item(i)->text();
        return captions;
    }
    void select(TFrmMIni &dialog, const QList<int> &rows)
    {
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("LDis1"));
        list->clearSelection();
        for (int row : rows)
            list->item(row)->setSelected(true);
        // NoUpdate moves the current row without touching the selection; the plain call would
        // replace the selected rows with this single one.
        list->setCurrentRow(rows.first(), QItemSelectionModel::NoUpdate);
    }
    void click(TFrmMIni &dialog, const char *button)
    {
        // The name must be that of an existing button, as the result of findChild is not checked.
        dialog.findChild<QPushButton *>(QString::fromLatin1(button))->click();
    }
};

TEST_F(ColumnDialogTest, WithoutADefaultFileTheStandardListShows)
{
    TFrmMIni dialog(*FrmDbm);
    dialog.ShowDefaultColumns(4);
    EXPECT_EQ(displayed(dialog).size(), 18);
    EXPECT_EQ(displayed(dialog).last(), QStringLiteral("複合単価式(原価)"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("明細項目の初期設定 [複合単価入力用]"));
}

// The width box takes digits once a column is chosen; Tab and Delete are never taken from it.
TEST_F(ColumnDialogTest, TheWidthBoxTakesDigitsAndLetsTabGoOn)
{
    TFrmMIni dialog(*FrmDbm);
    dialog.ShowDefaultColumns(4);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // Key presses and the focus check at the end depend on the dialog being the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto *width = dialog.findChild<QLineEdit *>(QStringLiteral("eHaba"));
    select(dialog, {1});
    width->setFocus();
    // With the cursor before "90", Delete removes the 9 and leaves "0"; typing 4 gives "40", and
    // the x is refused with the single beep.
    width->setText(QStringLiteral("90"));
    width->setCursorPosition(0);
    QTest::keyClick(width, Qt::Key_Delete);
    QTest::keyClicks(width, QStringLiteral("4x"));
    EXPECT_EQ(width->text(), QStringLiteral("40"));
    EXPECT_EQ(dialogs.beeps.size(), 1);
    QTest::keyClick(width, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), width);
}

// A default file keeps 税込単価 for new estimates, but the dialog does not list it.
TEST_F(ColumnDialogTest, DefaultEditModeListsTheFileWithoutTaxIncludedColumns)
{
    // The name is in lower case here and in capitals elsewhere; the dialog has to find the file
    // either way.
    writeLayout(QStringLiteral("z8drv2b.dat"),
                {{QStringLiteral("fGyoNo"), 30},
                 {QStringLiteral("fSouTan"), 70},
                 {QStringLiteral("fMei"), 99}});
    TFrmMIni dialog(*FrmDbm);
    dialog.ShowDefaultColumns(1);
    EXPECT_EQ(displayed(dialog), (QStringList {QStringLiteral("行番号"), QStringLiteral("名称")}));
    EXPECT_EQ(dialog.DisplayedColumns().last(), (LayoutColumn {QStringLiteral("fMei"), 99}));

    // OK writes back the listed columns, so the fSouTan entry is no longer in the file afterwards.
    click(dialog, "BtnOk");
    EXPECT_EQ(ColumnLayoutFile::read(work + QStringLiteral("z8drv2b.dat")),
              (QList<LayoutColumn> {{QStringLiteral("fGyoNo"), 30}, {QStringLiteral("fMei"), 99}}));
}

// The pattern name goes into a 32-byte field of the settings record: its box takes no more.
TEST_F(ColumnDialogTest, ThePatternNameBoxTakesWhatTheSettingsRecordKeeps)
{
    TFrmMIni dialog(*FrmDbm);
    dialog.PatternName = QStringLiteral("ユーザーパターン2");
    dialog.ShowDefaultColumns(12);
    // The name has 16 characters of two bytes each, which fill the 32 bytes exactly; the four X
    // after it make 36 and must be cut off.
    dialogs.inputAnswers
        = {QStringLiteral("改修工事用の明細パターン（見積）") + QString(4, u'X'), QString()};
    click(dialog, "BtMeiPat");
    ASSERT_EQ(dialogs.inputs.size(), 1);
    EXPECT_EQ(dialogs.inputs[0].maxBytes, 32);
    EXPECT_EQ(dialogs.inputs[0].defaultText, QStringLiteral("ユーザーパターン2"));
    EXPECT_EQ(dialog.PatternName, QStringLiteral("改修工事用の明細パターン（見積）"));
    EXPECT_EQ(dialog.windowTitle(),
              QStringLiteral("明細項目の初期設定 [見積書 改修工事用の明細パターン（見積）]"));
    // The second answer holds no name, which brings back the default and not the name given just
    // before.
    click(dialog, "BtMeiPat");
    EXPECT_EQ(dialog.PatternName, QStringLiteral("ユーザーパターン2"));
}

struct MoveCase {
    const char *button;
    // Rows counted from 0, while order counts items from 1: selecting {2, 3, 4} means items 3, 4
    // and 5.
    QList<int> selected;
    const char *order; // item numbers 1 … 8 after the move
};
class ColumnMoveTest : public ColumnDialogTest, public ::testing::WithParamInterface<MoveCase> { };

TEST_P(ColumnMoveTest, MovesTheSelectedItemsTogether)
{
    const MoveCase c = GetParam();
    TFrmMIni dialog(*FrmDbm);
    dialog.ShowDefaultColumns(1);
    const QStringList before = displayed(dialog).mid(0, 8);
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("LDis1"));
    // Eight rows make row 7 the last one, as the cases expect, and keep each item number to one
    // digit. takeItem hands the item over to the caller, hence the delete.
    while (list->count() > 8)
        delete list->takeItem(8);
    select(dialog, c.selected);
    click(dialog, c.button);
    QString order;
    // Each caption is turned back into its number before the move, so the captions have to differ
    // from one another.
    for (const QString &caption : displayed(dialog))
        order += QString::number(before.indexOf(caption) + 1);
    EXPECT_EQ(order, QString::fromLatin1(c.order));
}

// A block moves as a whole: items 3, 4 and 5 moved down let item 6 pass above them, giving
// 12634578. If a selected item already stands at the edge, as row 0 does going up or row 7 going
// down, nothing moves. In the last case the selection has a gap: item 3 changes places with item
// 4, and item 5 stays.
INSTANTIATE_TEST_SUITE_P(Moves, ColumnMoveTest,
                         ::testing::Values(MoveCase {"BtnDown", {2, 3, 4}, "12634578"},
                                           MoveCase {"BtnUp", {2, 3, 4}, "13452678"},
                                           MoveCase {"BtnUp", {0, 3}, "12345678"},
                                           MoveCase {"BtnDown", {2, 7}, "12345678"},
                                           MoveCase {"BtnDown", {2, 4}, "12435678"}),
                         [](const auto &info) {
                             // The button alone would repeat among the cases, and test names must
                             // be unique, so the rows are added: 234 for {2, 3, 4}.
                             std::string rows;
                             for (const int row : info.param.selected)
                                 rows += std::to_string(row);
                             return testsupport::caseName(info.param.button, rows);
                         });

TEST_F(ColumnDialogTest, ProtectedColumnsStayAndResetRestoresCatalogueWidths)
{
    TFrmMIni dialog(*FrmDbm);
    dialog.ShowDefaultColumns(1);
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("LDis1"));
    list->setCurrentRow(1);
    click(dialog, "BtnOut");
    EXPECT_EQ(displayed(dialog).at(1), QStringLiteral("品ｺｰﾄﾞ"));
    // The refused removal left the list as it was, so row 2 is still 名称.
    list->setCurrentRow(2);
    click(dialog, "BtnOut");
    EXPECT_FALSE(displayed(dialog).contains(QStringLiteral("名称")));

    // The estimate's grid has no columns in this test, so the two shown come from this file. Reset
    // keeps them and changes only their widths, from 50 and 120 to 28 and 70.
    writeLayout(QStringLiteral("Z8DRV2B.DAT"),
                {{QStringLiteral("fGyoNo"), 50}, {QStringLiteral("fKin"), 120}});
    FrmMis = &estimate;
    TFrmMIni view(*FrmDbm);
    view.ShowCurrentColumns(1);
    click(view, "BtnRes");
    EXPECT_EQ(view.DisplayedColumns(),
              (QList<LayoutColumn> {{QStringLiteral("fGyoNo"), 28}, {QStringLiteral("fKin"), 70}}));
}

// The view-mode OK loads the layout into the estimate without leaving a file behind.
TEST_F(ColumnDialogTest, ViewModeOkAppliesTheLayoutToTheEstimate)
{
    estimate.grid.Columns().Add().SetFieldName(QStringLiteral("fGyoNo"));
    estimate.grid.Columns().Add().SetFieldName(QStringLiteral("fKin"));
    // A width set only in the grid, 111, shows that the dialog reads the live columns.
    estimate.grid.Columns()[1].SetWidth(111);
    TFrmMIni dialog(*FrmDbm);
    dialog.ShowCurrentColumns(1);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("表示中の明細項目設定 [見積書]"));
    EXPECT_EQ(dialog.DisplayedColumns().at(1), (LayoutColumn {QStringLiteral("fKin"), 111}));
    click(dialog, "BtnViewOk");
    EXPECT_EQ(rows(1), (QStringList {QStringLiteral("fGyoNo"), QStringLiteral("fKin")}));
    EXPECT_EQ(estimate.listPriceUpdates, 1);
    // A file of this name is what ShowDefaultColumns(1) reads, so one left behind would change the
    // defaults too.
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("Z8DRV2B.DAT")));
    EXPECT_FALSE(QFile::exists(AppFolders::programDir() + QStringLiteral("Z8DRV2B.DAT")));
}

} // namespace
