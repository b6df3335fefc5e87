/*
 * Runs the dialog that imports a price book file into the item tables by a list of code ranges.
 * The grid is the one store of those ranges: the edits are checked and turned into a KeyRow,
 * setRow spreads it over nine cells and rowAt puts it together again. Opening the dialog restores
 * options and rows from a side file; starting the import writes them back, then hands the rows,
 * the options and two open tables to pricebook::RunKeyBook. Counts and rows return to the screen
 * when the run ends. A file has to be chosen before a run starts.
 */
#include "exchange/HinLoadSK.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "exchange/ExchangeSupport.h"
#include "platform/db/Table.h"
#include "platform/sys/Shell.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/KeyFilter.h"

#include "ui_HinLoadSK.h"

#include <QEvent>
#include <QHeaderView>

using exchange::cellText;
using exchange::setCellText;

namespace {

// 分類２ is filled with leading zeros when the edit is left.
class ZeroFill : public QObject {
public:
    using QObject::QObject;

protected:
    // The event is watched, not consumed: false lets the edit go on with its own handling of the
    // lost focus.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut) {
            if (auto *edit = qobject_cast<QLineEdit *>(watched))
                edit->setText(pricebook::PadClass2(edit->text()));
        }
        return false;
    }
};

} // namespace

TFrLoadSK::TFrLoadSK(QWidget *parent) : QDialog(parent), ui(new Ui::TFrLoadSK)
{
    ui->setupUi(this);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    ui->Button5->hide();
    QTableWidget *grid = ui->StrGrd1;
    // Nine columns, one for each cell of a KeyRow; setRow and rowAt count on the same number.
    grid->setColumnCount(9);
    grid->setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("単価分類コード"),
                                     QString(), QStringLiteral("分類コード")});
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[] = {26, 150, 20, 64};
    for (int c = 0; c < 4; ++c)
        grid->setColumnWidth(c, widths[c]);
    // The hidden columns carry the rest of the KeyRow, so a row read back by rowAt loses nothing
    // that the user cannot see.
    for (int c = 4; c < 9; ++c)
        grid->setColumnHidden(c, true);

    auto *zeroFill = new ZeroFill(this);
    for (QLineEdit *edit : {ui->EdKB1S, ui->EdKB1E, ui->EdHmeS}) {
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        ui::CharacterFilter::digits(edit);
    }
    for (QLineEdit *edit : {ui->EdKB1S, ui->EdKB1E})
        edit->installEventFilter(zeroFill);
    for (QLineEdit *edit : {ui->EdKB2S, ui->EdKB2E}) {
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        // isLetterOrNumber alone also accepts kana and full-width letters; the limit of 0x80
        // leaves ASCII letters and digits.
        ui::CharacterFilter::install(
            edit, [](QChar c) { return c.unicode() < 0x80 && (c.isLetterOrNumber()); });
        // textEdited comes from typing, not from setText, so this handler does not call itself.
        // setText moves the cursor to the end, hence the position is put back.
        connect(edit, &QLineEdit::textEdited, this, [edit](const QString &text) {
            if (text != text.toUpper()) {
                const int at = edit->cursorPosition();
                edit->setText(text.toUpper());
                edit->setCursorPosition(at);
            }
        });
    }
    // A full edit passes the focus on. EdHmeE is the last to be filled and keeps it. Because
    // textEdited is used, filling the edits from a grid row does not move the focus.
    for (QLineEdit *edit : {ui->EdKB1S, ui->EdKB2S, ui->EdKB1E, ui->EdKB2E, ui->EdHmeS})
        connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString &text) {
            if (text.size() >= edit->maxLength())
                focusNextChild();
        });
    connect(ui->RgHin1, &QRadioButton::toggled, this,
            [this](bool on) { ui->EdSpace->setEnabled(on); });
    // Makes a slot without arguments that runs a member function under ui::guarded. Qt drops the
    // arguments of clicked and cellClicked, so StrGrd1Click asks the grid for its current row.
    const auto guard = [this](void (TFrLoadSK::*handler)()) {
        return [this, handler] { ui::guarded([this, handler] { (this->*handler)(); }); };
    };
    connect(ui->BtOpen, &QPushButton::clicked, this, guard(&TFrLoadSK::BtOpenClick));
    connect(ui->Button1, &QPushButton::clicked, this, guard(&TFrLoadSK::Button1Click));
    connect(ui->Button2, &QPushButton::clicked, this, guard(&TFrLoadSK::Button2Click));
    connect(ui->Button3, &QPushButton::clicked, this, guard(&TFrLoadSK::Button3Click));
    connect(ui->Button4, &QPushButton::clicked, this, guard(&TFrLoadSK::Button4Click));
    connect(ui->Button6, &QPushButton::clicked, this, guard(&TFrLoadSK::Button6Click));
    connect(ui->Button7, &QPushButton::clicked, this, guard(&TFrLoadSK::Button7Click));
    connect(ui->BtAdd, &QPushButton::clicked, this, guard(&TFrLoadSK::BtAddClick));
    connect(ui->BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid, &QTableWidget::cellClicked, this, guard(&TFrLoadSK::StrGrd1Click));

    ui->LbHik->setText(exchange::ItemMasterName());
    ui->LbPath->setText(exchange::ItemMasterPath());
    // Comes after the connections: checking RgHin1 from the saved settings then also switches
    // EdSpace through its toggled slot.
    ui::guarded([this] { LoadOrSaveSettings(1); });
}

