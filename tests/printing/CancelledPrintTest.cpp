/*
 * Cancels long prints halfway and checks what they leave on disk: no file at all, or the former
 * file byte for byte. SetUp points the shared printer and the ini entry at a PDF printer and at
 * default layouts. Each case then fills tables, opens the dialog of its report and calls
 * printAndCancel, which clicks Print while an event filter waits to click Cancel. The checks after
 * the switch are common to all reports and rest on the print being over when the click returns.
 */
#include "ReportFixture.h"

#include "platform/sys/IniFile.h"
#include "printing/PrtMsg.h"
#include "printing/ZMPg1.h"
#include "printing/ZMPg2.h"
#include "printing/ZMPg3.h"

#include "ui_ZMPg1.h"
#include "ui_ZMPg2.h"
#include "ui_ZMPg3.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Reports of many pages printed to a file the user names, cancelled on the progress window
// from their second page on.
class CancelledPrintTest : public ReportFixture {
protected:
    void SetUp() override
    {
        // The base setup goes first because the lines after it use the fixture's folders.
        ReportFixture::SetUp();
        setUpEarlierRun();
        WriteMissingDefaultLayouts(folders.reports);
        IniFile(AppFolders::iniFilePath())
            .writeFolder(QStringLiteral("Path"), QStringLiteral("RepDir"), folders.reports);
        print::currentPrinter().name = print::pdfPrinterName();
        print::currentPrinter().pageSize = QPageSize(QPageSize::A4);
        // With no output file set, the print has to ask for one, and the answer scripted by the
        // test supplies the target.
        print::currentPrinter().outputFile.clear();
        out = testsupport::freshDir(QStringLiteral("out"));
    }

    void TearDown() override
    {
        // The current printer is shared state, so a file name left in it could reach the next
        // test.
        print::currentPrinter().outputFile.clear();
        ReportFixture::TearDown();
    }

    // Calls row with 1 up to count and stores the returned map as one record, its keys being field
    // names. Each record is posted before the next is appended.
    static void addRows(const QString &folder, const QString &table, int count,
                        const std::function<QVariantMap(int)> &row)
    {
        Table t(folder, table);
        t.Open();
        for (int i = 1; i <= count; ++i) {
            t.Append();
            const QVariantMap values = row(i);
            for (auto it = values.begin(); it != values.end(); ++it)
                t.FieldByName(it.key()).SetValue(it.value());
            t.Post();
        }
    }

    // Clicks the progress window's Cancel when it shows page 2 or a later one (its page text is
    // painted at each page change); the page it was clicked on.
    int printAndCancel(QPushButton *print)
    {
        // Installed on the application, this filter sees the events of all its widgets while the
        // print runs inside print->click(), when the test itself has no chance to act.
        struct Watch : QObject {
            int cancelledOn = 0;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                // The cheap tests come first. FrmPMsg2 is null while no progress window exists,
                // and a cancelledOn that is not zero means that Cancel has been clicked already.
                if (event->type() != QEvent::Paint || cancelledOn || !FrmPMsg2
                    || watched->objectName() != QLatin1String("LMsg1"))
                    return false;
                static const QRegularExpression page(QStringLiteral("^現在 (\\d+) "));
                // Text that does not match gives an empty capture, which toInt turns into 0, so it
                // counts as not yet on page 2. A text beginning "現在 3 " gives 3.
                const int n = page.match(FrmPMsg2->PageText()).captured(1).toInt();
                if (n >= 2) {
                    // Set before the click, because the click can cause another paint and enter
                    // this filter again; the test at the top then stops a second click.
                    cancelledOn = n;
                    FrmPMsg2->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
                }
                // The paint event is only observed, so it must go on to the label.
                return false;
            }
        } watch;
        qApp->installEventFilter(&watch);
        print->click();
        qApp->removeEventFilter(&watch);
        // Still 0 if the report ended without showing a page 2, which the caller treats as a
        // failure.
        return watch.cancelledOn;
    }

    QString out;
};

enum class Report { ItemList, MasterList, Estimate, EstimateImage };

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// formerFile says whether the target exists before the print.
struct CancelCase {
    const char *name;
    Report report;
    bool formerFile;
};

class CancelledPrintCaseTest : public CancelledPrintTest,
                               public ::testing::WithParamInterface<CancelCase> { };

