/*
 * Runs the print dialog of an estimate, in which ten slots name layout files to print or preview.
 * A slot is a row of RepGrd1: base name, extension, "1" if the file exists, "1" for an old format,
 * report kind and paper text. ReadSlotHeaders fills all but the name from the files and must run
 * again when names or PrintKind change, because greying, buttons and the offered slot depend on
 * it. BtnPreClick checks the slot and runReport prepares the tables, builds the form for PrintKind
 * and executes it. Edited slots reach the cover record only through BtnOkClick.
 */
#include "printing/ZMPg1.h"

#include "core/ZMTbl.h"
#include "platform/db/Table.h"
#include "platform/print/Printer.h"
#include "platform/print/PrinterList.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/IniFile.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/StepAside.h"
#include "printing/PrtMsg.h"
#include "printing/SelectRepFile.h"
#include "printing/ZMQr1.h"
#include "printing/ZMQr2.h"
#include "printing/ZMQr3.h"
#include "printing/ZMQr6.h"

#include "ui_ZMPg1.h"

#include <QColorDialog>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>

#include <cmath>
#include <memory>

TFrmPg1 *FrmPg1 = nullptr;

namespace {

// This is the search order: when one base name exists with several extensions, the first listed
// wins. Button6Click relies on each being four characters long.
const char *const SlotExtensions[] = {".rp6", ".rp5", ".rp4", ".rp2", ".zrp"};

// The text of a fixed-point number of four decimals without trailing zeros.
QString millimetres(double value)
{
    // 254.5 becomes "254.5000" and then "254.5"; 100 becomes "100.0000" and then "100". The four
    // fixed decimals ensure that the pattern takes the point as well and leaves the zeros of whole
    // numbers alone.
    return QString::number(qint64(std::llround(value * 10000)) / 10000.0, 'f', 4)
        .remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

// A file name made of a window caption: characters no file name may hold become "_".
QString validFileName(const QString &caption)
{
    QString name = caption.trimmed();
    for (QChar &c : name) {
        if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = u'_';
    }
    // Trailing points and spaces go before the caller adds the extension, and a caption made only
    // of them falls back to the fixed name. "A/B: 1." ends as "A_B_ 1".
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("無題") : name;
}

// A slot holds the base name of a layout file of the report folder; a name stored with a
// folder (an estimate file from elsewhere may hold any text) is taken by its last part.
QString slotBaseName(const QString &stored)
{
    // Both separators count. Without either, cut is -1 and the whole text is kept; "." and ".."
    // name folders, so they give an empty slot.
    const qsizetype cut = std::max(stored.lastIndexOf(u'/'), stored.lastIndexOf(u'\\'));
    const QString base = stored.mid(cut + 1);
    return base == QLatin1String(".") || base == QLatin1String("..") ? QString() : base;
}

// Whether a layout prints a bill's balance (前月繰越, 入金, 当月請求額): a layout that
// cannot be read prints nothing.
bool showsBalance(const QString &path)
{
    try {
        // The form is never executed; it only serves to load the components so that their names
        // can be examined.
        TFrmQr0 form;
        form.LoadLayoutFile(path, 96);
        for (const TQRPrintable *c : form.Components()) {
            if (c->Name.startsWith(QLatin1StringView("KPr")) && c->Name.size() == 8
                && (c->bandDigit() == 1 || c->bandDigit() == 3)) {
                // The code is what follows the two digits of the name: "KPr10296" has band digit
                // 1, page-kind digit 0 and code 296.
                const int code = QStringView(c->Name).mid(5).toInt();
                if (code == 296 || code == 297 || code == 298 || code == 307)
                    return true;
            }
        }
    } catch (const LayoutError &) {
        // reported when the layout runs
    }
    return false;
}

} // namespace

QString LayoutPaperText(const LayoutHeader &h)
{
    static const char *const names[]
        = {"B5", "A4", "B4", "A3", "B5横", "A4横", "B4横", "A3横", "10×11ｲﾝﾁ", "15×11ｲﾝﾁ"};
    // The paper code is the index into the names; 10 is a custom size, and any other code gives an
    // empty text.
    if (h.paperCode >= 0 && h.paperCode <= 9)
        return QString::fromUtf8(names[h.paperCode]);
    if (h.paperCode == 10)
        return QStringLiteral("ｶｽﾀﾑ ") + millimetres(h.customWidth) + QStringLiteral("×")
            + millimetres(h.customLength);
    return QString();
}

// The printer choice is called through this variable, so it can be replaced; when it is empty,
// RunPrinterSetUp reports that nothing was chosen.
std::function<bool(QWidget *)> TFrmPg1::SelectPrinter = print::choosePrinter;

TFrmPg1::TFrmPg1(const EstimatePrintTarget &target, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrmPg1), target_(target)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmPg1"));
    ui->shFu1->installEventFilter(this);
    // A mouse click makes the row current before it selects it; the choice is the selection.
    connect(ui->ListBox1, &QListWidget::itemSelectionChanged, this, [this] { ListBox1Click(); });
    // Qt does not support exceptions that leave a slot, so the button handlers are called through
    // ui::guarded.
    const auto on = [this](QAbstractButton *button, void (TFrmPg1::*handler)()) {
        connect(button, &QAbstractButton::clicked, this,
                [this, handler] { ui::guarded([&] { (this->*handler)(); }); });
    };
    on(ui->Button6, &TFrmPg1::Button6Click);
    on(ui->BtnDel, &TFrmPg1::BtnDelClick);
    on(ui->BtInit, &TFrmPg1::BtInitClick);
    on(ui->BtnOk, &TFrmPg1::BtnOkClick);
    on(ui->Button2, &TFrmPg1::Button2Click);
    on(ui->Button1, &TFrmPg1::Button1Click);
    on(ui->cbOut, &TFrmPg1::cbOutClick);
    on(ui->CbFu1, &TFrmPg1::CbFu1Click);
    connect(ui->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BtnPrt, &QPushButton::clicked, this,
            [this] { ui::guarded([&] { BtnPreClick(true); }); });
    connect(ui->BtnPre, &QPushButton::clicked, this,
            [this] { ui::guarded([&] { BtnPreClick(false); }); });
    // The activated signal comes only from a choice by the user, so filling the list in
    // FillPaperList does not write a page size back to the printer.
    connect(ui->cPName, &QComboBox::activated, this, [this](int i) { cPNameChange(i); });
    FormCreate();
}

