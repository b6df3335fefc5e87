// The estimate window's Edit menu and the grid's pop-up: the line clipboard, deleting lines
// and zero lines, choosing all, undo and the full recalculation with its options.
#include "estimate/ZM50Mis.h"

#include "core/FieldNumbers.h"
#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/controls/ZMGrid.h"
#include "core/links/MainWindowHost.h"
#include "core/myLib50.h"
#include "estimate/DelMeisai.h"
#include "estimate/Saikeisan.h"
#include "files/Zmio7.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PasteCheck.h"
#include "tools/ui/pasteopt.h"

#include "ui_ZM50Mis.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// What an Edit command works on, by the focus.
enum class Target {
    // No command applies here: every handler that switches on the target returns at once for it.
    None,
    CoverEdit, // an edit box of the cover page: its text through the system clipboard
    CoverMemo, // the memo of the cover page, likewise
    Lines, // the grid choosing rows: whole lines through the line clipboard
    CellEditor, // the grid editing a cell: the cell editor's text
};

// QClipboard::mimeData may return null, so the pointer is tested before it is asked for text.
bool clipboardHasText()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

} // namespace

// ---- Small helpers --------------------------------------------------------------------------

int TFrmMis::ShownLevel() const
{
    // The level is read back from the label, so the label's text is the state. Blank or
    // non-numeric text gives 0, the number Undo1Click uses for the root.
    return ui->LKouNo->text().trimmed().toInt();
}

// Zero means that no line is current: the table is closed or empty, or the row is still being
// inserted. Callers test for it, or raise it to 1 where they need a position.
int TFrmMis::CurrentLineNo()
{
    if (!TblMei.Active() || TblMei.IsEmpty() || TblMei.State() == DataSetState::Insert)
        return 0;
    return TblMei.FieldByName("fGyoNo").AsInteger();
}

namespace {

// Decides by focus what a command acts on, so the menu and the pop-up can share the handlers. The
// focus is read afresh at each call, and the answer holds only until the focus moves.
Target commandTarget(TFrmMis &window, bool fromPopUp)
{
    QWidget *focus = QApplication::focusWidget();
    // Being a line edit is not enough: the grid's cell editor is one too. The page test keeps it
    // out of this case and leaves it to the grid test below.
    if (qobject_cast<QLineEdit *>(focus) && window.ui->Tbs1->isAncestorOf(focus))
        return Target::CoverEdit;
    QWidget *grid = window.ui->DBGrd1;
    const bool gridFocus = focus && (focus == grid || grid->isAncestorOf(focus));
    // A command from the pop-up counts as meant for the grid whenever the lines page is shown,
    // even if the focus is elsewhere. From the menu, the grid or a child of it must hold the
    // focus.
    if (gridFocus || (fromPopUp && window.ui->PgcMis->currentWidget() == window.ui->Tbs2))
        return window.GridEditing() ? Target::CellEditor : Target::Lines;
    if (focus && (focus == window.ui->DBMemo1 || window.ui->DBMemo1->isAncestorOf(focus)))
        return Target::CoverMemo;
    return Target::None;
}

// Null when the focus is not on a line edit. The CoverEdit cases use the result untested, because
// commandTarget has just found a line edit there; the other callers test it.
QLineEdit *focusedEdit()
{
    return qobject_cast<QLineEdit *>(QApplication::focusWidget());
}

// Selects the level's node in the rebuilt tree and opens it one step.
void selectTreeLevel(QTreeWidget *tree, int level)
{
    QTreeWidgetItem *root = tree->topLevelItemCount() ? tree->topLevelItem(0) : nullptr;
    // The first top-level node is the fallback, so level 0, or a level with no node, ends on the
    // root. Only an empty tree leaves this null.
    QTreeWidgetItem *found = root;
    for (QTreeWidgetItemIterator node(tree); *node; ++node) {
        // Top-level nodes are skipped by the parent test, so only nodes beneath them are matched
        // by their stored level number.
        if ((*node)->parent() && (*node)->data(0, Qt::UserRole).toInt() == level) {
            found = *node;
            break;
        }
    }
    if (!found)
        return;
    // Keeps the tree from emitting its own signals while the node is chosen in code. The callers
    // show the level themselves through ShowLevel.
    const QSignalBlocker quiet(tree);
    tree->setCurrentItem(found);
    found->setExpanded(true);
}

} // namespace

// ---- Enabling -------------------------------------------------------------------------------

