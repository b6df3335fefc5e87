/*
 * Lets the user choose which item fields go to a text file, in what order and with what widths,
 * then writes the file with itemtext::ExportItems. The rows of StrGrd1 are the export columns from
 * top to bottom, and a hidden column carries the field name of each. Changes made by code block
 * the grid's signals, so the methods that add, delete or load rows call ShowByteSum themselves.
 * Button1Click checks the range, reads the columns, asks for the file name, saves the settings and
 * only then opens the item table. ShowItemTextExport wraps this and puts the current folder back.
 */
#include "exchange/ui/HinOut.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "core/links/MainWindowHost.h"
#include "exchange/CommaText.h"
#include "exchange/ui/ExchangeSupport.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/PasteCheck.h"

#include "ui_HinOut.h"

#include <QDir>
#include <QHeaderView>
#include <QScreen>

using exchange::cellText;
using exchange::setCellText;

namespace {

// Column numbers of StrGrd1. HOutField is hidden and holds the name by which Columns and the
// settings file identify a row.
enum HOutColumn { HOutOrder, HOutLabel, HOutBytes, HOutField };

// The pointer leads into the list ExportFields returns and is valid only as long as that list. An
// unknown name gives null, which ends the loading of saved rows.
const itemtext::ExportField *houtField(const QString &field)
{
    for (const itemtext::ExportField &f : itemtext::ExportFields()) {
        if (f.field == field)
            return &f;
    }
    return nullptr;
}

// Strict reading for the export itself: " 12 " gives 12, while an empty or non-numeric text
// throws. ShowByteSum is lenient and counts such text as 0.
int houtNumber(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        throw DbError(QStringLiteral("'%1' は有効な整数値ではありません。").arg(text));
    return n;
}

} // namespace

TFrmHOut::TFrmHOut(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmHOut)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this,
                    {{"eStrCD", "範囲設定 開始品ｺｰﾄﾞ"},
                     {"eEndCD", "範囲設定 終了品ｺｰﾄﾞ"},
                     {"eRecLn", "ﾚｺｰﾄﾞ長"}});
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    QTableWidget *grid = ui->StrGrd1;
    grid->setColumnCount(4);
    grid->setHorizontalHeaderLabels(
        {QStringLiteral("出力順"), QStringLiteral("項目名"), QStringLiteral("ﾊﾞｲﾄ数"), QString()});
    grid->verticalHeader()->setVisible(true);
    grid->verticalHeader()->setSectionsMovable(true);
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->setColumnHidden(HOutField, true);
    grid->setColumnWidth(HOutOrder, grid->horizontalHeader()->defaultSectionSize() * 2 / 3);
    grid->setColumnWidth(HOutLabel, 90);
    grid->setColumnWidth(HOutBytes, 40);
    grid->setItemDelegate(new exchange::DigitsDelegate(grid));
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    ui::keepEnterInGrid(grid);
    // The list box is filled in the order of ExportFields, and BtnAddClick relies on it by using
    // the list row as the index into that list.
    for (const itemtext::ExportField &field : itemtext::ExportFields()) {
        appendRow(field, QString::number(field.bytes));
        ui->ListBox1->addItem(field.label);
    }
    grid->setCurrentCell(0, HOutBytes);
    ui->eRecLn->setText(QString::number(itemtext::DefaultRecordLength()));
    for (QLineEdit *edit : {ui->eStrCD, ui->eEndCD, ui->eRecLn}) {
        ui::closeInputMethod(edit);
        ui::CharacterFilter::digits(edit);
    }

    connect(ui->ListBox1, &QListWidget::currentRowChanged, this,
            [this](int row) { ui->BtnAdd->setEnabled(row >= 0); });
    connect(ui->ListBox1, &QListWidget::itemDoubleClicked, this, [this] { BtnAddClick(); });
    connect(ui->BtnAdd, &QPushButton::clicked, this, [this] { BtnAddClick(); });
    connect(ui->BtnDel, &QPushButton::clicked, this, [this] { BtnDelClick(); });
    connect(grid->verticalHeader(), &QHeaderView::sectionMoved, this,
            [this](int, int from, int to) {
                // The rows themselves move; the header keeps its plain order.
                QHeaderView *header = ui->StrGrd1->verticalHeader();
                // Moving the section back would emit sectionMoved again and re-enter this slot, so
                // the header is silenced first. After a drag from 0 to 2, moveSection(2, 0) undoes
                // the visual move and moveRow(0, 2) moves the cells.
                const QSignalBlocker quiet(header);
                header->moveSection(to, from);
                moveRow(from, to);
                RenumberRows();
            });
    connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // Only the byte counts affect the sum, so edits in other columns are ignored.
        if (item->column() == HOutBytes)
            ShowByteSum();
    });
    for (QRadioButton *kind : {ui->rKind0, ui->rKind1, ui->rKind2})
        connect(kind, &QRadioButton::toggled, this, [this](bool on) {
            // A change of choice toggles two buttons, one off and one on; reacting to "on" alone
            // handles it once.
            if (on)
                rKindClick();
        });
    connect(ui->eRecLn, &QLineEdit::editingFinished, this, [this] { ShowByteSum(); });
    connect(ui->rGyoKu0, &QRadioButton::toggled, this, [this] { ShowByteSum(); });
    connect(ui->Button1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button1Click(); }); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);

    ShowByteSum();
    ui::guarded([this] { LoadOrSaveSettings(1); });
    // Called directly because loading a kind that is already checked emits no toggled signal, and
    // the widgets must match the kind in that case too.
    rKindClick();
    adjustSize();
    // The size is frozen only after the settings have decided which columns show.
    setFixedSize(size());
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

