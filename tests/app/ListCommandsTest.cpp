/*
 * Drives list commands of the main window from menu action to finished PDF. The fixture fills
 * temporary master tables, writes the report layouts and makes the PDF printer the current one; a
 * test then names the output file, triggers the action and works the modal dialog from a timer
 * callback. Results are judged from outside: the dialog's caption and controls, the size and page
 * format of the PDF, and the message boxes the fixture recorded. The current printer is shared by
 * the test and the dialogs, so the output file must be named before the command runs, and the
 * fixture puts the old setup back afterwards.
 */
#include "app/ZMmain.h"
#include "estimate/EstimateFixture.h"

#include "platform/print/Printer.h"
#include "platform/print/PrinterList.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/IniFile.h"
#include "printing/DefaultLayouts.h"
#include "printing/ZMPg2.h"
#include "printing/ZMPg3.h"

#include "ui_ZMPg2.h"
#include "ui_ZMPg3.h"

#include <QAction>
#include <QRegularExpression>
#include <QTimer>

#include <functional>
#include <vector>

// The forms the fixtures use: made for this program only when one of its own files names them.
#include "ui_ZM50Mis.h"

namespace {

// The lists of the 帳票 menu, opened and printed to PDF files through their commands.
class ListCommandsTest : public EstimateFixtureOn<TFrmMain> {
protected:
    // The base goes first because the folders used below come from it.
    void SetUp() override
    {
        EstimateFixtureOn::SetUp();
        WriteMissingDefaultLayouts(folders.reports);
        // The reports folder is entered in the ini file as RepDir, so the layouts just written and
        // the setting point to the same place.
        IniFile(AppFolders::iniFilePath())
            .writeString(QStringLiteral("Path"), QStringLiteral("RepDir"), folders.reports);
        // The copy must be taken before the lines below change the setup, or TearDown would put
        // the test's own values back.
        saved = print::currentPrinter();
        print::currentPrinter().name = print::pdfPrinterName();
        print::currentPrinter().pageSize = QPageSize(QPageSize::A4);
        print::currentPrinter().orientation = QPageLayout::Portrait;
        fixtureMasters();
    }

    // The printer setup lives outside the fixture, so without this a later test would inherit the
    // PDF printer and its last output file.
    void TearDown() override
    {
        print::currentPrinter() = saved;
        EstimateFixtureOn::TearDown();
    }