TFrmPg1::~TFrmPg1()
{
    if (FrmPg1 == this)
        FrmPg1 = nullptr;
    ui::releaseForm(this, ui);
}

void TFrmPg1::FormCreate()
{
    // This is only the starting kind: ShowEstimatePrintDialog may replace it before the dialog is
    // shown. That is why the slot headers are read in FormShow and not here.
    PrintKind = target_.summaryShown ? u'2' : u'1';
    Table &cover = *target_.cover;
    // The slots are read by position, so the ten name fields must follow one another in the table,
    // starting with fPPat1. BtnOkClick and BtInitClick depend on the same order.
    const int first = cover.FieldByName("fPPat1").Index();
    for (int n = 1; n <= 10; ++n) {
        const QString name = slotBaseName(cover.Fields(first + n - 1).AsString());
        ui->ListBox1->addItem(QString());
        setSlotText(n - 1, name);
        RepGrd1[n - 1][0] = name;
    }
    OpenDlg1.title = QStringLiteral("ﾚﾎﾟｰﾄﾌｧｲﾙを選択");
    OpenDlg1.fileMustExist = true;
    OpenDlg1.filter = QStringLiteral(
        "ｻﾞﾑﾘｵ 7 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp6)|*.rp6|ｻﾞﾑﾘｵ 6 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp5)|*.rp5|ｻﾞﾑﾘｵ 5 ﾚﾎﾟｰﾄﾌｧｲﾙ "
        "(*.rp4)|*.rp4|ｻﾞﾑﾘｵ 4 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp2)|*.rp2|ｻﾞﾑﾘｵ 1-3 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.zrp)|*.zrp|ｻﾞﾑﾘｵ "
        "ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp6;*.rp5;*.rp4;*.rp2;*.zrp)|*.rp6;*.rp5;*.rp4;*.rp2;*.zrp");
    OpenDlg1.initialDir = reportFolder();
    SaveDialog1.defaultExt = QStringLiteral("emf");
    SaveDialog1.filter = QStringLiteral("印刷ｲﾒｰｼﾞﾌｧｲﾙ (*.emf)|*.emf");
    SaveDialog1.overwritePrompt = true;
    FillPaperList();
    // The check box offers the other of the two resolutions 96 and 120, as the screen's own is the
    // default in runReport. A screen with a third resolution has no counterpart, so the box starts
    // disabled.
    const int dpi = screen() ? int(std::lround(screen()->logicalDotsPerInch())) : 96;
    if (dpi == 96)
        ui->CbFPixel->setText(QStringLiteral("大きいﾌｫﾝﾄ(120dpi)で設計したﾚﾎﾟｰﾄ"));
    else if (dpi == 120)
        ui->CbFPixel->setText(QStringLiteral("小さいﾌｫﾝﾄ(96dpi)で設計したﾚﾎﾟｰﾄ"));
    else
        ui->CbFPixel->setEnabled(false);
    for (int n = 1; n <= 10; ++n)
        StoreFlags[n - 1] = cover.FieldByName(QStringLiteral("fPPatS%1").arg(n)).AsBoolean();
    SetNegativeColor(Qt::red);
}

