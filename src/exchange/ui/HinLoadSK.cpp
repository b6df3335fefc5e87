/*
 * Runs the dialog that feeds a unit-price file into the item master through pricebook::RunKeyBook.
 * Conversion rows live in the grid StrGrd1, where each range end is one string joined from two
 * edits; ReadRowEdits builds a row and StrGrd1Click splits it again. ChooseFile must come before
 * BtAddClick, which saves the settings, copies the form into KeyRunOptions and passes the work to
 * pricebookui::RunBook. The run works on a copy of the rows, and that copy returns to the grid
 * only after success. Two logs can be opened afterwards from the work folder.
 */
#include "exchange/ui/HinLoadSK.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "exchange/ui/ExchangeSupport.h"
#include "exchange/ui/PriceBookDialog.h"
#include "masters/ItemLogs.h"
#include "platform/db/Table.h"
#include "platform/sys/shell/Shell.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/PasteCheck.h"

#include "ui_HinLoadSK.h"

#include <QEvent>

namespace {

// 分類２ is filled with leading zeros when the edit is left.
class ZeroFill : public QObject {
public:
    using QObject::QObject;

protected:
    // Pads the text as the focus leaves. setText does not emit textEdited, so the padding does not
    // set off the focus step connected to the same edits.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut) {
            if (auto *edit = qobject_cast<QLineEdit *>(watched))
                edit->setText(pricebook::PadClass2(edit->text()));
        }
        // False lets the edit handle its own focus-out as well; true would swallow the event.
        return false;
    }
};

} // namespace

TFrLoadSK::TFrLoadSK(QWidget *parent) : QDialog(parent), ui(new Ui::TFrLoadSK)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this,
                    {{"EdSpace", "結合文字"},
                     {"EdKB1S", "分類２ 開始"},
                     {"EdKB2S", "表コード 開始"},
                     {"EdKB1E", "分類２ 終了"},
                     {"EdKB2E", "表コード 終了"},
                     {"EdHmeS", "分類コード 開始"},
                     {"EdHmeE", "分類コード 終了"}});
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    ui->Button5->hide();
    pricebookui::SetUpGrid(ui->StrGrd1, 9, QStringLiteral("単価分類コード"));

    // One filter serves both edits, and the dialog owns it as its parent.
    auto *zeroFill = new ZeroFill(this);
    for (QLineEdit *edit : {ui->EdKB1S, ui->EdKB1E, ui->EdHmeS}) {
        ui::closeInputMethod(edit);
        ui::CharacterFilter::digits(edit);
    }
    for (QLineEdit *edit : {ui->EdKB1S, ui->EdKB1E})
        edit->installEventFilter(zeroFill);
    for (QLineEdit *edit : {ui->EdKB2S, ui->EdKB2E}) {
        ui::closeInputMethod(edit);
        // isLetterOrNumber alone would also accept kana and full-width letters, so the bound of
        // 0x80 narrows it to ASCII.
        ui::CharacterFilter::install(
            edit, [](QChar c) { return c.unicode() < 0x80 && (c.isLetterOrNumber()); });
        connect(edit, &QLineEdit::textEdited, this, [edit](const QString &text) {
            // setText moves the cursor to the end, so its position is put back. Typing "x" inside
            // "AB1", between A and B, gives "AXB1" with the cursor still after the X. Upper-casing
            // ASCII keeps the length, so the position stays valid.
            if (text != text.toUpper()) {
                const int at = edit->cursorPosition();
                edit->setText(text.toUpper());
                edit->setCursorPosition(at);
            }
        });
    }
    // Connected after the upper-casing, and slots run in the order of connection, so the text is
    // already in capitals when the focus moves on. EdHmeE is left out, so filling it keeps the
    // focus there.
    for (QLineEdit *edit : {ui->EdKB1S, ui->EdKB2S, ui->EdKB1E, ui->EdKB2E, ui->EdHmeS})
        connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString &text) {
            if (text.size() >= edit->maxLength())
                focusNextChild();
        });
    pricebookui::BindCommon(this, ui.get());
    connect(ui->Button6, &QPushButton::clicked, this,
            pricebookui::Guarded(this, &TFrLoadSK::Button6Click));
    connect(ui->Button7, &QPushButton::clicked, this,
            pricebookui::Guarded(this, &TFrLoadSK::Button7Click));
    ui::guarded([this] { LoadOrSaveSettings(1); });
}

TFrLoadSK::~TFrLoadSK() = default;

QString TFrLoadSK::settingsFile() const
{
    return AliasDir(ZMROHIN7.toString()) + QStringLiteral("hinload_SK.dat");
}

pricebookui::CountLabels TFrLoadSK::countLabels() const
{
    return {ui->LbKen, ui->LbEdit, ui->LbAdd, ui->LbOut, ui->LbOver};
}

