/*
 * Turns paper codes into page sizes and runs print jobs through to the PDF they leave behind. The
 * job tests share one pattern: copy the current setup, change the copy, run begin, draw, newPage
 * and end in an inner block so that the job is destroyed, and only then look at what is left.
 * JobOutput gives such a job folders of its own and catches what would go to a printer. Hooks,
 * resource limits and TMPDIR belong to the whole process, so they are set before the work they
 * affect and put back afterwards.
 */
#include "platform/print/Printer.h"
#include "platform/print/PrinterList.h"
#include "platform/sys/FileWrite.h"

#include "platform/ui/Dialogs.h"
#include "support/CaseNames.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <sys/resource.h>

using namespace print;

struct PaperCase {
    // Codes 4 to 7 repeat the sizes of 0 to 3 and differ only in the landscape flag: 4 is 182 x
    // 257 like 0. The size itself is not turned, so a caller needs both answers.
    int code;
    double width; // mm, portrait
    double height;
    bool landscape;
};

class PaperCodes : public ::testing::TestWithParam<PaperCase> { };

TEST_P(PaperCodes, MapToPageSizes)
{
    const PaperCase c = GetParam();
    // The two measures are in tenths of a millimetre and count for code 10 alone, where 1000 and
    // 2000 give 100 x 200 mm. The other rows get the same arguments and must still return their
    // fixed sizes.
    const QPageSize size = pageSizeForPaperCode(c.code, 1000, 2000);
    ASSERT_TRUE(size.isValid());
    const QSizeF mm = size.size(QPageSize::Millimeter);
    // A point is about 0.35 mm, so a size rounded to whole points stays within this tolerance.
    EXPECT_NEAR(mm.width(), c.width, 0.5);
    EXPECT_NEAR(mm.height(), c.height, 0.5);
    EXPECT_EQ(paperCodeIsLandscape(c.code), c.landscape);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PaperCodes,
    ::testing::Values(PaperCase {0, 182, 257, false}, // JIS B5
                      PaperCase {1, 210, 297, false}, PaperCase {2, 257, 364, false}, // JIS B4
                      PaperCase {3, 297, 420, false}, PaperCase {4, 182, 257, true},
                      PaperCase {5, 210, 297, true}, PaperCase {6, 257, 364, true},
                      PaperCase {7, 297, 420, true}, PaperCase {8, 254, 279.4, false},
                      PaperCase {9, 381, 279.4, false}, PaperCase {10, 100, 200, false}),
    [](const auto &info) {
        const auto &p = info.param;
        // gtest needs a distinct name for each row; the codes do not repeat, so they can serve as
        // one.
        return testsupport::caseName("Paper", p.code);
    });

TEST(PaperCodes, OtherCodesKeepThePrintersPaper)
{
    EXPECT_FALSE(pageSizeForPaperCode(12).isValid());
    EXPECT_FALSE(pageSizeForPaperCode(-1).isValid());
    // Code 10 has no size of its own, so without measures it is as invalid as an unknown code.
    EXPECT_FALSE(pageSizeForPaperCode(10, 0, 0).isValid());
    EXPECT_FALSE(paperCodeIsLandscape(12));
}

TEST(PrintJob, WritesAPdfFileWithoutChangingTheProgramsPrinter)
{
    const PrinterSetup before = currentPrinter();
    PrinterSetup setup = before;
    setup.name = pdfPrinterName();
    setup.outputFile = testsupport::freshDir(QStringLiteral("pdf")) + QStringLiteral("/out.pdf");
    setup.pageSize = QPageSize(QPageSize::JisB4);
    setup.orientation = QPageLayout::Landscape;
    {
        // The job lives in this block alone, so the file is read only after the job has been
        // destroyed.
        PrintJob job(setup);
        EXPECT_EQ(job.dpiX(), 600);
        // JIS B4 landscape at 600 dpi.
        EXPECT_NEAR(job.physicalPageSize().width(), 364 / 25.4 * 600,
                    6); // Qt keeps sizes in points
        // 257 mm come to about 6071 pixels. One point is 600 / 72 = 8.3 pixels, so rounding to
        // whole points shifts a side by at most about 4.2, which the tolerance of 6 covers.
        EXPECT_NEAR(job.physicalPageSize().height(), 257 / 25.4 * 600, 6);
        ASSERT_TRUE(job.begin());
        job.canvas()->line(0, 0, 100, 100);
        job.newPage();
        job.canvas()->line(0, 0, 100, 100);
        job.end();
    }
    QFile pdf(setup.outputFile);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The class [^s] leaves out the page tree's "/Type /Pages" node, so only single pages count.
    // Latin-1 maps each byte to one character, so binary streams do not upset the search.
    EXPECT_EQ(
        QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))),
        2);
    EXPECT_EQ(currentPrinter().pageSize, before.pageSize);
    EXPECT_EQ(currentPrinter().orientation, before.orientation);
}