QString TFrmPg1::reportFolder() const
{
    return IniFile(AppFolders::iniFilePath())
        .readString(QStringLiteral("Path"), QStringLiteral("RepDir"));
}

void TFrmPg1::setSlotText(int slot, const QString &baseName)
{
    QListWidgetItem *item = ui->ListBox1->item(slot);
    // The first slot with the name "abc" shows "1 abc", and without a name just "1".
    item->setText(baseName.isEmpty() ? QString::number(slot + 1)
                                     : QString::number(slot + 1) + u' ' + baseName);
    paintSlot(slot);
}

void TFrmPg1::paintSlot(int slot)
{
    QListWidgetItem *item = ui->ListBox1->item(slot);
    // Grey depends on the header columns and on PrintKind, so a slot must be painted again after
    // either changes.
    const bool grey = !SlotPrintable(slot);
    item->setForeground(grey ? palette().color(QPalette::Disabled, QPalette::Text)
                             : palette().color(QPalette::Text));
}

QStringList TFrmPg1::SlotTexts() const
{
    QStringList texts;
    for (int i = 0; i < ui->ListBox1->count(); ++i)
        texts.append(ui->ListBox1->item(i)->text());
    return texts;
}

int TFrmPg1::SelectedSlot() const
{
    const QListWidgetItem *item = ui->ListBox1->currentItem();
    // A current row alone is not a choice: clearing the selection can leave the row current, and
    // then -1 is returned.
    return item && item->isSelected() ? ui->ListBox1->row(item) : -1;
}

bool TFrmPg1::SlotPrintable(int slot) const
{
    // A file of another report kind exists but does not match PrintKind, so it cannot be printed
    // from this dialog. The caller must keep the slot below 10; negative values are handled.
    return slot >= 0 && RepGrd1[slot][2] == QLatin1String("1")
        && RepGrd1[slot][4] == QString(PrintKind);
}

void TFrmPg1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // While a report or the printer choice has the dialog stepped aside, the flag is false, so its
    // return does not reread the files and replace the user's selection.
    if (showHandlerAttached_)
        FormShow();
}

int TFrmPg1::LastUsedSlot() const
{
    const char *field = PrintKind == u'1' ? "fPPatNo"
        : PrintKind == u'2'               ? "fZPatNo"
        : PrintKind == u'3'               ? "fGPatNo"
                                          : nullptr;
    // The purchase order kind has no field for its last slot.
    if (!field)
        return -1;
    const QString last = target_.cover->FieldByName(field).AsString();
    // The tenth slot is stored as "A", the others as "1" to "9"; runReport writes the same form.
    // "3" gives index 2, while empty text or "12" gives -1.
    if (last == QLatin1String("A"))
        return 9;
    if (last > QLatin1String("0") && last.toInt() >= 1 && last.toInt() <= 9)
        return last.toInt() - 1;
    return -1;
}

// The slot a print starts from: the last used of the kind; on a bill, a layout that prints
// the bill's balance before one that does not; else the first slot that can print.
int TFrmPg1::OfferedSlot() const
{
    int slot = LastUsedSlot();
    const bool bill
        = PrintKind == u'1' && target_.cover->FieldByName("fPHyo").AsString() == QLatin1String("2");
    // A last used slot that prints the balance is kept. If no printable slot shows one, the choice
    // goes on below as for an estimate. SlotPrintable is tested first because slotShowsBalance has
    // to load the layout file.
    if (bill && !(SlotPrintable(slot) && slotShowsBalance(slot))) {
        for (int r = 0; r < 10; ++r) {
            if (SlotPrintable(r) && slotShowsBalance(r))
                return r;
        }
    }
    if (SlotPrintable(slot))
        return slot;
    for (int r = 0; r < 10; ++r) {
        if (SlotPrintable(r))
            return r;
    }
    // Nothing can print, so this is the last used slot or -1; callers still have to test
    // SlotPrintable.
    return slot;
}

bool TFrmPg1::slotShowsBalance(int slot) const
{
    return slot >= 0 && slot < 10
        && showsBalance(QDir(reportFolder()).filePath(RepGrd1[slot][0] + RepGrd1[slot][1]));
}

