/*
 * Drives the spreadsheet output dialog through its named child widgets, with scripted answers in
 * place of the user's message boxes and file choice. Options, settings and estimate lines are put
 * in place before the dialog is constructed, because its constructor reads the saved options and
 * reports a damaged file at once. A click on BtOk then runs the file question, the writing of the
 * options and the export, and the tests judge it by the dialog's result, the recorded boxes and
 * the files left on disk.
 */
#include "spreadsheet/ui/ExpExl.h"
#include "platform/sys/SettingsStore.h"
#include "platform/text/Cp932.h"
#include "platform/ui/Dialogs.h"
#include "spreadsheet/SheetFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class ExpExlTest : public SheetFixture {
protected:
    // The callback holds the fixture, so a dialog given this target must not outlive the test. The
    // caption is a path without extension, which the file dialog is expected to propose unchanged.
    SheetOutputTarget target()
    {
        SheetOutputTarget t;
        t.key = key;
        t.caption = out + QStringLiteral("/見積書1");
        t.date = QStringLiteral("令和6年4月1日");
        t.refreshLevels = [this] { ++refreshed; };
        return t;
    }
    // The file holds code page 932 bytes, while the literals here are UTF-8. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void writeOptions(const char *text)
    {
        QFile f(SheetOptionsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cp932::fromUnicode(QString::fromUtf8(text)));
    }
    // Both the widget type and the object name must match. EXPECT is used because ASSERT cannot
    // stand in a function that returns a value; a missing widget is reported by name and null is
    // returned.
    template<class W>
    static W *child(QDialog &d, const char *name)
    {
        W *w = d.findChild<W *>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }

    ui::ScriptedDialogs dialogs;
    ui::FileDialog saveDialog {ui::FileDialog::Save};
    int refreshed = 0;
};

TEST_F(ExpExlTest, StartsWithTheDefaultsOrTheSavedOptions)
{
    {
        TFrExpExl dialog(target(), saveDialog);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("エクセルファイル出力"));
        EXPECT_EQ(child<QComboBox>(dialog, "CbPaper")->count(), 8);
        EXPECT_EQ(child<QComboBox>(dialog, "CbPaper")->currentText(),
                  QStringLiteral("Ａ4横備考つき（品名及び仕様別）"));
        EXPECT_TRUE(child<QCheckBox>(dialog, "CbKeisen")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(dialog, "CbPageBreak")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(dialog, "CbSpeed1")->isChecked());
        EXPECT_EQ(child<QComboBox>(dialog, "CbHyodai")->currentText(), QStringLiteral("明細設定"));
        EXPECT_FALSE(child<QLineEdit>(dialog, "EdHyodai")->isEnabled());
        EXPECT_FALSE(child<QLabel>(dialog, "LbHyodai")->isEnabled());
        EXPECT_EQ(child<QLineEdit>(dialog, "EdJiyo")->text(), QStringLiteral("次　葉　繰　越"));
        EXPECT_TRUE(dialog.HinUBFlg);
    }
    // The last line is split: its leading 0 is the CbHyodai index and the rest, 見積, the text of
    // EdHyodai. The first line has one character where the dialog writes six, and the paper choice
    // then comes out as index 0, not 3.
    writeOptions("3\r\nA\r\nB\r\nC\r\nJ\r\nK\r\nZ\r\n0見積\r\n");
    TFrExpExl dialog(target(), saveDialog);
    EXPECT_EQ(child<QComboBox>(dialog, "CbPaper")->currentIndex(), 0);
    EXPECT_EQ(child<QLineEdit>(dialog, "EdMMoji2")->text(), QStringLiteral("B"));
    EXPECT_EQ(child<QLineEdit>(dialog, "EdZenyo")->text(), QStringLiteral("Z"));
    EXPECT_EQ(child<QComboBox>(dialog, "CbHyodai")->currentIndex(), 0);
    EXPECT_EQ(child<QLineEdit>(dialog, "EdHyodai")->text(), QStringLiteral("見積"));
    EXPECT_TRUE(child<QLineEdit>(dialog, "EdHyodai")->isEnabled());
    EXPECT_TRUE(child<QLabel>(dialog, "LbHyodai")->isEnabled());
    child<QComboBox>(dialog, "CbHyodai")->setCurrentIndex(1);
    EXPECT_FALSE(child<QLineEdit>(dialog, "EdHyodai")->isEnabled());
}

