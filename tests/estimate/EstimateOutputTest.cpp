#include "EstimateFixture.h"

#include "XlsReader.h"
#include "exchange/ui/ZMExpHat.h"
#include "exchange/ui/ZMExpZai.h"
#include "platform/mail/Mail.h"
#include "platform/sys/AppFolders.h"
#include "platform/text/Cp932.h"
#include "platform/ui/Fonts.h"
#include "spreadsheet/ui/ExpExl.h"

#include "ui_ZM50Mis.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>

namespace {

class EstimateOutputTest : public EstimateFixture {
protected:
    // Presses the named button of the next modal dialog once it shows.
    template<class Dialog>
    void pressWhenShown(const char *button, std::function<void(Dialog &)> look = {})
    {
        QTimer::singleShot(0, [this, button, look] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            shown = dialog != nullptr;
            if (!dialog)
                return;
            if (look)
                look(*dialog);
            if (auto *b = dialog->template findChild<QPushButton *>(QString::fromLatin1(button)))
                b->click();
        });
    }
    bool shown = false;

    // Runs the step on the next modal dialog of that class once it shows.
    template<class Dialog>
    static void whenShown(std::function<void(Dialog &)> step)
    {
        QTimer::singleShot(0, [step] {
            if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget()))
                step(*dialog);
        });
    }
    template<class W>
    static W *child(QWidget &parent, const char *name)
    {
        return parent.findChild<W *>(QString::fromLatin1(name));
    }
    static void click(QWidget &parent, const char *name)
    {
        if (auto *button = child<QPushButton>(parent, name))
            button->click();
    }

    TFrmMis *estimateWithLines()
    {
        TFrmMis *window = NewEstimate(*FrmDbm);
        addLine(window, 0, 1,
                {{"fHinCD", QStringLiteral("1001")},
                 {"fMei", QStringLiteral("型枠")},
                 {"fMSu", QStringLiteral("2")},
                 {"fMTan", QStringLiteral("1500")},
                 {"fKin", QStringLiteral("3000")},
                 {"fGyoKu", 0}});
        writeCover(window, "fKin", 3000.0);
        writeCover(window, "fMisNo2", QStringLiteral("No.77"));
        return window;
    }
    static QString choicesFile()
    {
        return AliasDir(QStringLiteral("ZMROINI7")) + QStringLiteral("ExpMei50.dat");
    }
};

// ｴｸｾﾙﾌｧｲﾙ出力 posts the cover being edited, asks for the file under the window's caption
// and writes the estimate's workbook.
TEST_F(EstimateOutputTest, SpreadsheetOutputWritesThePostedEstimate)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    addLine(window, 0, 1,
            {{"fHinCD", QStringLiteral("1001")},
             {"fMei", QStringLiteral("型枠")},
             {"fMSu", QStringLiteral("2")},
             {"fMTan", QStringLiteral("1500")},
             {"fKin", QStringLiteral("3000")},
             {"fGyoKu", 0}});
    window->Document().TblKen.Edit();
    window->Document().TblKen.FieldByName("fHyodai").SetAsString(QStringLiteral("御見積書"));
    QAction *command = window->Item("N16");
    ASSERT_TRUE(command->isEnabled());
    const QString path = files + QStringLiteral("見積.xls");
    dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {path});
    pressWhenShown<TFrExpExl>("BtOk");
    command->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(window->Document().TblKen.State(), DataSetState::Browse);
    ASSERT_EQ(dialogs.fileDialogs.size(), 1);
    EXPECT_EQ(dialogs.fileDialogs[0].fileName, window->windowTitle());
    EXPECT_EQ(dialogs.fileDialogs[0].defaultExt, QStringLiteral("xls"));
    const xlsread::File file = xlsread::readFile(path);
    ASSERT_TRUE(file.ok()) << file.problems.join(u'\n').toStdString();
    const sheet::Worksheet &sheet = file.book->sheet(0);
    QStringList texts;
    for (int row = 1; row <= sheet.lastRow(); ++row) {
        for (int column = 1; column <= sheet.lastColumn(); ++column)
            texts.append(sheet.displayText(row, column));
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("御見積書")));
    EXPECT_TRUE(texts.contains(QStringLiteral("型枠")));
    EXPECT_TRUE(texts.contains(QStringLiteral("3,000")));
}

