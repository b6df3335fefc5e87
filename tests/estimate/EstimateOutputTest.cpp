#include "EstimateFixture.h"

#include "XlsReader.h"
#include "exchange/ZMExp.h"
#include "platform/mail/Mail.h"
#include "platform/text/Cp932.h"
#include "spreadsheet/ExpExl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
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
        TFrmMis *window = NewEstimate();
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
    TFrmMis *window = NewEstimate();
    addLine(window, 0, 1,
            {{"fHinCD", QStringLiteral("1001")},
             {"fMei", QStringLiteral("型枠")},
             {"fMSu", QStringLiteral("2")},
             {"fMTan", QStringLiteral("1500")},
             {"fKin", QStringLiteral("3000")},
             {"fGyoKu", 0}});
    window->TblKen.Edit();
    window->TblKen.FieldByName("fHyodai").SetAsString(QStringLiteral("御見積書"));
    QAction *command = window->Item("N16");
    ASSERT_TRUE(command->isEnabled());
    const QString path = files + QStringLiteral("見積.xls");
    dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {path});
    pressWhenShown<TFrExpExl>("BtOk");
    command->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(window->TblKen.State(), DataSetState::Browse);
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
    TFrmMis *window = NewEstimate();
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

// A new estimate whose name dialog is cancelled sends nothing; the prompt stays open.
TEST_F(EstimateOutputTest, SendOfANewEstimateWaitsForItsName)
{
    mail::RecordingClient client;
    TFrmMis *window = estimateWithLines();
    window->Modified = true;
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

} // namespace
