/*
 * Lets the user pick a layout and a paper, then prints or previews the rows of the estimate list.
 * FillLayoutList peeks into each candidate file and keeps LayoutInfo in step with ListBox1, so one
 * row number serves for both. BtnPreClick checks that the file is still there and hands over to
 * run, which copies the list's rows and filter, opens the tables, builds a TFrmQr7 and executes
 * it. The form's Tag comes back as the result; 4 starts another run, to the printer.
 */
#include "files/ui/ZMPg7.h"

#include "core/ZMTbl.h"
#include "files/ui/DirSel3.h"
#include "files/ui/ZMQr7.h"
#include "platform/print/Printer.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "printing/PrtMsg.h"
#include "printing/ZMPg1.h"
#include "printing/ZMQr0.h"
#include "ui_ZMPg7.h"

#include <QDir>
#include <QFileInfo>
#include <QScreen>

#include <cmath>
#include <functional>

TFrmPg7::TFrmPg7(TFrmHyo3 &list, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrmPg7), list_(list), dbm_(list.DataModule())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmPg7"));
    const int dpi = designDpi();
    // The box names the size the screen does not have: at 96 dpi it offers 120, at 120 dpi it
    // offers 96.
    if (dpi == 96)
        ui->CbFPixel->setText(QStringLiteral("大きいﾌｫﾝﾄ(120dpi)で設計したﾚﾎﾟｰﾄ"));
    else if (dpi == 120)
        ui->CbFPixel->setText(QStringLiteral("小さいﾌｫﾝﾄ(96dpi)で設計したﾚﾎﾟｰﾄ"));
    // Connected before the lists are filled, because FillLayoutList selects row 0 and counts on
    // this handler to show its paper.
    connect(ui->ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    // The activated signal comes only from the user's choice, so refilling the combo box does not
    // change the printer's page size.
    connect(ui->cPName, &QComboBox::activated, this, [this](int i) { cPNameChange(i); });
    connect(ui->BtnPrt, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtnPreClick(true); }); });
    connect(ui->BtnPre, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtnPreClick(false); }); });
    connect(ui->Button1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button1Click(); }); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    FillPaperList();
    FillLayoutList();
}

TFrmPg7::~TFrmPg7()
{
    ui::detachChildren(this);
    if (dbm_.TblHat.Active())
        dbm_.TblHat.Close();
}

QString TFrmPg7::reportFolder() const
{
    const QString folder = IniFile(AppFolders::iniFilePath())
                               .readString(QStringLiteral("Path"), QStringLiteral("RepDir"));
    // An unset folder stays empty instead of gaining a separator; FillLayoutList takes empty to
    // mean no folder.
    return folder.isEmpty() ? QString() : withTrailingSeparator(folder);
}

int TFrmPg7::designDpi() const
{
    return screen() ? int(std::lround(screen()->logicalDotsPerInch())) : 96;
}

// The layout files of kind 6 in the report folder, by their exact extensions.
void TFrmPg7::FillLayoutList()
{
    ui->ListBox1->clear();
    LayoutInfo.clear();
    const QString folder = reportFolder();
    // QDir with an empty path would list the current directory.
    const QStringList names = folder.isEmpty()
        ? QStringList()
        : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        const QString ext = name.mid(name.lastIndexOf(u'.'));
        if (ext != u".rp6" && ext != u".rp5" && ext != u".rp4" && ext != u".rp2" && ext != u".zrp")
            continue;
        LayoutHeader header;
        try {
            header = PeekLayoutHeader(folder + name);
        } catch (const LayoutError &) {
            continue; // a file too short for its first record is no layout
        }
        if (header.reportKind != u'6')
            continue;
        // The second character is 0 only for an old-format layout below version 202: version 201
        // gives 10 and the paper text, 202 gives 11. Added before the list item, so each row finds
        // its entry.
        LayoutInfo << QStringLiteral("1") + (header.oldFormat && header.version < 202 ? u'0' : u'1')
                + LayoutPaperText(header);
        ui->ListBox1->addItem(name);
    }
    const bool any = ui->ListBox1->count() > 0;
    ui->BtnPrt->setEnabled(any);
    ui->BtnPre->setEnabled(any);
    if (any)
        ui->ListBox1->setCurrentRow(0);
}

void TFrmPg7::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (showHandlerAttached_)
        ListBox1Click();
}

