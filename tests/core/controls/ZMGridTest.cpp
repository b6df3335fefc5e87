/*
 * Drives a grid through widget events and its own editor commands, on a table that is built afresh
 * for each test. The table holds the current record and the grid follows it: tests place the
 * cursor through the table, act on the grid, then read back the grid's row or the stored cell.
 * Grid rows count from 0 and record numbers from 1, so the helpers add one. The set-up waits for
 * an active window, since keyboard focus depends on it.
 */
#include "core/controls/ZMGrid.h"

#include "platform/db/Db.h"

#include "support/CaseNames.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// A grid on a table of 100 items (code, name).
class ZMGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString folder = testsupport::freshDir(QStringLiteral("zmgrid"));
        TableDef def;
        def.fileName = QStringLiteral("ITEMS.DB");
        def.fields = {{QStringLiteral("fCD"), FieldType::Integer, 0, false},
                      {QStringLiteral("fMei"), FieldType::String, 20, false}};
        IndexDef primary;
        primary.primary = true;
        primary.fields = {QStringLiteral("fCD")};
        def.indexes = {primary};
        Database::CreateTable(folder, def);
        table = std::make_unique<Table>(folder, QStringLiteral("ITEMS.DB"));
        table->Open();
        {
            // Row r gets code r and name 品名r, so the expected text of a cell follows from its row
            // number. The block ends the transaction before the grid is attached.
            Transaction tx(*table);
            for (int r = 0; r < 100; ++r) {
                table->Append();
                table->FieldByName(QStringLiteral("fCD")).SetAsInteger(r);
                table->FieldByName(QStringLiteral("fMei"))
                    .SetAsString(QStringLiteral("品名%1").arg(r));
                table->Post();
            }
            tx.Commit();
        }
        table->First();
        source.SetDataSet(table.get());
        grid.setObjectName(QStringLiteral("DBGrd1"));
        grid.SetDataSource(&source);
        grid.resize(300, 200);
        grid.show();
        grid.activateWindow();
        // If the window does not become active, the set-up ends here; GoogleTest then skips the
        // test body but still runs TearDown.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
        grid.setFocus();
    }

    void TearDown() override
    {
        // Detached first, because the grid is a member that outlives the table destroyed on the
        // next line.
        grid.SetDataSource(nullptr);
        table.reset();
        Database::DropUnusedConnections();
    }

    void wheel(int delta)
    {
        const QPointF at(50, 50);
        // Only the angle delta is filled in, where 120 is one notch of a common wheel. sendEvent
        // delivers before it returns, so callers can check the row straight away.
        QWheelEvent event(at, grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid.viewport(), &event);
    }

    void goToRow(int row, int column = 0)
    {
        table->SetRecNo(row + 1);
        grid.SetSelectedIndex(column);
    }

    QLineEdit *startEditing(int row)
    {
        goToRow(row, 1);
        grid.SetEditorMode(true);
        return grid.InplaceEditor();
    }

    // Moves the table's cursor, and the grid's row with it, so check the current row before
    // calling this.
    QString nameAt(int row)
    {
        table->SetRecNo(row + 1);
        return table->FieldByName(QStringLiteral("fMei")).AsString();
    }

    std::unique_ptr<Table> table;
    DataSource source;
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
    goToRow(c.startRow, 1);
    // Read after goToRow, which may itself scroll, so that the comparison covers the wheel message
    // alone.
    const int scrolled = grid.verticalScrollBar()->value();
    wheel(c.delta);
    EXPECT_EQ(grid.currentIndex().row(), c.row);
    EXPECT_EQ(grid.currentIndex().column(), 1);
    if (c.row > 0 && c.row < 5) {
        EXPECT_EQ(grid.verticalScrollBar()->value(), scrolled); // no scrolling of its own
    }
}

// The sign alone picks the direction: 360 and 1 both go from row 3 to row 2, and 0 counts as down,
// to row 4. At row 0 an upward message changes nothing.
INSTANTIATE_TEST_SUITE_P(Deltas, ZMGridWheelTest,
                         ::testing::Values(WheelCase {3, 120, 2}, WheelCase {3, 360, 2},
                                           WheelCase {3, 1, 2}, WheelCase {3, -120, 4},
                                           WheelCase {3, -360, 4}, WheelCase {3, 0, 4},
                                           WheelCase {0, 120, 0}, WheelCase {98, -120, 99}),
                         [](const auto &info) {
                             const auto &p = info.param;
                             return testsupport::caseName("Row", p.startRow, "Delta", p.delta);
                         });

TEST_F(ZMGridTest, WheelWhileEditingPostsTheCellAndMoves)
{
    QLineEdit *editor = startEditing(4);
    ASSERT_NE(editor, nullptr);
    // With the old text selected, the typed keys replace 品名4 instead of being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("new4"));
    wheel(-120);
    EXPECT_EQ(grid.currentIndex().row(), 5);
    EXPECT_EQ(grid.InplaceEditor(), nullptr);
    EXPECT_EQ(nameAt(4), QStringLiteral("new4"));
}

TEST_F(ZMGridTest, EditorCommandsDoNothingOutsideEditing)
{
    // Gives the paste something to insert, and shows whether the cut overwrote the clipboard.
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    goToRow(2);
    EXPECT_EQ(grid.InplaceEditor(), nullptr);
    // -1 means that no cell is being edited; an open editor with nothing selected gives 0.
    EXPECT_EQ(grid.SelLength(), -1);
    EXPECT_FALSE(grid.CanUndo());
    grid.SelectAll();
    grid.CutToClipboard();
    grid.ClearSelection();
    grid.PasteFromClipboard();
    grid.Undo();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("clip"));
    EXPECT_EQ(nameAt(2), QStringLiteral("品名2"));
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
    // Drops any selection and puts the cursor after the 7, so the paste appends instead of
    // replacing.
    editor->end(false);
    grid.PasteFromClipboard();
    EXPECT_EQ(editor->text(), QStringLiteral("品名7追加"));
    // Selects the one character at index 2, the 7 of 品名7追加.
    editor->setSelection(2, 1);
    grid.ClearSelection();
    EXPECT_EQ(editor->text(), QStringLiteral("品名追加"));
}

} // namespace