void TFrmMis::Edit1Click()
{
    // Sets the Edit items from the page shown and, within it, from the focus or the grid's state.
    // PopMn2Popup calls this too, so a change here also changes the pop-up.
    const auto set = [this](const char *name, bool on) { EnableItem(name, on); };
    QWidget *page = ui->PgcMis->currentWidget();
    if (page == ui->Tbs1) {
        QWidget *focus = QApplication::focusWidget();
        auto *edit = qobject_cast<QLineEdit *>(focus);
        auto *memo = qobject_cast<QPlainTextEdit *>(focus);
        const bool canUndo
            = (edit && edit->isUndoAvailable()) || (memo && memo->document()->isUndoAvailable());
        set("Undo1", UndoAvailable || canUndo);
        const bool selection
            = (edit && edit->hasSelectedText()) || (memo && memo->textCursor().hasSelection());
        set("Paste1", clipboardHasText());
        set("Cut1", selection);
        set("Copy1", selection);
        set("Delete1", selection);
    } else if (page == ui->Tbs2) {
        auto *grid = static_cast<TZMGrid *>(ui->DBGrd1);
        if (!GridEditing()) {
            const bool lines = CurrentLineNo() != 0;
            for (const char *name : {"Cut1", "Copy1", "Delete1", "SelectAll1"})
                set(name, lines);
            set("Paste1", grid->SelectedRows().Count() <= 1 && PasteAvailable);
            set("Undo1", UndoAvailable);
        } else {
            set("Undo1", grid->CanUndo());
            const bool selection = grid->SelLength() > 0;
            set("Paste1", clipboardHasText());
            set("Cut1", selection);
            set("Copy1", selection);
            set("Delete1", selection);
        }
    } else {
        set("Paste1", clipboardHasText());
        set("Cut1", false);
        set("Copy1", false);
        set("Delete1", false);
    }
}

void TFrmMis::PopMn2Popup()
{
    // The menu items are brought up to date first, because the pop-up's items below copy their
    // enabled state from them.
    Edit1Click();
    const auto popUp = [this](const char *name) {
        return PopMn2->findChild<QAction *>(QString::fromLatin1(name));
    };
    const std::pair<const char *, const char *> pairs[]
        = {{"Undo1", "Undo2"},   {"Cut1", "Cut2"},       {"Copy1", "Copy2"},
           {"Paste1", "Paste2"}, {"Delete1", "Delete2"}, {"SelectAll1", "SelectAll2"}};
    for (const auto &[from, to] : pairs)
        EnableItem(popUp(to), Item(from)->isEnabled());
    QAction *range = popUp("MnHani2");
    const bool gridFocus = ui->DBGrd1->hasFocus();
    // Needs a saved line under the cursor: the grid has the focus, no cell is being edited, the
    // line number is above 0 and the table is neither editing nor inserting.
    EnableItem(range,
               gridFocus && !GridEditing() && CurrentLineNo() > 0
                   && TblMei.State() == DataSetState::Browse);
    QAction *properties = popUp("MnPEdit2");
    const QAction *button = host() ? host()->Command(QStringLiteral("SpPEdit")) : nullptr;
    // Follows the main window's own button, and stays disabled when there is no host or no such
    // command.
    EnableItem(properties, button && button->isEnabled());
}

// ---- Clipboard commands ---------------------------------------------------------------------

void TFrmMis::Copy1Click(bool fromPopUp)
{
    switch (commandTarget(*this, fromPopUp)) {
    case Target::CoverEdit:
        focusedEdit()->copy();
        return;
    case Target::Lines:
        CopySelectedLines();
        // Clearing the choice lets a paste follow at once: with three rows copied and still
        // chosen, Paste1Click would return without pasting.
        ui->DBGrd1->SelectedRows().Clear();
        return;
    case Target::CellEditor:
        static_cast<TZMGrid *>(ui->DBGrd1)->CopyToClipboard();
        return;
    case Target::CoverMemo:
        ui->DBMemo1->copy();
        return;
    case Target::None:
        return;
    }
}

void TFrmMis::Cut1Click(bool fromPopUp)
{
    switch (commandTarget(*this, fromPopUp)) {
    case Target::CoverEdit:
        focusedEdit()->cut();
        return;
    case Target::Lines:
        // The copy must come first, since the deletion clears the chosen rows. The deletion is
        // told not to ask, unlike the one from Delete1Click.
        CopySelectedLines();
        DeleteSelectedLines(false);
        return;
    case Target::CellEditor:
        static_cast<TZMGrid *>(ui->DBGrd1)->CutToClipboard();
        return;
    case Target::CoverMemo:
        ui->DBMemo1->cut();
        return;
    case Target::None:
        return;
    }
}

