#include "EstimateFixture.h"

#include "platform/print/Printer.h"
#include "platform/print/PrinterList.h"
#include "platform/sys/IniFile.h"
#include "printing/DefaultLayouts.h"
#include "printing/ZMPg1.h"
#include "printing/ZMQr0.h"

#include "ui_ZMPg1.h"

#include <QLabel>
#include <QTimer>

namespace {

class EstimatePrintTest : public EstimateFixture {
protected:
    void SetUp() override
    {
        EstimateFixture::SetUp();
        WriteMissingDefaultLayouts(folders.reports);
        IniFile(AppFolders::iniFilePath())
            .writeFolder(QStringLiteral("Path"), QStringLiteral("RepDir"), folders.reports);
        print::currentPrinter().name = print::pdfPrinterName();
        print::currentPrinter().pageSize = QPageSize(QPageSize::A4);
        previous = TFrmQr0::setPreviewShower([this](const QStringList &offsets, const TFrmQr0 &) {
            previewPages = int(offsets.size());
            return false;
        });
    }
    void TearDown() override
    {
        TFrmQr0::setPreviewShower(previous);
        print::currentPrinter().outputFile.clear();
        EstimateFixture::TearDown();
    }

    TFrmQr0::PreviewShower previous;
    int previewPages = -1;
};

// 印刷 on an estimate whose totals agree: the dialog lists the default layouts, previews
// and prints to a PDF file, and the window shows the print date.
TEST_F(EstimatePrintTest, PrintCommandPreviewsAndPrints)
{
    TFrmMis *window = NewEstimate();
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
    window->TblKen.Refresh();
    EXPECT_EQ(window->TblKen.FieldByName("fPPatNo").AsString(), QStringLiteral("1"));
    EXPECT_FALSE(window->TblKen.FieldByName("fPrDate").IsNull());
    EXPECT_TRUE(window->findChild<QLabel *>(QStringLiteral("StBar5Panel2"))
                    ->text()
                    .startsWith(QStringLiteral("印刷　")));
}

// Totals that disagree with the lines keep the dialog from opening.
TEST_F(EstimatePrintTest, DisagreeingTotalsRefuseThePrint)
{
    TFrmMis *window = NewEstimate();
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

} // namespace