// Cancelling the dialog writes nothing, not even the options.
TEST_F(EstimateOutputTest, CancelledSpreadsheetOutputWritesNothing)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    pressWhenShown<TFrExpExl>("BtCancel");
    window->Item("N16")->trigger();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(dialogs.fileDialogs.isEmpty());
    EXPECT_FALSE(QFile::exists(SheetOptionsFile()));
}

// 見積書ﾃｷｽﾄ出力: the chosen kind's extension is added to a name typed without one; the
// choices are saved after the export, not after a cancelled file dialog.
TEST_F(EstimateOutputTest, TextExportThroughItsCommand)
{
    TFrmMis *window = estimateWithLines();
    QAction *command = window->Item("MnExp");
    ASSERT_TRUE(command->isEnabled());

    dialogs.fileAnswers.append(std::nullopt);
    whenShown<TFrmExp>([](TFrmExp &dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("見積書ﾃｷｽﾄ出力設定"));
        child<QRadioButton>(dialog, "rKind2")->setChecked(true);
        click(dialog, "BtnOk"); // cancelled: the dialog stays
        EXPECT_TRUE(dialog.isVisible());
        click(dialog, "Button1");
    });
    command->trigger();
    EXPECT_FALSE(QFile::exists(choicesFile()));
    EXPECT_FALSE(QFile::exists(files + QStringLiteral("est.htm")));

    for (const auto &[kind, name] : std::initializer_list<std::pair<const char *, const char *>> {
             {"rKind2", "est.htm"}, {"rKind1", "est.csv"}}) {
        dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {files + QStringLiteral("est")});
        whenShown<TFrmExp>([kind](TFrmExp &dialog) {
            child<QRadioButton>(dialog, kind)->setChecked(true);
            click(dialog, "BtnOk");
        });
        command->trigger();
        EXPECT_TRUE(QFile::exists(files + QString::fromLatin1(name))) << name;
    }
    EXPECT_EQ(dialogs.fileDialogs.last().defaultExt, QStringLiteral("csv"));
    QFile csv(files + QStringLiteral("est.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = cp932::toUnicode(csv.readAll()).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.value(0), QStringLiteral("No.77")); // the first cover item
    EXPECT_TRUE(lines.filter(QStringLiteral("型枠")).size() == 1);
    ASSERT_TRUE(QFile::exists(choicesFile()));
    QFile choices(choicesFile());
    ASSERT_TRUE(choices.open(QIODevice::ReadOnly));
    EXPECT_TRUE(choices.readLine().startsWith("1,1"));
}

// The chosen lists: a field already chosen is not added again, whatever its label; deleting
// the only item leaves a blank row numbered 1 and 項目削除 disabled.
TEST_F(EstimateOutputTest, ChosenListsOfTheExportDialog)
{
    TFrmMis *window = estimateWithLines();
    whenShown<TFrmExp>([](TFrmExp &dialog) {
        auto *offered = child<QTableWidget>(dialog, "InGrd2");
        auto *chosen = child<QTableWidget>(dialog, "ExpGrd2");
        EXPECT_EQ(offered->rowCount(), 39);
        EXPECT_EQ(chosen->rowCount(), 39);
        offered->setCurrentCell(0, 0);
        click(dialog, "BtnAdd");
        EXPECT_EQ(chosen->rowCount(), 39);
        while (chosen->rowCount() > 1) {
            chosen->setCurrentCell(0, 1);
            click(dialog, "BtnDel");
        }
        chosen->setCurrentCell(0, 1);
        click(dialog, "BtnDel");
        EXPECT_EQ(chosen->rowCount(), 1);
        EXPECT_EQ(chosen->item(0, 0)->text(), QStringLiteral("1"));
        EXPECT_EQ(chosen->item(0, 1)->text(), QString());
        EXPECT_FALSE(child<QPushButton>(dialog, "BtnDel")->isEnabled());
        click(dialog, "BtnAdd");
        EXPECT_EQ(chosen->rowCount(), 1);
        EXPECT_EQ(chosen->item(0, 1)->text(), QStringLiteral("見積No."));
        EXPECT_TRUE(child<QPushButton>(dialog, "BtnDel")->isEnabled());
        // The line page offers the line table's fields, the supplier's name after its code.
        auto *lines = child<QTableWidget>(dialog, "InGrd1");
        EXPECT_EQ(lines->rowCount(), 62);
        EXPECT_EQ(lines->item(0, 0)->text(), QStringLiteral("工事項目No"));
        EXPECT_EQ(lines->item(39, 0)->text(), QStringLiteral("発注先名"));
        click(dialog, "Button1");
    });
    window->Item("MnExp")->trigger();
    EXPECT_FALSE(QFile::exists(choicesFile()));
}

// Every label shows whole in both lists of both pages, and every row number in the grip, with
// the fonts this system has (提出先ｸﾞﾙｰﾌﾟNo. is the widest cover label).
TEST_F(EstimateOutputTest, TheExportListsShowEveryLabelAndRowNumberWhole)
{
    ui::fonts::installSubstitutions(); // as the program does
    TFrmMis *window = estimateWithLines();
    whenShown<TFrmExp>([](TFrmExp &dialog) {
        const auto room = [](const QTableWidget *grid, int column) {
            const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
            return grid->columnWidth(column) - 1 - 2 * margin;
        };
        for (const char *page : {"TabSheet1", "TabSheet2"}) {
            child<QTabWidget>(dialog, "PgCtrl1")->setCurrentWidget(child<QWidget>(dialog, page));
            QApplication::processEvents();
            const bool cover = page == std::string_view("TabSheet1");
            auto *offered = child<QTableWidget>(dialog, cover ? "InGrd2" : "InGrd1");
            auto *chosen = child<QTableWidget>(dialog, cover ? "ExpGrd2" : "ExpGrd1");
            const QFontMetricsF metrics(offered->font());
            for (int r = 0; r < offered->rowCount(); ++r) {
                const QString label = offered->item(r, 0)->text();
                EXPECT_LE(metrics.horizontalAdvance(label), room(offered, 0)) << page << r;
                EXPECT_LE(metrics.horizontalAdvance(label), room(chosen, 1)) << page << r;
            }
            const QHeaderView *grip = chosen->verticalHeader();
            const int margin = grip->style()->pixelMetric(QStyle::PM_HeaderMargin);
            EXPECT_LE(
                QFontMetricsF(grip->font()).horizontalAdvance(QString::number(chosen->rowCount()))
                    + 2 * margin,
                grip->width())
                << page;
        }
        click(dialog, "Button1");
    });
    window->Item("MnExp")->trigger();
}

// 送信 with the attachment: an unchanged saved estimate goes as its file, unsaved.
TEST_F(EstimateOutputTest, SendAttachesTheSavedEstimate)
{
    mail::RecordingClient client;
    TFrmMis *window = estimateWithLines();
    const QString path = files + QStringLiteral("見積.zk7");
    ASSERT_EQ(saveAs(window, path), TFrmMis::SaveResult::Saved);
    const int fileDialogs = int(dialogs.fileDialogs.size());
    const QByteArray before = bytesOf(path);
    whenShown<TFrSelMail>([](TFrSelMail &select) {
        EXPECT_TRUE(select.Attachment());
        whenShown<TFrDummy>([](TFrDummy &prompt) { click(prompt, "Button1"); });
        click(select, "Button1");
    });
    window->Item("Send1")->trigger();
    ASSERT_EQ(client.composed.size(), 1);
    EXPECT_EQ(client.composed[0].attachment, path);
    EXPECT_EQ(client.composed[0].subject, QStringLiteral("No.77"));
    EXPECT_EQ(dialogs.fileDialogs.size(), fileDialogs);
    EXPECT_EQ(bytesOf(path), before);
}

// 送信 with the attachment through the desktop's own launchers: a launcher that ends with a
// failure (xdg-email's 3: no mail program) says the mail program failed; with neither
// xdg-email nor xdg-open the "mailto:" address fails, and nothing asks the user to attach the
// file to a mail that never opened.
TEST_F(EstimateOutputTest, ASendThatFailsSaysOnlyThatItFailed)
{
    TFrmMis *window = estimateWithLines();
    const QString path = files + QStringLiteral("見積.zk7");
    ASSERT_EQ(saveAs(window, path), TFrmMis::SaveResult::Saved);
    const struct SearchPath {
        QByteArray kept = qgetenv("PATH");
        ~SearchPath() { qputenv("PATH", kept); }
    } searchPath;
    const struct {
        const char *name;
        const char *xdgEmail; // the launcher's script; none: not on the PATH
        QStringList boxes;
    } cases[] = {
        {"NoMailProgram", "exit 3", {QStringLiteral("MAPIﾛｸﾞｵﾝ ｴﾗｰ")}},
        {"Refused", "exit 4", {QStringLiteral("MAPIﾛｸﾞｵﾝ ｴﾗｰ")}},
        {"Composed", "exit 0", {}},
        {"NoLauncher", nullptr, {QStringLiteral("メール送信に失敗しました。")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString bin = testsupport::freshDir(QStringLiteral("bin-") + QLatin1String(c.name));
        if (c.xdgEmail) {
            QFile script(bin + QStringLiteral("/xdg-email"));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(QByteArray("#!/bin/sh\n") + c.xdgEmail + "\n");
            script.close();
            script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        }
        qputenv("PATH", bin.toLocal8Bit());
        dialogs.boxes.clear();
        whenShown<TFrSelMail>([](TFrSelMail &select) {
            select.SetAttachment(true);
            whenShown<TFrDummy>([](TFrDummy &prompt) { click(prompt, "Button1"); });
            click(select, "Button1");
        });
        window->Item("Send1")->trigger();
        qputenv("PATH", searchPath.kept);
        EXPECT_EQ(dialogs.boxTexts(), c.boxes);
    }
}

// A new estimate whose name dialog is cancelled sends nothing; the prompt stays open.
TEST_F(EstimateOutputTest, SendOfANewEstimateWaitsForItsName)
{
    mail::RecordingClient client;
    estimateWithLines();
    dialogs.fileAnswers.append(std::nullopt);
    bool promptStayed = false;
    whenShown<TFrSelMail>([&promptStayed](TFrSelMail &select) {
        whenShown<TFrDummy>([&promptStayed](TFrDummy &prompt) {
            click(prompt, "Button1");
            promptStayed = prompt.isVisible();
            click(prompt, "Button2");
        });
        click(select, "Button1");
        click(select, "Button2");
    });
    QAction *button = main->findChild<QAction *>(QStringLiteral("SpMail"));
    ASSERT_TRUE(button->isEnabled());
    button->trigger();
    EXPECT_TRUE(promptStayed);
    EXPECT_TRUE(client.composed.isEmpty());
    EXPECT_TRUE(client.addresses.isEmpty());
}

// 送信 as the body: the mail settings dialog offers the text kinds alone and sends the CSV
// lines in a "mailto:" address; its choices are not saved, and no temporary file stays.
TEST_F(EstimateOutputTest, SendTheCsvAsTheBody)
{
    mail::RecordingClient client;
    TFrmMis *window = estimateWithLines();
    const QStringList before = QDir::temp().entryList({QStringLiteral("ZRO*")});
    whenShown<TFrSelMail>([](TFrSelMail &select) {
        select.SetAttachment(false);
        whenShown<TFrmExp>([](TFrmExp &settings) {
            EXPECT_EQ(settings.windowTitle(), QStringLiteral("ﾒｰﾙ送信設定"));
            EXPECT_FALSE(child<QPushButton>(settings, "BtnOk")->isVisible());
            EXPECT_FALSE(child<QRadioButton>(settings, "rKind2")->isVisible());
            child<QRadioButton>(settings, "rKind1")->setChecked(true);
            child<QCheckBox>(settings, "CbHyousi")->setChecked(false);
            click(settings, "BtnMail");
        });
        click(select, "Button1");
    });
    window->Item("Send1")->trigger();
    ASSERT_EQ(client.addresses.size(), 1);
    const QString address = client.addresses[0];
    EXPECT_TRUE(address.startsWith(QStringLiteral("mailto:?subject=No.77&body=")));
    const QStringList body
        = QUrl::fromPercentEncoding(address.section(QStringLiteral("&body="), 1).toLatin1())
              .split(QStringLiteral("\r\n"));
    ASSERT_EQ(body.size(), 1); // no cover lines: the one record
    EXPECT_TRUE(body[0].contains(QStringLiteral("型枠")));
    EXPECT_TRUE(body[0].contains(u','));
    EXPECT_FALSE(QFile::exists(choicesFile()));
    EXPECT_EQ(QDir::temp().entryList({QStringLiteral("ZRO*")}), before);
}

// Without a mail program that attaches files, the "mailto:" address goes without the file
// and the user is told where the export lies.
TEST_F(EstimateOutputTest, AttachmentWithoutAMailProgramNamesTheFile)
{
    mail::RecordingClient client;
    client.composes = false;
    TFrmMis *window = estimateWithLines();
    dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {files + QStringLiteral("po")});
    whenShown<TFrmExp>([](TFrmExp &dialog) {
        child<QRadioButton>(dialog, "rKind1")->setChecked(true);
        whenShown<TFrSelMail>([](TFrSelMail &select) {
            select.SetAttachment(true);
            click(select, "Button1");
        });
        click(dialog, "BtnMail");
    });
    window->Item("MnExp")->trigger();
    EXPECT_TRUE(client.composed.isEmpty());
    ASSERT_EQ(client.addresses.size(), 1);
    EXPECT_EQ(client.addresses[0], mail::mailtoUrl(QStringLiteral("No.77"), {}));
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxTexts()[0].contains(files + QStringLiteral("po.csv")));
    EXPECT_TRUE(QFile::exists(files + QStringLiteral("po.csv")));
    EXPECT_TRUE(QFile::exists(choicesFile())); // a mail from the dialog saves its choices
}

class SummaryExportCommandTest : public EstimateOutputTest {
protected:
    // 型枠 and 1,234.5 t of "鉄筋,D13" from the supplier 7 (山田資材), on the summary page.
    TFrmMis *summaryWithSupplier()
    {
        TFrmMis *window = estimateWithLines();
        addRow(folders.masters, QStringLiteral("Z6HAT.db"),
               {{"fCD", 7}, {"fMei", QStringLiteral("山田資材")}});
        addLine(window, 0, 2,
                {{"fHinCD", QStringLiteral("1002")},
                 {"fGyoKu", 0},
                 {"fHinsyu", 100},
                 {"fMei", QStringLiteral("鉄筋,D13")},
                 {"fMSu", QStringLiteral("1234.5")},
                 {"fGSu", QStringLiteral("1234.5")},
                 {"fTani", QStringLiteral("t")},
                 {"fMTan", QStringLiteral("1000")},
                 {"fMGen", QStringLiteral("800")},
                 {"fHatCD", 7}});
        window->Recalculate();
        whenShown<QDialog>([](QDialog &conditions) { conditions.accept(); });
        window->Item("K5")->trigger();
        EXPECT_EQ(window->ui->PgcMis->currentWidget(), window->ui->Tbs4);
        return window;
    }
    static void openFileMenu(TFrmMis *window)
    {
        for (QMenu *menu : window->MergedMenus()) {
            if (menu->objectName() == QLatin1StringView("file1"))
                emit menu->aboutToShow();
        }
    }
    static QStringList linesOf(const QString &path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        QString text = cp932::toUnicode(file.readAll());
        text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }
    // Keeps a picture of the dialog when ZM_SHOTS names a folder.
    static void shot(QWidget &widget, const char *name)
    {
        if (const QString keep = qEnvironmentVariable("ZM_SHOTS"); !keep.isEmpty())
            widget.grab().save(keep + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
    }
};

// 材料集計表ﾃｷｽﾄ出力 is offered on the summary page alone; ﾃｷｽﾄ出力... opens it with the
// summary's 19 line items and 34 cover items, all chosen; 出力 writes the CSV with the cover
// values first and the grid rows after, numbers plain and a name with a comma quoted, saves the
// choices and leaves the dialog open.
TEST_F(SummaryExportCommandTest, SummaryExportThroughItsButton)
{
    TFrmMis *window = summaryWithSupplier();
    openFileMenu(window);
    EXPECT_TRUE(window->Item("MnExp3")->isEnabled());
    EXPECT_FALSE(window->Item("MnExp2")->isEnabled()); // no supplier chosen
    ASSERT_TRUE(window->ui->BtnTxt1->isEnabled());
    const QString choices = AliasDir(QStringLiteral("ZMROINI7")) + QStringLiteral("ExpZai50.dat");
    dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {files + QStringLiteral("zai")});
    bool stayed = false;
    whenShown<TFrmExp3>([&stayed](TFrmExp3 &dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("材料集計表ﾃｷｽﾄ出力"));
        EXPECT_EQ(child<QTableWidget>(dialog, "InGrd1")->rowCount(), 19);
        EXPECT_EQ(child<QTableWidget>(dialog, "ExpGrd1")->rowCount(), 19);
        EXPECT_EQ(child<QTableWidget>(dialog, "InGrd2")->rowCount(), 34);
        EXPECT_TRUE(child<QRadioButton>(dialog, "rKind3")->isEnabled());
        shot(dialog, "summary-export");
        child<QRadioButton>(dialog, "rKind1")->setChecked(true);
        click(dialog, "BtnOk");
        stayed = dialog.isVisible();
        click(dialog, "Button1");
    });
    window->ui->BtnTxt1->click();
    EXPECT_TRUE(stayed);
    EXPECT_EQ(dialogs.fileDialogs.last().defaultExt, QStringLiteral("csv"));
    const QStringList lines = linesOf(files + QStringLiteral("zai.csv"));
    ASSERT_GT(lines.size(), 34);
    EXPECT_EQ(lines[0], QStringLiteral("No.77"));
    const QStringList rebar = lines.filter(QStringLiteral("D13"));
    ASSERT_EQ(rebar.size(), 1);
    EXPECT_TRUE(rebar[0].startsWith(QStringLiteral("1002,\"鉄筋,D13\",1234.5,1234.5,t,1000,")))
        << rebar[0].toStdString();
    EXPECT_TRUE(QFile::exists(choices));

    // The lines page does not offer it.
    window->Item("K2")->trigger();
    openFileMenu(window);
    EXPECT_FALSE(window->Item("MnExp3")->isEnabled());
}