void TFrmMis::Paste1Click(bool fromPopUp)
{
    switch (commandTarget(*this, fromPopUp)) {
    case Target::CoverEdit:
        ui::PasteCheck::paste(focusedEdit());
        return;
    case Target::CellEditor:
        static_cast<TZMGrid *>(ui->DBGrd1)->PasteFromClipboard();
        return;
    case Target::CoverMemo:
        ui->DBMemo1->paste();
        return;
    case Target::None:
        return;
    case Target::Lines:
        break;
    }
    if (ui->DBGrd1->SelectedRows().Count() > 1)
        return;
    const int level = ShownLevel();
    const int lines = TblMei.RecordCount();
    // The paste goes before the current line, and at 1 when there is none. An empty level gives 1
    // against a count of 0, so the question below is not asked.
    nextInsertLine_ = qint16(std::max(1, CurrentLineNo()));
    if (nextInsertLine_ == lines) {
        TFrmPst prompt(this);
        if (prompt.exec() == QDialog::Accepted)
            nextInsertLine_ = qint16(lines + 1);
    }
    // Puts the member back to 0 on each way out from here, the refused paste included. It holds a
    // reference and acts at the end of the method, so the final FindKey still reads the insert
    // position.
    struct InsertEnds {
        qint16 &line;
        ~InsertEnds() { line = 0; }
    } insertEnds {nextInsertLine_};
    ui::BusyCursor busy;
    // A refused paste (too many levels or lines) has changed nothing.
    if (!document_->PasteLines(level, nextInsertLine_))
        return;
    FillTree();
    selectTreeLevel(ui->Tree1, level);
    // The row chosen before is pasted before or stands elsewhere now: only the cursor, on the
    // first pasted line, tells what the next command takes.
    ui->DBGrd1->SelectedRows().Clear();
    ShowLevel(level);
    TblMei.FindKey({Key(), level, int(nextInsertLine_)});
}

void TFrmMis::Delete1Click(bool fromPopUp)
{
    switch (commandTarget(*this, fromPopUp)) {
    case Target::Lines:
        DeleteSelectedLines(true);
        return;
    case Target::CellEditor:
        // QLineEdit::del without a selection removes the character after the cursor, so the
        // selection is tested first and the command then does nothing.
        if (QLineEdit *editor = ui->DBGrd1->InplaceEditor(); editor && editor->hasSelectedText())
            editor->del();
        return;
    case Target::CoverEdit:
    case Target::CoverMemo: {
        // The cover record is put into edit state before its text changes. A table already editing
        // or inserting is left as it is, and an empty one has no record to edit.
        if (TblKen.Active() && TblKen.State() == DataSetState::Browse && !TblKen.IsEmpty())
            TblKen.Edit();
        if (QLineEdit *edit = focusedEdit(); edit && edit->hasSelectedText())
            edit->del();
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(QApplication::focusWidget()))
            memo->textCursor().removeSelectedText();
        return;
    }
    case Target::None:
        return;
    }
}

