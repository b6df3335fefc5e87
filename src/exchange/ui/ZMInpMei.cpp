/*
 * Reads a CSV file into the lines of one estimate level. ChooseFile checks and previews the file,
 * the grid gives each line field its item position, and Button1Click turns the grid and boxes into
 * options_, saves them for the next time and calls ImportLines. The import itself runs through
 * RunLines when the window has set it, so that undo and display stay with the window. A refused
 * entry or import leaves the dialog open; a finished one accepts it, with the outcome in
 * LastResult().
 */
#include "exchange/ui/ZMInpMei.h"

#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "exchange/CommaText.h"
#include "exchange/TextLines.h"
#include "exchange/ui/ExchangeSupport.h"
#include "platform/db/DbError.h"
#include "platform/sys/SystemErrors.h"
#include "platform/text/Cp932.h"
#include "platform/text/SystemText.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/PasteCheck.h"

#include "ui_ZMInpMei.h"

#include <QFile>
#include <QFileInfo>
#include <QHeaderView>

#include <optional>

using exchange::cellText;
using exchange::setCellText;

namespace {

// The third column is hidden and holds the field's name, so each row carries what Button1Click
// needs beside its position.
enum MeiColumn { MeiLabel, MeiPosition, MeiField };

} // namespace

TFrInpMei::TFrInpMei(const QString &key, int level, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrInpMei), key_(key), level_(level)
{
    ui->setupUi(this);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    QTableWidget *grid = ui->InGrd1;
    grid->setColumnCount(3);
    grid->setHorizontalHeaderLabels({QStringLiteral("項目名"), QStringLiteral("位置"), QString()});
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->setColumnHidden(MeiField, true);
    grid->setColumnWidth(MeiLabel, 110);
    grid->setColumnWidth(MeiPosition, 40);
    grid->setItemDelegate(new exchange::DigitsDelegate(grid));
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    ui::keepEnterInGrid(grid);
    const QList<lineimport::LineField> &fields = lineimport::LineFields();
    grid->setRowCount(int(fields.size()));
    for (int row = 0; row < grid->rowCount(); ++row) {
        setCellText(grid, row, MeiLabel, fields[row].label);
        // LoadSettings writes through item(), which is null for a cell never set, so the position
        // cells have to exist before it runs.
        setCellText(grid, row, MeiPosition, {}, true);
        setCellText(grid, row, MeiField, fields[row].field);
    }
    for (QLineEdit *edit : {ui->EdStart, ui->EdEnd, ui->EdHinCD, ui->EdHsyCD}) {
        ui::closeInputMethod(edit);
        edit->setAlignment(Qt::AlignRight);
        ui::CharacterFilter::digits(edit);
    }
    // A paste longer than a box is refused whole, naming the box as its messages do.
    ui::PasteCheck::install(ui->EdStart, QStringLiteral("入力レコードの開始行"));
    ui::PasteCheck::install(ui->EdEnd, QStringLiteral("入力レコードの終了行"));
    ui::PasteCheck::install(ui->EdHinCD, QStringLiteral("品ｺｰﾄﾞ"));
    ui::PasteCheck::install(ui->EdHsyCD, QStringLiteral("品種ｺｰﾄﾞ"));
    ui->LFName->clear();
    ui->LSum->clear();
    connect(ui->Button1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button1Click(); }); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BtFile1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtFile1Click(); }); });
    // Last, because it fills the grid rows and boxes prepared above.
    ui::guarded([this] { LoadSettings(); });
}

TFrInpMei::~TFrInpMei() = default;

QString TFrInpMei::settingsFile() const
{
    return AliasDir(ZMROINI7.toString()) + QStringLiteral("meiload.dat");
}

void TFrInpMei::LoadSettings()
{
    // The first line holds a label and one position for each grid row; the second holds start
    // line, end line, kind, 品ｺｰﾄﾞ and 品種ｺｰﾄﾞ. With no lines the form keeps its initial values. The
    // order must match SaveSettings.
    const QStringList lines = exchange::ReadSideFile(settingsFile());
    if (lines.isEmpty())
        return;
    QTableWidget *grid = ui->InGrd1;
    const QStringList positions = commatext::split(lines[0]);
    for (int row = 0; row < grid->rowCount(); ++row) {
        // Index 0 is the label 位置, so row 0 takes positions[1]. A row beyond the saved list, or a
        // text that is no number, is left blank.
        const QString text = row + 1 < positions.size() ? positions[row + 1].trimmed() : QString();
        bool ok = false;
        text.toInt(&ok);
        grid->item(row, MeiPosition)->setText(ok ? text : QString());
    }
    if (lines.size() < 2)
        return;
    const QStringList second = commatext::split(lines[1]);
    // A short second line reads as empty items, which leaves the boxes blank and the kind at
    // RgKind0.
    const auto item
        = [&second](int i) { return i < second.size() ? second[i].trimmed() : QString(); };
    // The cuts match the largest values Button1Click accepts: 999 for the lines, 90999 and 9999
    // for the codes.
    ui->EdStart->setText(item(0).left(3));
    ui->EdEnd->setText(item(1).left(3));
    (item(2) == u"1" ? ui->RgKind1 : ui->RgKind0)->setChecked(true);
    ui->EdHinCD->setText(item(3).left(5));
    ui->EdHsyCD->setText(item(4).left(4));
}

