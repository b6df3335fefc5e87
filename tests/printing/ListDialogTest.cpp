#include "LayoutFixture.h"
#include "ReportFixture.h"

#include "platform/sys/IniFile.h"
#include "printing/PrtMsg.h"
#include "printing/ZMPg1.h"
#include "printing/ZMPg2.h"
#include "printing/ZMPg3.h"

#include "ui_ZMPg2.h"
#include "ui_ZMPg3.h"

#include <QApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class ListDialogTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        setUpEarlierRun();
        WriteMissingDefaultLayouts(folders.reports);
        // The folder without its trailing delimiter still lists and prints.
        QString folder = folders.reports;
        while (folder.endsWith(u'/'))
            folder.chop(1);
        IniFile(AppFolders::iniFilePath())
            .writeString(QStringLiteral("Path"), QStringLiteral("RepDir"), folder);
        print::currentPrinter().name = print::pdfPrinterName();
        print::currentPrinter().pageSize = QPageSize(QPageSize::A4);
        pdf = testsupport::homeDir() + QStringLiteral("/list.pdf");
        print::currentPrinter().outputFile = pdf;
        previous = TFrmQr0::setPreviewShower([this](const QStringList &offsets, const TFrmQr0 &) {
            previewPages = int(offsets.size());
            return printFromPreview;
        });
        addRow(folders.items, QStringLiteral("Z9HIMST.DB"),
               {{"fCD", 1}, {"fHinsyu", 1}, {"fMei", QStringLiteral("分類一")}});
        addRow(folders.items, QStringLiteral("Z9HINMEI.DB"),
               {{"fCD", 1001}, {"fMei", QStringLiteral("砂")}});
        addRow(folders.masters, QStringLiteral("Z6TNT.DB"),
               {{"fTanCD", 1}, {"fTMei", QStringLiteral("山田")}});
    }

    void TearDown() override
    {
        TFrmQr0::setPreviewShower(previous);
        print::currentPrinter().outputFile.clear();
        ReportFixture::TearDown();
    }

    // An old-format layout of report kind 4 and the given version.
    void oldLayout(const QString &name, int version)
    {
        ::writeLayout(folders.reports + name,
                      {oldRecord(0).i16(1, 5).u8(138, '4').i16(139, version)});
    }

    QString pdf;
    TFrmQr0::PreviewShower previous;
    int previewPages = -1;
    bool printFromPreview = false;
};

// The layouts of kind 4 by their exact extensions, the paper of the chosen one, and the design
// option for old layouts before version 202.
TEST_F(ListDialogTest, ItemListListsItsLayouts)
{
    QFile::copy(folders.reports + QStringLiteral("品名マスタ一覧.rp6"),
                folders.reports + QStringLiteral("UPPER.RP6"));
    oldLayout(QStringLiteral("old201.zrp"), 201);
    oldLayout(QStringLiteral("old202.zrp"), 202);
    TFrmPg2 dialog;
    dialog.ListLayoutFiles();
    dialog.show();
    QStringList names;
    for (int i = 0; i < dialog.ui->ListBox1->count(); ++i)
        names << dialog.ui->ListBox1->item(i)->text();
    EXPECT_EQ(names,
              (QStringList {QStringLiteral("old201.zrp"), QStringLiteral("old202.zrp"),
                            QStringLiteral("品名マスタ一覧.rp6")}));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("品名ﾏｽﾀ 印刷"));
    struct Row {
        int row;
        bool dpiOption;
        const char *paper;
    };
    for (const Row r : {Row {0, true, "A4横"}, Row {1, false, "A4横"}, Row {2, false, "A4"}}) {
        dialog.ui->ListBox1->setCurrentRow(r.row);
        EXPECT_EQ(dialog.ui->CbFPixel->isEnabled(), r.dpiOption) << r.row;
        EXPECT_EQ(dialog.ui->LbKami->text(), QString::fromUtf8(r.paper)) << r.row;
        EXPECT_TRUE(dialog.ui->BtnPre->isEnabled());
    }

    // No layout of the kind: nothing to print.
    QFile::remove(folders.reports + QStringLiteral("品名マスタ一覧.rp6"));
    QFile::remove(folders.reports + QStringLiteral("old201.zrp"));
    QFile::remove(folders.reports + QStringLiteral("old202.zrp"));
    dialog.ListLayoutFiles();
    EXPECT_EQ(dialog.ui->ListBox1->count(), 0);
    EXPECT_FALSE(dialog.ui->BtnPrt->isEnabled());
    EXPECT_FALSE(dialog.ui->BtnPre->isEnabled());
}

struct RangeCase {
    const char *name;
    const char *from, *to;
    bool refused;
};
class ListDialogRangeTest : public ListDialogTest,
                            public ::testing::WithParamInterface<RangeCase> { };