void TFrLoadSK::LoadOrSaveSettings(int mode)
{
    if (mode == 0) {
        pricebook::KeySettings settings;
        // RgKind0 is never asked: 0 stands for neither of the other two being checked. BtAddClick
        // derives its value in the same way, and the two must agree.
        settings.convert = ui->RgKind2->isChecked() ? 2 : ui->RgKind1->isChecked() ? 1 : 0;
        // Holds the index of the chosen button. BtAddClick turns name updating on for RgHinmei0,
        // so 0 here goes with updating.
        settings.updateNames = ui->RgHinmei1->isChecked() ? 1 : 0;
        settings.join = ui->RgHin1->isChecked() ? 1 : 0;
        settings.joinText = ui->EdSpace->text();
        settings.rows = pricebookui::Rows<pricebook::KeyRow>(ui->StrGrd1);
        exchange::WriteSideFile(settingsFile(), pricebook::KeySettingsLines(settings));
        return;
    }
    const QStringList lines = exchange::ReadSideFile(settingsFile());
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
    pricebookui::SetRows(ui->StrGrd1, settings.rows);
}

// Any blank edit stops the row with a beep and takes the focus, the first in list order winning.
// The key parts are passed on untrimmed, the classes trimmed.
std::optional<pricebook::KeyRow> TFrLoadSK::ReadRowEdits()
{
    QLineEdit *const edits[]
        = {ui->EdKB1S, ui->EdKB2S, ui->EdKB1E, ui->EdKB2E, ui->EdHmeS, ui->EdHmeE};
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
    if (pricebookui::AddRow(ui->StrGrd1, ReadRowEdits()))
        clearEdits();
}

void TFrLoadSK::Button2Click()
{
    if (pricebookui::ChangeRow<pricebook::KeyRow>(ui->StrGrd1, [this] { return ReadRowEdits(); }))
        clearEdits();
}

void TFrLoadSK::Button3Click()
{
    if (pricebookui::RemoveCurrentRow(ui->StrGrd1))
        clearEdits();
}

void TFrLoadSK::Button6Click()
{
    // Saves the form without running the import, so rows can be prepared for a later opening.
    LoadOrSaveSettings(0);
}

void TFrLoadSK::StrGrd1Click()
{
    const int at = pricebookui::CurrentRangeRow(ui->StrGrd1);
    if (at < 0)
        return;
    const auto row = pricebookui::RowAt<pricebook::KeyRow>(ui->StrGrd1, at);
    // A key is nine characters, four and then five: "0012AB123" gives "0012" and "AB123".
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
    if (dialog.execute(this))
        ChooseFile(dialog.fileName);
}

void TFrLoadSK::ChooseFile(const QString &fileName)
{
    fileName_ = fileName;
    ui->LbKBFile->setText(fileName);
    // The file's extension plays no part here; choosing a file only makes the update button
    // available.
    ui->BtAdd->setEnabled(true);
}

void TFrLoadSK::Button4Click()
{
    // A run cut short in its commit leaves its log for SettleLogs to name.
    hin::SettleLogs();
    shell::openDocument(AliasDir(ZMROINI7.toString()) + pricebook::KeyLogFileName());
}

void TFrLoadSK::Button7Click()
{
    shell::openDocument(AliasDir(ZMROINI7.toString()) + pricebook::OverlongLogFileName());
}

void TFrLoadSK::BtAddClick()
{
    if (fileName_.isEmpty()) {
        ui::alert(ui::Beep::Information, QStringLiteral("\r\n入力ファイルを選択してください"),
                  ui::BoxKind::Error, ui::Buttons::Ok, this);
        return;
    }
    countLabels().Reset();
    repaint();
    // The rows are saved as they stand before the run, so codes remembered during the run do not
    // reach the file through this call.
    LoadOrSaveSettings(0);

    QList<pricebook::KeyRow> rows = pricebookui::Rows<pricebook::KeyRow>(ui->StrGrd1);
    pricebook::KeyRunOptions options;
    options.convert = ui->RgKind2->isChecked() ? 2 : ui->RgKind1->isChecked() ? 1 : 0;
    options.updateNames = ui->RgHinmei0->isChecked();
    options.join = ui->RgHin0->isChecked() ? QStringLiteral("_") : ui->EdSpace->text();
    // The options hold only a pointer, so rows must outlive the RunBook call; the results written
    // through it are read back below.
    options.rows = &rows;
    options.workFolder = AliasDir(ZMROINI7.toString());
    options.progress = pricebookui::RunProgress(ui->PgBar1, countLabels());
    const bool done = pricebookui::RunBook<pricebook::KeyRunFailed, pricebook::KeyCounts>(
        this, countLabels(), counts_, &pricebook::KeyRunFailed::keyCounts,
        [&](Table &items, Table &classes) {
            // Set inside the callback because the handler needs the item table that RunBook passes
            // in.
            options.message = pricebookui::MessagesAfterTheWrite(this, items);
            return pricebook::RunKeyBook(fileName_, options, items, classes);
        });
    // The rows remember the last code they gave for the rest of this opening.
    if (done)
        pricebookui::SetRows(ui->StrGrd1, rows);
}

void ShowEstimatingBookImport(QWidget *owner)
{
    TFrLoadSK dialog(owner);
    dialog.exec();
}
