#include "EstimatePrintFixture.h"

#include "platform/print/Printer.h"
#include "platform/print/PrinterList.h"
#include "platform/print/RecordingCanvas.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/IoError.h"
#include "printing/DefaultLayouts.h"
#include "printing/ZMPg1.h"
#include "printing/ZMQr0.h"

#include "support/ModalDialogs.h"

#include "ui_ZM50Mis.h"
#include "ui_ZMPg1.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

namespace {

using EstimatePrintTest = EstimatePrintFixture<FakeMainWindow>;

// 印刷 on an estimate whose totals agree: the dialog lists the default layouts, previews
// and prints to a PDF file, and the window shows the print date.
TEST_F(EstimatePrintTest, PrintCommandPreviewsAndPrints)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    setCover(window, "fPPat1", QStringLiteral("見積書"));
    addLine(window, 0, 1,
            {{"fHinCD", QStringLiteral("1001")},
             {"fGyoKu", 0},
             {"fMei", QStringLiteral("生コンクリート")},
             {"fMSu", QStringLiteral("2")},
             {"fGSu", QStringLiteral("2")},
             {"fTani", QStringLiteral("m3")},
             {"fMTan", QStringLiteral("15000")},
             {"fKin", QStringLiteral("30000")}});
    window->Recalculate();
    window->Document().ForgetChanges(); // as after a save
    const QString pdf = files + QStringLiteral("estimate.pdf");
    QStringList listed;
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(FrmPg1);
        listed = FrmPg1->SlotTexts();
        FrmPg1->ui->ListBox1->setCurrentRow(0);
        FrmPg1->ui->BtnPre->click();
        print::currentPrinter().outputFile = pdf;
        FrmPg1->ui->BtnPrt->click();
        ran = true;
        FrmPg1->ui->BtnOk->click();
    });
    window->Item("PrintSetup1")->trigger();
    ASSERT_TRUE(ran);
    EXPECT_EQ(listed.value(0), QStringLiteral("1 見積書"));
    EXPECT_EQ(previewPages, 1);
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    window->Document().TblKen.Refresh();
    EXPECT_EQ(window->Document().TblKen.FieldByName("fPPatNo").AsString(), QStringLiteral("1"));
    EXPECT_FALSE(window->Document().TblKen.FieldByName("fPrDate").IsNull());
    EXPECT_FALSE(window->Document().IsModified()); // a print asks nothing when the window closes
    EXPECT_TRUE(window->findChild<QLabel *>(QStringLiteral("StBar5Panel2"))
                    ->text()
                    .startsWith(QStringLiteral("印刷　")));
}

// Totals that disagree with the lines keep the dialog from opening.
TEST_F(EstimatePrintTest, DisagreeingTotalsRefuseThePrint)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    addLine(window, 0, 1,
            {{"fHinCD", QStringLiteral("1001")},
             {"fGyoKu", 0},
             {"fMei", QStringLiteral("生コンクリート")},
             {"fMSu", QStringLiteral("2")},
             {"fTani", QStringLiteral("m3")},
             {"fMTan", QStringLiteral("15000")},
             {"fKin", QStringLiteral("30000")}});
    bool opened = false;
    QTimer::singleShot(0, [&] {
        opened = FrmPg1 != nullptr;
        if (FrmPg1)
            FrmPg1->reject();
    });
    window->Item("PrintSetup1")->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(opened);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral("総合計と明細の合計が違います。")));
}

