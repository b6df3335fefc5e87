#include "EstimateFixture.h"

#include "files/ui/ExpRep.h"
#include "files/ui/conv1.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/IniFile.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtEndian>

#include <functional>

namespace {

class EstimateConvertTest : public EstimateFixture {
protected:
    // An estimate saved as 工事A.zk7, with a line on level 0 and the levels given.
    TFrmMis *savedEstimate(const QList<int> &levels = {})
    {
        TFrmMis *window = NewEstimate(*FrmDbm);
        addLine(window, 0, 1, {{"fHinCD", QStringLiteral("1001")}, {"fMei", QStringLiteral("品")}});
        for (int level : levels)
            addLevel(window, level, 0);
        window->Document().TblKbn.Refresh();
        EXPECT_EQ(saveAs(window, files + QStringLiteral("工事A.zk7")), TFrmMis::SaveResult::Saved);
        dialogs.fileDialogs.clear();
        dialogs.boxes.clear();
        return window;
    }

    // Runs a command of the window; the dialog it shows modally is handed to the test.
    template<class Dialog>
    static void runShowing(TFrmMis *window, const char *command,
                           const std::function<void(Dialog &)> &use)
    {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
                shown = true;
                use(*dialog);
                if (dialog->isVisible())
                    dialog->reject();
            }
        });
        ASSERT_TRUE(window->Item(command)->isEnabled()) << command;
        window->Item(command)->trigger();
        EXPECT_TRUE(shown) << command;
    }

    static bool itemEnabled(TFrmCvt1 &dialog, int index)
    {
        return dialog.findChild<QRadioButton *>(QStringLiteral("RgFile1Item%1").arg(index))
            ->isEnabled();
    }
};

// The record size and version word of a written file: earlier formats keep the word in their
// third cover record, the sibling products' in the first.
struct Written {
    int recordSize;
    int version;
};

Written writtenAs(const QByteArray &bytes)
{
    const auto word = [&](qsizetype at) {
        return at + 2 <= bytes.size() ? int(qFromLittleEndian<qint16>(bytes.constData() + at)) : -1;
    };
    for (int size : {788, 586}) {
        if (bytes.size() % size == 0 && word(2 * size + 453) >= 400 && word(2 * size + 453) < 700)
            return {size, word(2 * size + 453) / 100 * 100};
    }
    for (int size : {539, 514, 546}) {
        if (bytes.size() % size == 0)
            return {size, word(328)};
    }
    return {0, 0};
}

// The writer follows the extension of the name the save dialog returns, in any case; the
// kind chosen only gives the offered name its extension.
TEST_F(EstimateConvertTest, TheWriterFollowsTheNameChosen)
{
    struct Case {
        int item;
        const char *offered;
        const char *typed;
        Written written;
    };
    const Case cases[] = {
        {2, "工事A.zk4", "工事A.zk4", {586, 400}}, {0, "工事A.zk6", "X.ZK6", {788, 600}},
        {0, "工事A.zk6", "Y.zq1", {514, 100}},     {4, "工事A.zq2", "Z.zq2", {539, 200}},
        {6, "工事A.zw1", "W.zw1", {546, 0}},
    };
    TFrmMis *window = savedEstimate();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.fileDialogs.clear();
        const QString path = files + QString::fromUtf8(c.typed);
        dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {path});
        int result = -1;
        runShowing<TFrmCvt1>(window, "N11", [&](TFrmCvt1 &dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("見積書変換"));
            dialog.SetItemIndex(c.item);
            dialog.Button1Click();
            result = dialog.result();
        });
        EXPECT_EQ(result, QDialog::Accepted);
        ASSERT_EQ(dialogs.fileDialogs.size(), 1);
        EXPECT_EQ(dialogs.fileDialogs[0].fileName, QString::fromUtf8(c.offered));
        EXPECT_EQ(u'.' + dialogs.fileDialogs[0].defaultExt, QString::fromUtf8(c.offered).right(4));
        const Written w = writtenAs(bytesOf(path));
        EXPECT_EQ(w.recordSize, c.written.recordSize);
        EXPECT_EQ(w.version, c.written.version);
    }
    EXPECT_EQ(dialogs.fileDialogs[0].filter, QStringLiteral("ミロフェ (*.zw1)|*.zw1"));
}

