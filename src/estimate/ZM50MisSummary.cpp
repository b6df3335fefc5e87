// The estimate window's material-summary page: the runs, the grid and its buttons.
#include "estimate/ZM50Mis.h"

#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/links/MainWindowHost.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "tools/ItemChange.h"
#include "tools/MaterialSummary.h"
#include "tools/ui/ZMChart.h"
#include "tools/ui/ZMJyou.h"
#include "tools/ui/ZaiTanHen.h"

#include "ui_ZM50Mis.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTableWidget>

namespace {

// Columns written at the left edge of their cells; all others at the right.
bool leftAligned(int column)
{
    return column == summary::Name || column == summary::Unit || column == summary::PartNumber
        || column == summary::ExternalCode1 || column == summary::ExternalCode2;
}

// The same green as #008000 in connectSummary's style sheet. Change both together, or filled cells
// will differ from the empty area around them.
const QColor GridColour(0, 128, 0); // clGreen
const QColor CodeColour(0, 0, 128); // clNavy
const QColor HeadingText(255, 255, 0); // clYellow

} // namespace

// Must run once per window: the connections are made to lambdas, which Qt cannot recognise as
// duplicates, so a second call would make one click run its handler twice.
void TFrmMis::connectSummary()
{
    QTableWidget *grid = ui->StrGrd1;
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->setStyleSheet(QStringLiteral(
        "QTableWidget { background-color: #008000; color: white; gridline-color: #c0c0c0; }"
        "QTableWidget::item:focus { border: 1px solid yellow; }"));
    // Sized in pixels like the 18-pixel rows, so the text keeps fitting whatever the screen's
    // points-to-pixels ratio.
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    grid->setFont(font);
    for (int c = 0; c < summary::ColumnCount; ++c) {
        if (QTableWidgetItem *header = grid->horizontalHeaderItem(c))
            header->setTextAlignment(c == summary::Name ? Qt::AlignLeft | Qt::AlignVCenter
                                                        : Qt::AlignCenter);
    }
    // Button1Click passes this list to the chart data, so it has its 24 entries, all empty, before
    // the first run replaces it.
    MaterialSummaryTotals = QStringList(24, QString());

    // The button is captured as well as connected because BtnMeisaiClick finds the grouping by
    // comparing its sender with the buttons. The inner lambda holds its own copies and so outlives
    // this local helper.
    const auto run = [this](QPushButton *button) {
        connect(button, &QPushButton::clicked, this,
                [this, button] { ui::guarded([&] { BtnMeisaiClick(button); }); });
        button->setEnabled(true);
    };
    run(ui->BtnMeisai);
    run(ui->BtnHinsyu);
    run(ui->BtnHinDai);
    connect(ui->BtnSyukei, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtnSyukeiClick(); }); });
    ui->BtnSyukei->setEnabled(true);
    // The signal activated comes only from a choice by the user, not from refilling the box in
    // code. CbHat matches neither grouping button in BtnMeisaiClick, so choosing a supplier brings
    // the summary back by item.
    connect(ui->CbHat, &QComboBox::activated, this,
            [this] { ui::guarded([this] { BtnMeisaiClick(ui->CbHat); }); });
    ui->CbHat->setEnabled(true);
    connect(ui->BtnPrt1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtnPrt1Click(); }); });
    ui->BtnPrt1->setEnabled(true);
    connect(ui->Button1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button1Click(); }); });
    ui->Button1->setEnabled(true);
    // Unlike its neighbours this button is not enabled here: BtnMeisaiClick does it, and only
    // while a supplier is chosen.
    connect(ui->BtPrtHat, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtPrtHatClick(); }); });
    // Follows the current cell rather than clicks, so moving with the arrow keys updates the
    // price-change button too.
    connect(grid, &QTableWidget::currentCellChanged, this,
            [this] { ui::guarded([this] { StrGrd1Click(); }); });
    connect(grid, &QTableWidget::cellDoubleClicked, this,
            [this] { ui::guarded([this] { StrGrd1DblClick(); }); });

    connect(ui->BtnTan1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { MnZaiTanClick(); }); });
    BindItem("MnZaiTan", [this] { MnZaiTanClick(); });
    // Only switches the page; the handler of currentChanged below then fills it. With the page
    // already in front Qt sends no signal and nothing is run again.
    BindItem("K5", [this] { ui->PgcMis->setCurrentWidget(ui->Tbs4); });
    connect(ui->PgcMis, &QTabWidget::currentChanged, this, [this](int) {
        if (ui->PgcMis->currentWidget() == ui->Tbs4)
            ui::guarded([this] { SummaryPageEntered(); });
    });
}

// Runs the summary afresh on each entry, so that line changes made on other pages show. With
// nothing in the grid it goes through the conditions dialog instead; if that is cancelled the page
// stays empty and the next entry asks again.
void TFrmMis::SummaryPageEntered()
{
    UndoAvailable = false;
    hideGuides(true, true);
    {
        // The suppliers are filled before the run because BtnMeisaiClick reads the chosen one from
        // this box.
        const QSignalBlocker quiet(ui->CbHat);
        FillSupplierChoice();
    }
    if (SummaryEmpty())
        BtnSyukeiClick();
    else
        BtnMeisaiClick(SummaryMode != 0 ? ui->BtnHinsyu : ui->BtnMeisai);
    if (MainWindowHost *main = host()) {
        main->StatusPanel(0)->clear();
        main->StatusPanel(1)->clear();
    }
}

