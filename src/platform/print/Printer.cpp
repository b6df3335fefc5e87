#include "platform/print/Printer.h"

#include "platform/print/PainterCanvas.h"
#include "platform/print/PrinterDialog.h"
#include "platform/print/PrinterList.h"
#include "platform/sys/Heap.h"
#include "platform/ui/Dialogs.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstdlib>

#include <dlfcn.h>

namespace print {

namespace {

// Qt hands a job to the system's print service (CUPS) while its painter ends, and keeps the
// service's answer to itself. The CUPS library keeps the status of its last request for the
// thread: it is read here from the library Qt's print plugin loaded (none loaded: no job
// went to the service).
int cupsHandOverStatus(const PrinterSetup &setup)
{
    if (setup.name == pdfPrinterName() || !setup.outputFile.isEmpty())
        return 0;
    void *cups = dlopen("libcups.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!cups)
        return 0;
    using LastError = int (*)();
    const auto lastError = reinterpret_cast<LastError>(dlsym(cups, "cupsLastError"));
    const int status = lastError ? lastError() : 0;
    dlclose(cups);
    // 0x0000-0x00FF: the job was taken (some attributes perhaps ignored).
    return status >= 0x0400 ? status : 0;
}

HandOverStatus &handOverStatus()
{
    static HandOverStatus status = cupsHandOverStatus;
    return status;
}

} // namespace

HandOverStatus setHandOverStatus(HandOverStatus status)
{
    HandOverStatus previous = handOverStatus();
    handOverStatus() = status ? std::move(status) : HandOverStatus(cupsHandOverStatus);
    return previous;
}

QString handOverRefusal(const QString &printer, int status)
{
    if (status == 0)
        return {};
    QString why;
    switch (status) {
    case 0x0506: // not accepting jobs
    case 0x0507: // busy
        why = QStringLiteral("ﾌﾟﾘﾝﾀ %1 は現在印刷を受け付けていません。").arg(printer);
        break;
    case 0x0406: // not found
    case 0x0407: // gone
        why = QStringLiteral("ﾌﾟﾘﾝﾀ %1 が見つかりません。").arg(printer);
        break;
    case 0x0401: // forbidden
    case 0x0402: // not authenticated
    case 0x0403: // not authorized
    case 0x1000: // authentication cancelled
        why = QStringLiteral("ﾌﾟﾘﾝﾀ %1 に印刷する権限がありません。").arg(printer);
        break;
    case 0x0502: // service unavailable
        why = QStringLiteral("印刷ｻｰﾋﾞｽに接続できません。");
        break;
    case 0x040A: // document format not supported
    case 0x0411: // document format error
        why = QStringLiteral("ﾌﾟﾘﾝﾀ %1 はこの印刷ﾃﾞｰﾀを扱えません。").arg(printer);
        break;
    default:
        why = QStringLiteral("ﾌﾟﾘﾝﾀ %1 が印刷を拒否しました（ｺｰﾄﾞ %2）。")
                  .arg(printer, QStringLiteral("0x%1").arg(status, 4, 16, QLatin1Char('0')));
        break;
    }
    return QStringLiteral("\r\n") + why + QStringLiteral("\r\n印刷されませんでした。");
}

QPageSize pageSizeForPaperCode(int code, int customWidth, int customLength)
{
    switch (code) {
    case 0:
    case 4:
        return QPageSize(QPageSize::JisB5); // 182 × 257 mm
    case 1:
    case 5:
        return QPageSize(QPageSize::A4);
    case 2:
    case 6:
        return QPageSize(QPageSize::JisB4); // 257 × 364 mm
    case 3:
    case 7:
        return QPageSize(QPageSize::A3);
    case 8:
        return QPageSize(QSizeF(10, 11), QPageSize::Inch, QStringLiteral("10×11"),
                         QPageSize::ExactMatch);
    case 9:
        return QPageSize(QSizeF(15, 11), QPageSize::Inch, QStringLiteral("15×11"),
                         QPageSize::ExactMatch);
    case 10:
        if (customWidth > 0 && customLength > 0)
            return QPageSize(QSizeF(customWidth / 10.0, customLength / 10.0), QPageSize::Millimeter,
                             QString(), QPageSize::ExactMatch);
        return QPageSize();
    default:
        return QPageSize();
    }
}

bool paperCodeIsLandscape(int code)
{
    return code >= 4 && code <= 7;
}

PrinterSetup &currentPrinter()
{
    static PrinterSetup setup = [] {
        PrinterSetup s;
        const QString preferred = QPrinterInfo::defaultPrinterName();
        const QStringList names = printerNames();
        s.name = names.contains(preferred) && !preferred.isEmpty()
            ? preferred
            : (names.isEmpty() ? pdfPrinterName() : names.first());
        return s;
    }();
    return setup;
}

void resetPageRange()
{
    PrinterSetup &setup = currentPrinter();
    setup.fromPage = 0;
    setup.toPage = 0;
    setup.copies = 1;
}

bool choosePrinter(QWidget *parent)
{
    PrinterSetup &setup = currentPrinter();
    if (!ui::dialogHook()) {
        PrinterDialog dialog(setup, 0, 9999, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        setup = dialog.setup();
        return true;
    }
    // A test's dialog hook answers for the dialog on a printer of the same settings.
    QPrinter printer(QPrinter::HighResolution);
    if (setup.name == pdfPrinterName())
        printer.setOutputFormat(QPrinter::PdfFormat);
    else
        printer.setPrinterName(setup.name);
    printer.setPageSize(setup.pageSize);
    printer.setPageOrientation(setup.orientation);
    printer.setCopyCount(setup.copies);
    printer.setFromTo(setup.fromPage, setup.toPage);
    printer.setPrintRange(setup.fromPage > 0 ? QPrinter::PageRange : QPrinter::AllPages);
    if (!ui::printDialog(printer, 0, 9999, parent))
        return false;
    if (printer.outputFormat() == QPrinter::PdfFormat)
        setup.name = pdfPrinterName();
    else if (!printer.printerName().isEmpty())
        setup.name = printer.printerName();
    setup.pageSize = printer.pageLayout().pageSize();
    setup.orientation = printer.pageLayout().orientation();
    setup.copies = printer.copyCount();
    const bool range = printer.printRange() == QPrinter::PageRange;
    setup.fromPage = range ? printer.fromPage() : 0;
    setup.toPage = range ? printer.toPage() : 0;
    return true;
}

QString printerPort(const QString &name)
{
    if (name == pdfPrinterName())
        return QStringLiteral("FILE:");
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    return info.location().isEmpty() ? QStringLiteral("CUPS") : info.location();
}

PrintJob::PrintJob(const PrinterSetup &setup)
    : setup_(setup), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    if (setup.name == pdfPrinterName() || !setup.outputFile.isEmpty()) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        if (setup.outputFile.isEmpty())
            askForFile_ = true; // an empty name would turn the printer back to the system's
        else
            printer_->setOutputFileName(setup.outputFile);
        printer_->setResolution(600);
    } else {
        printer_->setPrinterName(setup.name);
    }
    printer_->setFullPage(true);
    printer_->setPageSize(setup.pageSize.isValid() ? setup.pageSize : QPageSize(QPageSize::A4));
    printer_->setPageOrientation(setup.orientation);
    printer_->setCopyCount(std::max(1, setup.copies));
    printer_->setDocName(setup.title);
}

PrintJob::~PrintJob()
{
    if (canvas_)
        finish(false);
}

int PrintJob::dpiX() const
{
    return printer_->resolution();
}

int PrintJob::dpiY() const
{
    return printer_->resolution();
}

QSize PrintJob::physicalPageSize() const
{
    return printer_->pageLayout().fullRectPixels(printer_->resolution()).size();
}

bool PrintJob::begin()
{
    if (askForFile_) {
        ui::FileDialog save(ui::FileDialog::Save);
        save.filter = QStringLiteral("PDF ﾌｧｲﾙ (*.pdf)|*.pdf");
        save.defaultExt = QStringLiteral("pdf");
        save.overwritePrompt = true;
        // The job's title ("見積A：見積書") as a file name: no character a file name of any
        // system refuses, nor the colon of either width.
        QString name = printer_->docName().trimmed();
        for (QChar &c : name) {
            if (c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|：").contains(c))
                c = u'_';
        }
        save.fileName = (name.isEmpty() ? QStringLiteral("印刷") : name) + QStringLiteral(".pdf");
        if (!save.execute()) {
            cancelled_ = true;
            return false;
        }
        printer_->setOutputFileName(save.fileName);
        printer_->setOutputFormat(QPrinter::PdfFormat);
        askForFile_ = false;
    }
    // Qt's PDF writer (also under every CUPS printer) hands each finished page to the
    // compressor in buffers of 10 MB: kept in the heap they are used again, page after page.
    // The program keeps them from its start; a job run without it (a tool, a test) does too.
    keepFreedMemoryInHeap();
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
        painter_.reset();
        return false;
    }
    canvas_ = std::make_unique<PainterCanvas>(painter_.get(), dpiX(), dpiY(), physicalPageSize());
    return true;
}

void PrintJob::newPage()
{
    if (canvas_ && !aborted_)
        printer_->newPage();
}

bool PrintJob::end()
{
    return finish(true);
}

bool PrintJob::finish(bool tell)
{
    if (!canvas_)
        return true;
    canvas_.reset();
    painter_->end();
    painter_.reset();
    const int status = handOverStatus()(setup_);
    if (status == 0)
        return true;
    if (tell)
        ui::alert(ui::Beep::Error, handOverRefusal(setup_.name, status), ui::BoxKind::Error);
    return false;
}

void PrintJob::abort()
{
    if (aborted_)
        return;
    aborted_ = true;
    if (canvas_) {
        canvas_.reset();
        printer_->abort();
        if (painter_->isActive())
            painter_->end();
        painter_.reset();
    }
}

} // namespace print