TEST_P(CancelledPrintCaseTest, LeavesNoFileOrTheFormerFileAsItWas)
{
    const CancelCase c = GetParam();
    const QString target = out
        + (c.report == Report::EstimateImage ? QStringLiteral("/見積.emf")
                                             : QStringLiteral("/一覧.pdf"));
    // Plain text that neither a PDF nor an image file would contain, so even a partly overwritten
    // target shows.
    const QByteArray former("the former file, kept whole\n");
    if (c.formerFile) {
        // The file object ends with this block, which flushes and closes the file before the print
        // starts.
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(former);
    }
    // The file the print asks for (the PDF-file printer, or the image output).
    dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {target}};

    int cancelledOn = 0;
    switch (c.report) {
    case Report::ItemList: {
        addRow(folders.items, QStringLiteral("Z9HIMST.DB"),
               {{"fCD", 1}, {"fHinsyu", 1}, {"fMei", QStringLiteral("分類一")}});
        // Codes run from 1001 to 1300. The number of rows only has to carry the report past its
        // first page; with too few, the page check after the switch fails.
        addRows(folders.items, QStringLiteral("Z9HINMEI.DB"), 300, [](int i) {
            return QVariantMap {{"fCD", 1000 + i}, {"fMei", QStringLiteral("品名%1").arg(i)}};
        });
        TFrmPg2 dialog;
        dialog.ListKind = 4;
        dialog.ListLayoutFiles();
        dialog.show();
        cancelledOn = printAndCancel(dialog.ui->BtnPrt);
        // A cancelled print leaves 1 in the dialog's Tag; the estimate branch does not check this.
        EXPECT_EQ(dialog.Tag, 1);
        break;
    }
    case Report::MasterList: {
        addRows(folders.masters, QStringLiteral("Z6TNT.DB"), 600, [](int i) {
            return QVariantMap {{"fTanCD", i}, {"fTMei", QStringLiteral("担当者%1").arg(i)}};
        });
        TFrmPg3 dialog;
        dialog.SetListKind(5);
        dialog.show();
        cancelledOn = printAndCancel(dialog.ui->BtnPrt);
        EXPECT_EQ(dialog.Tag, 1);
        break;
    }
    case Report::Estimate:
    case Report::EstimateImage: {
        setCover({{"fPPat1", QStringLiteral("見積書")}, {"fPPatNo", QStringLiteral("1")}});
        addLevel(0, 0);
        for (int i = 1; i <= 100; ++i)
            addLine(0, i, QStringLiteral("品名%1").arg(i), 1, 1000);
        Table cover;
        cover.SetDatabaseName(folders.work);
        cover.SetTableName(QStringLiteral("Z9KENMEI.DB"));
        cover.Open();
        // The print target points to this table, so it must stand on the estimate's record before
        // the dialog opens and stay open until the print is over.
        ASSERT_TRUE(cover.FindKey({key}));
        EstimatePrintTarget t;
        t.estimate = estimate();
        t.cover = &cover;
        TFrmPg1 dialog(t);
        dialog.show();
        dialog.ui->ListBox1->setCurrentRow(0);
        // The image case differs from the ordinary estimate only in this click and in the
        // extension of the target.
        if (c.report == Report::EstimateImage)
            dialog.ui->cbOut->click();
        cancelledOn = printAndCancel(dialog.ui->BtnPrt);
        cover.Close();
        break;
    }
    }
    // Without this the test could pass or fail for the wrong reason: a report that was never
    // cancelled would write its file in the normal way.
    ASSERT_GE(cancelledOn, 2) << "the report ended before it was cancelled"
                              << dialogs.boxTexts().join(u'|').toStdString();
    // The user is asked for the file once, and cancelling is not reported as an error in a box.
    EXPECT_EQ(dialogs.fileDialogs.size(), 1);
    EXPECT_TRUE(dialogs.boxTexts().isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    // Nothing beside it either: no work file of the print is left.
    const QStringList left = QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System);
    if (c.formerFile) {
        EXPECT_EQ(left, QStringList {QFileInfo(target).fileName()});
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), former);
    } else {
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    }
}

// Each of the four reports runs twice, once with no file at the target and once over an existing
// one.
INSTANTIATE_TEST_SUITE_P(
    Reports, CancelledPrintCaseTest,
    ::testing::Values(CancelCase {"ItemList", Report::ItemList, false},
                      CancelCase {"ItemListOverAFormerFile", Report::ItemList, true},
                      CancelCase {"MasterList", Report::MasterList, false},
                      CancelCase {"MasterListOverAFormerFile", Report::MasterList, true},
                      CancelCase {"Estimate", Report::Estimate, false},
                      CancelCase {"EstimateOverAFormerFile", Report::Estimate, true},
                      CancelCase {"EstimateImage", Report::EstimateImage, false},
                      CancelCase {"EstimateImageOverAFormerFile", Report::EstimateImage, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
