#include "ReportFixture.h"

#include "platform/sys/IniFile.h"
#include "printing/ZMPg1.h"

#include "ui_ZMPg1.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class PrintDialogTest : public ReportFixture {
protected:
    // The order matters: the base fixture provides the folders, the layouts are written into them,
    // and the cover row has to exist before the table is opened and searched for its key.
    void SetUp() override
    {
        ReportFixture::SetUp();
        WriteMissingDefaultLayouts(folders.reports);
        IniFile(AppFolders::iniFilePath())
            .writeFolder(QStringLiteral("Path"), QStringLiteral("RepDir"), folders.reports);
        // The first three slots cover three situations: a layout the default kind can print, a
        // layout of another kind, and a name with no file behind it.
        setCover({{"fPPat1", QStringLiteral("見積書")},
                  {"fPPat2", QStringLiteral("原価明細書")},
                  {"fPPat3", QStringLiteral("ありません")},
                  {"fPPatNo", QStringLiteral("1")},
                  {"fKMei", QStringLiteral("倉庫改修工事")},
                  {"fKin", 6000.0}});
        addLevel(0, 0);
        // Six lines of quantity 1 at 1000 make the 6000 of fKin, the amount looked for later as
        // ¥6,000 in the PDF text.
        for (int i = 1; i <= 6; ++i)
            addLine(0, i, QStringLiteral("品名%1").arg(i), 1, 1000);
        cover.SetDatabaseName(folders.work);
        cover.SetTableName(QStringLiteral("Z9KENMEI.DB"));
        cover.Open();
        ASSERT_TRUE(cover.FindKey({key}));
        print::currentPrinter().name = print::pdfPrinterName();
        print::currentPrinter().pageSize = QPageSize(QPageSize::A4);
        // Replaces the preview window: the hook notes the number of pages and returns whether the
        // user chose to print from the preview. It captures the fixture, so TearDown has to put
        // the earlier hook back before the fixture goes away.
        previous = TFrmQr0::setPreviewShower([this](const QStringList &offsets, const TFrmQr0 &) {
            previewPages = int(offsets.size());
            return printFromPreview;
        });
    }

    void TearDown() override
    {
        TFrmQr0::setPreviewShower(previous);
        // The current printer is shared by the whole process; an output file left set would carry
        // over into the next test.
        print::currentPrinter().outputFile.clear();
        cover.Close();
        ReportFixture::TearDown();
    }

    EstimatePrintTarget target()
    {
        EstimatePrintTarget t;
        t.estimate = estimate();
        // The slash and the colon are there on purpose, for the test that turns the caption into a
        // file name.
        t.estimate.caption = QStringLiteral("見積/テスト:1");
        // The dialog gets a pointer to the fixture's table and a callback into the fixture, so
        // neither may be used after the test has ended.
        t.cover = &cover;
        t.showPrintDate = [this](const QString &text) { printDate = text; };
        return t;
    }

    QString coverText(const char *field)
    {
        // The record is read again first, because the row may have been changed since the table
        // last fetched it.
        cover.Refresh();
        return cover.FieldByName(field).AsString();
    }

    Table cover;
    TFrmQr0::PreviewShower previous;
    // -1 means that the preview was not reached, which keeps it apart from a preview of zero
    // pages.
    int previewPages = -1;
    bool printFromPreview = false;
    QString printDate;
};