// A name with none of the seven extensions writes nothing and says so; the dialog stays.
TEST_F(EstimateConvertTest, ANameOfNoKnownKindIsRefusedWithAMessage)
{
    TFrmMis *window = savedEstimate();
    dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {files + QStringLiteral("X.txt")});
    runShowing<TFrmCvt1>(window, "N11", [&](TFrmCvt1 &dialog) {
        dialog.Button1Click();
        EXPECT_TRUE(dialog.isVisible());
    });
    EXPECT_FALSE(QFileInfo::exists(files + QStringLiteral("X.txt")));
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral("ﾌｧｲﾙ名の拡張子")));
}

// Level numbers up to 199 offer every kind; 200 warns first and leaves only version 6, and
// a name typed with an earlier kind's extension is refused by the writer that would run.
TEST_F(EstimateConvertTest, LevelNumbersAbove199OfferOnlyVersion6)
{
    {
        TFrmMis *window = savedEstimate({199});
        runShowing<TFrmCvt1>(window, "N11", [&](TFrmCvt1 &dialog) {
            for (int n = 0; n < 7; ++n)
                EXPECT_TRUE(itemEnabled(dialog, n)) << n;
        });
        EXPECT_TRUE(dialogs.boxes.isEmpty());
        closeWindow(window);
    }
    TFrmMis *window = savedEstimate({12, 200});
    dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {files + QStringLiteral("X.zk3")});
    dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {files + QStringLiteral("X.zk6")});
    runShowing<TFrmCvt1>(window, "N11", [&](TFrmCvt1 &dialog) {
        ASSERT_EQ(dialogs.boxes.size(), 1); // the warning came before the dialog
        EXPECT_TRUE(itemEnabled(dialog, 0));
        for (int n = 1; n < 7; ++n)
            EXPECT_FALSE(itemEnabled(dialog, n)) << n;
        EXPECT_EQ(dialog.ItemIndex(), 0);
        dialog.Button1Click();
        EXPECT_TRUE(dialog.isVisible());
        dialog.Button1Click();
        EXPECT_FALSE(dialog.isVisible());
    });
    // the warning, the refusal of the .zk3 name, what version 6 leaves out
    ASSERT_EQ(dialogs.boxes.size(), 3) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(dialogs.boxes[0].text,
              QStringLiteral("この見積書は工事項目ｺｰﾄﾞに199より大きい番号を使用しています。\n\r"
                             "バージョン5以前の見積書に変換するには1～199の工事項目ｺｰﾄﾞを使用"
                             "してください。"));
    EXPECT_TRUE(dialogs.boxes[1].text.contains(QStringLiteral("200")));
    EXPECT_FALSE(QFileInfo::exists(files + QStringLiteral("X.zk3")));
    EXPECT_EQ(writtenAs(bytesOf(files + QStringLiteral("X.zk6"))).version, 600);
}

