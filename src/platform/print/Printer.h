#pragma once

#include "platform/print/Canvas.h"

#include <QPageLayout>
#include <QPageSize>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class QPrinter;
class QPainter;
class QTemporaryFile;
class QWidget;

namespace filewrite {
class WorkFile;
}

// The printer the program prints on: which one, its paper and orientation, copies and the
// page range of the next run. The settings live in the program only: a job copies them
// into its own QPrinter, so nothing a job or a dialog changes reaches the user's default
// printer settings of the system.
namespace print {

// The paper of a layout's paper code: 0 B5, 1 A4, 2 B4, 3 A3 (4 to 7 the same in
// landscape; B4 and B5 are the Japanese sizes), 8 and 9 continuous forms of 10 × 11 and
// 15 × 11 inches, 10 custom (width and length in 0.1 mm); any other code an invalid size,
// meaning the printer's own paper.
QPageSize pageSizeForPaperCode(int code, int customWidth = 0, int customLength = 0);
bool paperCodeIsLandscape(int code);

struct PrinterSetup {
    QString name; // a name of printerNames(); the PDF-file printer writes outputFile
    QPageSize pageSize {QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    int copies = 1;
    int fromPage = 0; // 0: no range
    int toPage = 0;
    QString outputFile;
    QString title;
};

// The program's current printer; starts as the first printer of the list.
PrinterSetup &currentPrinter();

// After a run: the next one prints all pages, one copy.
void resetPageRange();

// The printer dialog (PrinterDialog) on the current printer, with the next run's page range
// (0 to 0: all pages) and copies as its starting values, pages 0 to 9999. On OK the printer, paper,
// orientation, page range and copies chosen are current and the answer is true; cancelled,
// nothing changes.
bool choosePrinter(QWidget *parent);

// The port text the progress window shows beside a printer's name.
QString printerPort(const QString &name);

// The print system's answer to the job handed over last to a printer: 0 when it took the
// job, else its status (an IPP status code, as the system's print service gives it). Tests
// replace how it is read; returns the reader it replaces.
using HandOverStatus = std::function<int(const PrinterSetup &)>;
HandOverStatus setHandOverStatus(HandOverStatus status);

// The message the user is shown for a job the print system refused with a status; empty for 0.
QString handOverRefusal(const QString &printer, int status);

// A finished document on its way to a system printer: the file the job wrote, the queue, the
// job's title and the options the print service is given (paper, copies, sides).
struct HandOverJob {
    QString printer;
    QString file;
    QString title;
    QList<std::pair<QByteArray, QByteArray>> options;
};
// Hands a finished document to the print service (CUPS); the service's answer is then read
// through HandOverStatus. Tests replace it; returns the one it replaces.
using HandOver = std::function<void(const HandOverJob &)>;
HandOver setHandOver(HandOver handOver);

// One printer job on a copy of a setup. Pages are drawn from the paper's corner.
//
// Nothing of a job reaches its file or its printer before it ends well: a PDF file is
// written beside the chosen one under a work name and takes its name only when the job ends,
// and a printer's pages wait in a spool file that is handed to the print service then. A job
// aborted (the progress window's Cancel) or destroyed before its end leaves no file of the
// chosen name, or the former file as it was, and prints nothing.
class PrintJob {
public:
    explicit PrintJob(const PrinterSetup &setup);
    ~PrintJob();
    PrintJob(const PrintJob &) = delete;
    PrintJob &operator=(const PrintJob &) = delete;

    int dpiX() const;
    int dpiY() const;
    // The whole paper in device pixels.
    QSize physicalPageSize() const;

    // Starts the document; false when the printer cannot be opened. The PDF-file printer
    // without an output file asks for the file first; false when that is cancelled. A file
    // that cannot be made is told to the user at once (told()).
    bool begin();
    bool cancelled() const { return cancelled_; }
    bool told() const { return told_; }
    bool isActive() const { return canvas_ != nullptr; }
    Canvas *canvas() const { return canvas_.get(); }
    void newPage();
    // Ends the document and puts the file in place or hands it to the printer; a file that
    // cannot be written, or a job the print system refuses, is reported to the user
    // (handOverRefusal). False when it was refused.
    bool end();
    // Drops the document: neither the file nor the printer gets anything.
    void abort();
    bool aborted() const { return aborted_; }

private:
    // Where the painter writes: a work file beside the chosen file, or a spool file.
    bool openOutput();
    void dropOutput();
    PrinterSetup setup_;
    QString outputFile_; // the chosen PDF file; empty for a system printer
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<Canvas> canvas_;
    std::unique_ptr<filewrite::WorkFile> work_;
    std::unique_ptr<QTemporaryFile> spool_;
    bool aborted_ = false;
    bool cancelled_ = false;
    bool told_ = false;
    bool askForFile_ = false;
};

} // namespace print