TFrLoadSK::~TFrLoadSK() = default;

QString TFrLoadSK::settingsFile() const
{
    // The file name is appended without a separator, so the folder has to end in one.
    return AliasDir(ZMROHIN7.toString()) + QStringLiteral("hinload_SK.dat");
}

void TFrLoadSK::setRow(int row, const pricebook::KeyRow &values)
{
    // The row must already exist in the grid. Whatever number the values carry, cell 0 becomes the
    // row's place: row 0 shows 1.
    QStringList cells = values.cells();
    cells[0] = QString::number(row + 1);
    for (int c = 0; c < 9; ++c)
        setCellText(ui->StrGrd1, row, c, cells[c]);
}

pricebook::KeyRow TFrLoadSK::rowAt(int row) const
{
    QStringList cells;
    for (int c = 0; c < 9; ++c)
        cells << cellText(ui->StrGrd1, row, c);
    return pricebook::KeyRow::fromCells(cells);
}

void TFrLoadSK::LoadOrSaveSettings(int mode)
{
    // Mode 0 saves, any other value loads. Radio groups are stored as numbers, so convert is 0, 1
    // or 2 for RgKind0, RgKind1 or RgKind2.
    if (mode == 0) {
        pricebook::KeySettings settings;
        settings.convert = ui->RgKind2->isChecked() ? 2 : ui->RgKind1->isChecked() ? 1 : 0;
        settings.updateNames = ui->RgHinmei1->isChecked() ? 1 : 0;
        settings.join = ui->RgHin1->isChecked() ? 1 : 0;
        settings.joinText = ui->EdSpace->text();
        for (int row = 0; row < ui->StrGrd1->rowCount(); ++row)
            settings.rows << rowAt(row);
        exchange::WriteSideFile(settingsFile(), pricebook::KeySettingsLines(settings));
        return;
    }
    const QStringList lines = exchange::ReadSideFile(settingsFile());
    // No lines to read leaves the dialog as the form set it up.
    if (lines.isEmpty())
        return;
    const pricebook::KeySettings settings = pricebook::ReadKeySettings(lines);
    (settings.convert == 2       ? ui->RgKind2
         : settings.convert == 1 ? ui->RgKind1
                                 : ui->RgKind0)
        ->setChecked(true);
    (settings.updateNames == 1 ? ui->RgHinmei1 : ui->RgHinmei0)->setChecked(true);
    (settings.join == 1 ? ui->RgHin1 : ui->RgHin0)->setChecked(true);
    ui->EdSpace->setText(settings.joinText);
    // Replaces the rows the grid had; the count has to be set before setRow can fill them.
    ui->StrGrd1->setRowCount(int(settings.rows.size()));
    for (int row = 0; row < settings.rows.size(); ++row)
        setRow(row, settings.rows[row]);
}

std::optional<pricebook::KeyRow> TFrLoadSK::ReadRowEdits()
{
    // The order decides which edit gets the focus when several are blank: the first one in this
    // list.
    QLineEdit *const edits[]
        = {ui->EdKB1S, ui->EdKB2S, ui->EdKB1E, ui->EdKB2E, ui->EdHmeS, ui->EdHmeE};
    // One blank edit refuses the whole entry. The callers then return before they touch the grid,
    // and the other edits keep their text.
    for (QLineEdit *edit : edits) {
        if (edit->text().trimmed().isEmpty()) {
            ui::beep();
            edit->setFocus();
            return std::nullopt;
        }
    }
    return pricebook::MakeKeyRow(ui->EdKB1S->text(), ui->EdKB2S->text(), ui->EdKB1E->text(),
                                 ui->EdKB2E->text(), ui->EdHmeS->text().trimmed(),
                                 ui->EdHmeE->text().trimmed());
}

