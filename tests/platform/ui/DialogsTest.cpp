/*
 * Tests the dialog layer in two ways: through ScriptedDialogs, which takes over the hook, records
 * what was asked and answers from queues, and through the real Qt dialogs. For a real one,
 * whenShown is given a callback before the call under test, since that call does not return until
 * the dialog is closed. The callback inspects the widgets and then clicks, accepts or rejects, and
 * what it captured is checked after the call returns. A ScriptedDialogs object stays in force
 * until its scope ends, so tests that use both ways run the real dialog first.
 */
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ShellPrompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cmath>

#include "support/CaseNames.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"

using namespace ui;

namespace {

// The real dialogs, no hook: the test answers them once they show.
using testsupport::whenShown;

// Sorted by text, because the order in which the box lists its buttons is not what the tests
// compare; the expected list has to be sorted too.
QStringList buttonTexts(QMessageBox *box)
{
    QStringList texts;
    for (QAbstractButton *b : box->buttons())
        texts.append(b->text());
    texts.sort();
    return texts;
}

} // namespace

TEST(ScriptedDialogs, RecordsBeepsAndBoxesAndAnswersInOrder)
{
    ScriptedDialogs dialogs;
    // A single answer is queued for several boxes, so the first box uses it up and the later ones
    // show what an empty queue gives.
    dialogs.boxAnswers = {Answer::No};
    EXPECT_EQ(alert(Beep::Information, QStringLiteral("\r\n作業ﾌｫﾙﾀﾞを修復しますか？"),
                    BoxKind::Confirmation, Buttons::YesNo),
              Answer::No);
    // Nothing queued: the first button, as Enter on the box would give.
    EXPECT_EQ(messageDlg(QStringLiteral("x"), BoxKind::Warning, Buttons::YesNoCancel), Answer::Yes);
    EXPECT_EQ(messageDlg(QStringLiteral("y"), BoxKind::Error, Buttons::OkCancel), Answer::Ok);
    showMessage(QStringLiteral("メール送信に失敗しました。"));

    // Only alert adds a beep; messageDlg and showMessage put up their boxes silently.
    EXPECT_EQ(dialogs.beeps, QList<Beep> {Beep::Information});
    // One box from alert, two from messageDlg and one from showMessage. Asserted, because the
    // lines below index the list.
    ASSERT_EQ(dialogs.boxes.size(), 4);
    const MessageBoxInfo &first = dialogs.boxes[0];
    EXPECT_EQ(first.kind, BoxKind::Confirmation);
    EXPECT_EQ(first.caption, QStringLiteral("確認"));
    // The hook records the text as the caller passed it, with its carriage return; the real box
    // shows a plain line feed instead, as MessageBoxTest checks.
    EXPECT_EQ(first.text, QStringLiteral("\r\n作業ﾌｫﾙﾀﾞを修復しますか？"));
    EXPECT_EQ(first.buttons, Buttons::YesNo);
    EXPECT_EQ(dialogs.boxes[1].caption, QStringLiteral("警告"));
    EXPECT_EQ(dialogs.boxes[2].caption, QStringLiteral("エラー"));
    EXPECT_EQ(dialogs.boxes[3].kind, BoxKind::Plain);
    EXPECT_EQ(dialogs.boxes[3].buttons, Buttons::Ok);
}

TEST(ScriptedDialogs, RestoresTheHookItReplaced)
{
    // Hooks nest: the inner object receives the beeps while it lives, and its destructor puts the
    // outer one back.
    ScriptedDialogs outer;
    {
        ScriptedDialogs inner;
        beep();
        EXPECT_EQ(inner.beeps.size(), 1);
    }
    beep(Beep::Error);
    // Comparing the whole list also proves that the beep given to the inner object was not passed
    // on to the outer one.
    EXPECT_EQ(outer.beeps, QList<Beep> {Beep::Error});
}

// The real box: the system's button texts, the leading line break, and the answer of each
// button.
struct BoxCase {
    Buttons buttons;
    int click; // index among the buttons in the order they are offered
    Answer answer;
    // May be listed in any order, since the test sorts both sides before comparing.
    QStringList texts;
};

class MessageBoxTest : public ::testing::TestWithParam<BoxCase> { };

