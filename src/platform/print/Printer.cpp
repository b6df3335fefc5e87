#include "platform/print/Printer.h"

#include "platform/print/PainterCanvas.h"
#include "platform/print/PrinterDialog.h"
#include "platform/print/PrinterList.h"
#include "platform/sys/FileWrite.h"
#include "platform/sys/Heap.h"
#include "platform/sys/IoError.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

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

// The print service's own call for a document file, from the CUPS library Qt's print plugin
// uses; the service's answer is left for cupsHandOverStatus.
void cupsHandOver(const HandOverJob &job)
{
    void *cups = dlopen("libcups.so.2", RTLD_LAZY);
    if (!cups)
        return;
    struct Option {
        char *name;
        char *value;
    };
    using PrintFile = int (*)(const char *, const char *, const char *, int, Option *);
    if (const auto printFile = reinterpret_cast<PrintFile>(dlsym(cups, "cupsPrintFile"))) {
        QList<std::pair<QByteArray, QByteArray>> held = job.options;
        QList<Option> options;
        for (auto &[name, value] : held)
            options.append(Option {name.data(), value.data()});
        // The queue without its instance ("queue/instance"): the instance only chose the
        // settings.
        const QByteArray queue = job.printer.section(u'/', 0, 0).toLocal8Bit();
        printFile(queue.constData(), QFile::encodeName(job.file).constData(),
                  job.title.toLocal8Bit().constData(), int(options.size()),
                  options.isEmpty() ? nullptr : options.data());
    }
    dlclose(cups);
}

HandOver &handOver()
{
    static HandOver give = cupsHandOver;
    return give;
}

// What the print service is told besides the file, as Qt tells it for its own jobs.
QList<std::pair<QByteArray, QByteArray>> handOverOptions(const QPrinter &printer)
{
    QList<std::pair<QByteArray, QByteArray>> options;
    const QPageLayout layout = printer.pageLayout();
    options.emplace_back("media", layout.pageSize().key().toLocal8Bit());
    if (printer.copyCount() > 1) {
        options.emplace_back("copies", QByteArray::number(printer.copyCount()));
        if (printer.collateCopies())
            options.emplace_back("Collate", "True");
    }
    const bool portrait = layout.orientation() == QPageLayout::Portrait;
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        options.emplace_back("sides", "one-sided");
        break;
    case QPrinter::DuplexAuto:
        options.emplace_back("sides", portrait ? "two-sided-long-edge" : "two-sided-short-edge");
        break;
    case QPrinter::DuplexLongSide:
        options.emplace_back("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        options.emplace_back("sides", "two-sided-short-edge");
        break;
    }
    if (!portrait)
        options.emplace_back("landscape", "true");
    return options;
}

// Whether the PDF writer's file is whole: its end names where its cross-reference table
// begins, and the table is there. The writer does not report a failed write (a full disk, a
// size limit); after one it writes nothing more, so the end is missing or lies elsewhere.
bool wholePdf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.size();
    const qint64 tailAt = std::max<qint64>(0, size - 1024);
    if (!f.seek(tailAt))
        return false;
    const QByteArray tail = f.read(size - tailAt);
    const qsizetype mark = tail.lastIndexOf("startxref");
    if (mark < 0 || !tail.trimmed().endsWith("%%EOF"))
        return false;
    bool number = false;
    const qint64 table
        = tail.mid(mark + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&number);
    return number && table >= 0 && table < size && f.seek(table) && f.read(4) == "xref";
}

} // namespace

HandOver setHandOver(HandOver give)
{
    HandOver previous = handOver();
    handOver() = give ? std::move(give) : HandOver(cupsHandOver);
    return previous;
}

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
        askForFile_ = setup.outputFile.isEmpty();
        outputFile_ = setup.outputFile;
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
    // A job that never came to its end (a run that ended by an error) is not finished
    // for it.
    abort();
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
        outputFile_ = save.fileName;
        askForFile_ = false;
    }
    if (!openOutput())
        return false;
    // Qt's PDF writer (also under every CUPS printer) hands each finished page to the
    // compressor in buffers of 10 MB: kept in the heap they are used again, page after page.
    // The program keeps them from its start; a job run without it (a tool, a test) does too.
    keepFreedMemoryInHeap();
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
        painter_.reset();
        dropOutput();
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

bool PrintJob::openOutput()
{
    try {
        if (!outputFile_.isEmpty()) {
            work_ = std::make_unique<filewrite::WorkFile>(outputFile_);
            printer_->setOutputFileName(work_->workPath());
            return true;
        }
    } catch (const IoError &e) {
        told_ = true;
        ui::alert(ui::Beep::Error, e.message(), ui::BoxKind::Error);
        return false;
    }
    // A name without ".pdf" keeps the printer's own engine, which then writes the file
    // instead of handing it over at its end.
    spool_
        = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/zmro-print-XXXXXX"));
    if (!spool_->open()) {
        spool_.reset();
        return false;
    }
    printer_->setOutputFileName(spool_->fileName());
    return true;
}

void PrintJob::dropOutput()
{
    work_.reset(); // removes the work file
    spool_.reset();
}

bool PrintJob::end()
{
    if (!canvas_)
        return true;
    canvas_.reset();
    painter_->end();
    painter_.reset();
    if (work_) {
        if (!wholePdf(work_->workPath())) {
            // Qt's writer keeps why it stopped to itself: the disk tells it again.
            const int error = filewrite::furtherWriteError(work_->workPath());
            dropOutput();
            ui::alert(ui::Beep::Error,
                      error != 0 ? filewrite::writeFailure(outputFile_, error)
                                 : outputFile_ + QStringLiteral(" に書き込めません。"),
                      ui::BoxKind::Error);
            return false;
        }
        try {
            work_->finish();
            work_->replace();
        } catch (const IoError &e) {
            dropOutput();
            ui::alert(ui::Beep::Error, e.message(), ui::BoxKind::Error);
            return false;
        }
        work_.reset();
    } else if (spool_) {
        if (!wholePdf(spool_->fileName())) {
            const int error = filewrite::furtherWriteError(spool_->fileName());
            dropOutput();
            ui::alert(ui::Beep::Error,
                      QStringLiteral("\r\nﾌﾟﾘﾝﾀ %1 に印刷できません。").arg(setup_.name)
                          + (error != 0 ? QStringLiteral("\r\n") + filewrite::reasonOf(error)
                                        : QString()),
                      ui::BoxKind::Error);
            return false;
        }
        handOver()(HandOverJob {setup_.name, spool_->fileName(), printer_->docName(),
                                handOverOptions(*printer_)});
        spool_.reset();
    }
    const int status = handOverStatus()(setup_);
    if (status == 0)
        return true;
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
        // The painter ends the document into its file, which then goes unused.
        if (painter_->isActive())
            painter_->end();
        painter_.reset();
    }
    dropOutput();
}

} // namespace print