TEST_F(PrintDialogTest, ListsTheSlotsAndFollowsTheChosenOne)
{
    TFrmPg1 dialog(target());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("見積書 印刷"));
    EXPECT_EQ(dialog.SlotTexts().mid(0, 4),
              (QStringList {QStringLiteral("1 見積書"), QStringLiteral("2 原価明細書"),
                            QStringLiteral("3 ありません"), QStringLiteral("4")}));
    // Slots are numbered from 1 in the texts and the cover but from 0 in the list, so the stored
    // "1" selects row 0.
    EXPECT_EQ(dialog.SelectedSlot(), 0);
    EXPECT_TRUE(dialog.ui->BtnPrt->isEnabled());
    EXPECT_TRUE(dialog.ui->BtnPre->isEnabled());
    EXPECT_EQ(dialog.ui->LbKind->text(), QStringLiteral("見積書"));
    EXPECT_EQ(dialog.ui->LbKami->text(), QStringLiteral("A4"));
    EXPECT_EQ(dialog.RepGrd1[0][1], QStringLiteral(".rp6"));

    // A layout of another kind shows its kind and paper but does not print here.
    dialog.ui->ListBox1->setCurrentRow(1);
    EXPECT_FALSE(dialog.ui->BtnPrt->isEnabled());
    // The label's wording differs from the slot's name in its last character: it describes the
    // kind of the layout and does not repeat the file name.
    EXPECT_EQ(dialog.ui->LbKind->text(), QStringLiteral("原価明細表"));
    EXPECT_EQ(dialog.ui->LbKami->text(), QStringLiteral("A4横"));
    // A missing file: nothing to show, Delete still possible.
    dialog.ui->ListBox1->setCurrentRow(2);
    EXPECT_TRUE(dialog.ui->LbKind->text().isEmpty());
    EXPECT_TRUE(dialog.ui->BtnDel->isEnabled());
    dialog.ui->BtnDel->click();
    // Deleting empties the slot but keeps its number, so the slots after it do not move up. With
    // nothing left to delete, the button goes grey.
    EXPECT_EQ(dialog.SlotTexts()[2], QStringLiteral("3"));
    EXPECT_FALSE(dialog.ui->BtnDel->isEnabled());

    // Image output renames Print and disables Preview.
    dialog.ui->ListBox1->setCurrentRow(0);
    dialog.ui->cbOut->click();
    EXPECT_EQ(dialog.ui->BtnPrt->text(), QStringLiteral("出力(&P)"));
    EXPECT_FALSE(dialog.ui->BtnPre->isEnabled());
    dialog.ui->cbOut->click();
    EXPECT_TRUE(dialog.ui->BtnPre->isEnabled());

    // OK stores the slots in the cover; Cancel would not.
    dialog.ui->BtnOk->click();
    // The deletion made in the list arrives in the cover with OK, and the neighbouring slot is
    // stored unchanged.
    EXPECT_TRUE(coverText("fPPat3").isEmpty());
    EXPECT_EQ(coverText("fPPat2"), QStringLiteral("原価明細書"));
}

// A slot clicked with the mouse is chosen as one chosen with the keys: the click selects the
// row only after making it current.
TEST_F(PrintDialogTest, ASlotClickedWithTheMouseIsChosen)
{
    setCover({{"fGPatNo", QString()}});
    cover.Refresh();
    TFrmPg1 dialog(target());
    // The kind is set before show, since the choice of slot on opening depends on it.
    dialog.PrintKind = QLatin1Char('3');
    dialog.show();
    QListWidget *list = dialog.ui->ListBox1;
    // Item rectangles are in viewport coordinates, so the click goes to the viewport, not to the
    // list widget. Row 0 is clicked first because row 1 is the slot chosen on opening, and
    // clicking it straight away would change nothing.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    ASSERT_EQ(dialog.SelectedSlot(), 0);
    EXPECT_FALSE(dialog.ui->BtnPrt->isEnabled());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(dialog.SelectedSlot(), 1);
    // The cost layout that the default kind refuses in slot 2 can be printed here, as the kind is
    // now '3'.
    EXPECT_TRUE(dialog.ui->BtnPrt->isEnabled());
    EXPECT_TRUE(dialog.ui->BtnDel->isEnabled());
    EXPECT_EQ(dialog.ui->LbKind->text(), QStringLiteral("原価明細表"));
}

// The last slot of the kind is chosen on opening when it can print, else the first that can;
// none when no slot can.
TEST_F(PrintDialogTest, LastSlotOfTheKindSelectsOnOpening)
{
    struct Case {
        const char *kind;
        const char *stored;
        int slot;
    };
    // For kind 1 this leaves slot 10 as the sole printable one: slot 1 is empty, slot 2 is of
    // another kind and slot 3 has no file. An empty, unusable or unprintable stored slot therefore
    // has to end at row 9.
    setCover({{"fPPat10", QStringLiteral("見積書")}, {"fPPat1", QString()}});
    for (const Case &c : {Case {"1", "A", 9}, Case {"1", "0", 9}, Case {"1", "", 9},
                          Case {"1", "3", 9}, Case {"3", "2", 1}, Case {"5", "", -1}}) {
        // Kind 1 remembers its slot in fPPatNo, the other kinds tried here in fGPatNo.
        setCover({{c.kind[0] == '1' ? "fPPatNo" : "fGPatNo", QString::fromLatin1(c.stored)}});
        cover.Refresh();
        TFrmPg1 dialog(target());
        dialog.PrintKind = QChar::fromLatin1(c.kind[0]);
        dialog.show();
        EXPECT_EQ(dialog.SelectedSlot(), c.slot) << c.kind << " " << c.stored;
        if (c.slot < 0) {
            EXPECT_FALSE(dialog.ui->BtnPre->isEnabled());
        }
    }
}