TEST_P(MessageBoxTest, ShowsTheButtonsAndAnswersTheOneClicked)
{
    const BoxCase c = GetParam();
    QStringList shown;
    QString text;
    whenShown<QMessageBox>([&](QMessageBox *box) {
        shown = buttonTexts(box);
        text = box->text();
        // The box may list its buttons in another order than they are offered, so they are sorted
        // by this fixed order before the click index is applied. For OkCancel the positions are 0
        // and 3, which sort to OK, キャンセル, and click 1 is キャンセル. A text not in this list would get
        // -1 and sort to the front, shifting the index.
        const QStringList order = {QStringLiteral("OK"), QStringLiteral("はい(&Y)"),
                                   QStringLiteral("いいえ(&N)"), QStringLiteral("キャンセル")};
        QList<QAbstractButton *> buttons = box->buttons();
        std::sort(buttons.begin(), buttons.end(), [&](auto *a, auto *b) {
            return order.indexOf(a->text()) < order.indexOf(b->text());
        });
        // The click closes the box, so its texts have to be read before this.
        QTest::mouseClick(buttons[c.click], Qt::LeftButton);
    });
    EXPECT_EQ(messageDlg(QStringLiteral("\r\n行範囲指定の誤り"), BoxKind::Warning, c.buttons),
              c.answer);
    QStringList expected = c.texts;
    expected.sort();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(text, QStringLiteral("\n行範囲指定の誤り"));
}

// Each case clicks the last button offered, so where there are several, a box that merely answered
// its first button would fail.
INSTANTIATE_TEST_SUITE_P(
    Buttons, MessageBoxTest,
    ::testing::Values(
        BoxCase {Buttons::Ok, 0, Answer::Ok, {QStringLiteral("OK")}},
        BoxCase {Buttons::OkCancel, 1, Answer::Cancel, {"OK", QStringLiteral("キャンセル")}},
        BoxCase {Buttons::Yes, 0, Answer::Yes, {QStringLiteral("はい(&Y)")}},
        BoxCase {Buttons::YesNo, 1, Answer::No, {"はい(&Y)", QStringLiteral("いいえ(&N)")}},
        BoxCase {Buttons::YesNoCancel,
                 2,
                 Answer::Cancel,
                 {QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)"),
                  QStringLiteral("キャンセル")}}),
    [](const auto &info) {
        // The test name is built from the button set and the click index, so that pair has to
        // differ between cases: gtest wants unique names within a suite.
        const auto &p = info.param;
        return testsupport::caseName("Buttons", int(p.buttons), "Click", p.click);
    });