TFrmHOut::~TFrmHOut() = default;

int TFrmHOut::Kind() const
{
    // The numbers are shared: Button1Click casts them to itemtext::Kind, indexes the file
    // extensions with them and derives the filter index from them.
    return ui->rKind2->isChecked() ? 2 : ui->rKind1->isChecked() ? 1 : 0;
}

QString TFrmHOut::settingsFile() const
{
    return AliasDir(ZMROINI7.toString()) + QStringLiteral("hinstrV6.dat");
}

// Adds the row at the end. The byte count comes separately from the field, so a saved width can
// replace the default one.
void TFrmHOut::appendRow(const itemtext::ExportField &field, const QString &bytes)
{
    QTableWidget *grid = ui->StrGrd1;
    const QSignalBlocker quiet(grid);
    const int row = grid->rowCount();
    grid->setRowCount(row + 1);
    setCellText(grid, row, HOutOrder, QString::number(row + 1));
    setCellText(grid, row, HOutLabel, field.label);
    setCellText(grid, row, HOutBytes, bytes, true);
    setCellText(grid, row, HOutField, field.field);
}

void TFrmHOut::RenumberRows()
{
    QTableWidget *grid = ui->StrGrd1;
    const QSignalBlocker quiet(grid);
    for (int row = 0; row < grid->rowCount(); ++row)
        setCellText(grid, row, HOutOrder, QString::number(row + 1));
}

// The cells are taken out before the row is removed, since removeRow would delete items still in
// the grid; setItem then hands them back. The target index needs no correction: with rows A, B, C
// and a move from 0 to 2, removal leaves B, C and the insertion at 2 gives B, C, A.
void TFrmHOut::moveRow(int from, int to)
{
    QTableWidget *grid = ui->StrGrd1;
    const QSignalBlocker quiet(grid);
    QList<QTableWidgetItem *> cells;
    for (int c = 0; c < grid->columnCount(); ++c)
        cells << grid->takeItem(from, c);
    grid->removeRow(from);
    grid->insertRow(to);
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setItem(to, c, cells[c]);
    grid->setCurrentCell(to, HOutBytes);
}

void TFrmHOut::BtnAddClick()
{
    const int entry = ui->ListBox1->currentRow();
    if (entry < 0)
        return;
    const itemtext::ExportField &field = itemtext::ExportFields().at(entry);
    for (int row = 0; row < ui->StrGrd1->rowCount(); ++row) {
        // A field can appear only once; adding one already in the grid does nothing.
        if (cellText(ui->StrGrd1, row, HOutLabel) == field.label)
            return;
    }
    appendRow(field, QString::number(field.bytes));
    RenumberRows();
    ui->BtnDel->setEnabled(true);
    ShowByteSum();
}

void TFrmHOut::BtnDelClick()
{
    QTableWidget *grid = ui->StrGrd1;
    const int row = grid->currentRow();
    // The last row cannot be deleted, so the export keeps at least one column. The button is
    // disabled below as soon as one row is left.
    if (row < 0 || grid->rowCount() <= 1)
        return;
    grid->removeRow(row);
    RenumberRows();
    if (grid->rowCount() <= 1)
        ui->BtnDel->setEnabled(false);
    ShowByteSum();
}