// The mail of the summary export attaches the file it has just written.
TEST_F(SummaryExportCommandTest, SummaryMailAttachesTheExportJustWritten)
{
    mail::RecordingClient client;
    TFrmMis *window = summaryWithSupplier();
    dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {files + QStringLiteral("zai")});
    whenShown<TFrmExp3>([](TFrmExp3 &dialog) {
        child<QRadioButton>(dialog, "rKind3")->setChecked(true);
        whenShown<TFrSelMail>([](TFrSelMail &select) {
            select.SetAttachment(true);
            click(select, "Button1");
        });
        click(dialog, "BtnMail");
    });
    openFileMenu(window);
    window->Item("MnExp3")->trigger();
    ASSERT_EQ(client.composed.size(), 1);
    EXPECT_EQ(client.composed[0].attachment, files + QStringLiteral("zai.xls"));
    EXPECT_EQ(client.composed[0].subject, QStringLiteral("No.77"));
    const xlsread::File file = xlsread::readFile(files + QStringLiteral("zai.xls"));
    ASSERT_TRUE(file.ok()) << file.problems.join(u'\n').toStdString();
    EXPECT_EQ(file.book->sheet(1).name(), QStringLiteral("材料集計"));
}

// The workbook takes its column widths from the summary grid as the window shows it: a column
// the user widened is wider in the workbook (pixels ÷ 8 + 1 characters).
TEST_F(SummaryExportCommandTest, WorkbookTakesTheWidthsTheGridShows)
{
    TFrmMis *window = summaryWithSupplier();
    QTableWidget *grid = window->ui->StrGrd1;
    grid->horizontalHeader()->resizeSection(1, 200); // 品名
    dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {files + QStringLiteral("wide")});
    whenShown<TFrmExp3>([](TFrmExp3 &dialog) {
        child<QRadioButton>(dialog, "rKind3")->setChecked(true);
        click(dialog, "BtnOk");
        click(dialog, "Button1");
    });
    openFileMenu(window);
    window->Item("MnExp3")->trigger();
    const xlsread::File file = xlsread::readFile(files + QStringLiteral("wide.xls"));
    ASSERT_TRUE(file.ok()) << file.problems.join(u'\n').toStdString();
    const sheet::Worksheet &table = file.book->sheet(1);
    EXPECT_EQ(table.displayText(1, 2), QStringLiteral("品名"));
    EXPECT_EQ(table.columnWidth(2), 200 / 8 + 1);
    EXPECT_EQ(table.columnWidth(1), grid->columnWidth(0) / 8 + 1);
    EXPECT_NE(table.columnWidth(1), table.columnWidth(2));
}

