// The item tools of the item master window's tool row: range selection, the code change, the
// field deletion and the bulk changes of prices, factors and texts.

#include "core/ZMTbl.h"
#include "core/controls/ZMGrid.h"
#include "masters/ItemClipboard.h"
#include "masters/ui/Hpt.h"
#include "masters/ui/Replace1.h"
#include "masters/ui/SetHin.h"
#include "masters/ui/TanHen5.h"
#include "masters/ui/ZMHani2.h"
#include "masters/ui/ZMHin.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"

#include "ui_Hpt.h"
#include "ui_TanHen5.h"
#include "ui_ZMHin.h"

#include <QLabel>

#include <algorithm>
#include <limits>
#include <memory>

// Reads the class from the first two characters of the list's text: "12 ..." gives 12. Text
// without a number gives 0, which the callers take as no single class being shown.
int TFrmHin::ChosenClass() const
{
    return ui->Combo1->currentText().left(2).trimmed().toInt();
}

// Asks for a code range and selects its rows in the grid. Returns true only when at least one row
// is selected. A cancelled dialog leaves the earlier selection, but row selection stays switched
// on.
bool TFrmHin::RangeSelect()
{
    if (!TblHin.Active())
        return false;
    SetRowSelect(true);
    TFrmHani2 dialog(this);
    dialog.ClassCode = ChosenClass();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const int first = dialog.First();
    const int last = dialog.Last();
    TZMGrid *grid = ItemGrid();
    grid->SelectedRows().Clear();
    SetRowSelect(true);
    ui::BusyCursor busy;
    // The items are listed in code order: the range's rows are one run, found by halving
    // (each code read without moving the record) and chosen at once.
    const auto codeAt = [this](int recNo) {
        const DataSet::RecordScope scope(TblHin, recNo);
        return TblHin.FieldByName("fCD").AsInteger();
    };
    const auto firstAtOrAbove = [&](int code) {
        // Record numbers start at 1, and the count plus 1 is the answer when every code is lower.
        // With codes 1001, 1003, 1005 and 1010, a search for 1004 reads record 3, then record 2,
        // and returns 3.
        int low = 1, high = TblHin.RecordCount() + 1;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (codeAt(middle) < code)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    };
    const int firstRecNo = firstAtOrAbove(first);
    // The last row is the one before the first code above the range: in the example a range up to
    // 1005 searches for 1006, finds record 4 and ends at 3. The largest int stands for no upper
    // limit and is handled apart, because adding 1 to it would overflow.
    const int lastRecNo = last == std::numeric_limits<int>::max() ? TblHin.RecordCount()
                                                                  : firstAtOrAbove(last + 1) - 1;
    // A range without items gives a first record one above the last, so nothing is selected and
    // the method returns false.
    if (firstRecNo <= lastRecNo) {
        grid->SelectedRows().SelectRecords(firstRecNo, lastRecNo);
        TblHin.SetRecNo(firstRecNo);
    }
    grid->Invalidate();
    return grid->SelectedRows().Count() > 0;
}

// Derives a code range from the selected rows for the range dialogs to start with. It visits each
// row and then returns to the record that was current. {0, 0} means no rows are selected.
std::pair<int, int> TFrmHin::proposedRange()
{
    const QList<Bookmark> rows = ItemGrid()->SelectedRows().Items();
    if (rows.isEmpty())
        return {0, 0};
    const Bookmark here = TblHin.GetBookmark();
    int low = std::numeric_limits<int>::max();
    int high = 0;
    for (const Bookmark &row : rows) {
        TblHin.GotoBookmark(row);
        const int code = TblHin.FieldByName("fCD").AsInteger();
        low = std::min(low, code);
        high = std::max(high, code);
    }
    TblHin.GotoBookmark(here);
    // The range is kept within the thousand of its lowest code: rows 12050 to 13020 give 12050 /
    // 1000 * 1000 + 999 = 12999, so 12050 to 12999 is proposed.
    return {low, std::min(high, low / 1000 * 1000 + 999)};
}