void TFrmPg1::FormShow()
{
    int slot = -1;
    static const char *const captions[] = {"見積書 印刷", "材料集計表 印刷", "原価明細表 印刷"};
    // Comes first, because OfferedSlot judges the slots by the columns filled here for the final
    // PrintKind.
    ReadSlotHeaders();
    if (PrintKind != u'5') {
        // Kinds 1 to 3 map to captions 0 to 2, so '2' takes the second; another kind would need
        // its own branch.
        setWindowTitle(QString::fromUtf8(captions[PrintKind.digitValue() - 1]));
        slot = OfferedSlot();
    } else {
        // Nothing remembers the purchase order's slot: a new dialog offers the first that
        // prints one, so that 印刷 works at once.
        setWindowTitle(QStringLiteral("発注書 印刷"));
        slot = SelectedSlot();
        if (slot < 0)
            slot = OfferedSlot();
    }
    {
        // Signals are held back so that clearing and selecting do not each run ListBox1Click; it
        // runs once below, when the selection is final.
        const QSignalBlocker block(ui->ListBox1);
        ui->ListBox1->clearSelection();
        if (slot >= 0 && slot < 10) {
            ui->ListBox1->setCurrentRow(slot);
            ui->ListBox1->item(slot)->setSelected(true);
        }
    }
    if (slot < 0 || slot >= 10) {
        ui->BtnPrt->setEnabled(false);
        ui->BtnPre->setEnabled(false);
    } else {
        ListBox1Click();
    }
    ui->RgKou->setEnabled(PrintKind == u'1');
}

void TFrmPg1::ReadSlotHeaders()
{
    const QString folder = reportFolder();
    for (int r = 0; r < 10; ++r) {
        // Column 0, the name, is kept; the rest is derived from the file and would otherwise
        // describe the previous one.
        for (int c = 1; c <= 5; ++c)
            RepGrd1[r][c].clear();
        if (!RepGrd1[r][0].isEmpty()) {
            QString path;
            for (const char *ext : SlotExtensions) {
                const QString candidate = QDir(folder).filePath(RepGrd1[r][0] + QLatin1String(ext));
                if (QFileInfo::exists(candidate)) {
                    path = candidate;
                    RepGrd1[r][1] = QLatin1String(ext);
                    break;
                }
            }
            if (!path.isEmpty()) {
                // Set before the header is read, so an unreadable file counts as present while its
                // empty kind keeps it from printing.
                RepGrd1[r][2] = QStringLiteral("1");
                try {
                    const LayoutHeader h = PeekLayoutHeader(path);
                    RepGrd1[r][4] = h.reportKind;
                    // Only old layouts below version 202 get this mark, which makes ListBox1Click
                    // enable the choice of the design resolution.
                    if (h.oldFormat && (h.reportKind == PrintKind || h.reportKind.unicode() == 0)
                        && h.version < 202)
                        RepGrd1[r][3] = QStringLiteral("1");
                    RepGrd1[r][5] = LayoutPaperText(h);
                } catch (const LayoutError &) {
                    // A file too short to hold its first record names no kind: never printable.
                }
            }
        }
        paintSlot(r);
    }
}

void TFrmPg1::ListBox1Click()
{
    const int slot = SelectedSlot();
    if (slot < 0)
        return;
    if (!SlotPrintable(slot)) {
        ui->BtnPrt->setEnabled(false);
        ui->BtnPre->setEnabled(false);
    } else {
        ui->BtnPrt->setEnabled(true);
        // Output to an image file has no preview, so the button stays off while that box is
        // checked.
        ui->BtnPre->setEnabled(!ui->cbOut->isChecked());
        ui->CbFPixel->setEnabled(RepGrd1[slot][3] == QLatin1String("1"));
    }
    // Depends on the name alone, so a slot whose file is gone or of another kind can still be
    // cleared.
    ui->BtnDel->setEnabled(!RepGrd1[slot][0].isEmpty());
    if (RepGrd1[slot][2].isEmpty()) {
        ui->LbKami->clear();
        ui->LbKind->clear();
        return;
    }
    ui->LbKami->setText(RepGrd1[slot][5]);
    static const QHash<QString, QString> kinds {
        {QStringLiteral("1"), QStringLiteral("見積書")},
        {QStringLiteral("2"), QStringLiteral("材料集計表")},
        {QStringLiteral("3"), QStringLiteral("原価明細表")},
        {QStringLiteral("5"), QStringLiteral("発注書")},
        {QStringLiteral("6"), QStringLiteral("件名一覧表")}};
    if (kinds.contains(RepGrd1[slot][4]))
        ui->LbKind->setText(kinds.value(RepGrd1[slot][4]));
}

