/*
 * Gives the two price-book dialogs their grid, count labels, progress display and message boxes. A
 * grid row is the record itself: SetRow writes its cells, hidden ones too, and RowAt reads them
 * back, so the column order must match the row type's cells. In a run OpenItemTables comes first,
 * the function from RunProgress is called as the book advances, and ShowFailure comes after the
 * tables have gone out of scope.
 */
#include "exchange/ui/PriceBookDialog.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "platform/db/Connection.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace pricebookui {

void SetUpGrid(QTableWidget *grid, int columns, const QString &keysHeader)
{
    grid->setColumnCount(columns);
    grid->setHorizontalHeaderLabels(
        {QStringLiteral("No."), keysHeader, QString(), QStringLiteral("分類コード")});
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[] = {26, 150, 20, 64};
    for (int c = 0; c < 4; ++c)
        grid->setColumnWidth(c, widths[c]);
    // These columns carry cells that RowAt still reads, so they are hidden and not left out.
    for (int c = 4; c < columns; ++c)
        grid->setColumnHidden(c, true);
}

void FitKeys(QTableWidget *grid, const QString &keys)
{
    // Room on both sides of the text plus one pixel: a frame margin of 2 gives 2 * (2 + 1) + 1 =
    // 7.
    const int margins
        = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 1;
    const qreal text = QFontMetricsF(grid->font()).horizontalAdvance(keys);
    grid->setColumnWidth(1, std::max(grid->columnWidth(1), int(std::ceil(text)) + margins));
    // The grid grows with the column, so the classes column beside it stays in view.
    int shown = 0;
    for (int c = 0; c < grid->columnCount(); ++c)
        shown += grid->isColumnHidden(c) ? 0 : grid->columnWidth(c);
    const int frame = 2 * grid->frameWidth();
    const int bar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    // Widths of 26, 168, 20 and 64 make 278 before the frame and scroll bar are added. The maximum
    // keeps the grid from shrinking again.
    grid->setMinimumWidth(std::max(grid->minimumWidth(), shown + frame + bar));
}

// An empty keys cell counts as no range, so callers need test only for -1.
int CurrentRangeRow(const QTableWidget *grid)
{
    const int at = grid->currentRow();
    return at < 0 || exchange::cellText(grid, at, 1).isEmpty() ? -1 : at;
}

bool RemoveCurrentRow(QTableWidget *grid)
{
    const int at = CurrentRangeRow(grid);
    if (at < 0)
        return false;
    grid->removeRow(at);
    // Rows above the removed one keep their numbers. With five rows and index 2 removed, the last
    // two move up and become 3 and 4.
    for (int row = at; row < grid->rowCount(); ++row)
        exchange::setCellText(grid, row, 0, QString::number(row + 1));
    return true;
}

void CountLabels::Reset() const
{
    read->setText(QStringLiteral("読込件数　"));
    updated->setText(QStringLiteral("更新件数　"));
    added->setText(QStringLiteral("追加件数　"));
    unprocessed->setText(QStringLiteral("未処理件数　"));
    if (overlong)
        overlong->setText(QStringLiteral("品名ｵｰﾊﾞｰ件数　"));
}

void CountLabels::Show(const pricebook::Counts &counts) const
{
    read->setText(QStringLiteral("読込件数　%1").arg(counts.read));
    updated->setText(QStringLiteral("更新件数　%1").arg(counts.updated));
    added->setText(QStringLiteral("追加件数　%1").arg(counts.added));
    unprocessed->setText(QStringLiteral("未処理件数　%1").arg(counts.unprocessed));
}

void CountLabels::Show(const pricebook::KeyCounts &counts) const
{
    // The cast picks the overload for the plain counts; without it this method would call itself
    // without end.
    Show(static_cast<const pricebook::Counts &>(counts));
    if (overlong)
        overlong->setText(QStringLiteral("品名ｵｰﾊﾞｰ件数　%1").arg(counts.overlong));
}

pricebook::ProgressFn RunProgress(QProgressBar *bar, const CountLabels &labels)
{
    return [bar, labels](qint64 position, qint64 maximum, const pricebook::Counts &counts) {
        // A maximum of 0 would turn the bar into Qt's busy indicator, so an empty run gets 1.
        bar->setMaximum(int(std::max<qint64>(1, maximum)));
        bar->setValue(int(std::min(position, maximum)));
        labels.Show(counts);
        // Painted at once, as update() would wait for the event loop while the run holds the
        // thread.
        bar->repaint();
        for (QLabel *label :
             {labels.read, labels.updated, labels.added, labels.unprocessed, labels.overlong}) {
            if (label)
                label->repaint();
        }
    };
}

void OpenItemTables(Table &items, Table &classes)
{
    items.SetDatabaseName(ZMROHIN7.toString());
    items.SetTableName(QStringLiteral("Z9HINMEI.DB"));
    items.SetSessionName(QStringLiteral("Session2"));
    classes.SetDatabaseName(ZMROHIN7.toString());
    classes.SetTableName(QStringLiteral("Z9HIMST.DB"));
    classes.SetSessionName(QStringLiteral("Session2"));
    items.Open();
    classes.Open();
}

std::function<void(const QString &)> MessagesAfterTheWrite(QWidget *dialog, const Table &items)
{
    // The folder is taken now, so the function does not need the table later. The guarded pointer
    // drops a message whose dialog has been destroyed by then.
    return [dialog = QPointer<QWidget>(dialog), folder = items.Folder()](const QString &text) {
        Connection::afterTransactionOf(folder, [dialog, text] {
            if (dialog)
                ui::showMessage(text, dialog);
        });
    };
}

void ShowFailure(QWidget *dialog, const pricebook::RunFailed &failed)
{
    ui::alert(ui::Beep::Information, QStringLiteral("\r\n") + failed.Message(), ui::BoxKind::Error,
              ui::Buttons::Ok, dialog);
}

} // namespace pricebookui