// A cover whose print title is 2 prints through the bill layout of the installation, with
// the cover's title, the bill's wording and its balance; so does the next bill, carried over
// from it, with what was billed so far as its previous balance.
TEST_F(EstimatePrintTest, BillsPrintAsBillsAndACarryOverCarriesTheBalance)
{
    TFrmMis *bill = estimateOfOneLine(); // 30,000, tax 3,000 on the cover
    setCover(bill, "fPHyo", QStringLiteral("2"));
    setCover(bill, "fHyodai", QStringLiteral("御請求書"));
    setCover(bill, "fZenSei", 50000);
    setCover(bill, "fNyukin", 30000);
    ASSERT_EQ(bill->Document().TblKen.FieldByName("fPPatNo").AsString(), QStringLiteral("1"));
    QString offered;
    const QList<QStringList> pages = printed(bill->Item("PrintSetup1"), [&](TFrmPg1 &dialog) {
        offered = selectedSlot(dialog);
        dialog.ui->BtnPrt->click();
    });
    EXPECT_EQ(offered, QStringLiteral("5 請求書"));
    ASSERT_FALSE(pages.isEmpty());
    const QStringList &first = pages[0];
    for (const char *text :
         {"御請求書", "下記の通り御請求申し上げます。", "前月請求額", "当月入金額", "前月繰越額",
          "当月売上額", "当月請求額", "50,000", "30,000", "20,000", "3,000", "53,000"})
        EXPECT_TRUE(anyContains(first, QString::fromUtf8(text))) << text;
    for (const char *text : {"御見積", "見積金額"})
        EXPECT_FALSE(anyContains(first, QString::fromUtf8(text))) << text;

    // 請求繰越処理 removing every line: the previous balance is what this bill asked for.
    testsupport::whenShown<QDialog>(
        [](QDialog *dialog) { testsupport::child<QPushButton>(dialog, "BtOk")->click(); });
    chooseItem(bill, "MnKuri");
    auto *next = dynamic_cast<TFrmMis *>(FrmMis);
    ASSERT_TRUE(next && next != bill);
    EXPECT_EQ(next->Document().TblKen.FieldByName("fZenSei").AsFloat(), 53000);
    const QList<QStringList> nextPages = printed(next->Item("PrintSetup1"), [&](TFrmPg1 &dialog) {
        offered = selectedSlot(dialog);
        dialog.ui->BtnPrt->click();
    });
    EXPECT_EQ(offered, QStringLiteral("5 請求書"));
    ASSERT_FALSE(nextPages.isEmpty());
    for (const char *text : {"御請求書", "前月請求額", "53,000"})
        EXPECT_TRUE(anyContains(nextPages[0], QString::fromUtf8(text))) << text;
    EXPECT_FALSE(anyContains(nextPages[0], QStringLiteral("御見積")));
}