void TFrmPg1::Button6Click()
{
    const int slot = SelectedSlot();
    if (slot < 0)
        return;
    OpenDlg1.initialDir = reportFolder();
    if (!OpenDlg1.execute(this))
        return;
    const QString file = QFileInfo(OpenDlg1.fileName).fileName();
    // Cuts the point and three letters: "abc.rp6" becomes "abc". The lower limit of 0 covers names
    // shorter than four characters.
    const QString base = file.left(std::max<qsizetype>(0, file.size() - 4));
    // A base name may stand in one slot only, and the chosen slot itself is compared too, so
    // picking its present file again is also refused.
    for (int r = 0; r < 10; ++r) {
        if (RepGrd1[r][0] == base) {
            ui::alert(ui::Beep::Information,
                      QStringLiteral("\r\n") + base + QStringLiteral("は既に登録されています"),
                      ui::BoxKind::Error);
            return;
        }
    }
    // Only the base name is kept. ReadSlotHeaders looks for it in the report folder, whatever
    // folder the file was picked from, and takes the extension by its search order.
    RepGrd1[slot][0] = base;
    setSlotText(slot, base);
    ReadSlotHeaders();
    ui->ListBox1->setCurrentRow(slot);
    ui->ListBox1->item(slot)->setSelected(true);
    ui->ListBox1->setFocus();
    // Called directly, because the row was already selected and no selection signal need follow.
    ListBox1Click();
}

void TFrmPg1::BtnDelClick()
{
    const int slot = SelectedSlot();
    if (slot < 0)
        return;
    // With the kind and the exists mark gone, the slot can no longer print. The file itself stays,
    // and the cover record changes only on OK.
    for (QString &cell : RepGrd1[slot])
        cell.clear();
    setSlotText(slot, QString());
    ui->BtnDel->setEnabled(false);
    ui->BtnPrt->setEnabled(false);
    ui->BtnPre->setEnabled(false);
    ui->LbKami->clear();
    ui->LbKind->clear();
}

void TFrmPg1::BtInitClick()
{
    Table &drv = FrmDbm->TblDrv;
    if (!drv.Active())
        drv.Open();
    const int first = drv.FieldByName("fPPat1").Index();
    // The list ends with nothing selected and ListBox1Click does not run; BtnPreClick copes with
    // that by taking the offered slot.
    const QSignalBlocker block(ui->ListBox1);
    ui->ListBox1->clearSelection();
    ui->ListBox1->setCurrentRow(-1);
    for (int n = 0; n < 10; ++n) {
        RepGrd1[n][0] = slotBaseName(drv.Fields(first + n).AsString());
        setSlotText(n, RepGrd1[n][0]);
    }
    ReadSlotHeaders();
    ui->ListBox1->setFocus();
}

void TFrmPg1::BtnOkClick()
{
    Table &cover = *target_.cover;
    // Names and store flags go into one edit of the record, so a single Post writes them together.
    cover.Edit();
    const int first = cover.FieldByName("fPPat1").Index();
    for (int n = 0; n < 10; ++n)
        cover.Fields(first + n).SetAsString(RepGrd1[n][0]);
    for (int n = 0; n < 10; ++n)
        cover.FieldByName(QStringLiteral("fPPatS%1").arg(n + 1)).SetAsBoolean(StoreFlags[n]);
    cover.Post();
    accept();
}

