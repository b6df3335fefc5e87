/*
 * Runs the dialog that feeds a price file into the item master through pricebook::Run. The grid
 * StrGrd1 holds the conversion rows: ReadRowEdits packs the edits into a row, and a click on a row
 * unpacks it into them again. ChooseFile sets fileName_, without which BtAddClick refuses to run.
 * BtAddClick then saves the settings, copies the form into RunOptions and hands the work to
 * pricebookui::RunBook. The settings file lies in the ZMROHIN7 folder, while the log is opened
 * from the ZMROINI7 folder, which is also the run's work folder.
 */
#include "exchange/ui/HinLoadKB.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "exchange/ui/ExchangeSupport.h"
#include "exchange/ui/PriceBookDialog.h"
#include "masters/ItemLogs.h"
#include "platform/db/Table.h"
#include "platform/sys/shell/Shell.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/PasteCheck.h"

#include "ui_HinLoadKB.h"

#include <QFileInfo>

TFrLoadKB::TFrLoadKB(QWidget *parent) : QDialog(parent), ui(new Ui::TFrLoadKB)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this,
                    {{"EdSpace", "結合文字"},
                     {"EdKB1S", "建設物価コード 大 開始"},
                     {"EdKB2S", "建設物価コード 中 開始"},
                     {"EdKB3S", "建設物価コード 小 開始"},
                     {"EdKB1E", "建設物価コード 大 終了"},
                     {"EdKB2E", "建設物価コード 中 終了"},
                     {"EdKB3E", "建設物価コード 小 終了"},
                     {"EdHmeS", "分類コード 開始"},
                     {"EdHmeE", "分類コード 終了"}});
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    pricebookui::SetUpGrid(ui->StrGrd1, 8, QStringLiteral("建設物価コード"));

    // The code edits and the first class take digits; a full edit passes the focus on.
    QLineEdit *const codes[]
        = {ui->EdKB1S, ui->EdKB2S, ui->EdKB3S, ui->EdKB1E, ui->EdKB2E, ui->EdKB3E, ui->EdHmeS};
    for (QLineEdit *edit : codes) {
        ui::closeInputMethod(edit);
        ui::CharacterFilter::digits(edit);
        // textEdited comes from the user's own edits and not from setText, so StrGrd1Click can
        // fill the edits without moving the focus.
        connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString &text) {
            if (text.size() >= edit->maxLength())
                focusNextChild();
        });
    }
    pricebookui::BindCommon(this, ui.get());
    // Loading puts the saved rows into the grid, so it has to follow SetUpGrid.
    ui::guarded([this] { LoadOrSaveSettings(1); });
}

TFrLoadKB::~TFrLoadKB()
{
    ui::detachChildren(this);
}

QString TFrLoadKB::settingsFile() const
{
    return AliasDir(ZMROHIN7.toString()) + QStringLiteral("hinload_KB.dat");
}

pricebookui::CountLabels TFrLoadKB::countLabels() const
{
    return {ui->LbKen, ui->LbEdit, ui->LbAdd, ui->LbOut};
}

void TFrLoadKB::LoadOrSaveSettings(int mode)
{
    if (mode == 0) {
        pricebook::Settings settings;
        settings.kind = ui->RgKind1->isChecked() ? 1 : 0;
        // The stored number is the index of the chosen button, not a yes or no. BtAddClick updates
        // names when RgHinmei0 is chosen, so a stored 0 goes with updating.
        settings.updateNames = ui->RgHinmei1->isChecked() ? 1 : 0;
        settings.join = ui->RgHin1->isChecked() ? 1 : 0;
        settings.joinText = ui->EdSpace->text();
        settings.rows = pricebookui::Rows<pricebook::ConversionRow>(ui->StrGrd1);
        exchange::WriteSideFile(settingsFile(), pricebook::SettingsLines(settings));
        return;
    }
    const QStringList lines = exchange::ReadSideFile(settingsFile());
    // With nothing to read, the form keeps the state it already has.
    if (lines.isEmpty())
        return;
    const pricebook::Settings settings = pricebook::ReadSettings(lines);
    (settings.kind == 1 ? ui->RgKind1 : ui->RgKind0)->setChecked(true);
    (settings.updateNames == 1 ? ui->RgHinmei1 : ui->RgHinmei0)->setChecked(true);
    (settings.join == 1 ? ui->RgHin1 : ui->RgHin0)->setChecked(true);
    ui->EdSpace->setText(settings.joinText);
    pricebookui::SetRows(ui->StrGrd1, settings.rows);
}

