// The estimate's print runs that start from the main window's 帳票 menu.
#include "app/ZMmain.h"
#include "estimate/EstimatePrintFixture.h"

// The forms the fixtures use: made for this program only when one of its own files names them.
#include "ui_ZM50Mis.h"
#include "ui_ZMPg1.h"

namespace {

using EstimatePrintTest = EstimatePrintFixture<TFrmMain>;

// A run without a chosen slot takes the last one used or else the first that can print; a
// slot whose file is gone says so.
TEST_F(EstimatePrintTest, ARunWithoutAChosenSlotTakesTheLastUsedOrTheFirstThatFits)
{
    TFrmMis *window = estimateOfOneLine();
    ASSERT_TRUE(window->Document().TblKen.FieldByName("fGPatNo").AsString().isEmpty());
    QAction *costDetail = costDetailCommand();
    QString offered;
    bool printEnabled = false;
    QList<QStringList> pages = printed(costDetail, [&](TFrmPg1 &dialog) {
        offered = selectedSlot(dialog);
        printEnabled = dialog.ui->BtnPrt->isEnabled();
        dialog.ui->BtnPrt->click();
    });
    EXPECT_EQ(offered, QStringLiteral("3 原価明細書"));
    EXPECT_TRUE(printEnabled);
    EXPECT_EQ(pages.size(), 1);
    window->Document().TblKen.Refresh();
    EXPECT_EQ(window->Document().TblKen.FieldByName("fGPatNo").AsString(), QStringLiteral("3"));

    // 初期値読込 leaves no slot chosen: 印刷 takes the last one used.
    pages = printed(window->Item("PrintSetup1"), [&](TFrmPg1 &dialog) {
        dialog.ui->BtInit->click();
        ASSERT_EQ(dialog.SelectedSlot(), -1);
        dialog.ui->BtnPrt->click();
        offered = selectedSlot(dialog);
    });
    EXPECT_EQ(offered, QStringLiteral("1 見積書"));
    EXPECT_EQ(pages.size(), 1);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();

    // The layout file gone: nothing fits, and a run says the file is not found.
    QFile::remove(folders.reports + QStringLiteral("原価明細書.rp6"));
    pages = printed(costDetail, [&](TFrmPg1 &dialog) {
        offered = selectedSlot(dialog);
        dialog.BtnPreClick(true);
    });
    EXPECT_TRUE(pages.isEmpty());
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("\r\nﾚﾎﾟｰﾄﾌｧｲﾙが見つかりません"));
}

// A tax line inside a construction item is no profit: the cost detail's totals take the tax
// its level row carries out of the margin.
TEST_F(EstimatePrintTest, TheCostDetailCountsNoTaxAsProfit)
{
    TFrmMis *window = shownNewEstimate();
    setCover(window, "fZSyori", QStringLiteral("2"));
    setCover(window, "fZRitsu", 10);
    addLevel(window, 1, 0);
    addLine(window, 0, 1,
            {{"fHinCD", QStringLiteral("1")},
             {"fGyoKu", 0},
             {"fMei", QStringLiteral("内装工事")},
             {"fMSu", QStringLiteral("1")},
             {"fGSu", QStringLiteral("1")},
             {"fTani", QStringLiteral("式")}});
    addLine(
        window, 1, 1,
        {{"fHinCD", QStringLiteral("91000")}, {"fGyoKu", 8}, {"fMei", QStringLiteral("内装工事")}});
    addLine(window, 1, 2,
            {{"fHinCD", QStringLiteral("1001")},
             {"fGyoKu", 0},
             {"fHinsyu", 100},
             {"fMei", QStringLiteral("ビニルクロス")},
             {"fMSu", QStringLiteral("10")},
             {"fGSu", QStringLiteral("10")},
             {"fMTan", QStringLiteral("1000")},
             {"fMGen", QStringLiteral("700")}});
    addLine(window, 1, 3,
            {{"fHinCD", QStringLiteral("91002")},
             {"fGyoKu", 4},
             {"fMei", QStringLiteral("消 費 税")},
             {"fMSu", QStringLiteral("1")},
             {"fGSu", QStringLiteral("2")}});
    window->Recalculate();
    ASSERT_EQ(window->Document().TblKen.FieldByName("fKin").AsFloat(), 11000);

    const QList<QStringList> pages
        = printed(costDetailCommand(), [](TFrmPg1 &dialog) { dialog.ui->BtnPrt->click(); });
    ASSERT_EQ(pages.size(), 2); // the top level, then 内装工事
    for (const QStringList &page : pages) {
        // 金額 with the tax line, 原価金額, 粗利益 and 利益率 without it.
        for (const char *text : {"11,000", "7,000", "3,000", "30.0"})
            EXPECT_TRUE(page.contains(QString::fromLatin1(text))) << text;
        EXPECT_FALSE(page.contains(QStringLiteral("4,000")));
        EXPECT_FALSE(page.contains(QStringLiteral("36.4")));
    }
}

// The current folder comes back after a print run, however the run ended.
TEST_F(EstimatePrintTest, ThePrintCommandsGiveTheCurrentFolderBack)
{
    estimateOfOneLine();
    const QString before = QDir::currentPath();
    QDir(files).mkdir(QStringLiteral("elsewhere"));
    TFrmQr0::setPreviewShower([&](const QStringList &, const TFrmQr0 &) -> bool {
        QDir::setCurrent(files + QStringLiteral("elsewhere"));
        throw IoError(QStringLiteral("prv.dat"), QStringLiteral("プレビューを表示できません"));
    });
    printed(costDetailCommand(), [](TFrmPg1 &dialog) { dialog.ui->BtnPre->click(); });
    EXPECT_EQ(QDir::currentPath(), before);
    ASSERT_EQ(dialogs.boxes.size(), 1);
}

} // namespace