TEST(MessageBox, EscapeOnYesNoCancelAnswersCancel)
{
    // Escape goes to the box itself, not to a button, so this checks which button the box treats
    // as its way out.
    whenShown<QMessageBox>([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(
        messageDlg(QStringLiteral("保存しますか？"), BoxKind::Confirmation, Buttons::YesNoCancel),
        Answer::Cancel);
}

TEST(InputBox, ReturnsTheTextOrNothingWhenCancelled)
{
    whenShown<QInputDialog>([](QInputDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("明細パターン名入力"));
        EXPECT_EQ(dialog->labelText(), QStringLiteral("明細パターンの名称を入力してください。"));
        EXPECT_EQ(dialog->textValue(), QStringLiteral("旧名"));
        dialog->setTextValue(QStringLiteral("新名"));
        dialog->accept();
    });
    EXPECT_EQ(inputQuery(QStringLiteral("明細パターン名入力"),
                         QStringLiteral("明細パターンの名称を入力してください。"),
                         QStringLiteral("旧名")),
              QStringLiteral("新名"));

    // A new callback is set for the second dialog, before the call that opens it.
    whenShown<QInputDialog>([](QInputDialog *dialog) { dialog->reject(); });
    // Cancelling gives nullopt, which a caller can tell from a text that was accepted empty.
    EXPECT_EQ(inputQuery(QStringLiteral("t"), QStringLiteral("p")), std::nullopt);

    // From here the hook answers instead of a real dialog. A queued nullopt means cancelled, while
    // an empty queue accepts the text offered, here "d".
    ScriptedDialogs dialogs;
    dialogs.inputAnswers = {std::nullopt};
    EXPECT_EQ(inputQuery(QStringLiteral("定数 Ｌの入力"), QStringLiteral("p")), std::nullopt);
    EXPECT_EQ(inputQuery(QStringLiteral("c"), QStringLiteral("p"), QStringLiteral("d")),
              QStringLiteral("d"));
    ASSERT_EQ(dialogs.inputs.size(), 2);
    EXPECT_EQ(dialogs.inputs[0].caption, QStringLiteral("定数 Ｌの入力"));
}

// A box with a byte limit refuses, as they are typed, the characters beyond it; a scripted
// answer is cut the same way.
TEST(InputBox, RefusesCharactersBeyondItsBytesAsTheyAreTyped)
{
    QString shown;
    whenShown<QInputDialog>([&shown](QInputDialog *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>();
        ASSERT_TRUE(edit);
        edit->clear();
        // Sends each character as a key press of its own with the character as its text, so the
        // box accepts or refuses them one by one and Japanese characters arrive without a key
        // code.
        const auto typeText = [edit](const QString &text) {
            for (const QChar ch : text) {
                QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(edit, &key);
            }
        };
        typeText(QStringLiteral("現場ABC"));
        typeText(QString(20, QChar(0x3042)));
        shown = edit->text();
        dialog->accept();
    });
    const std::optional<QString> name
        = inputQuery(QStringLiteral("明細パターン名入力"), QStringLiteral("p"), {}, nullptr, 32);
    // 現場ABC is 7 bytes; twelve あ fill 31, a thirteenth would make 33.
    EXPECT_EQ(shown, QStringLiteral("現場ABC") + QString(12, QChar(0x3042)));
    // The result is exactly what the box showed, so nothing more is cut on the way out; a
    // cancelled box would fail here too.
    EXPECT_EQ(name, shown);

    ScriptedDialogs dialogs;
    dialogs.inputAnswers = {QString(20, QChar(0x3042))};
    // Sixteen characters of 2 bytes come to exactly 32, so the limit itself is still allowed.
    EXPECT_EQ(inputQuery(QStringLiteral("c"), QStringLiteral("p"), {}, nullptr, 32),
              QString(16, QChar(0x3042)));
    ASSERT_EQ(dialogs.inputs.size(), 1);
    EXPECT_EQ(dialogs.inputs[0].maxBytes, 32);
}

// The box offering a folder's whole path (新規ﾌｫﾙﾀﾞ作成) shows all of it.
TEST(InputBox, ShowsTheWholeTextItOffers)
{
    const QString path = QStringLiteral("/home/user/.local/share/zmro/items/見積用品名ﾏｽﾀ/");
    int shown = 0;
    int needed = 0;
    whenShown<QInputDialog>([&](QInputDialog *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>();
        ASSERT_TRUE(edit);
        shown = edit->width();
        // The advance can be fractional and is rounded up, then 8 pixels are added, because the
        // edit's width has to hold more than the bare text.
        needed = int(std::ceil(QFontMetricsF(edit->font()).horizontalAdvance(path))) + 8;
        dialog->reject();
    });
    inputQuery(QStringLiteral("新規ﾌｫﾙﾀﾞ作成"), QStringLiteral("ﾌｫﾙﾀﾞ名を入力して下さい"), path);
    EXPECT_GE(shown, needed);
}

// The detail view of the file dialog shows each file's size, type and date whole.
TEST(FileDialog, TheDetailColumnsShowTheirTextsWhole)
{
    ui::fonts::installSubstitutions(); // as the program does
    const QString dir = testsupport::freshDir(QStringLiteral("details"));
    QFile file(dir + QStringLiteral("/見本_内装改修工事.zk7"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Content of some size gives the size column a text of several digits to fit.
    file.write(QByteArray(14500, 'x'));
    file.close();
    FileDialog open(FileDialog::Open);
    open.initialDir = dir;
    QStringList cut;
    whenShown<QFileDialog>([&](QFileDialog *dialog) {
        auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_TRUE(details);
        details->show();
        // Counts the rows below the view's root, which is the folder shown. The file model fills
        // in the background, so the test waits for a row before it measures.
        const auto rows = [details] { return details->model()->rowCount(details->rootIndex()); };
        ASSERT_TRUE(QTest::qWaitFor([&] { return rows() > 0; }, 5000));
        // Lets pending layout and column resizing finish, so that the widths read below are the
        // final ones.
        QApplication::processEvents();
        // The space an item view leaves on each side of a cell's text. With a margin of 3, a text
        // 60 pixels wide needs a section of 66.
        const int margin = details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
        // Starts after column 0, the file name, which is not under test here.
        for (int column = 1; column < details->header()->count(); ++column) {
            const QString text
                = details->model()->index(0, column, details->rootIndex()).data().toString();
            if (QFontMetricsF(details->font()).horizontalAdvance(text) + 2 * margin
                > details->header()->sectionSize(column))
                cut << text;
        }
        dialog->reject();
    });
    EXPECT_FALSE(open.execute());
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'|').toStdString();
}

// The type column of the detail view names a folder in the system's language, as the rest of
// the dialog speaks it.
TEST(FileDialog, TheTypeColumnNamesAFolderInJapanese)
{
    // Created before the dialog and held in a named object, so that it is still there while
    // execute runs.
    const StockDialogTexts texts; // as the program's application object installs them
    const QString dir = testsupport::freshDir(QStringLiteral("types"));
    ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("見積")));
    FileDialog save(FileDialog::Save);
    save.initialDir = dir;
    QString header, type;
    whenShown<QFileDialog>([&](QFileDialog *dialog) {
        auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_TRUE(details);
        const QAbstractItemModel *model = details->model();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return model->rowCount(details->rootIndex()) > 0; }, 5000));
        // Column 2 of the file model is the type. The fresh folder holds just the one subfolder,
        // so row 0 is that folder.
        header = model->headerData(2, Qt::Horizontal).toString();
        type = model->index(0, 2, details->rootIndex()).data().toString();
        dialog->reject();
    });
    EXPECT_FALSE(save.execute());
    EXPECT_EQ(header, QStringLiteral("タイプ"));
    EXPECT_EQ(type, QStringLiteral("フォルダ"));
}