// Gives no row while an edit is blank or holds only spaces; it beeps and puts the focus on the
// first such edit in list order. The six code parts go to MakeRow as typed, and only the two
// classes are trimmed.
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
    // The edits are cleared only when AddRow reports success, so a refused entry stays there to be
    // corrected.
    if (pricebookui::AddRow(ui->StrGrd1, ReadRowEdits()))
        clearEdits();
}

void TFrLoadKB::Button2Click()
{
    if (pricebookui::ChangeRow<pricebook::ConversionRow>(ui->StrGrd1,
                                                         [this] { return ReadRowEdits(); }))
        clearEdits();
}

void TFrLoadKB::Button3Click()
{
    if (pricebookui::RemoveCurrentRow(ui->StrGrd1))
        clearEdits();
}

void TFrLoadKB::StrGrd1Click()
{
    const int at = pricebookui::CurrentRangeRow(ui->StrGrd1);
    if (at < 0)
        return;
    const auto row = pricebookui::RowAt<pricebook::ConversionRow>(ui->StrGrd1, at);
    // A range end is six characters, two for each level: "012345" fills the edits with "01", "23"
    // and "45". mid gives an empty string past the end, so a shorter code leaves the later edits
    // empty.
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
    if (dialog.execute(this))
        ChooseFile(dialog.fileName);
}

void TFrLoadKB::ChooseFile(const QString &fileName)
{
    fileName_ = fileName;
    ui->LbKBFile->setText(fileName);
    // Only the last extension counts, in either case: "PRICE.CSV" selects RgKind0 and any other
    // name RgKind1. This is a preset, since BtAddClick reads the buttons and not the file name.
    const bool csv = QFileInfo(fileName).suffix().compare(u"csv", Qt::CaseInsensitive) == 0;
    (csv ? ui->RgKind0 : ui->RgKind1)->setChecked(true);
}

void TFrLoadKB::Button4Click()
{
    // A run cut short in its commit leaves its log for SettleLogs to name.
    hin::SettleLogs();
    shell::openDocument(AliasDir(ZMROINI7.toString()) + pricebook::LogFileName());
}

void TFrLoadKB::BtAddClick()
{
    if (fileName_.isEmpty()) {
        ui::alert(ui::Beep::Information, QStringLiteral("\r\n入力ファイルを選択してください"),
                  ui::BoxKind::Error, ui::Buttons::Ok, this);
        return;
    }
    countLabels().Reset();
    // repaint draws at once, so the reset labels show before the run occupies the thread.
    repaint();
    // Saved before the run, so the choices are kept even when the run fails.
    LoadOrSaveSettings(0);

    pricebook::RunOptions options;
    options.kind = ui->RgKind1->isChecked() ? 1 : 0;
    options.updateNames = ui->RgHinmei0->isChecked();
    // RgHin0 joins with an underscore and ignores EdSpace; otherwise the text of EdSpace is used,
    // even when it is empty.
    options.join = ui->RgHin0->isChecked() ? QStringLiteral("_") : ui->EdSpace->text();
    options.rows = pricebookui::Rows<pricebook::ConversionRow>(ui->StrGrd1);
    options.workFolder = AliasDir(ZMROINI7.toString());
    options.progress = pricebookui::RunProgress(ui->PgBar1, countLabels());
    pricebookui::RunBook<pricebook::RunFailed, pricebook::Counts>(
        this, countLabels(), counts_, &pricebook::RunFailed::counts,
        [&](Table &items, Table &classes) {
            // The message handler needs the open item table, so it can be set only here, where
            // RunBook passes the table in.
            options.message = pricebookui::MessagesAfterTheWrite(this, items);
            // The unit table is local to this function and so lives exactly as long as the run
            // that uses it.
            Table units(ZMROINI7.toString(), QStringLiteral("TaniTbl.db"));
            units.SetSessionName(QStringLiteral("Session0"));
            units.Open();
            return pricebook::Run(fileName_, options, items, classes, units);
        });
}

void ShowConstructionPriceBookImport(QWidget *owner)
{
    TFrLoadKB dialog(owner);
    dialog.exec();
}
