/*
 * Runs the dialog that imports a construction price book into the item master. The grid itself
 * stores the conversion rows: setRow and rowAt translate between its eight columns and a
 * pricebook::ConversionRow, and the edit fields below only prepare or change one row at a time.
 * Settings are loaded in the constructor and saved at the start of an import. BtAddClick gathers
 * the form into RunOptions, opens the three tables and leaves the work to pricebook::Run, which
 * reports back through callbacks, counts or a RunFailed exception.
 */
#include "exchange/HinLoadKB.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "exchange/ExchangeSupport.h"
#include "platform/db/Table.h"
#include "platform/sys/Shell.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/KeyFilter.h"

#include "ui_HinLoadKB.h"

#include <QFileInfo>
#include <QHeaderView>

using exchange::cellText;
using exchange::setCellText;

TFrLoadKB::TFrLoadKB(QWidget *parent) : QDialog(parent), ui(new Ui::TFrLoadKB)
{
    ui->setupUi(this);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    QTableWidget *grid = ui->StrGrd1;
    grid->setColumnCount(8);
    grid->setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("建設物価コード"),
                                     QString(), QStringLiteral("分類コード")});
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[] = {26, 150, 20, 64};
    for (int c = 0; c < 4; ++c)
        grid->setColumnWidth(c, widths[c]);
    // The last four columns are hidden but still hold data: rowAt needs all eight cells to rebuild
    // a row, so they must be filled and kept.
    for (int c = 4; c < 8; ++c)
        grid->setColumnHidden(c, true);

    // The code edits and the first class take digits; a full edit passes the focus on.
    QLineEdit *const codes[]
        = {ui->EdKB1S, ui->EdKB2S, ui->EdKB3S, ui->EdKB1E, ui->EdKB2E, ui->EdKB3E, ui->EdHmeS};
    for (QLineEdit *edit : codes) {
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        ui::CharacterFilter::digits(edit);
        // textEdited fires for the user's typing but not for setText, so filling the edits from a
        // clicked row does not move the focus about.
        connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString &text) {
            if (text.size() >= edit->maxLength())
                focusNextChild();
        });
    }
    // Connected before the settings are loaded, so a loaded choice that toggles the button also
    // switches the join text edit.
    connect(ui->RgHin1, &QRadioButton::toggled, this,
            [this](bool on) { ui->EdSpace->setEnabled(on); });
    // Turns a member function into a slot that runs inside ui::guarded, since Qt does not support
    // exceptions leaving a slot.
    const auto guard = [this](void (TFrLoadKB::*handler)()) {
        return [this, handler] { ui::guarded([this, handler] { (this->*handler)(); }); };
    };
    connect(ui->BtOpen, &QPushButton::clicked, this, guard(&TFrLoadKB::BtOpenClick));
    connect(ui->Button1, &QPushButton::clicked, this, guard(&TFrLoadKB::Button1Click));
    connect(ui->Button2, &QPushButton::clicked, this, guard(&TFrLoadKB::Button2Click));
    connect(ui->Button3, &QPushButton::clicked, this, guard(&TFrLoadKB::Button3Click));
    connect(ui->Button4, &QPushButton::clicked, this, guard(&TFrLoadKB::Button4Click));
    connect(ui->BtAdd, &QPushButton::clicked, this, guard(&TFrLoadKB::BtAddClick));
    connect(ui->BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid, &QTableWidget::cellClicked, this, guard(&TFrLoadKB::StrGrd1Click));

    ui->LbHik->setText(exchange::ItemMasterName());
    ui->LbPath->setText(exchange::ItemMasterPath());
    // Comes last, as it fills widgets and a grid that must already be set up.
    ui::guarded([this] { LoadOrSaveSettings(1); });
}

TFrLoadKB::~TFrLoadKB() = default;

QString TFrLoadKB::settingsFile() const
{
    // The file name is appended as it is, so the folder from AliasDir has to end with a separator.
    return AliasDir(ZMROHIN7.toString()) + QStringLiteral("hinload_KB.dat");
}