TEST(FileDialog, FilterEntriesBecomeQtFilters)
{
    // The filter alternates label and patterns, separated by bars. Each pair becomes one Qt filter
    // with the patterns in parentheses after the label, semicolons between patterns turn into
    // spaces, and the pairs are joined by two semicolons. The label keeps the parentheses it
    // already has.
    EXPECT_EQ(FileDialog::qtFilter(QStringLiteral("ｻﾞﾑﾘｵ 7 (*.zk7)|*.zk7|ｻﾞﾑﾘｵ 1-5 "
                                                  "(*.zk5;*.zk4)|*.zk5;*.zk4")),
              QStringLiteral("ｻﾞﾑﾘｵ 7 (*.zk7) (*.zk7);;ｻﾞﾑﾘｵ 1-5 (*.zk5;*.zk4) (*.zk5 *.zk4)"));
    EXPECT_EQ(FileDialog::qtFilter(QString()), QString());
}

TEST(FileDialog, ScriptedAnswerGetsTheDefaultExtensionAndTypeChange)
{
    ScriptedDialogs dialogs;
    FileDialog save(FileDialog::Save);
    save.filter = QStringLiteral("A (*.zk7)|*.zk7|B (*.zk5)|*.zk5");
    save.defaultExt = QStringLiteral(".zk7");
    save.fileName = QStringLiteral("見積.zk7");
    int shows = 0, typeChanges = 0;
    save.onShow = [&](FileDialog &) { ++shows; };
    save.onTypeChange = [&](FileDialog &d) {
        ++typeChanges;
        EXPECT_EQ(d.filterIndex, 2);
    };

    EXPECT_FALSE(save.execute()); // nothing queued: cancelled
    // Each answer is a path and a filter index. Index 2 differs from the current type and fires
    // onTypeChange; index 0 leaves the type alone, so the handler runs once in all.
    dialogs.fileAnswers = {ScriptedDialogs::FileAnswer {QStringLiteral("/tmp/見積"), 2},
                           ScriptedDialogs::FileAnswer {QStringLiteral("/tmp/a.emf"), 0}};
    EXPECT_TRUE(save.execute());
    // A name without an extension gets the default one, without doubling its dot and even though
    // the second type was chosen; the next answer keeps its own .emf.
    EXPECT_EQ(save.fileName, QStringLiteral("/tmp/見積.zk7"));
    EXPECT_TRUE(save.execute());
    EXPECT_EQ(save.fileName, QStringLiteral("/tmp/a.emf"));
    // onShow runs for the cancelled dialog as well, hence three shows.
    EXPECT_EQ(shows, 3);
    EXPECT_EQ(typeChanges, 1);
    ASSERT_EQ(dialogs.fileDialogs.size(), 3);
    // The record holds the name as it was offered, before later runs replaced fileName with the
    // answer.
    EXPECT_EQ(dialogs.fileDialogs[0].fileName, QStringLiteral("見積.zk7"));
    EXPECT_EQ(dialogs.fileDialogs[0].defaultExt, QStringLiteral(".zk7"));
}

