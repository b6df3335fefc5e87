/*
 * Runs the dialog that imports item records from a text file into the item table. ChooseFile reads
 * the head of a file, lets itemtext::Detect tell its kind and adapts the dialog to it; the kind,
 * the name and chosen_ are kept for the start button. Button1Click checks the entries, gathers
 * them with the grid's rows into the import options, saves them and hands the file's bytes to
 * itemtext::Import. The entries persist between runs in a side file that LoadOrSaveSettings reads
 * and writes. A file must have been accepted by ChooseFile before an import can start.
 */
#include "exchange/ui/HinLoad.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "exchange/CommaText.h"
#include "exchange/TextLines.h"
#include "exchange/ui/ExchangeSupport.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/sys/SystemErrors.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/PasteCheck.h"

#include "ui_HinLoad.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QScreen>

#include <optional>

using exchange::cellText;
using exchange::setCellText;

namespace {

// HLdPosition (1) and HLdBytes (2) are also the indexes of the side file's lines that hold these
// columns, so renumbering them breaks LoadOrSaveSettings.
enum HLdColumn { HLdLabel, HLdPosition, HLdBytes, HLdField };

// Reads the first bytes up to the given number, or the whole file when it is negative. A file that
// cannot be opened ends in a DbError, so an empty result is not a sign of that failure.
QByteArray readItemFile(const QString &fileName, qint64 most = -1)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(
            QStringLiteral("ﾌｧｲﾙ %1 を開けません。%2").arg(fileName, syserr::fileText(file)));
    return most < 0 ? file.readAll() : file.read(most);
}

} // namespace

// Builds the grid before anything uses it: applyMode and LoadOrSaveSettings both reach into cells
// that must exist by then. The signals are connected ahead of the loading, so that a restored
// radio button brings the fields that depend on it into line.
TFrmHLd::TFrmHLd(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmHLd)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this,
                    {{"eStrCD", "入力ﾚｺｰﾄﾞ範囲 開始"},
                     {"eEndCD", "入力ﾚｺｰﾄﾞ範囲 終了"},
                     {"eHinCD1", "品名ﾌｧｲﾙ更新 開始ｺｰﾄﾞ"},
                     {"eHinCD2", "品名ﾌｧｲﾙ更新 終了ｺｰﾄﾞ"},
                     {"eRecLn", "ﾚｺｰﾄﾞ長"},
                     {"EdSpace", "結合文字"}});
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    ui->LHName->setText(QStringLiteral("品名ﾏｽﾀ ： ") + exchange::ItemMasterName());
    QTableWidget *grid = ui->StrGrd1;
    grid->setColumnCount(4);
    grid->setHorizontalHeaderLabels(
        {QStringLiteral("項目名"), QStringLiteral("位置"), QStringLiteral("ﾊﾞｲﾄ数"), QString()});
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(18);
    // The hidden column carries the field's name along with its row; rows() reads it back from
    // there.
    grid->setColumnHidden(HLdField, true);
    grid->setColumnWidth(HLdLabel, 80);
    grid->setColumnWidth(HLdPosition, 60);
    grid->setColumnWidth(HLdBytes, 60);
    grid->setItemDelegate(new exchange::DigitsDelegate(grid));
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    ui::keepEnterInGrid(grid);
    grid->setRowCount(int(itemtext::ImportFields().size()));
    for (int row = 0; row < grid->rowCount(); ++row) {
        const itemtext::ImportField &field = itemtext::ImportFields().at(row);
        setCellText(grid, row, HLdLabel, field.label);
        setCellText(grid, row, HLdPosition, {}, true);
        setCellText(grid, row, HLdBytes, {}, true);
        setCellText(grid, row, HLdField, field.field);
    }
    for (QLineEdit *edit : {ui->eStrCD, ui->eEndCD, ui->eHinCD1, ui->eHinCD2, ui->eRecLn}) {
        ui::closeInputMethod(edit);
        ui::CharacterFilter::digits(edit);
    }
    ui->ListBox1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ui->LFName->clear();
    ui->LSum->clear();
    ui->LFKind->clear();

    // toggled also fires when LoadOrSaveSettings switches the button, which clicked would not do.
    connect(ui->RbHin1, &QRadioButton::toggled, this, [this] { RbHin1Click(); });
    connect(ui->RgHin1, &QRadioButton::toggled, this,
            [this](bool on) { ui->EdSpace->setEnabled(on); });
    connect(ui->Button1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button1Click(); }); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Button3, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button3Click(); }); });

    showColumns(3);
    // Called directly because loading the settings raises no signal when the button already stands
    // as saved.
    applyMode();
    ui::guarded([this] { LoadOrSaveSettings(1); });
    adjustSize();
    setFixedSize(size());
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