TEST_F(PrintDialogTest, RegisteringAKnownNameIsRefused)
{
    TFrmPg1 dialog(target());
    dialog.show();
    dialog.ui->ListBox1->setCurrentRow(3);
    dialogs.fileAnswers.append(
        ui::ScriptedDialogs::FileAnswer {folders.reports + QStringLiteral("原価明細書.rp6")});
    dialog.ui->Button6->click();
    // The name already sits in slot 2, so the dialog reports it and slot 4 stays empty. The second
    // file is not registered yet and goes into the slot, and the kind label follows at once.
    EXPECT_EQ(dialogs.boxTexts(),
              QStringList {QStringLiteral("\r\n原価明細書は既に登録されています")});
    EXPECT_EQ(dialog.SlotTexts()[3], QStringLiteral("4"));
    dialogs.fileAnswers.append(
        ui::ScriptedDialogs::FileAnswer {folders.reports + QStringLiteral("発注書.rp6")});
    dialog.ui->Button6->click();
    EXPECT_EQ(dialog.SlotTexts()[3], QStringLiteral("4 発注書"));
    EXPECT_EQ(dialog.ui->LbKind->text(), QStringLiteral("発注書"));
}

// A slot name stored in an estimate file is a base name looked up in the report folder: an
// absolute name or one climbing out of the folder never reaches a layout elsewhere.
TEST_F(PrintDialogTest, SlotNamesAreLookedUpInTheReportFolderOnly)
{
    const QString elsewhere = testsupport::freshDir(QStringLiteral("elsewhere")) + u'/';
    // The copy outside the report folder is a valid layout, so Preview would become enabled if the
    // stored path were followed.
    QFile::copy(folders.reports + QStringLiteral("見積書.rp6"),
                elsewhere + QStringLiteral("evil.rp6"));
    const QString climbing
        = QDir(folders.reports).relativeFilePath(elsewhere + QStringLiteral("evil"));
    // Confirms the setup: without a leading ../ the second case would not climb out of the folder
    // at all.
    ASSERT_TRUE(climbing.startsWith(QStringLiteral("../")));
    struct Case {
        QString stored;
        bool inReports; // a layout of the base name lies in the report folder
    };
    // The case with a file in the report folder comes last because the copy stays there; placed
    // earlier, it would make the other two printable.
    for (const Case &c : {Case {elsewhere + QStringLiteral("evil"), false}, Case {climbing, false},
                          Case {elsewhere + QStringLiteral("evil"), true}}) {
        if (c.inReports)
            QFile::copy(folders.reports + QStringLiteral("見積書.rp6"),
                        folders.reports + QStringLiteral("evil.rp6"));
        setCover({{"fPPat1", c.stored}, {"fPPatNo", QStringLiteral("1")}});
        cover.Refresh();
        TFrmPg1 dialog(target());
        dialog.show();
        EXPECT_EQ(dialog.SlotTexts()[0], QStringLiteral("1 evil")) << c.stored.toStdString();
        EXPECT_EQ(dialog.ui->BtnPre->isEnabled(), c.inReports) << c.stored.toStdString();
        previewPages = -1;
        // The handler is called directly because click() does nothing on a disabled button, and
        // the cases without a layout must be shown to stop inside the handler too.
        dialog.BtnPreClick(false);
        EXPECT_EQ(previewPages, c.inReports ? 1 : -1) << c.stored.toStdString();
        dialog.ui->BtnOk->click();
        // OK writes back the base name, so the path is gone from the cover afterwards.
        EXPECT_EQ(coverText("fPPat1"), QStringLiteral("evil"));
    }
}