// A first code above the last, a last code left empty after a first one, or a text that is no
// number, is a wrong range; both empty is the whole table. Both dialogs check alike.
TEST_P(ListDialogRangeTest, RefusesAWrongRange)
{
    const RangeCase c = GetParam();
    const QString refusal = QStringLiteral("\r\n行範囲指定の誤り");
    TFrmPg2 items;
    items.ListLayoutFiles();
    items.show();
    items.ui->Edit1->setText(QString::fromLatin1(c.from));
    items.ui->Edit2->setText(QString::fromLatin1(c.to));
    items.ui->BtnPre->click();
    EXPECT_EQ(dialogs.boxTexts().contains(refusal), c.refused);
    EXPECT_EQ(previewPages, c.refused ? -1 : 1);

    dialogs.boxes.clear();
    previewPages = -1;
    TFrmPg3 lists;
    lists.SetListKind(5);
    lists.show();
    lists.ui->Edit1->setText(QString::fromLatin1(c.from));
    lists.ui->Edit2->setText(QString::fromLatin1(c.to));
    lists.ui->BtnPre->click();
    EXPECT_EQ(dialogs.boxTexts().contains(refusal), c.refused);
    EXPECT_EQ(previewPages, c.refused ? -1 : 1);
}
INSTANTIATE_TEST_SUITE_P(Ranges, ListDialogRangeTest,
                         ::testing::Values(RangeCase {"BothEmpty", "", "", false},
                                           RangeCase {"FromOnly", "5", "", true},
                                           RangeCase {"Reversed", "9", "3", true},
                                           RangeCase {"NoNumber", "1", "1a", true},
                                           RangeCase {"Range", "0", "99999", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// The preview's print button prints the same range with the same layout at once.
TEST_F(ListDialogTest, ItemListPrintsFromThePreview)
{
    TFrmPg2 dialog;
    dialog.ListLayoutFiles();
    dialog.show();
    printFromPreview = true;
    dialog.ui->BtnPre->click();
    EXPECT_EQ(previewPages, 1);
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(FrmPMsg2, nullptr);
}

// Customers and item kinds offer the A4 or B4 form in one column; the other kinds list in 1 to
// 9 columns on A4 without the form choice.
TEST_F(ListDialogTest, MasterListDialogFollowsItsKind)
{
    struct Case {
        int kind;
        const char *caption;
        bool columns;
        int rangeLength;
    };
    for (const Case c : {Case {5, "担当者ﾏｽﾀ 印刷", true, 3}, Case {8, "単位ﾏｽﾀ 印刷", true, 2},
                         Case {9, "提出先ﾏｽﾀ 印刷", false, 4}, Case {13, "品種ﾏｽﾀ 印刷", false, 4},
                         Case {15, "ｾｯﾄ品番ﾏｽﾀ 印刷", true, 5}}) {
        TFrmPg3 dialog;
        dialog.SetListKind(c.kind);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(dialog.ui->GroupBox2->isVisible(), c.columns) << c.kind;
        EXPECT_EQ(dialog.ui->RgPaper1->isEnabled(), !c.columns) << c.kind;
        EXPECT_EQ(dialog.ui->RgPaper1->geometry().top() < dialog.height(), !c.columns) << c.kind;
        EXPECT_EQ(dialog.ui->Edit1->maxLength(), c.rangeLength) << c.kind;
    }
    TFrmPg3 calculated;
    calculated.SetListKind(11);
    calculated.show();
    EXPECT_EQ(calculated.ui->GroupBox1->title(), QStringLiteral("範囲指定（品種）"));
}

// The column count: the spin button steps it, a count outside 1 to 9 is refused.
TEST_F(ListDialogTest, ColumnCountOneToNine)
{
    TFrmPg3 dialog;
    dialog.SetListKind(5);
    dialog.show();
    dialog.ui->UpDown1->stepUp();
    EXPECT_EQ(dialog.ui->Edit3->text(), QStringLiteral("2"));
    for (const char *bad : {"0", "x", ""}) {
        dialogs.boxes.clear();
        dialog.ui->Edit3->setText(QString::fromLatin1(bad));
        dialog.ui->BtnPre->click();
        EXPECT_EQ(dialogs.boxTexts(),
                  QStringList {QStringLiteral("\r\nｶﾗﾑ数は1～9で指定してください")})
            << bad;
        EXPECT_EQ(previewPages, -1);
    }
}

// A run and the printer set-up leave the dialog where it stood, also where the user had moved it
// to: shown anew, a dialog would centre itself on its parent again, and the next click could
// miss its button.
TEST_F(ListDialogTest, RunsLeaveTheDialogWhereItStood)
{
    QWidget parent;
    parent.resize(900, 700);
    parent.show();
    TFrmPg3 dialog(&parent);
    dialog.SetListKind(5);
    dialog.show();
    QApplication::processEvents();
    // Moved by the user: the window system moves the window.
    dialog.windowHandle()->setPosition(dialog.windowHandle()->position() + QPoint(150, 90));
    QApplication::processEvents();
    const auto where = [&] { return std::pair {dialog.x(), dialog.y()}; };
    const auto at = where();
    dialog.ui->BtnPre->click();
    EXPECT_EQ(previewPages, 1);
    EXPECT_EQ(where(), at);
    dialog.ui->BtnPre->click();
    EXPECT_EQ(where(), at);
    const auto choose = TFrmPg1::SelectPrinter;
    TFrmPg1::SelectPrinter = [](QWidget *) { return false; };
    dialog.ui->BtnSet->click();
    TFrmPg1::SelectPrinter = choose;
    EXPECT_EQ(where(), at);
    EXPECT_TRUE(dialog.isVisible());
}

// Preview, then the preview's print button: the list is printed at once, and the printer's
// page range and copies are back to all pages, one copy.
TEST_F(ListDialogTest, MasterListPrintsFromThePreview)
{
    print::currentPrinter().fromPage = 1;
    print::currentPrinter().toPage = 1;
    TFrmPg3 dialog;
    dialog.SetListKind(5);
    dialog.show();
    printFromPreview = true;
    dialog.ui->BtnPre->click();
    EXPECT_EQ(previewPages, 1);
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_EQ(print::currentPrinter().fromPage, 0);
    EXPECT_EQ(print::currentPrinter().toPage, 0);
    EXPECT_TRUE(dialog.isVisible());
}

} // namespace