TFrmHLd::~TFrmHLd()
{
    ui::detachChildren(this);
}

QString TFrmHLd::settingsFile() const
{
    return AliasDir(ZMROINI7.toString()) + QStringLiteral("hinload.dat");
}

// The argument is the number of visible columns: 3 shows the byte counts, 2 hides them.
// LoadOrSaveSettings looks at the same hidden state to decide whether the byte counts are written.
void TFrmHLd::showColumns(int shown)
{
    ui->StrGrd1->setColumnHidden(HLdBytes, shown < 3);
}

// Runs on a switch in either direction and empties both code boxes, so whoever sets the mode and
// the codes must set the mode first.
void TFrmHLd::RbHin1Click()
{
    for (QLineEdit *edit : {ui->eHinCD1, ui->eHinCD2})
        edit->clear();
    applyMode();
}

// Only enables and disables and leaves the texts alone, so it can be repeated at will.
void TFrmHLd::applyMode()
{
    const bool range = ui->RbHin1->isChecked();
    for (QLineEdit *edit : {ui->eHinCD1, ui->eHinCD2})
        edit->setEnabled(range);
    // In the code-range mode the codes are numbered: the file's code takes no part.
    QTableWidgetItem *code = ui->StrGrd1->item(0, HLdPosition);
    code->setFlags(range ? Qt::ItemFlags(Qt::NoItemFlags)
                         : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    code->setBackground(range ? palette().window() : palette().base());
    // Moves the selection off the code cell, which can no longer be edited; a currentRow of -1, no
    // cell at all, is treated the same way.
    if (range && ui->StrGrd1->currentRow() <= 0)
        ui->StrGrd1->setCurrentCell(1, HLdPosition);
}

// True means that a file was picked, not that it was accepted: ChooseFile may still have refused
// it, and chosen_ holds that answer.
bool TFrmHLd::Button3Click()
{
    ui::FileDialog dialog(ui::FileDialog::Open);
    dialog.filter
        = QStringLiteral("ﾃｷｽﾄ ﾌｧｲﾙ (*.txt; *.csv; *.dat)|*.txt;*.csv;*.dat|全てのﾌｧｲﾙ (*.*)|*.*");
    dialog.fileMustExist = true;
    if (!dialog.execute(this))
        return false;
    ChooseFile(dialog.fileName);
    return true;
}

void TFrmHLd::ChooseFile(const QString &fileName)
{
    // The dialog shows the file it will read: one refused (unreadable, empty, UTF-16) leaves
    // none, and neither the kind nor the lines of the one before.
    ui->LFName->clear();
    ui->ListBox1->clear();
    ui->LSum->clear();
    ui->LFKind->clear();
    fileName_.clear();
    chosen_ = false;
    // The head is enough to tell the kind and fill the preview; the true size goes to Detect
    // separately, since 64 KB of a larger file do not show it. The reset above comes first, so an
    // exception from here leaves no file chosen.
    const QByteArray head = readItemFile(fileName, 64 * 1024);
    const itemtext::Detection found = itemtext::Detect(head, QFileInfo(fileName).size());
    if (found.empty) {
        ui::alert(ui::Beep::Information, exchange::NoRecordsReason(fileName), ui::BoxKind::Warning,
                  ui::Buttons::Yes, this);
        return;
    }
    // Refused before its kind is shown: UTF-16 has no CR LF of single bytes, and the user
    // would be asked for the layout of fixed-length records.
    if (exchange::IsUtf16Text(head)) {
        ui::alert(ui::Beep::Information, exchange::NotShiftJisReason(fileName),
                  ui::BoxKind::Warning, ui::Buttons::Yes, this);
        return;
    }
    // Set only after both refusals are passed; Button1Click relies on it and on the name and kind
    // stored with it.
    chosen_ = true;
    fileName_ = fileName;
    ui->LFName->setText(fileName);
    kind_ = found.kind;
    ui->ListBox1->addItems(found.preview);
    const bool fixed = found.kind == itemtext::Fixed;
    ui->rRecLn->setEnabled(fixed);
    ui->eRecLn->setBackgroundRole(fixed ? QPalette::Base : QPalette::Window);
    ui->RbCSV->setEnabled(found.kind == itemtext::Csv);
    // Byte counts matter for fixed-length records alone; in TAB text and CSV a position is enough
    // to find an item.
    showColumns(fixed ? 3 : 2);
    switch (found.kind) {
    case itemtext::Tab:
        ui->LSum->setText(QStringLiteral("項目数 %1").arg(found.items));
        ui->LFKind->setText(QStringLiteral("ﾃｷｽﾄ（ﾀﾌﾞ区切り)"));
        break;
    case itemtext::Csv:
        ui->LSum->setText(QStringLiteral("項目数 %1").arg(found.items));
        ui->LFKind->setText(QStringLiteral("CSV（ｶﾝﾏ区切り)"));
        break;
    case itemtext::Fixed:
        // With line ends the record length could be measured and is filled in. Without them the
        // box is emptied, and Button1Click refuses to start until the user has entered a length.
        if (found.lineEnds) {
            ui->eRecLn->setText(QString::number(found.recordLength));
            ui->LFKind->setText(QStringLiteral("固定長ﾚｺｰﾄﾞ（CR+LF）"));
            ui->LSum->setText(QStringLiteral("ﾚｺｰﾄﾞ長 %1  ﾚｺｰﾄﾞ数 %2")
                                  .arg(found.recordLength)
                                  .arg(found.recordCount));
        } else {
            ui->eRecLn->clear();
            ui->LFKind->setText(QStringLiteral("固定長ﾚｺｰﾄﾞ"));
            ui->LSum->clear();
        }
        break;
    }
}

// Turns the grid into one ImportRow per field, in grid order, so the first is the item code, as
// Button1Click expects. A blank or unreadable number becomes 0, which stands for not set.
QList<itemtext::ImportRow> TFrmHLd::rows() const
{
    QList<itemtext::ImportRow> out;
    for (int row = 0; row < ui->StrGrd1->rowCount(); ++row) {
        itemtext::ImportRow r;
        r.field = cellText(ui->StrGrd1, row, HLdField);
        r.position = cellText(ui->StrGrd1, row, HLdPosition).trimmed().toInt();
        r.bytes = cellText(ui->StrGrd1, row, HLdBytes).trimmed().toInt();
        // The code cell keeps its text while it is disabled, so its position has to be dropped
        // here in the code-range mode.
        if (row == 0 && ui->RbHin1->isChecked())
            r.position = 0;
        out << r;
    }
    return out;
}

// Mode 0 saves, any other value loads. The file holds a line of nine options, a line of positions
// and, when that column is visible, a line of byte counts; the last two begin with a label.
void TFrmHLd::LoadOrSaveSettings(int mode)
{
    QTableWidget *grid = ui->StrGrd1;
    const bool bytesShown = !grid->isColumnHidden(HLdBytes);
    if (mode == 0) {
        QStringList lines {
            commatext::join({ui->eStrCD->text(), ui->eEndCD->text(),
                             ui->RbHin2->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                             ui->eHinCD1->text(), ui->eHinCD2->text(),
                             ui->cTani->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                             ui->RbCSV1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                             ui->RgHin1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                             ui->EdSpace->text()})};
        QStringList positions {QStringLiteral("位置")};
        QStringList bytes {QStringLiteral("ﾊﾞｲﾄ数")};
        for (int row = 0; row < grid->rowCount(); ++row) {
            positions << cellText(grid, row, HLdPosition);
            bytes << cellText(grid, row, HLdBytes);
        }
        lines << commatext::join(positions);
        if (bytesShown)
            lines << commatext::join(bytes);
        exchange::WriteSideFile(settingsFile(), lines);
        return;
    }
    const QStringList lines = exchange::ReadSideFile(settingsFile());
    // Without both the options and the positions nothing is restored and the dialog keeps its
    // initial state.
    if (lines.size() < 2)
        return;
    const QStringList first = commatext::split(lines[0]);
    // Index 8 is the last one read, so nine values are needed; with fewer the options are skipped
    // but the grid is still filled.
    if (first.size() > 8) {
        ui->eStrCD->setText(first[0].trimmed().left(6));
        ui->eEndCD->setText(first[1].trimmed().left(6));
        (first[2].trimmed() == u"1" ? ui->RbHin2 : ui->RbHin1)->setChecked(true);
        // The codes must follow the radio buttons: switching those runs RbHin1Click, which empties
        // both boxes.
        ui->eHinCD1->setText(first[3].trimmed().left(5));
        ui->eHinCD2->setText(first[4].trimmed().left(5));
        ui->cTani->setChecked(first[5].trimmed() == u"1");
        (first[6].trimmed() == u"1" ? ui->RbCSV1 : ui->RbCSV0)->setChecked(true);
        (first[7].trimmed() == u"1" ? ui->RgHin1 : ui->RgHin0)->setChecked(true);
        ui->EdSpace->setText(first[8].trimmed().left(10));
    }
    // The column number picks the line, and cell 0 of that line is the label, so grid row 0 takes
    // cells[1]. The loops stop at the shorter of grid and file.
    for (int column = HLdPosition; column <= HLdBytes; ++column) {
        if (column >= lines.size())
            break;
        const QStringList cells = commatext::split(lines[column]);
        for (int row = 0; row < grid->rowCount() && row + 1 < cells.size(); ++row) {
            QString text = cells[row + 1].trimmed();
            bool ok = false;
            text.toInt(&ok);
            // Sets the text directly: setCellText would reset the flags and make the cell
            // read-only.
            grid->item(row, column)->setText(ok ? text : QString());
        }
    }
}

// Each failed check shows its message and returns before anything is saved or read, leaving the
// dialog open for correction.
void TFrmHLd::Button1Click()
{
    if (!chosen_) {
        ui::alert(ui::Beep::Information, QStringLiteral("\r\n入力ファイルを選択してください"),
                  ui::BoxKind::Error, ui::Buttons::Ok, this);
        return;
    }
    itemtext::ImportOptions options;
    options.kind = kind_;
    options.quotedCsv = kind_ == itemtext::Csv && ui->RbCSV1->isChecked();
    const QString startRecord = ui->eStrCD->text().trimmed();
    const QString endRecord = ui->eEndCD->text().trimmed();
    // Blank boxes stand for the whole file, records 1 to 999999; equal bounds import a single
    // record.
    options.startRecord = startRecord.isEmpty() ? 1 : startRecord.toInt();
    options.endRecord = endRecord.isEmpty() ? 999999 : endRecord.toInt();
    if (options.endRecord < options.startRecord) {
        ui::alert(ui::Beep::Information, QStringLiteral("入力ﾚｺｰﾄﾞ範囲設定の誤り"),
                  ui::BoxKind::Error, ui::Buttons::Yes, this);
        return;
    }
    options.rows = rows();
    options.fileCodes = ui->RbHin2->isChecked();
    const QString codeMessage = QStringLiteral("品ｺｰﾄﾞは 1001 から 90999 の値が許されます");
    if (!options.fileCodes) {
        const QString start = ui->eHinCD1->text().trimmed();
        const QString end = ui->eHinCD2->text().trimmed();
        options.startCode = start.isEmpty() ? 1001 : start.toInt();
        // Codes from 91000 on are the special line codes: no item is made there.
        if (options.startCode < 1000 || options.startCode > 90999) {
            ui::alert(ui::Beep::Information, codeMessage, ui::BoxKind::Error, ui::Buttons::Yes,
                      this);
            ui->eHinCD1->setFocus();
            return;
        }
        options.endCode = end.isEmpty() ? 99999 : end.toInt();
        if (options.endCode < 1000) {
            ui::alert(ui::Beep::Information, codeMessage, ui::BoxKind::Error, ui::Buttons::Yes,
                      this);
            ui->eHinCD2->setFocus();
            return;
        }
        // Codes that are multiples of 1000 are not used as a start: 1000 becomes 1001 and 2000
        // becomes 2001. This is why the check above lets 1000 pass. The comparison with the end
        // must come afterwards, so 2000 to 2000 is refused as an empty range.
        if (options.startCode % 1000 == 0)
            ++options.startCode;
        if (options.endCode < options.startCode) {
            ui::alert(ui::Beep::Information, QStringLiteral("品ｺｰﾄﾞ範囲設定の誤り"),
                      ui::BoxKind::Error, ui::Buttons::Yes, this);
            ui->eHinCD1->setFocus();
            return;
        }
    } else {
        const itemtext::ImportRow &code = options.rows.front();
        // When the codes come from the file, the first row must say where they stand. The byte
        // count is asked for only with fixed-length records, as its column is hidden otherwise.
        if (code.position <= 0 || (kind_ == itemtext::Fixed && code.bytes <= 0)) {
            ui::alert(ui::Beep::Error,
                      QStringLiteral("入力ファイルの品ｺｰﾄﾞ位置が設定されていません"),
                      ui::BoxKind::Error, ui::Buttons::Yes, this);
            ui->StrGrd1->setCurrentCell(0, code.position <= 0 ? HLdPosition : HLdBytes);
            ui->StrGrd1->setFocus();
            return;
        }
    }
    if (kind_ == itemtext::Fixed) {
        options.recordLength = ui->eRecLn->text().trimmed().toInt();
        if (options.recordLength <= 0) {
            ui::alert(ui::Beep::Information, QStringLiteral("ﾚｺｰﾄﾞ長を入力してください"),
                      ui::BoxKind::Error, ui::Buttons::Ok, this);
            ui->eRecLn->setFocus();
            return;
        }
    }
    options.fileName = fileName_;
    options.convertUnits = ui->cTani->isChecked();
    options.join = ui->RgHin0->isChecked() ? QStringLiteral("_") : ui->EdSpace->text();
    // Saved before the import, so the choices survive even when it fails.
    LoadOrSaveSettings(0);

    // The whole file is read afresh, since ChooseFile kept no more than its name and kind.
    const QByteArray file = readItemFile(fileName_);
    // The failure is carried out of the block, so that the busy cursor and the tables are gone
    // before a message box opens.
    std::optional<itemtext::ImportFailed> failed;
    {
        ui::BusyCursor busy;
        Table items(ZMROHIN7.toString(), QStringLiteral("Z9HINMEI.DB"));
        items.SetSessionName(QStringLiteral("Session2"));
        items.Open();
        Table units(ZMROINI7.toString(), QStringLiteral("TaniTbl.db"));
        units.SetSessionName(QStringLiteral("Session0"));
        // The unit table is opened only for a conversion; otherwise Import receives a null pointer
        // in its place.
        if (options.convertUnits)
            units.Open();
        try {
            counts_
                = itemtext::Import(file, options, items, options.convertUnits ? &units : nullptr);
        } catch (const itemtext::ImportFailed &error) {
            failed = error;
        }
    }
    if (failed) {
        // A failed import still brings counts; they are kept, and the dialog stays open for
        // another attempt.
        counts_ = failed->counts;
        ui::alert(ui::Beep::Information, QStringLiteral("\r\n") + failed->Message(),
                  ui::BoxKind::Error, ui::Buttons::Ok, this);
        return;
    }
    // Closes the dialog before the result is shown. Using members and this afterwards is valid,
    // because the dialog lives in ShowItemTextImport and its exec cannot return before this method
    // does.
    accept();
    hide();
    const QString done
        = QStringLiteral("処理終了\r\n読込み件数＝%1件\r\n更新件数＝%2件\r\n読み飛ばし数＝%3件")
              .arg(counts_.read)
              .arg(counts_.posted)
              .arg(counts_.skipped);
    if (counts_.warning.isEmpty())
        ui::alert(ui::Beep::Information, done, ui::BoxKind::Information, ui::Buttons::Ok, this);
    else
        ui::alert(ui::Beep::Information, done + QStringLiteral("\r\n\r\n") + counts_.warning,
                  ui::BoxKind::Warning, ui::Buttons::Ok, this);
}

// Asks for the file before the dialog itself appears; when that is cancelled or the file is
// refused, the dialog still opens and its own button can choose one.
void ShowItemTextImport(QWidget *owner)
{
    // A file dialog can change the process's current folder, so it is noted here and put back once
    // the dialog is destroyed.
    const QString folder = QDir::currentPath();
    {
        TFrmHLd dialog(owner);
        ui::guarded([&] { dialog.Button3Click(); });
        dialog.exec();
    }
    QDir::setCurrent(folder);
}