TEST_F(PrintDialogTest, PreviewThenPrintFromThePreview)
{
    TFrmPg1 dialog(target());
    dialog.show();
    dialog.ui->ListBox1->setCurrentRow(0);
    const QString pdf = testsupport::homeDir() + QStringLiteral("/estimate.pdf");
    print::currentPrinter().outputFile = pdf;
    // The preview hook answers with this value, so a single click on Preview goes on to produce
    // the PDF as well.
    printFromPreview = true;
    dialog.ui->BtnPre->click();
    EXPECT_EQ(previewPages, 1);
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    EXPECT_EQ(coverText("fPPatNo"), QStringLiteral("1"));
    // Printing stores the date in the cover and also passes it through the callback to the
    // caller's display.
    EXPECT_FALSE(coverText("fPrDate").isEmpty());
    EXPECT_TRUE(printDate.startsWith(QStringLiteral("印刷　")));
    EXPECT_TRUE(dialog.isVisible());
    // The run has to close this shared table again when it is done.
    EXPECT_FALSE(FrmDbm->TblKbn.Active());
}

// Image output writes the pages into the .emf file named after the caption, made a valid
// file name, and leaves the print date alone.
TEST_F(PrintDialogTest, ImageOutputProposesAValidFileName)
{
    TFrmPg1 dialog(target());
    dialog.show();
    dialog.ui->cbOut->click();
    const QString emf = testsupport::homeDir() + QStringLiteral("/out.emf");
    dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {emf});
    dialog.ui->BtnPrt->click();
    ASSERT_EQ(dialogs.fileDialogs.size(), 1);
    // The slash and the colon of the caption each become an underscore, and the extension is
    // added: 見積/テスト:1 is proposed as 見積_テスト_1.emf.
    EXPECT_EQ(dialogs.fileDialogs[0].fileName, QStringLiteral("見積_テスト_1.emf"));
    EXPECT_GT(QFileInfo(emf).size(), 0);
    EXPECT_TRUE(coverText("fPrDate").isEmpty());
    EXPECT_EQ(previewPages, -1);
}

// A run leaves the dialog open for the next one: its modal loop goes on.
TEST_F(PrintDialogTest, StaysOpenAfterARun)
{
    TFrmPg1 dialog(target());
    dialog.ui->ListBox1->setCurrentRow(0);
    bool openAfterRun = false;
    // The timer fires once exec has started its loop, so the run takes place inside it. The second
    // timer gives the loop another turn before the state is read, and reject then ends exec, which
    // would otherwise not return.
    QTimer::singleShot(0, &dialog, [&] {
        dialog.ui->BtnPre->click();
        QTimer::singleShot(0, &dialog, [&] {
            openAfterRun = dialog.isVisible();
            dialog.reject();
        });
    });
    dialog.exec();
    EXPECT_EQ(previewPages, 1);
    EXPECT_TRUE(openAfterRun);
}

// The default estimate is dated with its submission date, never the day it is printed;
// 「提出日を印刷しない」 leaves the date's figures blank.
TEST_F(PrintDialogTest, DefaultEstimatePrintsTheSubmissionDate)
{
    const QDate today = QDate::currentDate();
    // Both formulas yield a value different from today's, so a printed current date cannot pass
    // for the submission date. December becomes 1 and the 31st becomes 4; a day from 1 to 28
    // exists in every month.
    const int month = today.month() % 12 + 1;
    const int day = today.day() % 28 + 1;
    // The year printed within the era is the difference of the two year fields: 2021 - 2018 = 3.
    setCover({{"fNengo2", QStringLiteral("令和")},
              {"fYY2", 2021},
              {"fWa2", 2018},
              {"fMM2", month},
              {"fDD2", day}});
    const QStringList dated {QStringLiteral("令和"), QStringLiteral("3"),  QStringLiteral("年"),
                             QString::number(month), QStringLiteral("月"), QString::number(day),
                             QStringLiteral("日")};
    // Leaving the date out removes the three figures; the era name and the characters for year,
    // month and day remain.
    const QStringList undated {QStringLiteral("令和"), QStringLiteral("年"), QStringLiteral("月"),
                               QStringLiteral("日")};
    for (const bool leaveOut : {false, true}) {
        TFrmPg1 dialog(target());
        dialog.show();
        dialog.ui->ListBox1->setCurrentRow(0);
        dialog.ui->CbDate->setChecked(leaveOut);
        print::RecordingCanvas canvas;
        // The surface is a local canvas of this pass, so the earlier surface is put back right
        // after the click, before the canvas is destroyed.
        const auto previousSurface = TFrmQr0::setPrintSurface([&] { return &canvas; });
        dialog.ui->BtnPrt->click();
        TFrmQr0::setPrintSurface(previousSurface);
        const QList<QStringList> printed = pages(canvas.log);
        ASSERT_FALSE(printed.isEmpty());
        const QStringList &first = printed[0];
        const QStringList &expected = leaveOut ? undated : dated;
        const qsizetype at = first.indexOf(QStringLiteral("令和"));
        // Compares a run of neighbouring texts starting at the era name, so the order of the parts
        // counts as well as their presence.
        EXPECT_EQ(first.mid(at, expected.size()), expected) << leaveOut;
        EXPECT_FALSE(first.contains(QString::number(today.year()))) << leaveOut;
    }
}