void TFrmMis::SelectAll1Click(bool fromPopUp)
{
    switch (commandTarget(*this, fromPopUp)) {
    case Target::CoverEdit:
        focusedEdit()->selectAll();
        return;
    case Target::CellEditor:
        static_cast<TZMGrid *>(ui->DBGrd1)->SelectAll();
        return;
    case Target::CoverMemo:
        ui->DBMemo1->selectAll();
        return;
    case Target::None:
        return;
    case Target::Lines:
        break;
    }
    if (!TblMei.Active() || TblMei.IsEmpty())
        return;
    ui::BusyCursor busy;
    QAbstractItemModel *model = ui->DBGrd1->model();
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    // Without rows or columns there is no last cell, and the index below would be built from -1.
    if (rows == 0 || columns == 0)
        return;
    // The two corners span the whole grid: 12 rows and 5 columns give cells (0, 0) to (11, 4). The
    // Rows flag makes the selection one of whole rows.
    const QItemSelection all(model->index(0, 0), model->index(rows - 1, columns - 1));
    ui->DBGrd1->selectionModel()->select(all,
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Fills the work tables that serve as the line clipboard, replacing what they held. The loop moves
// the line table's cursor and does not put it back, so it ends on the last row visited.
void TFrmMis::CopySelectedLines()
{
    if (!TblMei.Active() || TblMei.IsEmpty())
        return;
    ui::BusyCursor busy;
    // All three work tables are closed before the emptying, but only the line and level tables are
    // emptied here; TblWKen is just closed.
    for (Table *clipboard : {&dbm().TblWMei, &dbm().TblWKbn, &dbm().TblWKen})
        clipboard->Close();
    dbm().TblWMei.EmptyTable();
    dbm().TblWKbn.EmptyTable();
    // No row chosen: the current row counts as chosen.
    QList<Bookmark> rows = ui->DBGrd1->SelectedRows().Items();
    if (rows.isEmpty())
        rows.append(TblMei.GetBookmark());
    for (const Bookmark &row : std::as_const(rows)) {
        TblMei.GotoBookmark(row);
        dbm().CopyLinesToWork(Key(), TblMei.FieldByName("fKouNo").AsInteger(),
                              TblMei.FieldByName("fGyoNo").AsInteger());
    }
    // Runs once, after the last line has been copied, so that it works on the complete set. The
    // level comes from the row the loop ended on.
    dbm().RebaseWorkSumRanges(Key(), TblMei.FieldByName("fKouNo").AsInteger());
    // Edit1Click reads this to enable Paste on the lines page. It is not reached when the table is
    // closed or empty.
    PasteAvailable = true;
}

void TFrmMis::DeleteSelectedLines(bool confirm)
{
    if (!TblMei.Active() || TblMei.IsEmpty())
        return;
    if (confirm
        && ui::alert(ui::Beep::Information, QStringLiteral("明細を削除しますか？"),
                     ui::BoxKind::Confirmation, ui::Buttons::YesNo)
            != ui::Answer::Yes)
        return;
    ui::BusyCursor busy;
    // A row still being inserted is dropped first, so the level and line number below are read
    // from a row that remains in the table.
    if (TblMei.State() == DataSetState::Insert)
        TblMei.Cancel();
    DBGridBookmarks &chosen = ui->DBGrd1->SelectedRows();
    const int level = TblMei.FieldByName("fKouNo").AsInteger();
    // Read before the loop, which moves the cursor. It serves twice: as the line to delete when
    // none is chosen, and as the place to return to.
    const int current = TblMei.FieldByName("fGyoNo").AsInteger();
    // The rows as they are numbered now: the engine renumbers only after the last deletion.
    std::vector<int> rows;
    for (const Bookmark &row : chosen.Items()) {
        TblMei.GotoBookmark(row);
        rows.push_back(TblMei.FieldByName("fGyoNo").AsInteger());
    }
    if (rows.empty())
        rows.push_back(current);
    chosen.Clear();
    document_->DeleteLines(level, rows);
    ShowLevel(level);
    TblMei.FindKey({Key(), level, current});
    FillTree();
    selectTreeLevel(ui->Tree1, level);
}

// ---- Zero lines -----------------------------------------------------------------------------

void TFrmMis::M1Click()
{
    TFrDelMei dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int level = ShownLevel();
    // The result is kept until the end, so that the tables and the tree are brought up to date
    // before a failure is reported.
    const bool whole = document_->DeleteZeroLines(level, dialog.ByQuantity(), dialog.ByPrice());
    TblKbn.CancelRange();
    // The same key at both ends limits the level table to this estimate's rows.
    TblKbn.SetRange({Key()}, {Key()});
    ShowLevel(level);
    FillTree();
    selectTreeLevel(ui->Tree1, level);
    if (!whole)
        ui::alert(ui::Beep::Information, QStringLiteral("明細の削除に失敗しました。"),
                  ui::BoxKind::Error);
}

// ---- Undo -----------------------------------------------------------------------------------

void TFrmMis::Undo1Click(bool fromPopUp)
{
    // The document's undo goes before any text undo: while it is available, an edit box with the
    // focus is not undone.
    if (UndoAvailable) {
        ui::BusyCursor busy;
        const bool onLines = ui->PgcMis->currentWidget() == ui->Tbs2;
        // Taken before the undo changes the tables, and at least 1 so that there is a line to look
        // for. Off the lines page it stays 0 and is not used.
        const int row = onLines ? std::max(1, CurrentLineNo()) : 0;
        document_->Undo();
        FillTree();
        // A level the undo took away (a pasted level row) leaves the window on the root, where
        // the next line typed has a level to count in.
        const bool gone = !document_->LevelExists(ShownLevel());
        // On another page the level is shown again only if it has gone; otherwise rebuilding the
        // tree is enough.
        if (onLines || gone) {
            const int level = gone ? 0 : ShownLevel();
            selectTreeLevel(ui->Tree1, level);
            ShowLevel(level);
            if (onLines)
                TblMei.FindKey({Key(), level, row});
        }
        return;
    }
    if (ui->PgcMis->currentWidget() == ui->Tbs1) {
        QWidget *focus = QApplication::focusWidget();
        if (auto *edit = qobject_cast<QLineEdit *>(focus))
            edit->undo();
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(focus))
            memo->undo();
        return;
    }
    if (commandTarget(*this, fromPopUp) == Target::CellEditor)
        static_cast<TZMGrid *>(ui->DBGrd1)->Undo();
}

// ---- Full recalculation ---------------------------------------------------------------------

void TFrmMis::K11Click(bool fromMenu)
{
    // These values hold when the call does not come from the menu: no dialog is shown and the tax
    // mode is 1. From the menu, the dialog gives the option and the cover record the tax mode, and
    // cancelling recalculates nothing.
    int compositeOption = 0;
    int taxMode = 1;
    if (fromMenu) {
        ui::beep(ui::Beep::Information);
        TFrSai1 dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        compositeOption = dialog.CompositeOption;
        taxMode = TblKen.FieldByName("fZSyori").AsInteger();
    }
    Recalculate(taxMode, compositeOption);
}