void TFrLoadKB::setRow(int row, const pricebook::ConversionRow &values)
{
    QStringList cells = values.cells();
    // The number shown comes from the grid position, whatever the row's own first cell held; row 0
    // shows 1.
    cells[0] = QString::number(row + 1);
    for (int c = 0; c < 8; ++c)
        setCellText(ui->StrGrd1, row, c, cells[c]);
}

pricebook::ConversionRow TFrLoadKB::rowAt(int row) const
{
    QStringList cells;
    for (int c = 0; c < 8; ++c)
        cells << cellText(ui->StrGrd1, row, c);
    return pricebook::ConversionRow::fromCells(cells);
}

// Mode 0 writes the form to the settings file; any other mode reads the file into the form. Both
// directions go through pricebook::Settings, so a new option needs a line in each half.
void TFrLoadKB::LoadOrSaveSettings(int mode)
{
    if (mode == 0) {
        pricebook::Settings settings;
        settings.kind = ui->RgKind1->isChecked() ? 1 : 0;
        settings.updateNames = ui->RgHinmei1->isChecked() ? 1 : 0;
        settings.join = ui->RgHin1->isChecked() ? 1 : 0;
        settings.joinText = ui->EdSpace->text();
        for (int row = 0; row < ui->StrGrd1->rowCount(); ++row)
            settings.rows << rowAt(row);
        exchange::WriteSideFile(settingsFile(), pricebook::SettingsLines(settings));
        return;
    }
    const QStringList lines = exchange::ReadSideFile(settingsFile());
    // With no lines to read, the form keeps the state it was set up with.
    if (lines.isEmpty())
        return;
    const pricebook::Settings settings = pricebook::ReadSettings(lines);
    (settings.kind == 1 ? ui->RgKind1 : ui->RgKind0)->setChecked(true);
    (settings.updateNames == 1 ? ui->RgHinmei1 : ui->RgHinmei0)->setChecked(true);
    (settings.join == 1 ? ui->RgHin1 : ui->RgHin0)->setChecked(true);
    ui->EdSpace->setText(settings.joinText);
    // The file's rows replace those in the grid, and the row count must be set before setRow fills
    // the cells.
    ui->StrGrd1->setRowCount(int(settings.rows.size()));
    for (int row = 0; row < settings.rows.size(); ++row)
        setRow(row, settings.rows[row]);
}

// Builds a row from the eight edits, or returns nothing at the first blank one after a beep, with
// the focus put there. The array's order decides which blank edit is found first. Callers read the
// edits before changing the grid, so an incomplete entry leaves it as it was.
std::optional<pricebook::ConversionRow> TFrLoadKB::ReadRowEdits()
{
    QLineEdit *const edits[] = {ui->EdKB1S, ui->EdKB2S, ui->EdKB3S, ui->EdKB1E,
                                ui->EdKB2E, ui->EdKB3E, ui->EdHmeS, ui->EdHmeE};
    for (QLineEdit *edit : edits) {
        if (edit->text().trimmed().isEmpty()) {
            ui::beep();
            edit->setFocus();
            return std::nullopt;
        }
    }
    return pricebook::MakeRow(ui->EdKB1S->text(), ui->EdKB2S->text(), ui->EdKB3S->text(),
                              ui->EdKB1E->text(), ui->EdKB2E->text(), ui->EdKB3E->text(),
                              ui->EdHmeS->text().trimmed(), ui->EdHmeE->text().trimmed());
}

void TFrLoadKB::clearEdits()
{
    for (QLineEdit *edit : {ui->EdKB1S, ui->EdKB2S, ui->EdKB3S, ui->EdKB1E, ui->EdKB2E, ui->EdKB3E,
                            ui->EdHmeS, ui->EdHmeE})
        edit->clear();
    ui->EdKB1S->setFocus();
}

