/*
 * Drives a TZMGrid with simulated wheel events and editor commands and checks the current cell,
 * the model and the clipboard. The fixture shows a grid on a model of 100 rows; wheel() sends one
 * event to the viewport and startEditing() opens the editor of a cell in column 0. The tests need
 * a QApplication and a window that can become active, and some use the shared system clipboard.
 */
#include "core/ZMGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Builds a fresh model and grid for each test, so edits do not carry over.
class ZMGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.setRowCount(100);
        model.setColumnCount(2);
        // Only column 0 gets items, and the model owns them.
        for (int r = 0; r < 100; ++r)
            model.setItem(r, 0, new QStandardItem(QStringLiteral("品名%1").arg(r)));
        grid.setObjectName(QStringLiteral("DBGrd1"));
        grid.setModel(&model);
        grid.resize(300, 200);
        grid.show();
        grid.activateWindow();
        // Focus can only be given reliably once the window is active, so the wait comes before
        // setFocus().
        ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
        grid.setFocus();
    }

    void wheel(int delta)
    {
        const QPointF at(50, 50);
        QWheelEvent event(at, grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Delivered synchronously: the grid has handled the event when wheel() returns.
        QApplication::sendEvent(grid.viewport(), &event);
    }

    QLineEdit *startEditing(int row)
    {
        grid.setCurrentIndex(model.index(row, 0));
        grid.edit(model.index(row, 0));
        // Null if no editor opened, so callers assert the result before using it.
        return grid.InplaceEditor();
    }

    // Declared before the grid, so that the grid is destroyed first and never outlives its model.
    QStandardItemModel model;
    TZMGrid grid;
};

struct WheelCase {
    int startRow;
    int delta;
    int row;
};

class ZMGridWheelTest : public ZMGridTest, public ::testing::WithParamInterface<WheelCase> { };

TEST_P(ZMGridWheelTest, OneMessageMovesTheRowByOne)
{
    const WheelCase c = GetParam();
    // Column 1 rather than 0, so that a jump back to the first column would show.
    grid.setCurrentIndex(model.index(c.startRow, 1));
    const int scrolled = grid.verticalScrollBar()->value();
    wheel(c.delta);
    EXPECT_EQ(grid.currentIndex().row(), c.row);
    EXPECT_EQ(grid.currentIndex().column(), 1);
    // Leaves out the cases at the first and last row, where setting the current cell may itself
    // have scrolled.
    if (c.row > 0 && c.row < 5) {
        EXPECT_EQ(grid.verticalScrollBar()->value(), scrolled); // no scrolling of its own
    }
}

// Only the sign of the delta counts: 1, 120 and 360 all go up one row, from 3 to 2. Zero goes down
// like a negative delta, and rows 0 and 99 are the limits.
INSTANTIATE_TEST_SUITE_P(Deltas, ZMGridWheelTest,
                         ::testing::Values(WheelCase {3, 120, 2}, WheelCase {3, 360, 2},
                                           WheelCase {3, 1, 2}, WheelCase {3, -120, 4},
                                           WheelCase {3, -360, 4}, WheelCase {3, 0, 4},
                                           WheelCase {0, 120, 0}, WheelCase {99, -120, 99}));

TEST_F(ZMGridTest, WheelWhileEditingPostsTheCellAndMoves)
{
    QLineEdit *editor = startEditing(4);
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("変更"));
    wheel(-120);
    EXPECT_EQ(grid.currentIndex().row(), 5);
    // The edited text must reach the model before the row changes, and the editor must be gone
    // afterwards.
    EXPECT_EQ(model.item(4, 0)->text(), QStringLiteral("変更"));
    EXPECT_EQ(grid.InplaceEditor(), nullptr);
}

TEST_F(ZMGridTest, EditorCommandsDoNothingOutsideEditing)
{
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    grid.setCurrentIndex(model.index(2, 0));
    EXPECT_EQ(grid.InplaceEditor(), nullptr);
    // -1 means that no cell is being edited, as opposed to 0 for an editor without a selection.
    EXPECT_EQ(grid.SelLength(), -1);
    EXPECT_FALSE(grid.CanUndo());
    // Each command must be harmless without an editor: the clipboard keeps "clip" and the cell its
    // text.
    grid.SelectAll();
    grid.CutToClipboard();
    grid.ClearSelection();
    grid.PasteFromClipboard();
    grid.Undo();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("clip"));
    EXPECT_EQ(model.item(2, 0)->text(), QStringLiteral("品名2"));
}

TEST_F(ZMGridTest, EditorCommandsActOnTheCellBeingEdited)
{
    QLineEdit *editor = startEditing(7);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("品名7"));

    grid.SelectAll();
    EXPECT_EQ(grid.SelLength(), 3);
    grid.CopyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("品名7"));

    editor->setCursorPosition(0);
    EXPECT_EQ(grid.SelLength(), 0);
    grid.ClearSelection(); // nothing selected: nothing deleted
    EXPECT_EQ(editor->text(), QStringLiteral("品名7"));

    grid.SelectAll();
    grid.CutToClipboard();
    EXPECT_EQ(editor->text(), QString());
    EXPECT_TRUE(grid.CanUndo());
    grid.Undo();
    EXPECT_EQ(editor->text(), QStringLiteral("品名7"));

    QApplication::clipboard()->setText(QStringLiteral("追加"));
    editor->end(false);
    grid.PasteFromClipboard();
    EXPECT_EQ(editor->text(), QStringLiteral("品名7追加"));
    // Selects the single character at index 2, the 7, leaving 品名追加 once it is deleted.
    editor->setSelection(2, 1);
    grid.ClearSelection();
    EXPECT_EQ(editor->text(), QStringLiteral("品名追加"));
}

} // namespace
