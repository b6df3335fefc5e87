#pragma once

#include "exchange/PriceBook.h"
#include "exchange/ui/ExchangeSupport.h"

#include "platform/db/Table.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"

#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QWidget;

// What the two price-book dialogs share: the conversion table's grid and its rows, the count
// labels and progress bar of a run, and the run itself with its failure shown.
namespace pricebookui {

// The grid of the conversion table: `columns` cells a row, four of them shown ("No.", the
// keys, the arrow and the classes), whole rows selected, nothing edited in place.
void SetUpGrid(QTableWidget *grid, int columns, const QString &keysHeader);

// Widens the keys column, never narrows it, so that it shows `keys` whole with this system's
// fonts.
void FitKeys(QTableWidget *grid, const QString &keys);

// A row of the grid from and into its cells; the first cell numbers the row.
template<class Row>
void SetRow(QTableWidget *grid, int row, const Row &values)
{
    QStringList cells = values.cells();
    cells[0] = QString::number(row + 1);
    for (int c = 0; c < cells.size(); ++c)
        exchange::setCellText(grid, row, c, cells[c]);
    FitKeys(grid, cells[1]);
}
template<class Row>
Row RowAt(const QTableWidget *grid, int row)
{
    QStringList cells;
    for (int c = 0; c < grid->columnCount(); ++c)
        cells << exchange::cellText(grid, row, c);
    return Row::fromCells(cells);
}
template<class Row>
QList<Row> Rows(const QTableWidget *grid)
{
    QList<Row> rows;
    for (int row = 0; row < grid->rowCount(); ++row)
        rows << RowAt<Row>(grid, row);
    return rows;
}
template<class Row>
void SetRows(QTableWidget *grid, const QList<Row> &rows)
{
    grid->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row)
        SetRow(grid, row, rows[row]);
}

// 追加 (at the end) and 修正 (the current row) of the row the edits give; false when the edits
// give none or, for 修正, no row is current.
template<class Row>
bool AddRow(QTableWidget *grid, const std::optional<Row> &row)
{
    if (!row)
        return false;
    const int at = grid->rowCount();
    grid->setRowCount(at + 1);
    SetRow(grid, at, *row);
    return true;
}
template<class Row>
bool ChangeRow(QTableWidget *grid, const std::function<std::optional<Row>()> &readEdits)
{
    const int at = grid->currentRow();
    if (at < 0)
        return false;
    const std::optional<Row> row = readEdits();
    if (!row)
        return false;
    SetRow(grid, at, *row);
    return true;
}

// A handler of the dialog run under the application's error handler.
template<class Dialog>
auto Guarded(Dialog *dialog, void (Dialog::*handler)())
{
    return [dialog, handler] { ui::guarded([dialog, handler] { (dialog->*handler)(); }); };
}

// What both dialogs bind alike: the file choice, the table's buttons and grid, the log, the
// run and 閉じる; the join text enabled with its choice; the item master in use shown.
template<class Dialog, class Form>
void BindCommon(Dialog *dialog, Form *form)
{
    QObject::connect(form->RgHin1, &QRadioButton::toggled, dialog,
                     [form](bool on) { form->EdSpace->setEnabled(on); });
    const std::pair<QPushButton *, void (Dialog::*)()> buttons[]
        = {{form->BtOpen, &Dialog::BtOpenClick},   {form->Button1, &Dialog::Button1Click},
           {form->Button2, &Dialog::Button2Click}, {form->Button3, &Dialog::Button3Click},
           {form->Button4, &Dialog::Button4Click}, {form->BtAdd, &Dialog::BtAddClick}};
    for (const auto &[button, handler] : buttons)
        QObject::connect(button, &QPushButton::clicked, dialog, Guarded(dialog, handler));
    QObject::connect(form->BtCancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(form->StrGrd1, &QTableWidget::cellClicked, dialog,
                     Guarded(dialog, &Dialog::StrGrd1Click));
    form->LbHik->setText(exchange::ItemMasterName());
    form->LbPath->setText(exchange::ItemMasterPath());
}

// The current row when it holds a range, else -1.
int CurrentRangeRow(const QTableWidget *grid);
// 削除: removes the current row when it holds a range and numbers the rows after it anew.
bool RemoveCurrentRow(QTableWidget *grid);

// The labels of a run's counts; overlong only where the dialog has it.
struct CountLabels {
    QLabel *read = nullptr;
    QLabel *updated = nullptr;
    QLabel *added = nullptr;
    QLabel *unprocessed = nullptr;
    QLabel *overlong = nullptr;
    // The captions alone, before a run.
    void Reset() const;
    void Show(const pricebook::Counts &counts) const;
    void Show(const pricebook::KeyCounts &counts) const; // with the long names
};

// Moves the progress bar and the counts while a run goes on.
pricebook::ProgressFn RunProgress(QProgressBar *bar, const CountLabels &labels);

// Opens the items and classes of the item master in use for a run.
void OpenItemTables(Table &items, Table &classes);
// The messages about the conversion table's rows ("start Hme error" …), each shown over the
// dialog once the run's write to the item master has ended: a box inside it would hold every
// other user of the master up for as long as it stands.
std::function<void(const QString &)> MessagesAfterTheWrite(QWidget *dialog, const Table &items);
// The message box of a failed run.
void ShowFailure(QWidget *dialog, const pricebook::RunFailed &failed);

// Runs the book on the item master's items and classes with the busy cursor and shows the
// counts; a failed run keeps the counts it reached and shows its message. True when the run
// ended well (with the beep of its end, or the box of its warning).
template<class Failed, class CountsT>
bool RunBook(QWidget *dialog, const CountLabels &labels, CountsT &counts, CountsT Failed::*reached,
             const std::function<CountsT(Table &, Table &)> &run)
{
    std::optional<Failed> failed;
    {
        ui::BusyCursor busy;
        Table items;
        Table classes;
        OpenItemTables(items, classes);
        try {
            counts = run(items, classes);
        } catch (const Failed &error) {
            failed = error;
        }
    }
    if (failed)
        counts = (*failed).*reached;
    labels.Show(counts);
    if (failed) {
        ShowFailure(dialog, *failed);
        return false;
    }
    // The values the items could not hold as the book gave them are said in one box.
    if (counts.warning.isEmpty())
        ui::beep(ui::Beep::Information);
    else
        ui::alert(ui::Beep::Information, counts.warning, ui::BoxKind::Warning, ui::Buttons::Ok,
                  dialog);
    return true;
}

} // namespace pricebookui