void TFrmPg7::ListBox1Click()
{
    const int row = ui->ListBox1->currentRow();
    if (row < 0 || row >= LayoutInfo.size()) {
        ui->LbKami->clear();
        ui->CbFPixel->setEnabled(false);
        return;
    }
    const QString &info = LayoutInfo[row];
    ui->LbKami->setText(info.mid(2));
    ui->BtnPrt->setEnabled(true);
    ui->BtnPre->setEnabled(true);
    const int dpi = designDpi();
    // A tick made for another layout may remain while the box is disabled; run therefore asks for
    // both enabled and checked.
    ui->CbFPixel->setEnabled(info.at(1) == u'0' && (dpi == 96 || dpi == 120));
}

void TFrmPg7::FillPaperList()
{
    papers_ = FillPrinterPapers(*ui->LPrtName, *ui->cPName);
}

void TFrmPg7::cPNameChange(int index)
{
    // Changes the shared current printer, which run later gives to the report form.
    if (index >= 0 && index < papers_.size())
        print::currentPrinter().pageSize = papers_[index];
}

void TFrmPg7::Button1Click()
{
    if (RunPrinterSetUp(*this, showHandlerAttached_))
        FillPaperList();
}

void TFrmPg7::BtnPreClick(bool print)
{
    const int row = ui->ListBox1->currentRow();
    if (row < 0)
        return;
    const QString path = reportFolder() + ui->ListBox1->item(row)->text();
    // The file may have gone since the list was filled.
    if (!QFileInfo(path).isFile()) {
        ui::alert(ui::Beep::Information, QStringLiteral("\r\nﾚﾎﾟｰﾄﾌｧｲﾙが見つかりません"),
                  ui::BoxKind::Warning);
        return;
    }
    run(print);
    // The second run gathers the rows from the list again and starts by setting Tag back to 0.
    if (Tag == 4)
        BtnPreClick(true);
}

void TFrmPg7::run(bool print)
{
    Tag = 0;
    const QString path = reportFolder() + ui->ListBox1->currentItem()->text();
    SubjectListSource source;
    for (int r = 1; r < list_.RowCount(); ++r) {
        const QString name = list_.Cell(estlist::ColFile, r);
        if (!name.isEmpty())
            source.rows.append({list_.Cell(estlist::ColFolder, r), name});
    }
    source.folder = list_.Folder;
    source.folderText = list_.FolderText();
    source.filter = list_.Filter;
    source.kinds = list_.Kinds;

    const PrintDialogRun frame(*this, showHandlerAttached_, print);
    // Whatever ends the run, the tables are left as they were.
    bool syaWasOpen = false;
    struct Release {
        std::function<void()> run;
        ~Release() { run(); }
    } release {[&] {
        dbm_.TblTnt.Close();
        if (!syaWasOpen)
            dbm_.TblSya.Close();
    }};
    // Declared after release, so it is destroyed first and the tables close only when the form is
    // gone.
    std::unique_ptr<TFrmQr7> form;
    dbm_.TblTnt.Open();
    syaWasOpen = dbm_.TblSya.Active();
    if (!syaWasOpen)
        dbm_.TblSya.Open();
    if (!dbm_.TblMem.Active())
        dbm_.TblMem.Open();
    int dpi = designDpi();
    // When ticked, the option swaps the two sizes: on a 96 dpi screen the layout is loaded as
    // designed for 120. Any other size stays.
    if (ui->CbFPixel->isEnabled() && ui->CbFPixel->isChecked())
        dpi = dpi == 96 ? 120 : dpi == 120 ? 96 : dpi;

    form = std::make_unique<TFrmQr7>(dbm_, std::move(source), this);
    form->Printer = print::currentPrinter();
    form->Printer.title = QStringLiteral("件名一覧表");
    form->PreviewMode = !print;
    form->FitPrinterPaper = ui->cbDefault->isChecked();
    if (FrmPMsg2) {
        FrmPMsg2->SetReportName(form->Printer.title);
        FrmPMsg2->RunningForm = form.get();
        FrmPMsg2->repaint();
    }
    form->Page.FirstPage = form->Printer.fromPage;
    form->Page.LastPage = form->Printer.toPage;
    // The layout comes first: the header texts go into the items it brings, and Execute draws
    // them.
    form->LoadLayoutFile(path, dpi);
    form->FillPageHeaderItems();
    form->Execute();
    Tag = form->Tag;
}