void TFrLoadKB::Button1Click()
{
    const std::optional<pricebook::ConversionRow> row = ReadRowEdits();
    if (!row)
        return;
    // The old row count is the index of the new last row: with 3 rows, the new one gets index 3
    // and shows No. 4.
    const int at = ui->StrGrd1->rowCount();
    ui->StrGrd1->setRowCount(at + 1);
    setRow(at, *row);
    clearEdits();
}

void TFrLoadKB::Button2Click()
{
    const int at = ui->StrGrd1->currentRow();
    // currentRow is -1 while no cell is current, so there is nothing to replace.
    if (at < 0)
        return;
    const std::optional<pricebook::ConversionRow> row = ReadRowEdits();
    if (!row)
        return;
    setRow(at, *row);
    clearEdits();
}

void TFrLoadKB::Button3Click()
{
    const int at = ui->StrGrd1->currentRow();
    if (at < 0 || cellText(ui->StrGrd1, at, 1).isEmpty())
        return;
    ui->StrGrd1->removeRow(at);
    // Only rows from the removed place on have shifted. Removing index 1 of four rows leaves
    // indexes 1 and 2 to be renumbered 2 and 3.
    for (int row = at; row < ui->StrGrd1->rowCount(); ++row)
        setCellText(ui->StrGrd1, row, 0, QString::number(row + 1));
    clearEdits();
}

// Copies the clicked row into the edits, from where Button2Click can write it back changed. A
// start or end code is cut into pairs, so "012345" fills the three edits with 01, 23 and 45.
void TFrLoadKB::StrGrd1Click()
{
    const int at = ui->StrGrd1->currentRow();
    if (at < 0 || cellText(ui->StrGrd1, at, 1).isEmpty())
        return;
    const pricebook::ConversionRow row = rowAt(at);
    ui->EdKB1S->setText(row.start.mid(0, 2));
    ui->EdKB2S->setText(row.start.mid(2, 2));
    ui->EdKB3S->setText(row.start.mid(4, 2));
    ui->EdKB1E->setText(row.end.mid(0, 2));
    ui->EdKB2E->setText(row.end.mid(2, 2));
    ui->EdKB3E->setText(row.end.mid(4, 2));
    ui->EdHmeS->setText(row.firstClass);
    ui->EdHmeE->setText(row.lastClass);
    ui->StrGrd1->setFocus();
}

void TFrLoadKB::BtOpenClick()
{
    ui::FileDialog dialog(ui::FileDialog::Open);
    dialog.filter
        = QStringLiteral("ﾃｷｽﾄ ﾌｧｲﾙ (*.txt; *.csv; *.dat)|*.txt;*.csv;*.dat|全てのﾌｧｲﾙ (*.*)|*.*");
    dialog.fileMustExist = true;
    // A cancelled dialog keeps the file chosen before.
    if (dialog.execute(this))
        ChooseFile(dialog.fileName);
}

void TFrLoadKB::ChooseFile(const QString &fileName)
{
    fileName_ = fileName;
    ui->LbKBFile->setText(fileName);
    // The suffix is compared without regard to case, so "DATA.CSV" selects RgKind0 and any other
    // suffix RgKind1. This replaces the kind loaded from the settings; the button can still be
    // changed before the import.
    const bool csv = QFileInfo(fileName).suffix().compare(u"csv", Qt::CaseInsensitive) == 0;
    (csv ? ui->RgKind0 : ui->RgKind1)->setChecked(true);
}

void TFrLoadKB::Button4Click()
{
    // The log is looked up in the folder that BtAddClick passes to the run as workFolder, so the
    // two must stay the same.
    shell::openDocument(AliasDir(ZMROINI7.toString()) + pricebook::LogFileName());
}

void TFrLoadKB::showCounts(const pricebook::Counts &counts)
{
    ui->LbKen->setText(QStringLiteral("読込件数　%1").arg(counts.read));
    ui->LbEdit->setText(QStringLiteral("更新件数　%1").arg(counts.updated));
    ui->LbAdd->setText(QStringLiteral("追加件数　%1").arg(counts.added));
    ui->LbOut->setText(QStringLiteral("未処理件数　%1").arg(counts.unprocessed));
}