// A job the print system refuses once it is handed over is reported, in the system's words.
TEST_F(PrintDialogTest, ARefusedJobIsReported)
{
    print::currentPrinter().outputFile = testsupport::homeDir() + QStringLiteral("/refused.pdf");
    for (const int status : {0, 0x0506}) {
        // This variable hides the fixture's member of the same name, which still holds the preview
        // hook for TearDown. The hook itself refers to the loop's status and is removed before the
        // next pass.
        const auto previous = print::setHandOverStatus([&](const print::PrinterSetup &setup) {
            EXPECT_EQ(setup.name, print::pdfPrinterName());
            return status;
        });
        // Messages accumulate over the passes, so the list is emptied to see those of this job
        // alone.
        dialogs.boxes.clear();
        TFrmPg1 dialog(target());
        dialog.show();
        dialog.ui->ListBox1->setCurrentRow(0);
        dialog.ui->BtnPrt->click();
        print::setHandOverStatus(previous);
        // Status 0 is the accepted job and must produce no message; the other value is a refusal
        // and must name the printer.
        if (status == 0) {
            EXPECT_TRUE(dialogs.boxTexts().isEmpty());
            continue;
        }
        EXPECT_EQ(dialogs.boxTexts(),
                  QStringList {QStringLiteral(
                      "\r\nﾌﾟﾘﾝﾀ PDF ファイル "
                      "は現在印刷を受け付けていません。\r\n印刷されませんでした。")});
    }
}

// The yen mark before the amounts reads as the yen sign in the PDF's text, as the page shows
// it, not as the backslash whose code Japanese fonts once drew as a yen sign.
TEST_F(PrintDialogTest, TheYenMarkReadsAsTheYenSign)
{
    // The text is extracted by an external program, so the test is skipped where that is not
    // installed.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const QString pdf = testsupport::homeDir() + QStringLiteral("/yen.pdf");
    print::currentPrinter().outputFile = pdf;
    TFrmPg1 dialog(target());
    dialog.show();
    dialog.ui->ListBox1->setCurrentRow(0);
    dialog.ui->BtnPrt->click();
    QProcess p;
    // Reads page 1 alone and, through the final "-", writes the text to standard output as UTF-8,
    // so that the yen sign can be compared directly.
    p.start(pdftotext,
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"),
             QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf,
             QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("¥6,000"))) << text.toStdString();
    EXPECT_FALSE(text.contains(u'\\')) << text.toStdString();
}

TEST_F(PrintDialogTest, MissingLayoutFileAtRunTime)
{
    TFrmPg1 dialog(target());
    dialog.show();
    // The file disappears after the dialog has enabled its buttons for it. The click therefore
    // gets through, and it is the run that has to notice the missing layout, report it and stop
    // before the preview.
    QFile::remove(folders.reports + QStringLiteral("見積書.rp6"));
    dialog.ui->BtnPre->click();
    EXPECT_EQ(dialogs.boxTexts(), QStringList {QStringLiteral("\r\nﾚﾎﾟｰﾄﾌｧｲﾙが見つかりません")});
    EXPECT_EQ(previewPages, -1);
}

} // namespace
