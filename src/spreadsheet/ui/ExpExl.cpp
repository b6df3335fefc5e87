/*
 * Runs the dialog that collects the spreadsheet options and writes one estimate to a file the user
 * picks. The widgets hold the options while the dialog is open: loading fills them through
 * SetOptions, and saving and exporting both read them back through Options. OK asks for the file
 * name, stores the options, writes the workbook and then closes the dialog, in that order. Export
 * takes the file name from the save dialog, so that dialog has to have run before it.
 */
#include "spreadsheet/ui/ExpExl.h"

#include "core/ZMTbl.h"
#include "platform/sys/SettingsStore.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/PasteCheck.h"
#include "spreadsheet/SheetWriter.h"
#include "ui_ExpExl.h"

// The save dialog is held by reference and must outlive this dialog; the target is copied.
TFrExpExl::TFrExpExl(const SheetOutputTarget &target, ui::FileDialog &saveDialog, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrExpExl), target_(target), saveDialog_(saveDialog)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this,
                    {{"EdHyodai", "表題文字"},
                     {"EdMMoji1", "見積文字設定 1."},
                     {"EdMMoji2", "見積文字設定 2."},
                     {"EdMMoji3", "見積文字設定 3."},
                     {"EdJiyo", "次葉文字"},
                     {"EdKei", "合計文字"},
                     {"EdZenyo", "前葉文字"}});
    setFixedSize(size());
    connect(ui->BtOk, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtOkClick(); }); });
    connect(ui->BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->CbHyodai, &QComboBox::currentIndexChanged, this, &TFrExpExl::CbHyodaiChange);
    ui->CbPaper->setCurrentIndex(0);
    ui->CbHyodai->setCurrentIndex(2);
    FormCreate();
}

TFrExpExl::~TFrExpExl()
{
    ui::detachChildren(this);
}

// Layout and title source are combo box positions, so reordering a box's entries changes what an
// existing set of options selects.
SheetOptions TFrExpExl::Options() const
{
    SheetOptions o;
    o.layout = ui->CbPaper->currentIndex();
    o.borders = ui->CbKeisen->isChecked();
    o.pageBreaks = ui->CbPageBreak->isChecked();
    o.sheetPerLevel = ui->CbSheet->isChecked();
    o.blankLumpSumPrice = ui->CbSiki->isChecked();
    o.noMerges = ui->CbSpeed1->isChecked();
    o.titleSource = ui->CbHyodai->currentIndex();
    o.title = ui->EdHyodai->text();
    o.sentences[0] = ui->EdMMoji1->text();
    o.sentences[1] = ui->EdMMoji2->text();
    o.sentences[2] = ui->EdMMoji3->text();
    o.carriedForward = ui->EdJiyo->text();
    o.total = ui->EdKei->text();
    o.broughtForward = ui->EdZenyo->text();
    return o;
}

void TFrExpExl::SetOptions(const SheetOptions &o)
{
    ui->CbPaper->setCurrentIndex(o.layout);
    ui->CbKeisen->setChecked(o.borders);
    ui->CbPageBreak->setChecked(o.pageBreaks);
    ui->CbSheet->setChecked(o.sheetPerLevel);
    ui->CbSiki->setChecked(o.blankLumpSumPrice);
    ui->CbSpeed1->setChecked(o.noMerges);
    ui->CbHyodai->setCurrentIndex(o.titleSource);
    ui->EdHyodai->setText(o.title);
    ui->EdMMoji1->setText(o.sentences[0]);
    ui->EdMMoji2->setText(o.sentences[1]);
    ui->EdMMoji3->setText(o.sentences[2]);
    ui->EdJiyo->setText(o.carriedForward);
    ui->EdKei->setText(o.total);
    ui->EdZenyo->setText(o.broughtForward);
    // Called directly because setCurrentIndex sends no signal when the index stays the same.
    CbHyodaiChange();
}

int TFrExpExl::SheetLayout() const
{
    return ui->CbPaper->currentIndex();
}

void TFrExpExl::FormCreate()
{
    LoadOptions();
    HinUBFlg = SettingsStore(SettingsStore::ReadOnly).readBool(QStringLiteral("HinUBFlg"), true);
}

void TFrExpExl::CbHyodaiChange()
{
    // Entry 0 is the typed title. With another entry the box is disabled but keeps its text, which
    // Options still reads.
    const bool typed = ui->CbHyodai->currentIndex() == 0;
    ui->EdHyodai->setEnabled(typed);
    ui->LbHyodai->setEnabled(typed);
}

// A damaged options file opens the dialog with what could be read, after its message.
void TFrExpExl::LoadOptions()
{
    QString error;
    SetOptions(LoadSheetOptions(&error));
    if (!error.isEmpty())
        ui::alert(ui::Beep::Information, QStringLiteral("\r\n") + error, ui::BoxKind::Error,
                  ui::Buttons::Ok, this);
}

void TFrExpExl::SaveOptions()
{
    SaveSheetOptions(Options());
}

void TFrExpExl::BtOkClick()
{
    saveDialog_.filter = QStringLiteral("ｴｸｾﾙﾌｧｲﾙ (*.xls)|*.xls");
    saveDialog_.defaultExt = QStringLiteral("xls");
    saveDialog_.fileName = target_.caption;
    saveDialog_.filterIndex = 1;
    saveDialog_.overwritePrompt = true;
    // Cancelling leaves this dialog open and the options unsaved.
    if (!saveDialog_.execute(this))
        return;
    // Saved before the export, so the choices are kept even when writing fails; an error thrown by
    // Export skips accept, and the dialog stays open.
    SaveOptions();
    Export();
    accept();
}

void TFrExpExl::Export()
{
    ui::BusyCursor busy;
    FrmDbm->ClearFlagsByAncestors(target_.key);
    // The callback is optional, and calling an empty std::function would throw. It runs after the
    // flags are cleared, so that the window can show their new state.
    if (target_.refreshLevels)
        target_.refreshLevels();
    SheetRun run;
    run.key = target_.key;
    run.date = target_.date;
    run.options = Options();
    run.underscoreAsBlank = HinUBFlg;
    run.fileName = saveDialog_.fileName;
    WriteEstimateSheets(*FrmDbm, run);
}