void TFrInpMei::SaveSettings()
{
    // The label fills index 0, which LoadSettings skips.
    QStringList positions {QStringLiteral("位置")};
    for (int row = 0; row < ui->InGrd1->rowCount(); ++row)
        positions << cellText(ui->InGrd1, row, MeiPosition);
    exchange::WriteSideFile(
        settingsFile(),
        {commatext::join(positions),
         QStringList {ui->EdStart->text(), ui->EdEnd->text(),
                      ui->RgKind1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                      ui->EdHinCD->text(), ui->EdHsyCD->text()}
             .join(u',')});
}

bool TFrInpMei::BtFile1Click()
{
    ui::FileDialog dialog(ui::FileDialog::Open);
    dialog.filter = QStringLiteral("CSVファイル(*.csv)|*.csv");
    dialog.fileMustExist = true;
    if (!dialog.execute(this))
        return false;
    // True means that a file was picked; ChooseFile may still have refused it and left fileName_
    // empty.
    ChooseFile(dialog.fileName);
    return true;
}

void TFrInpMei::ChooseFile(const QString &fileName)
{
    // The dialog shows the file it will read: one refused (empty, UTF-16) leaves none, and
    // not the lines of the one before.
    fileName_.clear();
    ui->LFName->clear();
    ui->ListBox1->clear();
    ui->LSum->clear();
    QFile file(fileName);
    QByteArray head;
    if (file.open(QIODevice::ReadOnly))
        head = file.read(1024);
    // A file that cannot be opened also leaves head empty and is refused here.
    if (head.isEmpty()) {
        ui::alert(ui::Beep::Information, exchange::NoRecordsReason(fileName), ui::BoxKind::Warning,
                  ui::Buttons::Yes, this);
        return;
    }
    // Refused before the positions are asked for: read as Shift-JIS, UTF-16 shows neither
    // its lines nor its items.
    if (exchange::IsUtf16Text(head)) {
        ui::alert(ui::Beep::Information, exchange::NotShiftJisReason(fileName),
                  ui::BoxKind::Warning, ui::Buttons::Yes, this);
        return;
    }
    fileName_ = fileName;
    ui->LFName->setText(fileName);
    // The check above consumed up to 1024 bytes, so the preview starts again at the beginning.
    file.seek(0);
    QList<int> commas;
    while (ui->ListBox1->count() < 10 && !file.atEnd()) {
        // The limit keeps a file without line breaks from being loaded whole into the list; a
        // longer line is shown in pieces.
        QByteArray line = file.readLine(64 * 1024);
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        ui->ListBox1->addItem(cp932::toUnicode(line));
        // Counted in the raw bytes: the second byte of a Shift-JIS character is 0x40 or above and
        // so never a comma. Commas inside quotes are counted too.
        commas << int(line.count(','));
    }
    // The count is shown only when the first two lines agree: 4 and 4 commas give 5 items, while 4
    // and 3, or a file of one line, give 1.
    int items = 1;
    if (commas.size() >= 2 && commas[0] > 0 && commas[1] == commas[0])
        items = commas[0] + 1;
    ui->LSum->setText(QStringLiteral("項目数 %1").arg(items));
}