    // A record or two in every master a list prints.
    void fixtureMasters() const
    {
        // This master gets forty rows, 担当者1 to 担当者40, where the tables below get one each, so its
        // list is much the longest.
        for (int i = 1; i <= 40; ++i)
            addRow(folders.masters, QStringLiteral("Z6TNT.DB"),
                   {{"fTanCD", i}, {"fTMei", QStringLiteral("担当者%1").arg(i)}});
        const std::pair<const char *, QVariantMap> rows[] = {
            {"Z6BCO.DB", {{"fBikCD", 1}, {"fBikou", QStringLiteral("別途工事")}}},
            {"Z6KOM.DB", {{"fCD", 1}, {"fMei", QStringLiteral("仮設工事")}}},
            {"Z6TANI.DB", {{"fCode", 1}, {"fMei", QStringLiteral("ｍ")}}},
            {"Z8TIS.DB",
             {{"fTeiCD", 1},
              {"fTei1", QStringLiteral("山田建設株式会社")},
              {"fHasu", 3},
              {"fAdd1", QStringLiteral("東京都千代田区")}}},
            {"Z9FUK.DB",
             {{"fCD", 1}, {"fMei", QStringLiteral("複合一")}, {"fSiki1", QStringLiteral("A*B")}}},
            {"Z9KIS.DB",
             {{"fCD1", 100},
              {"fCD2", 1010},
              {"fMei", QStringLiteral("計算一")},
              {"fSyuTai", 2},
              {"fKeiKu", 3}}},
            {"Z7HINCD.DB",
             {{"fCD", 99},
              {"fMei", QStringLiteral("材料")},
              {"fFTanCD", 1},
              {"fKakeMei1", QStringLiteral("歩掛一")}}},
            {"Z6HAT.db", {{"fCD", 1}, {"fMei", QStringLiteral("丸三商店")}}},
            {"Z8SYA.db", {{"fCD", 1}, {"fMei1", QStringLiteral("自社一")}}},
            {"Z8GRP.DB", {{"fCD", 1}, {"fMei", QStringLiteral("グループ一")}}},
        };
        for (const auto &[table, values] : rows)
            addRow(folders.masters, QString::fromLatin1(table), values);
        addRow(folders.items, QStringLiteral("Z9HIMST.DB"),
               {{"fCD", 1}, {"fHinsyu", 1}, {"fMei", QStringLiteral("分類一")}});
        // Item 1001 is a set and item 1002 its part: the Z9HINSET row below ties them together
        // through fCD 1001 and fHinCD 1002, so both codes must stay in step with it.
        addRow(folders.items, QStringLiteral("Z9HINMEI.DB"),
               {{"fCD", 1001},
                {"fMei", QStringLiteral("セット一")},
                {"fSetFlg", QStringLiteral("1")},
                {"fTani", QStringLiteral("式")},
                {"fTanka", 12000}});
        addRow(folders.items, QStringLiteral("Z9HINMEI.DB"),
               {{"fCD", 1002}, {"fMei", QStringLiteral("砂")}, {"fTanka", 3500}});
        addRow(folders.items, QStringLiteral("Z9HINSET.DB"),
               {{"fCD", 1001}, {"fGyo", 1}, {"fHinCD", 1002}, {"fbai", 1.5}, {"fKu1", 0}});
    }

    // Runs the main window's command; the dialog it shows modally is handed to the test.
    template<class Dialog>
    void runShowing(const QString &command, const std::function<void(Dialog &)> &use)
    {
        // Commands are found by object name. A failed ASSERT here leaves only this helper; the
        // calling test goes on with its next statement.
        QAction *item = main->findChild<QAction *>(command);
        ASSERT_NE(item, nullptr) << command.toStdString();
        ASSERT_TRUE(item->isEnabled()) << command.toStdString();
        bool shown = false;
        // The timer has to be queued before the trigger, because the trigger does not return while
        // the modal dialog is open. The dialog's own event loop then fires it.
        QTimer::singleShot(0, [&] {
            if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
                shown = true;
                use(*dialog);
                // Closing the dialog ends its event loop and lets the trigger return. It is
                // reached even when an ASSERT inside the callback fails, as that returns from the
                // callback alone.
                dialog->reject();
            }
        });
        item->trigger();
        // This also fails when a modal window of another class came up, since the cast above then
        // gives null.
        EXPECT_TRUE(shown) << command.toStdString();
    }

    // The PDF file of a printed list; with ZM_SHOTS set it is kept there to be looked at.
    QString printedTo(const QString &name)
    {
        // Besides returning the path it redirects the current printer, so the next job goes to
        // this file.
        const QString pdf = files + name + QStringLiteral(".pdf");
        print::currentPrinter().outputFile = pdf;
        return pdf;
    }
    static void keep(const QString &pdf)
    {
        const QByteArray folder = qgetenv("ZM_SHOTS");
        // QFile::copy does not overwrite: a file of the same name already in the folder stays as
        // it is.
        if (!folder.isEmpty())
            QFile::copy(pdf, QString::fromLocal8Bit(folder) + u'/' + QFileInfo(pdf).fileName());
    }

    // The page size of the PDF's first page, in points.
    static QSizeF firstPageSize(const QString &pdf)
    {
        // The raw bytes are searched as Latin-1, which maps each byte to one character, so binary
        // parts of the PDF do no harm. A box written "/MediaBox [0 0 595 842]" gives 595 x 842;
        // without a match the size is an invalid QSizeF.
        const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"))
                  .match(QString::fromLatin1(bytesOf(pdf)));
        return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
    }