// The PDF-file printer chosen without a file asks for one when the job begins.
TEST(PrintJob, ThePdfPrinterAsksForItsFile)
{
    ui::ScriptedDialogs dialogs;
    PrinterSetup setup = currentPrinter();
    setup.name = pdfPrinterName();
    setup.outputFile.clear();
    setup.title = QStringLiteral("件名一覧表");
    const QString path = testsupport::freshDir(QStringLiteral("pdf")) + QStringLiteral("/一覧.pdf");
    // Answers are used in order: the first dialog is dismissed, which must make begin() fail as
    // cancelled, and the second returns the path.
    dialogs.fileAnswers = {std::nullopt, ui::ScriptedDialogs::FileAnswer {path}};
    {
        PrintJob job(setup);
        EXPECT_FALSE(job.begin());
        EXPECT_TRUE(job.cancelled());
    }
    {
        PrintJob job(setup);
        ASSERT_TRUE(job.begin());
        job.canvas()->line(0, 0, 100, 100);
        job.end();
    }
    // One dialog for each job: the second job has to ask again, because the setup they share still
    // names no file.
    ASSERT_EQ(dialogs.fileDialogs.size(), 2);
    EXPECT_EQ(dialogs.fileDialogs[0].kind, ui::FileDialog::Save);
    // The proposed file name is the job's title with the suffix added.
    EXPECT_EQ(dialogs.fileDialogs[0].fileName, QStringLiteral("件名一覧表.pdf"));
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
}

// ---- A job's end: its file or printer gets the document only when it ends well -----------

enum class Output { NewFile, FormerFile, Printer };