void TFrInpMei::Button1Click()
{
    const auto refuse = [this](const char *text) {
        ui::alert(ui::Beep::Information, QString::fromUtf8(text), ui::BoxKind::Error,
                  ui::Buttons::Ok, this);
    };
    // The checks run in the order of the form and stop at the first failure. options_ is replaced
    // only after the last one, so a refused entry changes neither the options nor the settings
    // file.
    lineimport::Options options;
    bool anyPosition = false;
    for (int row = 0; row < ui->InGrd1->rowCount(); ++row) {
        // A blank or unreadable position becomes 0, which does not count as set. The row is still
        // passed on, and one position above 0 is enough to go on.
        const int position = cellText(ui->InGrd1, row, MeiPosition).trimmed().toInt();
        options.rows << lineimport::Row {cellText(ui->InGrd1, row, MeiField), position};
        anyPosition = anyPosition || position > 0;
    }
    if (!anyPosition) {
        refuse("\r\n入力ファイルの項目位置を設定してください。");
        return;
    }
    // The boxes take digits as they are typed; a pasted text may hold anything else. A line
    // number outside 1 to 999 (a pasted "-5" or "0") is refused naming its box, which keeps
    // the dialog open.
    const auto lineNumber = [&](QLineEdit *box, int empty, const char *message) {
        const QString text = systext::plainKeys(box->text()).trimmed();
        // A blank box means the whole range: 1 for the start, 999 for the end.
        if (text.isEmpty())
            return empty;
        bool whole = false;
        const int number = text.toInt(&whole);
        if (whole && number >= 1 && number <= 999)
            return number;
        box->setFocus();
        box->selectAll();
        refuse(message);
        // 0 lies outside the accepted range, so the caller can tell a refusal from a line number.
        return 0;
    };
    options.startLine
        = lineNumber(ui->EdStart, 1, "\r\n入力レコードの開始行は1～999の範囲で入力して下さい。");
    if (options.startLine == 0)
        return;
    options.endLine
        = lineNumber(ui->EdEnd, 999, "\r\n入力レコードの終了行は1～999の範囲で入力して下さい。");
    if (options.endLine == 0)
        return;
    // Equal numbers pass and select a single line; 20 to 10 is refused.
    if (options.endLine < options.startLine) {
        refuse("\r\n入力レコードの開始行が終了行より大きい。");
        return;
    }
    // A blank or unreadable code becomes 0 and fails the range check, so the box has to be filled.
    // The same holds for the 品種ｺｰﾄﾞ below.
    options.defaultCode = ui->EdHinCD->text().trimmed().toInt();
    if (options.defaultCode < 1001 || options.defaultCode > 90999) {
        refuse("\r\n品ｺｰﾄﾞは1001～90999の範囲で入力して下さい。");
        return;
    }
    options.defaultKind = ui->EdHsyCD->text().trimmed().toInt();
    if (options.defaultKind < 100 || options.defaultKind > 9999) {
        refuse("\r\n品種ｺｰﾄﾞは100～9999の範囲で入力して下さい。");
        return;
    }
    options.quoted = ui->RgKind0->isChecked();
    options.productivityFactor = KakeKu;
    options.fileName = fileName_;
    options_ = options;
    // Saved before the import, so the entries are kept even when the file turns out to be missing
    // or is refused.
    SaveSettings();
    ImportLines();
}

void TFrInpMei::ImportLines()
{
    // Button1Click does not check the file, so a dialog without a chosen one, or a file removed
    // since the preview, is caught here.
    if (fileName_.isEmpty() || !QFileInfo(fileName_).isFile()) {
        ui::alert(ui::Beep::Information,
                  QStringLiteral("\r\nファイルが見つかりません。\r\n") + fileName_,
                  ui::BoxKind::Error, ui::Buttons::Ok, this);
        return;
    }
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(
            QStringLiteral("ﾌｧｲﾙ %1 を開けません。%2").arg(fileName_, syserr::fileText(file)));
    // The whole file is in memory and closed before the estimate is touched.
    const QByteArray bytes = file.readAll();
    file.close();
    std::optional<lineimport::LineImportFailed> failed;
    // Cleared first so that LastResult() does not show an earlier import after a failed one.
    result_ = {};
    // The work refers to this method's local variables, so RunLines has to run it before it
    // returns and must not keep it.
    const LineWork work = [&](const std::function<void()> &beforeChange) {
        ui::BusyCursor busy;
        result_ = lineimport::ImportLines(*FrmDbm, bytes, options_, key_, level_, beforeChange);
    };
    // The refusal goes through the run, which then keeps the estimate's undo and changed mark.
    try {
        if (RunLines)
            RunLines(work);
        else
            work({});
    } catch (const lineimport::LineImportFailed &error) {
        failed = error;
    }
    // The message waits until the run has ended and the busy cursor is gone. Other exceptions are
    // not caught here and go to the caller.
    if (failed) {
        ui::alert(ui::Beep::Information, QStringLiteral("\r\n") + failed->Message(),
                  ui::BoxKind::Error, ui::Buttons::Ok, this);
        return;
    }
    // A warning does not undo the import; the dialog is accepted after it is shown.
    if (!result_.warning.isEmpty())
        ui::alert(ui::Beep::Information, result_.warning, ui::BoxKind::Warning, ui::Buttons::Ok,
                  this);
    accept();
}