// Shared end of the item tools: rereads both item tables, so that the grid and the record count
// show what the tool wrote.
void TFrmHin::afterItemTool()
{
    TblHin.Refresh();
    TblHin2.Refresh();
    ShowRecordCount();
}

// Runs the code change dialog, then shows the result in the list and in the set window if that
// exists.
void TFrmHin::SpCdAddClick()
{
    if (!TblHin.Active())
        return;
    TblHin.CheckBrowseMode();
    std::pair<int, int> range {0, 0};
    // Only with row selection already on can selected rows propose a range. Otherwise it is
    // switched on and the dialog opens without one.
    if (RowSelect())
        range = proposedRange();
    else
        SetRowSelect(true);
    TFrmHani3 dialog(this);
    dialog.ClassCode = ChosenClass();
    if (range.first != 0)
        dialog.SetRange(range.first, range.second);
    const int result = dialog.exec();
    // Tested apart from the dialog's result, so that codes already moved are shown even when the
    // dialog was not accepted.
    if (dialog.LastMovedCode != 0) {
        ItemGrid()->SelectedRows().Clear();
        afterItemTool();
        const int shown = ChosenClass();
        // A code's class is its thousands: 12034 / 1000 = 12. The moved item is looked up only
        // when the list shows that class or no single class.
        if (shown == 0 || shown == dialog.LastMovedCode / 1000)
            TblHin.FindKey({dialog.LastMovedCode});
        if (FrmSet1)
            FrmSet1->RefreshTables();
    }
    if (result == QDialog::Accepted)
        UndoAvailable = true;
}

void TFrmHin::SpClearClick()
{
    if (!TblHin.Active())
        return;
    TblHin.CheckBrowseMode();
    std::pair<int, int> range {0, 0};
    if (RowSelect())
        range = proposedRange();
    else
        SetRowSelect(true);
    TFrmHani4 dialog(TblHin, this);
    dialog.ClassCode = ChosenClass();
    if (range.first != 0)
        dialog.SetRange(range.first, range.second);
    const int result = dialog.exec();
    // The tables are reread even after a cancel; the selection is dropped and undo offered only
    // after acceptance.
    afterItemTool();
    if (result == QDialog::Accepted) {
        UndoAvailable = true;
        ItemGrid()->SelectedRows().Clear();
        ItemGrid()->Invalidate();
    }
}

// Common path of the bulk tools: settle the rows, run the dialog for the chosen tool on them, then
// clear the selection and reread the tables.
void TFrmHin::BulkChange(BulkTool tool)
{
    if (!TblHin.Active())
        return;
    TblHin.CheckBrowseMode();
    // In row selection mode the present selection is used. Otherwise the user is asked for a
    // range, and cancelling it ends the tool.
    if (!RowSelect() && !RangeSelect())
        return;
    TZMGrid *grid = ItemGrid();
    // Row selection can be on with nothing selected; the tool then works on the current row alone.
    if (grid->SelectedRows().Count() == 0) {
        if (TblHin.IsEmpty())
            return;
        grid->SelectedRows().SetCurrentRowSelected(true);
    }
    const QList<Bookmark> rows = grid->SelectedRows().Items();
    std::unique_ptr<QDialog> dialog;
    if (tool == Factors) {
        dialog = std::make_unique<TFrmKake1>(TblHin, rows, this);
    } else if (tool == Texts) {
        dialog = std::make_unique<TFrmRpl>(TblHin, rows, this);
    } else {
        auto prices = std::make_unique<TFrmTan5>(TblHin, rows, this);
        // Costs and list prices use the same price dialog with another title and label. Other
        // values of the tool keep the dialog's own texts.
        if (tool == Costs) {
            prices->setWindowTitle(QStringLiteral("原価一括変更"));
            prices->ui->Label2->setText(QStringLiteral("原価＝"));
        } else if (tool == ListPrices) {
            prices->setWindowTitle(QStringLiteral("定価一括変更"));
            prices->ui->Label2->setText(QStringLiteral("定価＝"));
        }
        dialog = std::move(prices);
    }
    const int result = dialog->exec();
    // The dialog was given TblHin, so it is destroyed before that table is reread.
    dialog.reset();
    if (result == QDialog::Accepted)
        UndoAvailable = true;
    grid->SelectedRows().Clear();
    afterItemTool();
    grid->Invalidate();
}