// 発注書ﾃｷｽﾄ出力 is offered once a supplier is chosen; its dialog has three kinds and empty
// lists; the items added write one CSV line per item row of that supplier, numbered, the
// quantity plain; the choices go to the program folder's ExpHat30.dat.
TEST_F(SummaryExportCommandTest, OrderExportThroughItsCommand)
{
    TFrmMis *window = summaryWithSupplier();
    window->ui->CbHat->setCurrentIndex(1);
    emit window->ui->CbHat->activated(1);
    openFileMenu(window);
    QAction *command = window->Item("MnExp2");
    ASSERT_TRUE(command->isEnabled());
    const QString choices = AppFolders::programDir() + QStringLiteral("ExpHat30.dat");
    QFile::remove(choices);
    dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {files + QStringLiteral("po")});
    whenShown<TFrmExp2>([](TFrmExp2 &dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("発注書ﾃｷｽﾄ出力"));
        EXPECT_TRUE(child<QRadioButton>(dialog, "rKind3")->isHidden());
        auto *chosen = child<QTableWidget>(dialog, "ExpGrd1");
        EXPECT_EQ(chosen->rowCount(), 1);
        EXPECT_EQ(chosen->item(0, 1)->text(), QString());
        EXPECT_EQ(child<QTableWidget>(dialog, "InGrd2")->rowCount(), 35);
        child<QTabWidget>(dialog, "PgCtrl1")->setCurrentIndex(1);
        auto *offered = child<QTableWidget>(dialog, "InGrd1");
        EXPECT_EQ(offered->rowCount(), 20);
        for (int row : {0, 5, 6}) { // 行番号, 品名, 見積数量
            offered->setCurrentCell(row, 0);
            click(dialog, "BtnAdd");
        }
        shot(dialog, "order-export");
        child<QRadioButton>(dialog, "rKind1")->setChecked(true);
        click(dialog, "BtnOk");
    });
    command->trigger();
    EXPECT_EQ(linesOf(files + QStringLiteral("po.csv")),
              QStringList {QStringLiteral("1,\"鉄筋,D13\",1234.5")});
    EXPECT_TRUE(QFile::exists(choices));
    QFile::remove(choices);
}

} // namespace