    print::PrinterSetup saved;
};

// 品名ﾏｽﾀ prints the item master through its layout.
TEST_F(ListCommandsTest, TheItemListPrintsFromItsCommand)
{
    const QString pdf = printedTo(QStringLiteral("list04"));
    runShowing<TFrmPg2>(QStringLiteral("K3"), [](TFrmPg2 &dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("品名ﾏｽﾀ 印刷"));
        ASSERT_GT(dialog.ui->ListBox1->count(), 0);
        dialog.ui->BtnPrt->click();
    });
    // A missing file also has size 0 here, so this covers both no output and empty output.
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    keep(pdf);
}

// Every list of kinds 5 … 19 opens under its caption and prints; the customer and item-kind
// lists print their B4 form across the paper for that job only.
TEST_F(ListCommandsTest, EveryMasterListPrintsFromItsCommand)
{
    // The order is that of the kinds: entry kind - 5 belongs to a kind, so 5 takes the first
    // caption and 19 the fifteenth.
    const char *captions[]
        = {"担当者ﾏｽﾀ 印刷", "備考ﾏｽﾀ 印刷",          "工事項目ﾏｽﾀ 印刷", "単位ﾏｽﾀ 印刷",
           "提出先ﾏｽﾀ 印刷", "複合単価式ﾏｽﾀ 印刷",    "計算式ﾏｽﾀ 印刷",   "条件名ﾏｽﾀ 印刷",
           "品種ﾏｽﾀ 印刷",   "明細印刷ﾍｯﾀﾞﾌｧｲﾙ 印刷", "ｾｯﾄ品番ﾏｽﾀ 印刷",  "発注先ﾏｽﾀ 印刷",
           "自社名ﾏｽﾀ 印刷", "分類ﾏｽﾀ 印刷",          "ｸﾞﾙｰﾌﾟ名ﾏｽﾀ 印刷"};
    for (int kind = 5; kind <= 19; ++kind) {
        SCOPED_TRACE(kind);
        // Kinds 9 and 13 are 提出先ﾏｽﾀ and 品種ﾏｽﾀ. They run twice, first with the dialog's default
        // paper and then with B4; the other kinds run once.
        const bool oneColumn = kind == 9 || kind == 13;
        const std::vector<bool> forms = oneColumn ? std::vector {false, true} : std::vector {false};
        for (const bool b4 : forms) {
            // Each run has its own file, for example list07.pdf or list09B4.pdf, so the size check
            // cannot be met by the output of an earlier run.
            const QString pdf = printedTo(
                QStringLiteral("list%1%2").arg(kind, 2, 10, QChar(u'0')).arg(b4 ? "B4" : ""));
            runShowing<TFrmPg3>(QStringLiteral("MnList%1").arg(kind), [&](TFrmPg3 &dialog) {
                EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(captions[kind - 5]));
                EXPECT_EQ(dialog.ui->GroupBox2->isVisible(), !oneColumn);
                if (b4)
                    dialog.ui->RgPaper11->setChecked(true);
                else if (!oneColumn)
                    dialog.ui->Edit3->setText(QStringLiteral("3"));
                dialog.ui->BtnPrt->click();
            });
            ASSERT_GT(QFileInfo(pdf).size(), 0);
            const QSizeF page = firstPageSize(pdf);
            // The page must be wider than high exactly in the B4 runs. As the plain kinds that
            // follow a B4 run are checked too, a landscape setting left behind would show up here.
            EXPECT_EQ(page.width() > page.height(), b4) << page.width() << "x" << page.height();
            keep(pdf);
        }
    }
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    // The printer keeps the user's paper and orientation.
    EXPECT_EQ(print::currentPrinter().pageSize.id(), QPageSize::A4);
    EXPECT_EQ(print::currentPrinter().orientation, QPageLayout::Portrait);
}

} // namespace