void TFrmHOut::rKindClick()
{
    // Byte widths, record length and line ending matter only to fixed records, so the other kinds
    // disable or hide them.
    const bool fixed = Kind() == 0;
    ui->rRecLn->setEnabled(fixed);
    ui->rGyoKu->setEnabled(fixed);
    ui->eRecLn->setBackgroundRole(fixed ? QPalette::Base : QPalette::Window);
    ui->StrGrd1->setColumnHidden(HOutBytes, !fixed);
    if (fixed)
        ui->StrGrd1->setColumnWidth(HOutBytes, 40);
    ShowByteSum();
}

// Shows the bytes used against the bytes available, in red when they do not fit. With a length of
// 128 and rGyoKu0 checked, two bytes go to the line ending and 126 remain, so a sum of 130 shows
// "130/126" in red. It only informs and does not stop the export.
void TFrmHOut::ShowByteSum()
{
    if (Kind() != 0) {
        ui->LSum->clear();
        return;
    }
    const QString length = ui->eRecLn->text().trimmed();
    int usable = length.isEmpty() ? 0 : length.toInt();
    // An empty length stays at 0 instead of becoming -2.
    if (!length.isEmpty() && ui->rGyoKu0->isChecked())
        usable -= 2;
    int sum = 0;
    for (int row = 0; row < ui->StrGrd1->rowCount(); ++row)
        sum += cellText(ui->StrGrd1, row, HOutBytes).toInt();
    ui->LSum->setText(QStringLiteral("%1/%2").arg(sum).arg(usable));
    ui->LSum->setStyleSheet(sum > usable ? QStringLiteral("color: red;") : QString());
}

QList<itemtext::ExportColumn> TFrmHOut::Columns(bool withBytes) const
{
    QList<itemtext::ExportColumn> columns;
    for (int row = 0; row < ui->StrGrd1->rowCount(); ++row) {
        itemtext::ExportColumn column {cellText(ui->StrGrd1, row, HOutField)};
        // Counts are read only for fixed records, so a blank count in the hidden column cannot
        // stop a TAB or CSV export.
        if (withBytes)
            column.bytes = houtNumber(cellText(ui->StrGrd1, row, HOutBytes));
        columns << column;
    }
    return columns;
}

void TFrmHOut::LoadOrSaveSettings(int mode)
{
    QTableWidget *grid = ui->StrGrd1;
    if (mode == 0) {
        QStringList labels {QStringLiteral("項目名")};
        QStringList bytes {QStringLiteral("ﾊﾞｲﾄ数")};
        // The empty first entry keeps the field names aligned with the labels and byte counts,
        // whose first entry is a heading. Loading therefore starts at index 1.
        QStringList fields {QString()};
        for (int row = 0; row < grid->rowCount(); ++row) {
            labels << cellText(grid, row, HOutLabel);
            bytes << cellText(grid, row, HOutBytes);
            fields << cellText(grid, row, HOutField);
        }
        // Four lines: the range and choices, the labels, the byte counts and the field names. The
        // labels are not read back, because loading takes them from ExportFields by field name.
        exchange::WriteSideFile(settingsFile(),
                                {commatext::join({ui->eStrCD->text(), ui->eEndCD->text(),
                                                  QString::number(Kind()), ui->eRecLn->text(),
                                                  ui->rGyoKu1->isChecked() ? QStringLiteral("1")
                                                                           : QStringLiteral("0")}),
                                 commatext::join(labels), commatext::join(bytes),
                                 commatext::join(fields)});
        return;
    }
    const QStringList lines = exchange::ReadSideFile(settingsFile());
    if (lines.isEmpty())
        return;
    const QStringList first = commatext::split(lines[0]);
    if (first.size() >= 5) {
        ui->eStrCD->setText(first[0].left(5));
        ui->eEndCD->setText(first[1].left(5));
        const int kind = first[2].toInt();
        (kind == 2 ? ui->rKind2 : kind == 1 ? ui->rKind1 : ui->rKind0)->setChecked(true);
        ui->eRecLn->setText(first[3].left(3));
        (first[4] == u"1" ? ui->rGyoKu1 : ui->rGyoKu0)->setChecked(true);
    }
    // The choices in the first line have already been applied here; a shorter file loses only its
    // rows.
    if (lines.size() < 4)
        return;
    const QStringList bytes = commatext::split(lines[2]);
    const QStringList fields = commatext::split(lines[3]);
    // Rows up to the first that names no field of the export; a file naming none keeps the
    // default rows.
    QList<std::pair<const itemtext::ExportField *, QString>> rows;
    for (qsizetype i = 1; i < fields.size(); ++i) {
        const itemtext::ExportField *field = houtField(fields[i]);
        if (!field)
            break;
        // A missing count becomes an empty cell, which adds 0 to the sum but makes houtNumber
        // throw on a fixed export.
        rows.append({field, i < bytes.size() ? bytes[i].trimmed() : QString()});
    }
    if (rows.isEmpty())
        return;
    // The saved rows are collected in full before the grid is emptied, so an unusable file leaves
    // the existing rows in place.
    grid->setRowCount(0);
    for (const auto &[field, count] : rows)
        appendRow(*field, count);
    ui->BtnDel->setEnabled(grid->rowCount() > 1);
    ShowByteSum();
}

