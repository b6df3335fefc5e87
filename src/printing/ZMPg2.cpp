/*
 * Runs a modal dialog that prints or previews the item master list over a code range, through a
 * layout file picked from the report folder. Listing reads each candidate's header and keeps a
 * short info string per accepted file, at the same index as its list row. Selecting a row decodes
 * that string into the paper text and the state of the design-resolution option. A run checks the
 * range, builds a report form, hands it the page range, layout and codes, and takes back its Tag,
 * which decides whether a print run follows. The report kind has to be set before the folder is
 * listed.
 */
#include "printing/ZMPg2.h"

#include "platform/print/Printer.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/PasteCheck.h"
#include "platform/ui/RangeBoxes.h"
#include "printing/PrtMsg.h"
#include "printing/ZMPg1.h"
#include "printing/ZMQr4.h"
#include "ui_ZMPg2.h"

#include <QDir>
#include <QScreen>

#include <cmath>

// A blank box counts as 0, while text that is no number, is negative or overflows an int gives
// nullopt. With 5 in the first box and a blank second one, the caller compares 5 with 0 and
// refuses the range.
std::optional<int> RangeBoxValue(const QLineEdit &box)
{
    const QString text = box.text().trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

TFrmPg2::TFrmPg2(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmPg2)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this, {{"Edit1", "開始品ｺｰﾄﾞ"}, {"Edit2", "終了品ｺｰﾄﾞ"}});
    setObjectName(QStringLiteral("FrmPg2"));
    const int dpi = screenDpi();
    if (dpi == 96)
        ui->CbFPixel->setText(QStringLiteral("大きいﾌｫﾝﾄ(120dpi)で設計したﾚﾎﾟｰﾄ"));
    else if (dpi == 120)
        ui->CbFPixel->setText(QStringLiteral("小さいﾌｫﾝﾄ(96dpi)で設計したﾚﾎﾟｰﾄ"));
    (new RangeBoxes(ui->Edit1, ui->Edit2, this))->FilterKeys();
    connect(ui->ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    connect(ui->BtnPrt, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtnPreClick(true); }); });
    connect(ui->BtnPre, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtnPreClick(false); }); });
    connect(ui->BtnSet, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtnSetClick(); }); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmPg2::~TFrmPg2()
{
    ui::releaseForm(this, ui);
}

// A non-empty result ends in a separator, so callers append the file name directly. An empty
// setting stays empty.
QString TFrmPg2::reportFolder() const
{
    const QString folder = IniFile(AppFolders::iniFilePath())
                               .readString(QStringLiteral("Path"), QStringLiteral("RepDir"));
    return folder.isEmpty() ? QString() : withTrailingSeparator(folder);
}

int TFrmPg2::screenDpi() const
{
    // Rounding lets a fractional density still match the exact comparisons with 96 and 120.
    return screen() ? int(std::lround(screen()->logicalDotsPerInch())) : 96;
}

void TFrmPg2::ListLayoutFiles()
{
    if (ListKind == 4)
        setWindowTitle(QStringLiteral("品名ﾏｽﾀ 印刷"));
    ui->ListBox1->clear();
    LayoutEntryInfo.clear();
    const QString folder = reportFolder();
    // An empty path must not reach QDir, which would take it as the current directory.
    const QStringList names = folder.isEmpty()
        ? QStringList()
        : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // Kind 4 becomes the character '4', the form in which the header holds it.
    const QChar kind = QChar(u'0' + ListKind);
    for (const QString &name : names) {
        // Only the extensions as the program writes them, in lower case.
        const QString ext = name.mid(name.lastIndexOf(u'.'));
        if (ext != u".rp6" && ext != u".rp5" && ext != u".rp4" && ext != u".rp2" && ext != u".zrp")
            continue;
        LayoutHeader header;
        try {
            header = PeekLayoutHeader(folder + name);
        } catch (const LayoutError &) {
            continue; // too short for its first record: no layout
        }
        if (header.reportKind != kind)
            continue;
        const QChar dpiFlag = header.oldFormat && header.version <= 201 ? u'0' : u'1';
        // An old-format layout of version 200 on B5 gives "10B5": entry usable, resolution option
        // offered, paper text from the third character on. Version 202 would give "11B5" and no
        // option.
        LayoutEntryInfo << QStringLiteral("1") + dpiFlag + LayoutPaperText(header);
        ui->ListBox1->addItem(name);
    }
    const bool any = ui->ListBox1->count() > 0;
    ui->BtnPrt->setEnabled(any);
    ui->BtnPre->setEnabled(any);
    // Changing the row fires ListBox1Click, so the info strings must be complete by now.
    if (any)
        ui->ListBox1->setCurrentRow(0);
}