bool TFrmMis::SummaryEmpty() const
{
    // The row count alone would not do: BtnMeisaiClick blanks the texts but keeps the rows, so
    // after a run without result the grid has rows whose first cell is empty.
    const QTableWidgetItem *first = ui->StrGrd1->rowCount() > 0 ? ui->StrGrd1->item(0, 0) : nullptr;
    return !first || first->text().isEmpty();
}

// The second check is needed because the dialog may have been cancelled or the run may have found
// nothing; the answer is then false and the caller prints nothing.
bool TFrmMis::SummaryToPrint()
{
    if (SummaryEmpty())
        BtnSyukeiClick();
    return !SummaryEmpty();
}

void TFrmMis::BtnSyukeiClick()
{
    // Opens with the conditions last accepted in this window. Cancelling leaves them, and the
    // summary on show, as they were.
    TFrmJyou dialog(dbm(), Key(), summaryLabourBase_, summaryCompositeMode_, summaryLevels_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    summaryLabourBase_ = dialog.LabourBase;
    summaryCompositeMode_ = dialog.CompositeMode;
    summaryLevels_ = dialog.Levels;
    QList<int> levels;
    for (const QString &level : summaryLevels_)
        levels.append(level.toInt());
    // The document takes the levels as numbers, while the runs here go on using the texts. A text
    // that is no number would become level 0.
    document_->SetSummaryLevels(levels);
    BtnMeisaiClick(ui->BtnSyukei);
}

// The one road for every run: the sender decides the grouping, the remaining conditions come from
// the window, and the result goes to the grid and the stored totals. Any sender other than
// BtnHinsyu and BtnHinDai gives a summary by item.
void TFrmMis::BtnMeisaiClick(QObject *sender)
{
    summary::Conditions c;
    c.mode = sender == ui->BtnHinsyu ? summary::Mode::ByKind
        : sender == ui->BtnHinDai    ? summary::Mode::ByMajor
                                     : summary::Mode::ByItem;
    SummaryMode = int(c.mode);
    ui->StrGrd1->setProperty("Tag", SummaryMode);
    QTableWidget *grid = ui->StrGrd1;
    // Blanked before the run, because an empty result or an exception never reaches showSummary:
    // the old figures would stay and SummaryEmpty would take them for a valid summary. The cell
    // items are kept for reuse.
    for (int r = 0; r < grid->rowCount(); ++r) {
        for (int col = 0; col < grid->columnCount(); ++col) {
            if (QTableWidgetItem *item = grid->item(r, col))
                item->setText(QString());
        }
    }
    // Index 0, and -1 for no selection, both give supplier 0, which also disables BtPrtHat below.
    c.supplier
        = ui->CbHat->currentIndex() > 0 ? summary::SupplierCodeOf(ui->CbHat->currentText()) : 0;
    ui->BtPrtHat->setEnabled(c.supplier > 0);
    c.labourBase = summaryLabourBase_;
    c.compositeMode = summaryCompositeMode_;
    c.levels = summaryLevels_;
    c.amountRounding = AmountRounding();
    c.percentUnitRule = PercentUnitRule();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor takes the wait cursor off on every way out, including an exception from
    // Summarize. Qt stacks override cursors, so each one set needs exactly one restore.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    const summary::Result result = summary::Summarize(dbm(), Key(), c);
    // Stored even when the result is empty, so that the chart cannot combine totals of an earlier
    // run with the present rows.
    MaterialSummaryTotals = result.totals;
    MaterialSummarySubtotals = result.subtotals;
    if (!result.empty)
        showSummary(result);
}

void TFrmMis::showSummary(const summary::Result &result)
{
    QTableWidget *grid = ui->StrGrd1;
    grid->setUpdatesEnabled(false);
    // Changing the row count can move the current cell and send currentCellChanged while the rows
    // are half filled. StrGrd1Click is therefore called once by hand at the end.
    const QSignalBlocker quiet(grid);
    const int rows = int(result.rows.size());
    grid->setRowCount(rows);
    const QBrush green(GridColour);
    const QBrush navy(CodeColour);
    const QBrush white(Qt::white);
    const QBrush yellow(HeadingText);
    const bool byItem = SummaryMode == 0;
    for (int r = 0; r < rows; ++r) {
        const QStringList &cells = result.rows[size_t(r)];
        // By item, a row with neither quantity nor price is a heading and is written in yellow. A
        // row with quantity 3 and no price stays white, as does every row of the other groupings.
        const bool heading
            = byItem && cells[summary::Quantity].isEmpty() && cells[summary::Price].isEmpty();
        for (int c = 0; c < summary::ColumnCount; ++c) {
            // Items of earlier runs are used again; a new one belongs to the grid as soon as
            // setItem takes it.
            QTableWidgetItem *item = grid->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                grid->setItem(r, c, item);
            }
            item->setText(cells[c]);
            item->setBackground(c == summary::Code ? navy : green);
            item->setForeground(heading ? yellow : white);
            item->setTextAlignment((leftAligned(c) ? Qt::AlignLeft : Qt::AlignRight)
                                   | Qt::AlignVCenter);
        }
    }
    grid->setUpdatesEnabled(true);

    ui->LKouNo2->setText(result.levelNumber);
    // Without a level name in the result the label keeps its former text.
    if (result.levelName)
        ui->LKouName2->setText(*result.levelName);
    ui->LKin2->setText(fmt::formatScaled(u"#,##0", result.amount.raw()));
    ui->LGen2->setText(fmt::formatScaled(u"#,##0", result.costAmount.raw()));
    StrGrd1Click();
}