void TFrLoadSK::clearEdits()
{
    for (QLineEdit *edit : {ui->EdKB1S, ui->EdKB2S, ui->EdKB1E, ui->EdKB2E, ui->EdHmeS, ui->EdHmeE})
        edit->clear();
    ui->EdKB1S->setFocus();
}

void TFrLoadSK::Button1Click()
{
    // The entry is checked before the grid grows, so a refused one leaves no empty row behind.
    const std::optional<pricebook::KeyRow> row = ReadRowEdits();
    if (!row)
        return;
    const int at = ui->StrGrd1->rowCount();
    ui->StrGrd1->setRowCount(at + 1);
    setRow(at, *row);
    clearEdits();
}

void TFrLoadSK::Button2Click()
{
    const int at = ui->StrGrd1->currentRow();
    if (at < 0)
        return;
    const std::optional<pricebook::KeyRow> row = ReadRowEdits();
    if (!row)
        return;
    // Writes all nine cells, so the hidden ones of the old row are replaced too, not only those on
    // view.
    setRow(at, *row);
    clearEdits();
}

void TFrLoadSK::Button3Click()
{
    const int at = ui->StrGrd1->currentRow();
    if (at < 0 || cellText(ui->StrGrd1, at, 1).isEmpty())
        return;
    ui->StrGrd1->removeRow(at);
    // Only rows from the removed place on have a wrong number. Removing the second of four rows
    // renumbers the last two from 3 and 4 to 2 and 3.
    for (int row = at; row < ui->StrGrd1->rowCount(); ++row)
        setCellText(ui->StrGrd1, row, 0, QString::number(row + 1));
    clearEdits();
}

void TFrLoadSK::Button6Click()
{
    LoadOrSaveSettings(0);
}

void TFrLoadSK::StrGrd1Click()
{
    const int at = ui->StrGrd1->currentRow();
    if (at < 0 || cellText(ui->StrGrd1, at, 1).isEmpty())
        return;
    const pricebook::KeyRow row = rowAt(at);
    // A code is held as one text: four characters of the first part, then up to five of the
    // second. "0012AB345" gives "0012" and "AB345"; a shorter code leaves the second edit short or
    // empty.
    ui->EdKB1S->setText(row.start.mid(0, 4));
    ui->EdKB2S->setText(row.start.mid(4, 5));
    ui->EdKB1E->setText(row.end.mid(0, 4));
    ui->EdKB2E->setText(row.end.mid(4, 5));
    ui->EdHmeS->setText(row.firstClass);
    ui->EdHmeE->setText(row.lastClass);
    ui->StrGrd1->setFocus();
}

void TFrLoadSK::BtOpenClick()
{
    ui::FileDialog dialog(ui::FileDialog::Open);
    dialog.filter = QStringLiteral("ﾃｷｽﾄ ﾌｧｲﾙ (*.txt; *.csv)|*.txt;*.csv|全てのﾌｧｲﾙ (*.*)|*.*");
    dialog.fileMustExist = true;
    // A cancelled dialog keeps the file chosen before.
    if (dialog.execute(this))
        ChooseFile(dialog.fileName);
}

void TFrLoadSK::ChooseFile(const QString &fileName)
{
    fileName_ = fileName;
    ui->LbKBFile->setText(fileName);
    ui->BtAdd->setEnabled(true);
}

void TFrLoadSK::Button4Click()
{
    // The same folder that BtAddClick gives the run as its workFolder.
    shell::openDocument(AliasDir(ZMROINI7.toString()) + pricebook::KeyLogFileName());
}

void TFrLoadSK::Button7Click()
{
    shell::openDocument(AliasDir(ZMROINI7.toString()) + pricebook::OverlongLogFileName());
}