void TFrmPg2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (showHandlerAttached_ && ui->ListBox1->currentRow() >= 0)
        ListBox1Click();
}

void TFrmPg2::ListBox1Click()
{
    const int row = ui->ListBox1->currentRow();
    // Clearing the list can report row -1, which has no info string.
    if (row < 0 || row >= LayoutEntryInfo.size())
        return;
    const QString &info = LayoutEntryInfo[row];
    if (info.at(0) != u'1') {
        ui->BtnPrt->setEnabled(false);
        ui->BtnPre->setEnabled(false);
        ui->LbKami->clear();
        return;
    }
    ui->BtnPrt->setEnabled(true);
    ui->BtnPre->setEnabled(true);
    // The option swaps 96 and 120 dpi; on a screen of another density it has nothing to do.
    const int dpi = screenDpi();
    ui->CbFPixel->setEnabled(info.at(1) != u'1' && (dpi == 96 || dpi == 120));
    ui->LbKami->setText(info.mid(2));
}

void TFrmPg2::BtnSetClick()
{
    RunPrinterSetUp(*this, showHandlerAttached_);
}

void TFrmPg2::BtnPreClick(bool print)
{
    const std::optional<int> from = RangeBoxValue(*ui->Edit1);
    const std::optional<int> to = RangeBoxValue(*ui->Edit2);
    if (!from || !to || *from > *to) {
        ui::alert(ui::Beep::Information, QStringLiteral("\r\n行範囲指定の誤り"),
                  ui::BoxKind::Warning);
        return;
    }
    if (ui->ListBox1->currentRow() < 0)
        return;
    run(print, *from, *to);
    // The first run has returned, so its frame has already brought the dialog back. The range is
    // read from the boxes again.
    if (Tag == 4)
        BtnPreClick(true);
}

void TFrmPg2::run(bool print, int from, int to)
{
    // Cleared first so that a run that fails cannot leave an earlier 4 behind.
    Tag = 0;
    // Declared before the form, so the form is destroyed first and the dialog returns after it,
    // even when an exception ends the run.
    const PrintDialogRun frame(*this, showHandlerAttached_, print);
    if (FrmPMsg2)
        FrmPMsg2->SetReportName(QStringLiteral("'品名マスターリスト '"));
    const QString path = reportFolder() + ui->ListBox1->currentItem()->text();
    int dpi = screenDpi();
    // A disabled box may still be checked from an earlier row, hence both tests. Checked on a 96
    // dpi screen, the layout is loaded at 120, and the reverse.
    if (ui->CbFPixel->isEnabled() && ui->CbFPixel->isChecked())
        dpi = dpi == 96 ? 120 : dpi == 120 ? 96 : dpi;

    auto form = std::make_unique<TFrmQr4>(this);
    form->Printer.title = QStringLiteral("品名マスターリスト");
    form->FitPrinterPaper = ui->cbDefault->isChecked();
    if (FrmPMsg2)
        FrmPMsg2->RunningForm = form.get();
    form->Page.FirstPage = form->Printer.fromPage;
    form->Page.LastPage = form->Printer.toPage;
    form->LoadLayoutFile(path, dpi);
    form->SetCodeRange(from, to);
    form->PreviewMode = !print;
    form->Execute();
    // Copied out because the form is freed when this method returns.
    Tag = form->Tag;
    if (FrmPMsg2)
        FrmPMsg2->RunningForm = nullptr;
}

void ShowItemListDialog(QWidget *parent)
{
    TFrmPg2 dialog(parent);
    dialog.ListKind = 4;
    dialog.ListLayoutFiles();
    dialog.exec();
}