void TFrmHOut::Button1Click()
{
    const QString startText = ui->eStrCD->text().trimmed();
    const QString endText = ui->eEndCD->text().trimmed();
    int first = 0;
    int last = 99999;
    // Both ends blank means the whole range, 0 to 99999. If only one is blank it becomes 0: a
    // blank start with end 500 gives 0 to 500, but start 100 with a blank end gives 100 to 0 and
    // is refused below.
    if (!startText.isEmpty() || !endText.isEmpty()) {
        first = startText.toInt();
        last = endText.toInt();
    }
    if (last < first) {
        ui::alert(ui::Beep::Information, QStringLiteral("品ｺｰﾄﾞ範囲設定の誤り"), ui::BoxKind::Error,
                  ui::Buttons::Yes, this);
        ui->eStrCD->setFocus();
        return;
    }
    itemtext::ExportOptions options;
    options.first = first;
    options.last = last;
    options.kind = itemtext::Kind(Kind());
    options.crlf = ui->rGyoKu0->isChecked();
    // The byte counts and the record length are read before anything is written.
    options.columns = Columns(options.kind == itemtext::Fixed);
    if (options.kind == itemtext::Fixed)
        options.recordLength = houtNumber(ui->eRecLn->text());

    static const char *const extensions[] = {"dat", "txt", "csv"};
    ui::FileDialog local(ui::FileDialog::Save);
    // The main window's dialog is used when there is a host. It is taken by reference and outlives
    // this call, so each property is set anew and the file name cleared.
    ui::FileDialog &dialog = mainWindowHost() ? mainWindowHost()->SaveDialog() : local;
    dialog.defaultExt = QString::fromLatin1(extensions[Kind()]);
    dialog.filter = QStringLiteral("固定長ﾚｺｰﾄﾞ (*.dat)|*.dat|ﾃｷｽﾄ (ﾀﾌﾞ区切り) (*.txt)|*.txt|"
                                   "CSV (ｶﾝﾏ区切り) (*.csv)|*.csv|全てのﾌｧｲﾙ (*.*)|*.*");
    // Filter indexes start at 1, so kind 2 (CSV) selects the third filter.
    dialog.filterIndex = Kind() + 1;
    dialog.fileName.clear();
    dialog.overwritePrompt = true;
    if (!dialog.execute(this))
        return;
    // Saved only once a file is chosen, so cancelling leaves the settings file as it was, and
    // before writing, so a failed export still keeps the choices.
    LoadOrSaveSettings(0);

    ui::BusyCursor busy;
    Table items(ZMROHIN7.toString(), QStringLiteral("Z9HINMEI.DB"));
    items.SetSessionName(QStringLiteral("Session2"));
    items.Open();
    itemtext::ExportItems(items, options, exchange::ItemMasterNumber(), dialog.fileName);
    // Reached only when the export returns normally; after an exception the dialog stays open for
    // another try.
    accept();
}

void ShowItemTextExport(QWidget *owner)
{
    // A file dialog can change the process's current folder, so it is noted here and restored
    // after the dialog object is gone.
    const QString folder = QDir::currentPath();
    {
        TFrmHOut dialog(owner);
        dialog.exec();
    }
    QDir::setCurrent(folder);
}