TEST(FileDialog, RealSaveDialogOffersTheFiltersAndAddsTheExtension)
{
    const QString dir = testsupport::freshDir(QStringLiteral("save"));
    FileDialog save(FileDialog::Save);
    save.filter = QStringLiteral("ｻﾞﾑﾘｵ 7 (*.zk7)|*.zk7|ｻﾞﾑﾘｵ 6 (*.zk6)|*.zk6");
    // The index counts from 1, so 2 preselects the *.zk6 entry, and picking the first entry later
    // brings it to 1.
    save.filterIndex = 2;
    save.defaultExt = QStringLiteral("zk6");
    save.initialDir = dir;
    QString typedName;
    save.onTypeChange = [&](FileDialog &d) {
        // Inside the handler the current name already carries the default extension, so a typed 見積
        // reads as 見積.zk6.
        typedName = QFileInfo(d.currentFileName()).fileName();
        d.setCurrentFileName(QStringLiteral("次.zk7"));
    };
    whenShown<QFileDialog>([&](QFileDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("名前を付けて保存"));
        EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("ｻﾞﾑﾘｵ 6 (*.zk6)"));
        // A label without a buddy would show its mnemonic mark as it stands.
        for (const QLabel *label : dialog->findChildren<QLabel *>()) {
            if (!label->buddy()) {
                EXPECT_FALSE(label->text().contains(u'&')) << label->text().toStdString();
            }
        }
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("見積"));
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        // The user picks the first type.
        types->setCurrentIndex(0);
        // Setting the index from code does not send the signals of a user's choice, so they are
        // sent by hand; the dialog follows those.
        emit types->activated(0);
        emit types->textActivated(types->itemText(0));
        EXPECT_EQ(name->text(), QStringLiteral("次.zk7"));
        // Back to a name without an extension, so that accepting has to add it.
        name->setText(QStringLiteral("見積"));
        // Called by name, because QFileDialog makes accept protected.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    ASSERT_TRUE(save.execute());
    EXPECT_EQ(typedName, QStringLiteral("見積.zk6")); // with the default extension
    EXPECT_EQ(save.filterIndex, 1);
    // The extension comes from defaultExt, which the handler left at zk6, and not from the *.zk7
    // type now selected.
    EXPECT_EQ(save.fileName, dir + QStringLiteral("/見積.zk6"));
}

TEST(FolderAndPrintDialogs, GoThroughTheHook)
{
    ScriptedDialogs dialogs;
    dialogs.folderAnswers = {QStringLiteral("/data/mst/"), std::nullopt};
    // The trailing slash of the answer is dropped from the result.
    EXPECT_EQ(selectFolder(QStringLiteral("ﾌｫﾙﾀﾞを選択して下さい。"), QString()),
              QStringLiteral("/data/mst"));
    EXPECT_EQ(selectFolder(QString(), QStringLiteral("/")), std::nullopt);
    EXPECT_EQ(dialogs.folderTitles.first(), QStringLiteral("ﾌｫﾙﾀﾞを選択して下さい。"));

    QPrinter printer;
    // One refusal is queued; the second call finds the queue empty and counts as accepted.
    dialogs.printAnswers = {false};
    EXPECT_FALSE(printDialog(printer, 0, 9999));
    EXPECT_TRUE(printDialog(printer, 0, 9999));
    EXPECT_EQ(dialogs.printDialogs, 2);
}

TEST(ShellPrompts, FileOperationsAskAndReportThroughTheBoxes)
{
    ScriptedDialogs dialogs;
    const QString dir = testsupport::freshDir(QStringLiteral("shell"));
    QFile(dir + QStringLiteral("/a.txt")).open(QIODevice::WriteOnly);
    shell::FileOpRequest request;
    request.op = shell::FileOp::Delete;
    request.from = {dir + QStringLiteral("/a.txt")};
    request.flags = shell::Silent;
    // Routes the operation's questions and errors to the message boxes, where the hook answers and
    // records them.
    request.prompts = shellPrompts();
    dialogs.boxAnswers = {Answer::No};
    // Answering No aborts and leaves the file in place, which the next run needs in order to
    // delete it.
    EXPECT_TRUE(shell::fileOperation(request).aborted);
    dialogs.boxAnswers = {Answer::Yes};
    EXPECT_TRUE(shell::fileOperation(request).ok);
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/a.txt")));
    EXPECT_FALSE(shell::fileOperation(request).ok); // gone now
    // Two questions and one error: the third run finds no file and reports that without asking
    // first.
    ASSERT_EQ(dialogs.boxes.size(), 3);
    const QString question
        = QStringLiteral("'%1' を削除しますか?").arg(QDir::toNativeSeparators(request.from[0]));
    for (int i : {0, 1}) {
        EXPECT_EQ(dialogs.boxes[i].kind, BoxKind::Confirmation);
        EXPECT_EQ(dialogs.boxes[i].buttons, Buttons::YesNo);
        EXPECT_EQ(dialogs.boxes[i].text, question);
    }
    EXPECT_EQ(dialogs.boxes[2].kind, BoxKind::Error);
    EXPECT_EQ(
        dialogs.boxes[2].text,
        QStringLiteral("'%1' が見つかりません。").arg(QDir::toNativeSeparators(request.from[0])));
}
