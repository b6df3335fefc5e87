#include "platform/print/Printer.h"
#include "platform/print/PrinterList.h"

#include "platform/ui/Dialogs.h"
#include "support/CaseNames.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace print;

struct PaperCase {
    int code;
    double width; // mm, portrait
    double height;
    bool landscape;
};

class PaperCodes : public ::testing::TestWithParam<PaperCase> { };

TEST_P(PaperCodes, MapToPageSizes)
{
    const PaperCase c = GetParam();
    const QPageSize size = pageSizeForPaperCode(c.code, 1000, 2000);
    ASSERT_TRUE(size.isValid());
    const QSizeF mm = size.size(QPageSize::Millimeter);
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
        return testsupport::caseName("Paper", p.code);
    });

TEST(PaperCodes, OtherCodesKeepThePrintersPaper)
{
    EXPECT_FALSE(pageSizeForPaperCode(12).isValid());
    EXPECT_FALSE(pageSizeForPaperCode(-1).isValid());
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
        PrintJob job(setup);
        EXPECT_EQ(job.dpiX(), 600);
        // JIS B4 landscape at 600 dpi.
        EXPECT_NEAR(job.physicalPageSize().width(), 364 / 25.4 * 600,
                    6); // Qt keeps sizes in points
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
    ASSERT_EQ(dialogs.fileDialogs.size(), 2);
    EXPECT_EQ(dialogs.fileDialogs[0].kind, ui::FileDialog::Save);
    EXPECT_EQ(dialogs.fileDialogs[0].fileName, QStringLiteral("件名一覧表.pdf"));
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
}