// Imports the chosen file: resets the counts, saves the settings, collects the options, then runs
// with the tables open. The run is a plain call on the dialog's own thread, so nothing else in the
// dialog reacts until it returns.
void TFrLoadKB::BtAddClick()
{
    if (fileName_.isEmpty()) {
        ui::alert(ui::Beep::Information, QStringLiteral("\r\n入力ファイルを選択してください"),
                  ui::BoxKind::Error, ui::Buttons::Ok, this);
        return;
    }
    for (auto [label, caption] : {std::pair {ui->LbKen, "読込件数　"},
                                  {ui->LbEdit, "更新件数　"},
                                  {ui->LbAdd, "追加件数　"},
                                  {ui->LbOut, "未処理件数　"}})
        label->setText(QString::fromUtf8(caption));
    // Paints the cleared counts at once, as the event loop gets no turn before the run ends.
    repaint();
    // Saved before the run, so the conversion rows are kept even if the import fails.
    LoadOrSaveSettings(0);

    pricebook::RunOptions options;
    options.kind = ui->RgKind1->isChecked() ? 1 : 0;
    options.updateNames = ui->RgHinmei0->isChecked();
    // RgHin0 joins with an underscore and ignores the text in EdSpace.
    options.join = ui->RgHin0->isChecked() ? QStringLiteral("_") : ui->EdSpace->text();
    for (int row = 0; row < ui->StrGrd1->rowCount(); ++row)
        options.rows << rowAt(row);
    options.workFolder = AliasDir(ZMROINI7.toString());
    options.message = [this](const QString &text) { ui::showMessage(text, this); };
    options.progress = [this](qint64 position, qint64 maximum) {
        // A maximum of 0 would turn the bar into Qt's endless busy display, hence at least 1. A
        // position past the end, such as 120 of 100, is shown as 100.
        ui->PgBar1->setMaximum(int(std::max<qint64>(1, maximum)));
        ui->PgBar1->setValue(int(std::min(position, maximum)));
        ui->PgBar1->repaint();
    };
    // Holds the failure beyond the inner block, so the busy cursor and the tables are gone before
    // the message box opens.
    std::optional<pricebook::RunFailed> failed;
    {
        ui::BusyCursor busy;
        Table items(ZMROHIN7.toString(), QStringLiteral("Z9HINMEI.DB"));
        items.SetSessionName(QStringLiteral("Session2"));
        Table classes(ZMROHIN7.toString(), QStringLiteral("Z9HIMST.DB"));
        classes.SetSessionName(QStringLiteral("Session2"));
        Table units(ZMROINI7.toString(), QStringLiteral("TaniTbl.db"));
        units.SetSessionName(QStringLiteral("Session0"));
        // Opened outside the try: a table that cannot be opened does not count as a failed run but
        // leaves this method as its own exception, with the counts still blank.
        items.Open();
        classes.Open();
        units.Open();
        try {
            counts_ = pricebook::Run(fileName_, options, items, classes, units);
        } catch (const pricebook::RunFailed &error) {
            failed = error;
        }
    }
    if (failed) {
        // The exception carries the counts reached so far, and they are shown before the message
        // so the user sees how far the import got.
        counts_ = failed->counts;
        showCounts(counts_);
        ui::alert(ui::Beep::Information, QStringLiteral("\r\n") + failed->Message(),
                  ui::BoxKind::Error, ui::Buttons::Ok, this);
        return;
    }
    showCounts(counts_);
    ui::beep(ui::Beep::Information);
}

void ShowConstructionPriceBookImport(QWidget *owner)
{
    // The dialog lives on the stack and exec blocks until it closes, so its counts and file choice
    // end with this call; only the saved settings outlast it.
    TFrLoadKB dialog(owner);
    dialog.exec();
}