// Cancelling the save dialog keeps the conversion dialog open; its ｷｬﾝｾﾙ writes nothing.
TEST_F(EstimateConvertTest, CancellingWritesNothing)
{
    TFrmMis *window = savedEstimate();
    int result = -1;
    runShowing<TFrmCvt1>(window, "N11", [&](TFrmCvt1 &dialog) {
        dialog.Button1Click(); // no answer: the save dialog is cancelled
        EXPECT_TRUE(dialog.isVisible());
        dialog.findChild<QPushButton *>(QStringLiteral("Button2"))->click();
        result = dialog.result();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(QDir(files).entryList(QDir::Files), QStringList {QStringLiteral("工事A.zk7")});
}

// ---- ﾚﾎﾟｰﾄﾌｧｲﾙを展開

// A chunk record of an estimate file of the current format.
QByteArray repChunk(const QByteArray &payload, qint32 size)
{
    QByteArray r(844, '\0');
    r[0] = char(8);
    std::memcpy(r.data() + 1, "rep", 3);
    qToLittleEndian<qint32>(size, r.data() + 5);
    std::memcpy(r.data() + 9, payload.constData(),
                size_t(std::min<qsizetype>(payload.size(), 451)));
    return r;
}

QByteArray named(const QByteArray &name, const QByteArray &data)
{
    return char(name.size()) + name + data;
}

class ExtractLayoutsTest : public EstimateConvertTest {
protected:
    void SetUp() override
    {
        EstimateConvertTest::SetUp();
        repDir = testsupport::freshDir(QStringLiteral("rep"));
        IniFile(AppFolders::iniFilePath())
            .writeString(QStringLiteral("Path"), QStringLiteral("RepDir"), repDir);
    }

    // A window whose cover names an estimate file of the bytes.
    TFrmMis *estimateOf(const QByteArray &bytes)
    {
        const QString path = files + QStringLiteral("受取.zk7");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        TFrmMis *window = NewEstimate(*FrmDbm);
        setFile(window, path);
        return window;
    }

    QString repDir;
};

// A 200-byte layout with a 10-byte name comes out whole; a name with a folder in it lands in
// the chosen folder under its base name; an existing file is replaced only after asking.
TEST_F(ExtractLayoutsTest, LayoutsAreWrittenIntoTheChosenFolderOnly)
{
    const QByteArray data(200, 'd');
    QByteArray big(800, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i % 251);
    // 442 bytes follow the name in the first chunk, the rest in the second
    TFrmMis *window = estimateOf(
        repChunk(named("ABCDEF.rp6", data), 200) + repChunk(named("../x.rp6", "xyz"), 3)
        + repChunk(named("keep.rp6", big.left(442)), 800) + repChunk(big.mid(442), 800));
    QFile kept(repDir + QStringLiteral("/keep.rp6"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("old");
    kept.close();
    dialogs.boxAnswers = {ui::Answer::No};
    runShowing<TFrExpRep>(window, "N15", [&](TFrExpRep &dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("レポートファイル展開"));
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("List1"));
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->item(1)->text(), QStringLiteral("x.rp6"));
        dialog.findChild<QPushButton *>(QStringLiteral("BtOk"))->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    EXPECT_EQ(bytesOf(repDir + QStringLiteral("/ABCDEF.rp6")), data);
    EXPECT_EQ(bytesOf(repDir + QStringLiteral("/x.rp6")), "xyz");
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(repDir).path() + QStringLiteral("/x.rp6")));
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].text,
              repDir + QStringLiteral("/keep.rp6は既に存在します。上書きしますか？"));
    EXPECT_EQ(bytesOf(repDir + QStringLiteral("/keep.rp6")), "old");

    // Asked again and answered Yes, the layout is put together from its two chunks.
    dialogs.boxes.clear();
    runShowing<TFrExpRep>(window, "N15", [&](TFrExpRep &dialog) {
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("List1"));
        list->item(0)->setCheckState(Qt::Unchecked);
        list->item(1)->setCheckState(Qt::Unchecked);
        dialog.findChild<QPushButton *>(QStringLiteral("BtOk"))->click();
    });
    EXPECT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(bytesOf(repDir + QStringLiteral("/keep.rp6")), big);
}

// An estimate never saved lists nothing and offers neither button; unchecking every item
// disables both, checking one enables them again.
TEST_F(ExtractLayoutsTest, TheButtonsFollowTheCheckMarks)
{
    TFrmMis *never = NewEstimate(*FrmDbm);
    runShowing<TFrExpRep>(never, "N15", [&](TFrExpRep &dialog) {
        EXPECT_EQ(dialog.findChild<QListWidget *>(QStringLiteral("List1"))->count(), 0);
        EXPECT_FALSE(dialog.findChild<QPushButton *>(QStringLiteral("BtOk"))->isEnabled());
        EXPECT_FALSE(dialog.findChild<QPushButton *>(QStringLiteral("BtSaveAs"))->isEnabled());
    });
    TFrmMis *window
        = estimateOf(repChunk(named("A.rp6", "a"), 1) + repChunk(named("B.rp6", "b"), 1));
    runShowing<TFrExpRep>(window, "N15", [&](TFrExpRep &dialog) {
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("List1"));
        auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("BtOk"));
        auto *saveAs = dialog.findChild<QPushButton *>(QStringLiteral("BtSaveAs"));
        EXPECT_TRUE(ok->isEnabled());
        for (int i : {0, 1})
            list->item(i)->setCheckState(Qt::Unchecked);
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_FALSE(saveAs->isEnabled());
        list->item(1)->setCheckState(Qt::Checked);
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_TRUE(saveAs->isEnabled());
        // 名前を付けて保存 asks for each checked layout, by its type
        dialogs.fileAnswers.append(
            ui::ScriptedDialogs::FileAnswer {files + QStringLiteral("別名.rp6")});
        saveAs->click();
    });
    ASSERT_EQ(dialogs.fileDialogs.size(), 1);
    EXPECT_EQ(dialogs.fileDialogs[0].fileName, repDir + QStringLiteral("/B.rp6"));
    EXPECT_EQ(dialogs.fileDialogs[0].filter, QStringLiteral("ﾚﾎﾟｰﾄﾌｧｲﾙ(*.rp6)|*.rp6"));
    EXPECT_EQ(dialogs.fileDialogs[0].defaultExt, QStringLiteral("rp6"));
    EXPECT_EQ(bytesOf(files + QStringLiteral("別名.rp6")), "b");
}

} // namespace