void TFrLoadSK::showCounts(const pricebook::KeyCounts &counts)
{
    ui->LbKen->setText(QStringLiteral("読込件数　%1").arg(counts.read));
    ui->LbEdit->setText(QStringLiteral("更新件数　%1").arg(counts.updated));
    ui->LbAdd->setText(QStringLiteral("追加件数　%1").arg(counts.added));
    ui->LbOut->setText(QStringLiteral("未処理件数　%1").arg(counts.unprocessed));
    ui->LbOver->setText(QStringLiteral("品名ｵｰﾊﾞｰ件数　%1").arg(counts.overlong));
}

void TFrLoadSK::BtAddClick()
{
    // Checks for a file, saves the settings, runs the import and shows its result. The work is
    // done in this call, so the dialog handles no input until it returns.
    if (fileName_.isEmpty()) {
        ui::alert(ui::Beep::Information, QStringLiteral("\r\n入力ファイルを選択してください"),
                  ui::BoxKind::Error, ui::Buttons::Ok, this);
        return;
    }
    // Takes the figures of an earlier run off the labels, leaving the captions that showCounts
    // also writes. The repaint shows this before the run occupies the thread.
    for (auto [label, caption] : {std::pair {ui->LbKen, "読込件数　"},
                                  {ui->LbEdit, "更新件数　"},
                                  {ui->LbAdd, "追加件数　"},
                                  {ui->LbOut, "未処理件数　"},
                                  {ui->LbOver, "品名ｵｰﾊﾞｰ件数　"}})
        label->setText(QString::fromUtf8(caption));
    repaint();
    // Saved before the run, so a failing import does not lose the rows and options just entered.
    LoadOrSaveSettings(0);

    // options.rows points at this local list; it has to live until the run is over and is read
    // again afterwards.
    QList<pricebook::KeyRow> rows;
    for (int row = 0; row < ui->StrGrd1->rowCount(); ++row)
        rows << rowAt(row);
    pricebook::KeyRunOptions options;
    options.convert = ui->RgKind2->isChecked() ? 2 : ui->RgKind1->isChecked() ? 1 : 0;
    options.updateNames = ui->RgHinmei0->isChecked();
    // RgHin0 joins with an underscore, otherwise the text of EdSpace is used as it stands, even
    // when empty.
    options.join = ui->RgHin0->isChecked() ? QStringLiteral("_") : ui->EdSpace->text();
    options.rows = &rows;
    options.workFolder = AliasDir(ZMROINI7.toString());
    options.message = [this](const QString &text) { ui::showMessage(text, this); };
    options.progress = [this](qint64 position, qint64 maximum) {
        // A maximum of 0 would turn the bar into Qt's busy indicator, so at least 1 is set. The
        // bar is repainted by hand because the event loop is not running.
        ui->PgBar1->setMaximum(int(std::max<qint64>(1, maximum)));
        ui->PgBar1->setValue(int(std::min(position, maximum)));
        ui->PgBar1->repaint();
    };
    // Kept outside the block so that the busy cursor and both tables are gone before the message
    // box opens.
    std::optional<pricebook::KeyRunFailed> failed;
    {
        ui::BusyCursor busy;
        Table items(ZMROHIN7.toString(), QStringLiteral("Z9HINMEI.DB"));
        items.SetSessionName(QStringLiteral("Session2"));
        Table classes(ZMROHIN7.toString(), QStringLiteral("Z9HIMST.DB"));
        classes.SetSessionName(QStringLiteral("Session2"));
        items.Open();
        classes.Open();
        // Only KeyRunFailed is reported here with its counts; other exceptions leave for
        // ui::guarded.
        try {
            counts_ = pricebook::RunKeyBook(fileName_, options, items, classes);
        } catch (const pricebook::KeyRunFailed &error) {
            failed = error;
        }
    }
    if (failed) {
        // A failed run still shows how far it got, but the grid keeps its rows from before the
        // run.
        counts_ = failed->keyCounts;
        showCounts(counts_);
        ui::alert(ui::Beep::Information, QStringLiteral("\r\n") + failed->Message(),
                  ui::BoxKind::Error, ui::Buttons::Ok, this);
        return;
    }
    // The rows remember the last code they gave for the rest of this opening.
    for (int row = 0; row < rows.size(); ++row)
        setRow(row, rows[row]);
    showCounts(counts_);
    ui::beep(ui::Beep::Information);
}

void ShowEstimatingBookImport(QWidget *owner)
{
    TFrLoadSK dialog(owner);
    // Modal: the call returns when the dialog closes, and the chosen file and counts go with it.
    dialog.exec();
}