// Reads back the texts as shown. Each row gets all ColumnCount cells, with an empty text for a
// missing item, so the summary column constants can be used as indexes without a check.
std::vector<QStringList> TFrmMis::SummaryRows() const
{
    std::vector<QStringList> rows;
    const QTableWidget *grid = ui->StrGrd1;
    rows.reserve(size_t(grid->rowCount()));
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < summary::ColumnCount; ++c) {
            const QTableWidgetItem *item = grid->item(r, c);
            cells << (item ? item->text() : QString());
        }
        rows.push_back(cells);
    }
    return rows;
}

void TFrmMis::StrGrd1Click()
{
    QTableWidget *grid = ui->StrGrd1;
    const int r = grid->currentRow();
    bool changeable = false;
    // The current row is -1 when no cell is current. Row 0 leaves the button disabled as well.
    if (r > 0 && r < grid->rowCount()) {
        const auto text = [&](int c) {
            const QTableWidgetItem *item = grid->item(r, c);
            return item ? item->text() : QString();
        };
        // A price can be changed only where one is shown, and not on a lump-sum row: quantity "1"
        // with unit "式" disables the button, quantity "2" with "式" does not. Only the unit is
        // trimmed before comparing.
        changeable = !text(summary::Price).isEmpty()
            && !(text(summary::Quantity) == u"1" && text(summary::Unit).trimmed() == u"式");
    }
    ui->BtnTan1->setEnabled(changeable);
}

// Goes through the button, so a double click obeys the same condition as a click.
void TFrmMis::StrGrd1DblClick()
{
    if (ui->BtnTan1->isEnabled())
        ui->BtnTan1->click();
}

void TFrmMis::BtnPrt1Click()
{
    if (!SummaryToPrint())
        return;
    ShowEstimatePrintDialog(PrintTarget(), EstimatePrintRoad::SummaryButton, this);
}

void TFrmMis::BtPrtHatClick()
{
    MainWindowHost *main = host();
    QAction *order = main ? main->Command(QStringLiteral("MnLstHat")) : nullptr;
    if (!order)
        return;
    // Triggering a disabled QAction does nothing, so the command is enabled first.
    main->SetCommandEnabled(order, true);
    order->trigger();
}

void TFrmMis::MnZaiTanClick()
{
    const int r = ui->StrGrd1->currentRow();
    if (r < 0 || r >= ui->StrGrd1->rowCount())
        return;
    // The dialog changes nothing itself: it hands each change to ApplyItemChange, which rewrites
    // the lines and recalculates. Once it is accepted, the click on BtnMeisai summarises again by
    // item from the changed lines.
    TFrZaiTan1 dialog([this](const summary::ItemChange &change) { ApplyItemChange(change); }, this);
    dialog.Levels = summaryLevels_;
    dialog.Fill(SummaryRows()[size_t(r)]);
    if (dialog.exec() == QDialog::Accepted)
        ui->BtnMeisai->click();
}

void TFrmMis::ApplyItemChange(const summary::ItemChange &change)
{
    // A line still being edited is posted first, so that the rewrite meets it as typed and no
    // pending edit is left over lines that change beneath it.
    if (LineChanging())
        TblMei.Post();
    // The lines as they stood before the change are what 元に戻す brings back.
    document_->Rewrite([&] { summary::ChangeSummaryItem(dbm(), Key(), change); });
    // No snapshot here: one taken now would hold the lines after the change, not before it.
    Recalculate(1, 0, false);
}

void TFrmMis::Button1Click()
{
    const std::vector<QStringList> rows = SummaryRows();
    // A run without result leaves blank rows, so the first row's code is tested too.
    if (rows.empty() || rows.front().value(summary::Code).isEmpty()) {
        ui::alert(
            ui::Beep::Information,
            QStringLiteral("\r\n材料集計の明細が１件もありません。ｸﾞﾗﾌを表示するには、材料集計を"
                           "行ってください。"),
            ui::BoxKind::Warning);
        return;
    }
    // Rows, subtotals and totals must come from the same run; BtnMeisaiClick replaces them
    // together.
    TFrmChr chart(summary::BuildChartData(rows, MaterialSummarySubtotals, MaterialSummaryTotals,
                                          summary::CategorySettings::read(dbm())),
                  this);
    chart.exec();
}