// The summary page's 印刷... prints the material summary as its grid shows it; with a
// supplier chosen, 発注書印刷... prints the purchase order of that supplier's items, numbered,
// under the supplier's name and with the cost totals in the footer.
TEST_F(EstimatePrintTest, TheSummaryPagePrintsTheSummaryAndThePurchaseOrder)
{
    TFrmMis *window = summaryOfTwoLines();
    QList<QStringList> pages
        = printedBy([&] { window->ui->BtnPrt1->click(); },
                    [&](TFrmPg1 &dialog) {
                        EXPECT_EQ(dialog.PrintKind, u'2');
                        EXPECT_EQ(selectedSlot(dialog), QStringLiteral("2 材料集計表"));
                        dialog.ui->BtnPrt->click();
                    });
    ASSERT_EQ(pages.size(), 1);
    for (const char *text : {"材　料　集　計　表", "生コンクリート", "鉄筋", "30,000", "33,000"})
        EXPECT_TRUE(pages[0].contains(QString::fromUtf8(text))) << text;

    window->ui->CbHat->setCurrentIndex(1);
    emit window->ui->CbHat->activated(1);
    ASSERT_TRUE(window->ui->BtPrtHat->isEnabled());
    pages = printedBy([&] { window->ui->BtPrtHat->click(); },
                      [&](TFrmPg1 &dialog) {
                          EXPECT_EQ(dialog.PrintKind, u'5');
                          EXPECT_FALSE(dialog.ui->CbFu1->isEnabled());
                          // The first slot that prints a purchase order is offered.
                          EXPECT_EQ(selectedSlot(dialog), QStringLiteral("4 発注書"));
                          EXPECT_TRUE(dialog.ui->BtnPre->isEnabled());
                          EXPECT_TRUE(dialog.ui->BtnPrt->isEnabled());
                          dialog.ui->BtnPrt->click();
                      });
    ASSERT_EQ(pages.size(), 1);
    const QStringList &order = pages[0];
    for (const char *text : {"発　　注　　書", "山田資材", "鉄筋", "2,400"})
        EXPECT_TRUE(order.contains(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(order.contains(QStringLiteral("生コンクリート")));
}

// The negative-number colours are withheld by the summary page's own 印刷... (and the purchase
// order) only: 印刷 (Ctrl+P) while the window shows the summary prints the summary and offers them.
TEST_F(EstimatePrintTest, NegativeColoursFollowTheCommandThatOpenedTheDialog)
{
    TFrmMis *window = summaryOfTwoLines();
    ASSERT_EQ(window->ui->PgcMis->currentWidget(), window->ui->Tbs4);
    struct Road {
        const char *name;
        std::function<void()> open;
        QChar kind;
        bool colours;
    };
    const Road roads[] = {
        {"PrintCommand", [&] { window->Item("PrintSetup1")->trigger(); }, u'2', true},
        {"SummaryButton", [&] { window->ui->BtnPrt1->click(); }, u'2', false},
    };
    for (const Road &road : roads) {
        bool opened = false, colours = false;
        QChar kind;
        QTimer::singleShot(0, [&] {
            opened = FrmPg1 != nullptr;
            if (!FrmPg1)
                return;
            kind = FrmPg1->PrintKind;
            colours = FrmPg1->ui->RgColor1->isEnabled() && FrmPg1->ui->CbFu1->isEnabled();
            FrmPg1->reject();
        });
        road.open();
        ASSERT_TRUE(opened) << road.name;
        EXPECT_EQ(kind, road.kind) << road.name;
        EXPECT_EQ(colours, road.colours) << road.name;
    }
}

// Both reports on paper: the PDF printer writes them (looked at as pictures when ZM_SHOTS
// names a folder to keep them in).
TEST_F(EstimatePrintTest, TheSummaryReportsPrintToPdf)
{
    TFrmMis *window = summaryOfTwoLines();
    window->ui->CbHat->setCurrentIndex(1);
    const struct {
        QPushButton *button;
        const char *file;
    } runs[] = {{window->ui->BtnPrt1, "summary.pdf"}, {window->ui->BtPrtHat, "order.pdf"}};
    for (const auto &run : runs) {
        if (run.button == window->ui->BtPrtHat)
            emit window->ui->CbHat->activated(1);
        else
            window->ui->BtnMeisai->click();
        const QString pdf = files + QString::fromLatin1(run.file);
        print::currentPrinter().outputFile = pdf;
        QTimer::singleShot(0, [] {
            ASSERT_TRUE(FrmPg1);
            if (FrmPg1->PrintKind == u'5')
                chooseSlot(*FrmPg1, 3);
            FrmPg1->ui->BtnPrt->click();
            FrmPg1->ui->BtnCancel->click();
        });
        run.button->click();
        EXPECT_GT(QFileInfo(pdf).size(), 1000) << run.file;
        if (const QString keep = qEnvironmentVariable("ZM_SHOTS"); !keep.isEmpty())
            QFile::copy(pdf, keep + u'/' + QString::fromLatin1(run.file));
    }
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
}

// A portrait layout prints on portrait paper whatever orientation the printer was set to,
// and the PDF file proposed for a run holds no colon.
TEST_F(EstimatePrintTest, APortraitLayoutPrintsPortraitOnALandscapePrinter)
{
    TFrmMis *window = estimateOfOneLine();
    window->setWindowTitle(QStringLiteral("2025-001"));
    print::currentPrinter().orientation = QPageLayout::Landscape;
    const QString pdf = files + QStringLiteral("portrait.pdf");
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(FrmPg1);
        FrmPg1->ui->BtnPrt->click(); // asks for the file: cancelled
        print::currentPrinter().outputFile = pdf;
        FrmPg1->ui->BtnPrt->click();
        FrmPg1->ui->BtnCancel->click();
    });
    window->Item("PrintSetup1")->trigger();
    print::currentPrinter().orientation = QPageLayout::Portrait;
    ASSERT_EQ(dialogs.fileDialogs.size(), 1);
    EXPECT_EQ(dialogs.fileDialogs[0].fileName, QStringLiteral("2025-001_見積書.pdf"));
    const QSizeF page = pdfPageSize(pdf);
    EXPECT_NEAR(page.width(), 595.3, 1);
    EXPECT_NEAR(page.height(), 841.9, 1);
}

} // namespace