void TFrmPg1::Button2Click()
{
    auto dialog = std::make_unique<TFrSelRep>(this);
    // The destructor of the dialog empties this pointer again.
    FrSelRep = dialog.get();
    QListWidget *list = dialog->CkRep2();
    const QStringList texts = SlotTexts();
    for (int n = 0; n < 10; ++n) {
        auto *item = new QListWidgetItem(texts.value(n), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(StoreFlags[n] ? Qt::Checked : Qt::Unchecked);
    }
    if (dialog->exec() == QDialog::Accepted) {
        // The flags change in memory only; BtnOkClick writes them to the cover. Cancel in the list
        // leaves them as they were.
        for (int n = 0; n < 10; ++n)
            StoreFlags[n] = list->item(n)->checkState() == Qt::Checked;
    }
}

QList<QPageSize> FillPrinterPapers(QLabel &printerName, QComboBox &papers)
{
    const print::PrinterSetup &setup = print::currentPrinter();
    printerName.setText(setup.name);
    papers.clear();
    const QList<QPageSize> sizes = print::paperSizes(setup.name);
    int current = -1;
    for (int i = 0; i < sizes.size(); ++i) {
        papers.addItem(sizes[i].name());
        // The first equivalent size becomes current. If the printer offers none, current stays -1
        // and the box shows no choice.
        if (current < 0 && sizes[i].isEquivalentTo(setup.pageSize))
            current = i;
    }
    papers.setCurrentIndex(current);
    // The order equals that of the box, so an index of the box can be used on this list, as
    // cPNameChange does.
    return sizes;
}

void TFrmPg1::FillPaperList()
{
    papers_ = FillPrinterPapers(*ui->LPrtName, *ui->cPName);
}

void TFrmPg1::cPNameChange(int index)
{
    if (index >= 0 && index < papers_.size())
        print::currentPrinter().pageSize = papers_[index];
}

PrintDialogRun::PrintDialogRun(QDialog &dialog, bool &showHandlerAttached, bool print)
    : dialog_(dialog), showHandlerAttached_(showHandlerAttached)
{
    TFrmPMsg2::Start(print ? QStringLiteral("印刷中...") : QStringLiteral("ﾌﾟﾚﾋﾞｭｰ準備中..."),
                     QString(), &dialog);
    // Must precede stepping aside, so that a show event during the run does not start FormShow.
    showHandlerAttached_ = false;
    ui::stepAside(dialog_);
}

PrintDialogRun::~PrintDialogRun()
{
    // The dialog comes back before its show handler is attached again; in the other order, its
    // return could run FormShow and replace the selection.
    ui::stepBack(dialog_);
    showHandlerAttached_ = true;
    TFrmPMsg2::Release();
    // A page range applies to one run only and must not limit the next.
    print::resetPageRange();
}

bool RunPrinterSetUp(QDialog &dialog, bool &showHandlerAttached)
{
    showHandlerAttached = false;
    ui::stepAside(dialog);
    print::resetPageRange();
    // A destructor does the restoring, so the dialog also returns when the printer choice is
    // cancelled or throws.
    struct Restore {
        QDialog &d;
        bool &attached;
        ~Restore()
        {
            ui::stepBack(d);
            attached = true;
        }
    } restore {dialog, showHandlerAttached};
    return TFrmPg1::SelectPrinter && TFrmPg1::SelectPrinter(&dialog);
}

void TFrmPg1::Button1Click()
{
    if (RunPrinterSetUp(*this, showHandlerAttached_))
        FillPaperList();
}

void TFrmPg1::cbOutClick()
{
    ui->BtnPrt->setText(ui->cbOut->isChecked() ? QStringLiteral("出力(&P)")
                                               : QStringLiteral("印刷(&P)"));
    const int slot = SelectedSlot();
    if (slot >= 0)
        ListBox1Click();
    // Needed when no slot is selected, since ListBox1Click then does not run.
    if (ui->cbOut->isChecked())
        ui->BtnPre->setEnabled(false);
}

void TFrmPg1::CbFu1Click()
{
    ui->RbFu1->setEnabled(ui->CbFu1->isChecked());
    ui->RbFu2->setEnabled(ui->CbFu1->isChecked());
}

QColor TFrmPg1::NegativeColor() const
{
    // The swatch's palette is the only place where the colour is kept; configure reads it from
    // here.
    return ui->shFu1->palette().color(QPalette::Window);
}

void TFrmPg1::SetNegativeColor(const QColor &color)
{
    QPalette p = ui->shFu1->palette();
    p.setColor(QPalette::Window, color);
    ui->shFu1->setPalette(p);
}

void TFrmPg1::shFu1MouseUp()
{
    const QColor chosen = QColorDialog::getColor(NegativeColor(), this);
    // A cancelled colour dialog returns an invalid colour, and the old one stays.
    if (chosen.isValid())
        SetNegativeColor(chosen);
}

bool TFrmPg1::eventFilter(QObject *watched, QEvent *event)
{
    // The swatch is used like a button: releasing the mouse over it opens the colour choice, and
    // the event goes no further.
    if (watched == ui->shFu1 && event->type() == QEvent::MouseButtonRelease
        && ui->shFu1->isEnabled()) {
        shFu1MouseUp();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmPg1::configure(TFrmQr0 &form, bool print)
{
    static const QHash<QChar, QString> titles {{u'1', QStringLiteral("：見積書")},
                                               {u'2', QStringLiteral("：材料集計表")},
                                               {u'3', QStringLiteral("：原価明細書")},
                                               {u'5', QStringLiteral("：発注書")}};
    // A bill printed through an estimate layout is a bill to its printer too (the PDF file
    // proposed, the job's name).
    const bool bill = PrintKind == u'1' && target_.cover
        && target_.cover->FieldByName("fPHyo").AsString() == QLatin1String("2");
    form.Printer.title
        = target_.estimate.caption + (bill ? QStringLiteral("：請求書") : titles.value(PrintKind));
    // Image output also runs in preview mode, although it is started by the print button.
    form.PreviewMode = !print || ui->cbOut->isChecked();
    form.FitPrinterPaper = ui->cbDefault->isChecked();
    form.ImageOutput = ui->cbOut->isChecked();
    form.ImageFileName = SaveDialog1.fileName;
    form.GroupItemNames = ui->CbGroup->isChecked();
    if (PrintKind != u'5') {
        form.PrintSubmitDate = !ui->CbDate->isChecked();
        // 0 means no special treatment, 1 is the RbFu1 choice and 2 the other.
        form.NegativeColorMode = ui->CbFu1->isChecked() ? (ui->RbFu1->isChecked() ? 1 : 2) : 0;
        form.NegativeColor = NegativeColor();
    }
    // The tens digit carries a second, independent option: 12 is the second choice above together
    // with CbHin1. It must be added after the mode is assigned, or it would be lost.
    if (ui->CbHin1->isChecked())
        form.NegativeColorMode += 10;
    form.Page.FirstPage = form.Printer.fromPage;
    form.Page.LastPage = form.Printer.toPage;
}

void TFrmPg1::BtnPreClick(bool print)
{
    int slot = SelectedSlot();
    if (slot < 0) {
        // Nothing chosen (after 初期値読込): the slot the dialog would offer; without one the
        // path names no file.
        slot = OfferedSlot();
        if (slot >= 0) {
            const QSignalBlocker block(ui->ListBox1);
            ui->ListBox1->setCurrentRow(slot);
            ui->ListBox1->item(slot)->setSelected(true);
        }
    }
    if (slot < 0 || !SlotPrintable(slot)) {
        ui::alert(ui::Beep::Information, QStringLiteral("\r\nﾚﾎﾟｰﾄﾌｧｲﾙが見つかりません"),
                  ui::BoxKind::Warning);
        return;
    }
    const QString path = QDir(reportFolder()).filePath(RepGrd1[slot][0] + RepGrd1[slot][1]);
    // Tested again because the file may have been removed since the headers were read.
    if (RepGrd1[slot][0].isEmpty() || !QFileInfo(path).isFile()) {
        ui::alert(ui::Beep::Information, QStringLiteral("\r\nﾚﾎﾟｰﾄﾌｧｲﾙが見つかりません"),
                  ui::BoxKind::Warning);
        return;
    }
    if (print && ui->cbOut->isChecked()) {
        // The caption only proposes a name; after the save dialog, configure passes on what the
        // user settled on. Cancelling there ends the run before any table is touched.
        SaveDialog1.fileName = validFileName(target_.estimate.caption) + QStringLiteral(".emf");
        if (!SaveDialog1.execute(this))
            return;
    }
    // Tag 4 means that printing was asked for from the preview, so the whole path runs again as a
    // print, with its checks and newly prepared tables.
    if (runReport(print) && Tag == 4)
        BtnPreClick(true);
}

bool TFrmPg1::runReport(bool print)
{
    // Expects a selected, printable slot, which BtnPreClick has made sure of; -1 would index
    // outside the grid.
    const int slot = SelectedSlot();
    const QString path = QDir(reportFolder()).filePath(RepGrd1[slot][0] + RepGrd1[slot][1]);
    // Declared first so that it is destroyed last: the form goes, then the tables are released,
    // then the dialog returns and the progress window closes. Exceptions take the same way out.
    const PrintDialogRun frame(*this, showHandlerAttached_, print);
    bool hatWasOpen = false;
    bool prepared = false;
    struct Release {
        std::function<void()> run;
        ~Release() { run(); }
    } release {[&] {
        // Releases only what was prepared; if PrepareEstimateTables throws, the flag is still
        // false. hatWasOpen hands back the state that call reported.
        if (prepared && FrmDbm)
            ReleaseEstimateTables(*FrmDbm, hatWasOpen);
    }};
    std::unique_ptr<TFrmQr0> form;

    if (target_.cover)
        target_.cover->Refresh();
    if (target_.levels)
        target_.levels->Refresh();
    // The restriction to printed items applies to estimates only; for other kinds the button's
    // state is ignored.
    const bool onlyPrinted = PrintKind == u'1' && ui->RgKou0->isChecked();
    hatWasOpen
        = PrepareEstimateTables(*FrmDbm, target_.estimate.key, PrintKind.digitValue(), onlyPrinted);
    prepared = true;
    if (target_.levels)
        target_.levels->Refresh();

    int designDpi = screen() ? int(std::lround(screen()->logicalDotsPerInch())) : 96;
    // On a 96 dpi screen the checked box loads the layout as designed at 120 and on a 120 dpi
    // screen at 96; on a 144 dpi screen the value stays 144.
    if (ui->CbFPixel->isEnabled() && ui->CbFPixel->isChecked())
        designDpi = designDpi == 96 ? 120 : designDpi == 120 ? 96 : designDpi;

    if (PrintKind == u'3') {
        auto cost = std::make_unique<TFrmQr3>(target_.estimate, this);
        cost->IncludeCompositeFactors = ui->RbBukake11->isChecked() ? 1 : 0;
        form = std::move(cost);
    } else if (PrintKind == u'2') {
        form = std::make_unique<TFrmQr2>(target_.estimate, this);
    } else if (PrintKind == u'5') {
        form = std::make_unique<TFrmQr6>(target_.estimate, this);
    } else {
        // Every kind other than 2, 3 and 5 ends here, which includes the estimate.
        form = std::make_unique<TFrmQr1>(target_.estimate, this);
    }
    form->Printer.copies = print::currentPrinter().copies;
    configure(*form, print);
    if (FrmPMsg2) {
        FrmPMsg2->SetReportName(form->Printer.title);
        // From here on, Cancel in the progress window reaches this form.
        FrmPMsg2->RunningForm = form.get();
        FrmPMsg2->repaint();
    }
    form->LoadLayoutFile(path, designDpi);
    // The pointer has the base type, so the form is cast back to call the Execute of its own
    // class.
    if (auto *estimate = dynamic_cast<TFrmQr1 *>(form.get()))
        estimate->Execute();
    else if (auto *cost = dynamic_cast<TFrmQr3 *>(form.get()))
        cost->Execute();
    else if (auto *order = dynamic_cast<TFrmQr6 *>(form.get()))
        order->Execute();
    else if (auto *summary = dynamic_cast<TFrmQr2 *>(form.get()))
        summary->Execute();
    // Copied before the form is destroyed, because BtnPreClick reads it to see whether a print
    // must follow.
    Tag = form->Tag;

    // The last slot of the kind, and the date of a print on paper.
    Table &cover = *target_.cover;
    const char *field = PrintKind == u'1' ? "fPPatNo"
        : PrintKind == u'2'               ? "fZPatNo"
        : PrintKind == u'3'               ? "fGPatNo"
                                          : nullptr;
    cover.Edit();
    // The slot is remembered after previews and image output too; the print date is set only for a
    // run to the printer.
    if (field) {
        cover.FieldByName(field).SetAsString(slot == 9 ? QStringLiteral("A")
                                                       : QString::number(slot + 1));
        if (print && !ui->cbOut->isChecked()) {
            const QDateTime now = QDateTime::currentDateTime();
            cover.FieldByName("fPrDate").SetAsDateTime(now);
            if (target_.showPrintDate)
                target_.showPrintDate(QStringLiteral("印刷　")
                                      + now.date().toString(QStringLiteral("yyyy/MM/dd")));
        }
    }
    cover.Post();
    return true;
}

void ShowEstimatePrintDialog(const EstimatePrintTarget &target, EstimatePrintRoad road,
                             QWidget *parent)
{
    using Road = EstimatePrintRoad;
    TFrmPg1 dialog(target, parent);
    FrmPg1 = &dialog;
    // The kind must be settled before exec, because showing the dialog runs FormShow, which reads
    // headers and offers a slot for that kind.
    switch (road) {
    case Road::PrintCommand:
        break; // the kind the dialog took from what the window shows
    case Road::SummaryButton:
        dialog.PrintKind = u'2';
        break;
    case Road::CostDetail:
        dialog.PrintKind = u'3';
        dialog.ui->RbBukake1->setVisible(true);
        break;
    case Road::PurchaseOrder:
        dialog.PrintKind = u'5';
        break;
    }
    if (road == Road::SummaryButton || road == Road::PurchaseOrder) {
        // The negative-number colouring is not offered for the summary and the purchase order when
        // the dialog is opened by these two roads.
        dialog.ui->RgColor1->setEnabled(false);
        dialog.ui->CbFu1->setEnabled(false);
    }
    dialog.exec();
    FrmPg1 = nullptr;
}