// A damaged options file: its message, then the dialog with what could be read; the
// underscore setting is read all the same.
TEST_F(ExpExlTest, DamagedOptionsFileIsReported)
{
    // The default is true, as the first test shows, so false can only come from the store.
    SettingsStore().writeBool(QStringLiteral("HinUBFlg"), false);
    writeOptions("x11111\r\nA\r\n");
    TFrExpExl dialog(target(), saveDialog);
    ASSERT_EQ(dialogs.boxTexts().size(), 1);
    EXPECT_TRUE(dialogs.boxTexts()[0].contains(QStringLiteral("有効な整数値ではありません")));
    // The A after the bad first line is not taken over; the edit keeps its standard text.
    EXPECT_EQ(child<QLineEdit>(dialog, "EdMMoji1")->text(),
              QStringLiteral("下記の通りお見積り申し上げます。"));
    EXPECT_FALSE(dialog.HinUBFlg);
}

// OK asks for the file with the caption as its name; cancelled, nothing is written and the
// dialog stays; chosen, the options and the workbook are written and the dialog closes.
TEST_F(ExpExlTest, OkWritesTheOptionsAndTheWorkbook)
{
    addLines(0, 2);
    TFrExpExl dialog(target(), saveDialog);
    child<QComboBox>(dialog, "CbPaper")->setCurrentIndex(3);
    child<QCheckBox>(dialog, "CbSheet")->setChecked(true);
    dialogs.fileAnswers = {std::nullopt};
    child<QPushButton>(dialog, "BtOk")->click();
    // A dialog that was never closed also has a result other than Accepted, so this holds while it
    // stays open.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(QFileInfo::exists(SheetOptionsFile()));
    ASSERT_EQ(dialogs.fileDialogs.size(), 1);
    EXPECT_EQ(dialogs.fileDialogs[0].fileName, out + QStringLiteral("/見積書1"));
    EXPECT_EQ(dialogs.fileDialogs[0].filter, QStringLiteral("ｴｸｾﾙﾌｧｲﾙ (*.xls)|*.xls"));
    EXPECT_EQ(dialogs.fileDialogs[0].defaultExt, QStringLiteral("xls"));

    const QString file = out + QStringLiteral("/見積書1.xls");
    dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {file}};
    child<QPushButton>(dialog, "BtOk")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // One call over both clicks: the cancelled one did not refresh the levels.
    EXPECT_EQ(refreshed, 1);
    QFile options(SheetOptionsFile());
    ASSERT_TRUE(options.open(QIODevice::ReadOnly));
    EXPECT_TRUE(options.readAll().startsWith("311100\r\n"));
    const xlsread::File read = xlsread::readFile(file);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.book->sheet(0).displayText(2, 8), QStringLiteral("令和6年4月1日"));
    EXPECT_EQ(read.book->sheet(0).displayText(23, 2), QStringLiteral("品名2"));
}

// An error of the run shows in the error box and the dialog stays; no file is left.
TEST_F(ExpExlTest, FailedRunKeepsTheDialogOpen)
{
    // The quantity field fMSu gets 1a, which is no number, so the run fails only after a file was
    // chosen.
    addLine(0, 1, QStringLiteral("壊れ"), QStringLiteral("1"), QStringLiteral("1"),
            {{"fMSu", QStringLiteral("1a")}});
    TFrExpExl dialog(target(), saveDialog);
    const QString file = out + QStringLiteral("/broken.xls");
    dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {file}};
    child<QPushButton>(dialog, "BtOk")->click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(dialogs.boxTexts().size(), 1);
    EXPECT_TRUE(dialogs.boxTexts()[0].contains(QStringLiteral("1a")));
    EXPECT_FALSE(QFileInfo::exists(file));
    // The options are written before the run, so they are kept even when it fails.
    EXPECT_TRUE(QFileInfo::exists(SheetOptionsFile()));
}