// Returns the selected items' codes in ascending order, whatever order they were selected in. The
// current record is restored, and display updates are off meanwhile so that the grid does not
// follow each jump.
QList<int> TFrmHin::selectedCodes()
{
    QList<int> codes;
    const QList<Bookmark> rows = ItemGrid()->SelectedRows().Items();
    if (rows.isEmpty())
        return codes;
    const Bookmark here = TblHin.GetBookmark();
    TblHin.DisableControls();
    for (const Bookmark &row : rows) {
        TblHin.GotoBookmark(row);
        codes.append(TblHin.FieldByName("fCD").AsInteger());
    }
    TblHin.GotoBookmark(here);
    TblHin.EnableControls();
    std::sort(codes.begin(), codes.end());
    return codes;
}

// Cuts the selected items, or copies them when cut is false. A copy changes no item, so the
// selection stays and undo is not newly offered.
void TFrmHin::ItemCut(bool cut)
{
    if (!TblHin.Active())
        return;
    TblHin.CheckBrowseMode();
    const QList<int> codes = selectedCodes();
    ui::BusyCursor busy;
    hin::CutItems(*FrmDbm, codes, cut);
    if (cut) {
        ItemGrid()->SelectedRows().Clear();
        UndoAvailable = true;
        if (FrmSet1)
            FrmSet1->RefreshTables();
    }
    afterItemTool();
    ItemGrid()->Invalidate();
}

void TFrmHin::ItemDelete()
{
    if (!TblHin.Active() || TblHin.IsEmpty())
        return;
    if (ui::alert(ui::Beep::Information, QStringLiteral("明細を削除しますか？"),
                  ui::BoxKind::Confirmation, ui::Buttons::YesNo, this)
        == ui::Answer::No)
        return;
    // Deletion runs as a cut and so gets the same undo and refresh steps.
    ItemCut(true);
}

void TFrmHin::ItemPaste()
{
    if (!TblHin.Active() || hin::ClipboardCodes().isEmpty())
        return;
    TblHin.CheckBrowseMode();
    TFrmHpt dialog(this);
    // Proposes the code after the current item, for example 12035 when on 12034. With an empty
    // list the dialog keeps its own start value.
    if (!TblHin.IsEmpty())
        dialog.ui->eStrHin->setText(QString::number(TblHin.FieldByName("fCD").AsInteger() + 1));
    const int result = dialog.exec();
    if (dialog.LastPastedCode != 0) {
        ItemGrid()->SelectedRows().Clear();
        const int shown = ChosenClass();
        // When the pasted items belong to a class not shown, the list goes to its first entry
        // before the search, since FindKey looks among the listed rows.
        if (shown != 0 && shown != dialog.Target() / 1000) {
            ui->Combo1->setCurrentIndex(0);
            Combo1Change();
        }
        afterItemTool();
        TblHin.FindKey({dialog.LastPastedCode});
        if (FrmSet1)
            FrmSet1->RefreshTables();
    }
    if (result == QDialog::Accepted)
        UndoAvailable = true;
    ShowRecordCount();
}

// Has two meanings: while a row is being edited or inserted it passes the undo to the grid, and
// otherwise it takes back the last item tool action, provided one is marked as available.
void TFrmHin::ItemUndo()
{
    if (TblHin.State() == DataSetState::Edit || TblHin.State() == DataSetState::Insert) {
        ItemGrid()->Undo();
        return;
    }
    if (!UndoAvailable || !TblHin.Active())
        return;
    {
        ui::BusyCursor busy;
        hin::UndoItemAction();
    }
    ItemGrid()->SelectedRows().Clear();
    afterItemTool();
    if (FrmSet1)
        FrmSet1->RefreshTables();
    ItemGrid()->Invalidate();
}