// A job's setup for an output: a PDF file beside which nothing else lies (a former file in
// it where asked), or the first system printer; its spool files go to a folder of their own.
class JobOutput {
public:
    explicit JobOutput(Output output)
        : output_(output), folder_(testsupport::freshDir(QStringLiteral("out"))),
          spool_(testsupport::freshDir(QStringLiteral("spool"))), tmp_(qgetenv("TMPDIR"))
    {
        setup = currentPrinter();
        if (output == Output::Printer) {
            // value(0) gives an empty name instead of failing when the system has no printer;
            // available() relies on that to let a test skip.
            setup.name = QPrinterInfo::availablePrinterNames().value(0);
            setup.outputFile.clear();
        } else {
            setup.name = pdfPrinterName();
            setup.outputFile = folder_ + QStringLiteral("/見積書.pdf");
            if (output == Output::FormerFile) {
                QFile f(setup.outputFile);
                f.open(QIODevice::WriteOnly);
                f.write(former);
            }
        }
        // Qt takes its temporary folder from TMPDIR, so this must come before the job is created;
        // files left behind then show up in leftSpooled().
        qputenv("TMPDIR", QFile::encodeName(spool_));
        // The hook takes the place of the real hand-over, so nothing is printed. It captures this,
        // so the object must stay where it is and outlive its jobs, and the destructor has to put
        // the previous hook back.
        previous_ = setHandOver([this](const HandOverJob &job) {
            handedOver.append(job);
            QFile f(job.file);
            // The bytes are read during the call, since the spool file is expected to be gone once
            // the job is over. An unreadable file still adds an empty entry, which keeps the
            // indexes of both lists in step.
            handedBytes.append(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
        });
    }
    ~JobOutput()
    {
        setHandOver(previous_);
        qputenv("TMPDIR", tmp_);
    }

    // Whether there is a system printer to print on, where one is needed.
    bool available() const { return output_ != Output::Printer || !setup.name.isEmpty(); }

    // What the chosen file holds; empty when there is none.
    QByteArray file() const
    {
        QFile f(setup.outputFile);
        // A missing file and an empty one look the same here, so the tests also check the folder
        // listing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The files left in the chosen file's folder and in the spool folder.
    QStringList leftBeside() const { return files(folder_); }
    QStringList leftSpooled() const { return files(spool_); }

    PrinterSetup setup;
    const QByteArray former {"%PDF-1.4 the former file\n"};
    QList<HandOverJob> handedOver;
    QList<QByteArray> handedBytes;

private:
    static QStringList files(const QString &dir)
    {
        // Hidden and system entries are included so that a work file with a leading dot is noticed
        // too.
        return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    Output output_;
    QString folder_;
    QString spool_;
    QByteArray tmp_;
    HandOver previous_;
};

int pageCount(const QByteArray &pdf)
{
    return int(
        QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

// Destroy calls neither end() nor abort(): the job's destructor alone has to discard the document.
enum class Ending { End, Abort, Destroy };

struct EndingCase {
    const char *name;
    Output output;
    Ending ending;
};

class PrintJobEnding : public ::testing::TestWithParam<EndingCase> { };

TEST_P(PrintJobEnding, OnlyAJobThatEndsWellReachesItsFileOrPrinter)
{
    const EndingCase c = GetParam();
    JobOutput out(c.output);
    if (!out.available())
        GTEST_SKIP() << "no system printer";
    // A fixed status keeps the outcome independent of the state of a real print queue; end() is
    // expected to succeed with it.
    const HandOverStatus previousStatus = setHandOverStatus([](const PrinterSetup &) { return 0; });
    {
        PrintJob job(out.setup);
        ASSERT_TRUE(job.begin());
        for (int page = 0; page < 3; ++page) {
            // begin() already opens the first page, so three pages take two calls of newPage().
            if (page > 0)
                job.newPage();
            job.canvas()->line(0, 0, 100, 100 * page);
        }
        if (c.ending == Ending::End)
            EXPECT_TRUE(job.end());
        else if (c.ending == Ending::Abort)
            job.abort();
    }
    setHandOverStatus(previousStatus);

    const bool ended = c.ending == Ending::End;
    if (c.output == Output::Printer) {
        // This has to be an assertion that stops the test, because the lines below index into the
        // lists.
        ASSERT_EQ(out.handedOver.size(), ended ? 1 : 0);
        if (ended) {
            EXPECT_EQ(out.handedOver[0].printer, out.setup.name);
            EXPECT_EQ(pageCount(out.handedBytes[0]), 3);
            // The end marker shows that the document was complete at the moment it was handed
            // over, not merely started.
            EXPECT_TRUE(out.handedBytes[0].trimmed().endsWith("%%EOF"));
        }
    } else {
        EXPECT_TRUE(out.handedOver.isEmpty());
        if (ended)
            EXPECT_EQ(pageCount(out.file()), 3);
        else
            EXPECT_EQ(out.file(), c.output == Output::FormerFile ? out.former : QByteArray());
    }
    // No work file beside the chosen one and no spool file is left.
    const bool fileThere = c.output == Output::FormerFile || (ended && c.output == Output::NewFile);
    EXPECT_EQ(out.leftBeside(),
              fileThere ? QStringList {QStringLiteral("見積書.pdf")} : QStringList());
    EXPECT_TRUE(out.leftSpooled().isEmpty()) << out.leftSpooled().join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, PrintJobEnding,
    ::testing::Values(EndingCase {"NewFileEnded", Output::NewFile, Ending::End},
                      EndingCase {"NewFileAborted", Output::NewFile, Ending::Abort},
                      EndingCase {"NewFileLeftUnended", Output::NewFile, Ending::Destroy},
                      EndingCase {"FormerFileEnded", Output::FormerFile, Ending::End},
                      EndingCase {"FormerFileAborted", Output::FormerFile, Ending::Abort},
                      EndingCase {"FormerFileLeftUnended", Output::FormerFile, Ending::Destroy},
                      EndingCase {"PrinterEnded", Output::Printer, Ending::End},
                      EndingCase {"PrinterAborted", Output::Printer, Ending::Abort},
                      EndingCase {"PrinterLeftUnended", Output::Printer, Ending::Destroy}),
    [](const auto &info) { return std::string(info.param.name); });

struct ShortOfSpaceCase {
    const char *name;
    Output output;
    // The size limit applies in both kinds of case; this flag adds the failing write hook and
    // changes the reason the user should read.
    bool diskFull; // else a file size limit alone
};

class PrintJobShortOfSpace : public ::testing::TestWithParam<ShortOfSpaceCase> { };

// Behaves like write() on a full disk: it takes no bytes and reports the cause through errno.
ssize_t fullDisk(int, const void *, size_t)
{
    errno = ENOSPC;
    return -1;
}

// A document the disk does not take whole (here a file size limit; the disk full besides, as
// the disk answers a further write) is neither put in the chosen file's place nor printed; the
// user is told why, in one box.
TEST_P(PrintJobShortOfSpace, ADocumentNotWrittenWholeReachesNeitherFileNorPrinter)
{
    const ShortOfSpaceCase c = GetParam();
    JobOutput out(c.output);
    if (!out.available())
        GTEST_SKIP() << "no system printer";
    ui::ScriptedDialogs dialogs;
    // Pictures that do not compress, far beyond the limit.
    QImage noise(300, 300, QImage::Format_RGB32);
    // A fixed seed gives the same picture on each run. The unsigned product wraps at 32 bits, and
    // the shift by 8 leaves 24 bits, one byte per colour: the first pixel is 1015568748 >> 8 =
    // 3967065. Unpacked, 300 x 300 such pixels take 270000 bytes, already more than the limit of
    // 100000.
    quint32 seed = 1;
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
    }
    struct rlimit before { };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with EFBIG, which the job can report; so this must precede the lower limit.
    const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    bool ended = true;
    {
        PrintJob job(out.setup);
        ASSERT_TRUE(job.begin());
        struct rlimit small = before;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again afterwards without special rights.
        small.rlim_cur = 100000;
        setrlimit(RLIMIT_FSIZE, &small);
        if (c.diskFull)
            filewrite::setWriteHook(&fullDisk);
        for (int page = 0; page < 4; ++page) {
            if (page > 0)
                job.newPage();
            job.canvas()->image(Rect {0, 0, 3000, 3000}, noise);
        }
        // The result is kept and checked later, once hook, limit and signal are back, so that a
        // failed check cannot leave them changed for the next test.
        ended = job.end();
        filewrite::setWriteHook(nullptr);
        setrlimit(RLIMIT_FSIZE, &before);
    }
    signal(SIGXFSZ, oldSignal);

    EXPECT_FALSE(ended);
    EXPECT_TRUE(out.handedOver.isEmpty());
    ASSERT_EQ(dialogs.boxTexts().size(), 1);
    const QString said = c.output == Output::Printer
        ? QStringLiteral("\r\nﾌﾟﾘﾝﾀ %1 に印刷できません。").arg(out.setup.name)
        : out.setup.outputFile + QStringLiteral(" に書き込めません。");
    const QString why = c.diskFull ? QStringLiteral("ディスクの空き容量が足りません。")
                                   : QStringLiteral("ファイルが大きすぎます。");
    // Only the start is compared: what failed, a line break, then the reason. Text may follow it.
    EXPECT_TRUE(dialogs.boxTexts()[0].startsWith(said + QStringLiteral("\r\n") + why))
        << dialogs.boxTexts()[0].toStdString();
    EXPECT_EQ(out.file(), c.output == Output::FormerFile ? out.former : QByteArray());
    // For a printer the folder was never used, and for a new file even a partial document counts
    // as a leftover; only the former file may remain.
    EXPECT_EQ(out.leftBeside().size(), c.output == Output::FormerFile ? 1 : 0);
    EXPECT_TRUE(out.leftSpooled().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, PrintJobShortOfSpace,
    ::testing::Values(ShortOfSpaceCase {"NewFile", Output::NewFile, false},
                      ShortOfSpaceCase {"FormerFile", Output::FormerFile, false},
                      ShortOfSpaceCase {"Printer", Output::Printer, false},
                      ShortOfSpaceCase {"NewFileOnAFullDisk", Output::NewFile, true},
                      ShortOfSpaceCase {"PrinterOnAFullDisk", Output::Printer, true}),
    [](const auto &info) { return std::string(info.param.name); });
