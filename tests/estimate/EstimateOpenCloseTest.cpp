/*
 * These tests drive estimate files through OpenEstimate and back out through closing, checking the
 * window, the boxes shown, the work tables and the bytes on disk. Test data is put into a window's
 * work tables, written to a file by the window's save or directly by zmio::SaveEstimateFile, and
 * read again into a new window. Boxes and file dialogs are answered from lists in the fixture's
 * dialogs object, which also records what was shown, so a test clears the record before the step
 * it wants to count. Document().ForgetChanges() is called before closing wherever the save
 * question is not the subject. The last group runs one scenario over three causes of a failed
 * save, each for both save commands.
 */
#include "EstimateOpenFixture.h"

#include "core/FieldRules.h"
#include "core/LineVocabulary.h"
#include "files/Zmio7.h"
#include "platform/sys/FileWrite.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/DbGrid.h"
#include "support/ModalDialogs.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTabBar>
#include <QTreeWidget>

namespace {

using testsupport::child;

using EstimateOpenTest = EstimateOpenFixture<FakeMainWindow>;

TEST_F(EstimateOpenTest, OpensAFileIntoANamedWindowWithItsTree)
{
    const QString path = savedEstimate(QStringLiteral("見積B.zk7"));
    TFrmMis *window = OpenEstimate(*FrmDbm, path, EstimateOpenMode::Normal);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("見積B"));
    EXPECT_TRUE(window->Document().BackupName().startsWith(QStringLiteral("見積B ")));
    EXPECT_EQ(FrmMis, window);
    ASSERT_EQ(window->ui->Tree1->topLevelItemCount(), 1);
    QTreeWidgetItem *root = window->ui->Tree1->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("新築工事"));
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->data(0, Qt::UserRole).toInt(), 1);
    EXPECT_EQ(window->ui->LKouNo->text(), QStringLiteral("0"));
    EXPECT_EQ(window->ui->LGyo->text(), QStringLiteral("1"));
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
}

// The three spellings are the same path, a path through a subfolder and back, and a symbolic link.
// Tidying the path text would be enough for the second but not for the third, whose name differs
// altogether, so the refusal has to rest on which file the path leads to. The box names the file
// as it was asked for: for the link that is link.zk7, not D.zk7.
TEST_F(EstimateOpenTest, TheSameFileTwiceIsRefusedWhateverItsSpelling)
{
    const QString path = savedEstimate(QStringLiteral("D.zk7"));
    ASSERT_NE(OpenEstimate(*FrmDbm, path, EstimateOpenMode::Normal), nullptr);
    QDir(files).mkdir(QStringLiteral("sub"));
    QFile::link(path, files + QStringLiteral("link.zk7"));
    for (const QString &other :
         {path, files + QStringLiteral("sub/../D.zk7"), files + QStringLiteral("link.zk7")}) {
        // The record is emptied on each pass, so the size of 1 below counts this refusal alone.
        dialogs.boxes.clear();
        EXPECT_EQ(OpenEstimate(*FrmDbm, other, EstimateOpenMode::Normal), nullptr)
            << other.toStdString();
        ASSERT_EQ(dialogs.boxes.size(), 1);
        EXPECT_EQ(dialogs.boxes[0].text,
                  QStringLiteral("ﾌｧｲﾙ ") + QFileInfo(other).fileName()
                      + QStringLiteral(" は既に開かれています"));
        EXPECT_EQ(dialogs.boxes[0].buttons, ui::Buttons::Yes);
    }
    EXPECT_EQ(windows().size(), 1);
    // Another file whose name differs only in case is another file.
    QFile::copy(path, files + QStringLiteral("d.zk7"));
    // This relies on a file system that tells case apart; elsewhere the copy would find D.zk7
    // already in its place.
    EXPECT_NE(OpenEstimate(*FrmDbm, files + QStringLiteral("d.zk7"), EstimateOpenMode::Normal),
              nullptr);
}

TEST_F(EstimateOpenTest, ARefusedFileLeavesNoWindowAndNoRows)
{
    const QString empty = files + QStringLiteral("empty.zk7");
    // Opening for writing creates the file, and the temporary closes it at the end of the
    // statement, leaving a file of zero bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_EQ(OpenEstimate(*FrmDbm, empty, EstimateOpenMode::Normal), nullptr);
    EXPECT_TRUE(windows().isEmpty());
    // rowsOf compares fMisNo with exactly this key, so rows under another key would not be counted
    // here.
    EXPECT_EQ(rowsOf("Z9KENMEI.DB", QStringLiteral("FrmMis")), 0);
    EXPECT_EQ(FrmMis, nullptr);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("ｻﾞﾑﾘｵのﾌｧｲﾙではありません"));
    EXPECT_EQ(dialogs.boxes[0].buttons, ui::Buttons::Yes);

    // A file that cannot be read at all (a folder in its place).
    dialogs.boxes.clear();
    // A folder exists under the name but cannot be read as a file. Only the number of boxes is
    // fixed for this case, not the wording.
    QDir(files).mkdir(QStringLiteral("folder.zk7"));
    EXPECT_EQ(OpenEstimate(*FrmDbm, files + QStringLiteral("folder.zk7"), EstimateOpenMode::Normal),
              nullptr);
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_EQ(dialogs.boxes.size(), 1);
}

// A box of the opening stands before the window showing the estimate under its name, or
// before none: values changed as the file was read, then a file refused.
TEST_F(EstimateOpenTest, OpeningBoxesStandBeforeTheFilledWindowOrNone)
{
    const QString path = savedEstimate(QStringLiteral("区.zk7"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // The byte to change is found through the format's own slot table, so the test follows the
        // layout if the field moves within the line record.
        const zmio::FieldSlot *kind = zmio::Zk7Format().line.find(u"fGyoKu");
        ASSERT_TRUE(kind);
        // The file is walked in whole records, the first byte of each giving its type. The bound
        // leaves out a shorter tail, which keeps the byte reads inside the array.
        for (qsizetype at = 0; at + zmio::Zk7RecordSize <= bytes.size();
             at += zmio::Zk7RecordSize) {
            if (quint8(bytes[at]) == zmio::rtLine) {
                bytes[at + kind->offset] = char(-1); // no kind the program knows
                break;
            }
        }
        // readAll left the position at the end, so without this the changed bytes would be
        // appended. As the array has kept its size, the write covers the old content exactly.
        file.seek(0);
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    const QString refused = files + QStringLiteral("empty.zk7");
    QFile(refused).open(QIODevice::WriteOnly);
    // A window inside a hidden main window is not visible, and the hook below would then skip it
    // and note empty strings.
    main->show();
    QStringList behind; // per box: the shown windows' title and tree
    // The hook runs as a box is raised and notes what the user would see behind it at that moment.
    // It holds a reference to the local list, so it is taken off again before the test ends.
    dialogs.onBox = [&](const ui::MessageBoxInfo &) {
        QStringList shown;
        for (TFrmMis *w : windows()) {
            if (!w->isVisible())
                continue;
            const QTreeWidgetItem *root = w->ui->Tree1->topLevelItem(0);
            shown << w->windowTitle() + u'|' + (root ? root->text(0) : QString());
        }
        behind << shown.join(u',');
    };
    TFrmMis *window = OpenEstimate(*FrmDbm, path, EstimateOpenMode::Normal);
    EXPECT_EQ(OpenEstimate(*FrmDbm, refused, EstimateOpenMode::Normal), nullptr);
    dialogs.onBox = nullptr;
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(dialogs.boxes.size(), 2);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(
        QStringLiteral("次の値はその項目に入らないため、変えて読み込みました。")))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_EQ(dialogs.boxes[1].text, QStringLiteral("ｻﾞﾑﾘｵのﾌｧｲﾙではありません"));
    // Both boxes see the same picture. At the first, the new window already has its title and
    // tree; at the second, the earlier window still stands alone. A window shown too early for the
    // refused file would add a second entry after a comma.
    EXPECT_EQ(behind, QStringList(2, QStringLiteral("区|新築工事")));
    EXPECT_EQ(windows().size(), 1);
}

// The file is first saved with a rate of 8 while the program's own rate is 10. Each later opening
// must then ask exactly once; No leaves 8 in the cover and Yes puts 10 there.
TEST_F(EstimateOpenTest, ADifferentTaxRateIsOfferedOnce)
{
    const QString path = savedEstimate(QStringLiteral("tax.zk7"));
    dbm->TblDrv.Edit();
    dbm->TblDrv.FieldByName("fZRitsu").SetAsInteger(10);
    dbm->TblDrv.Post();
    const int stored = 8;
    {
        TFrmMis *window = OpenEstimate(*FrmDbm, path, EstimateOpenMode::Normal);
        setCover(window, "fZRitsu", stored);
        window->Document().ForgetChanges();
        ASSERT_EQ(window->Save1Click(), TFrmMis::SaveResult::Saved);
        ASSERT_TRUE(closeWindow(window));
    }
    // Neither pass saves, so the file still holds 8 when the second one opens it and both answers
    // start from the same state.
    for (ui::Answer answer : {ui::Answer::No, ui::Answer::Yes}) {
        dialogs.boxes.clear();
        dialogs.boxAnswers = {answer};
        TFrmMis *window = OpenEstimate(*FrmDbm, path, EstimateOpenMode::Normal);
        ASSERT_EQ(dialogs.boxes.size(), 1);
        EXPECT_EQ(dialogs.boxes[0].text,
                  QStringLiteral("\r\n消費税率が現在の値と違います。消費税率を変更しますか？"));
        EXPECT_EQ(window->Document().TblKen.FieldByName("fZRitsu").AsInteger(),
                  answer == ui::Answer::Yes ? 10 : stored);
        // The Yes pass has altered the cover; forgetting that lets the window close without a save
        // question.
        window->Document().ForgetChanges();
        ASSERT_TRUE(closeWindow(window));
    }
}

// The lines come to 2 × 1500 + 1 × 250 = 3250, while the cover is given 99. With fKeiKu set to 1
// in the file, opening must replace the 99 by 3250.
TEST_F(EstimateOpenTest, ACoverAskingForRecalculationIsRecalculatedOnOpening)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    addLine(window, 0, 1,
            {{"fHinCD", QStringLiteral("1001")},
             {"fGyoKu", 0},
             {"fMSu", QStringLiteral("2")},
             {"fMTan", QStringLiteral("1500")},
             {"fKin", QStringLiteral("3000")}});
    addLine(window, 0, 2,
            {{"fHinCD", QStringLiteral("1002")},
             {"fGyoKu", 0},
             {"fMSu", QStringLiteral("1")},
             {"fMTan", QStringLiteral("250")},
             {"fKin", QStringLiteral("250")}});
    setCover(window, "fKin", 99); // a stored total that does not match its lines
    setCover(window, "fKeiKu", QStringLiteral("1"));
    const QString path = files + QStringLiteral("keiku.zk7");
    window->Document().TblKen.Edit();
    window->Document().TblKen.FieldByName("fPass").SetAsString(path);
    window->Document().TblKen.Post();
    // The file is written directly because the window's own save stops when the cover's total and
    // the lines disagree, which is the very state wanted here.
    zmio::SaveEstimateFile(*FrmDbm, path, window->Key(), window->Context().state);
    window->Document().ForgetChanges();
    ASSERT_TRUE(closeWindow(window));

    TFrmMis *opened = OpenEstimate(*FrmDbm, path, EstimateOpenMode::Normal);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->Document().TblKen.FieldByName("fKin").AsFloat(), 3250);
    // CheckTotals answers false when the totals agree. The recalculation done while opening must
    // also offer no undo and not count as a change, or an estimate merely looked at would ask to
    // be saved.
    EXPECT_FALSE(windowAccess(opened).CheckTotals());
    EXPECT_FALSE(UndoAvailable);
    EXPECT_FALSE(opened->Document().IsModified());
}

// A level whose lines total more than an item line's price holds (2 × 9,999,999,999) keeps its
// totals in its level row's prices through saving and opening again: nothing said, nothing
// changed, and the totals still those of the lines.
TEST_F(EstimateOpenTest, ALevelTotalBeyondAnItemPriceSurvivesSavingAndOpening)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    addLevel(window, 1, 0);
    addLine(window, 0, 1,
            {{"fHinCD", QStringLiteral("1")},
             {"fMei", QStringLiteral("設備工事")},
             {"fMSu", QStringLiteral("1")},
             {"fGSu", QStringLiteral("1")}});
    addLine(window, 1, 1,
            {{"fHinCD", QStringLiteral("1001")},
             {"fMSu", QStringLiteral("2")},
             {"fGSu", QStringLiteral("2")},
             {"fMTan", QStringLiteral("9999999999")},
             {"fMGen", QStringLiteral("9999999999")},
             {"fTeiTan", 9999999999.0}});
    window->Recalculate();
    // The row is read from the work table through a table of its own, not through the window, so
    // the check sees what is really stored. The key is the estimate, level 0 and row 1, the line
    // that stands for level 1.
    const auto levelRow = [this](const QString &key) {
        Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        EXPECT_TRUE(lines.FindKey({key, 0, 1}));
        QStringList prices;
        for (const char *field : {"fMTan", "fMGen", "fTeiTan"})
            prices << lines.FieldByName(field).AsString();
        return prices;
    };
    const QStringList total {QStringLiteral("19999999998"), QStringLiteral("19999999998"),
                             QStringLiteral("19999999998")};
    // Checked before saving as well, so that a wrong total after opening can be put down to the
    // file round trip and not to Recalculate.
    ASSERT_EQ(levelRow(window->Key()), total);
    const QString path = files + QStringLiteral("大型.zk7");
    ASSERT_EQ(saveAs(window, path), TFrmMis::SaveResult::Saved);
    ASSERT_TRUE(closeWindow(window));
    dialogs.boxes.clear();

    TFrmMis *opened = OpenEstimate(*FrmDbm, path, EstimateOpenMode::Normal);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_FALSE(opened->Document().IsModified());
    EXPECT_EQ(levelRow(opened->Key()), total);
    EXPECT_FALSE(windowAccess(opened).CheckTotals());
    // As nothing counts as changed, closing must not ask either; the list of boxes is still the
    // one emptied before opening.
    EXPECT_TRUE(closeWindow(opened));
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
}

// A file whose figures each fit, but whose lines' tax-included amounts (nine of 110 trillion
// yen) sum beyond what the program counts, recalculated as its cover asks on opening: the box
// names the total and the cover, and the estimate opens with everything the file holds.
TEST_F(EstimateOpenTest, ATotalBeyondEveryAmountOnOpeningNamesItsFieldAndPlace)
{
    // Each line is 10,000 × 9,999,999,999 = 99,999,999,990,000, which becomes 109,999,999,989,000
    // with 10 percent added. Nine of these make 989,999,999,901,000. Recalculate is not called
    // before the file is written, so the sum is first met on opening.
    TFrmMis *window = NewEstimate(*FrmDbm);
    for (int row = 1; row <= 9; ++row)
        addLine(window, 0, row,
                {{"fHinCD", QStringLiteral("1001")},
                 {"fGyoKu", 0},
                 {"fMSu", QStringLiteral("10000")},
                 {"fGSu", QStringLiteral("10000")},
                 {"fMTan", QStringLiteral("9999999999")},
                 {"fKin", QStringLiteral("99999999990000")}});
    setCover(window, "fZSyori", QStringLiteral("1"));
    setCover(window, "fZRitsu", 10);
    setCover(window, "fKeiKu", QStringLiteral("1"));
    const QString path = files + QStringLiteral("overflow.zk7");
    setFile(window, path);
    zmio::SaveEstimateFile(*FrmDbm, path, window->Key(), window->Context().state);
    window->Document().ForgetChanges();
    ASSERT_TRUE(closeWindow(window));
    dialogs.boxes.clear();

    TFrmMis *opened = OpenEstimate(*FrmDbm, path, EstimateOpenMode::Normal);
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(dialogs.boxes[0].text,
              QStringLiteral("\r\n表紙 : 項目 '税込金額' : 数値が大きすぎます"));
    Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
    lines.Open();
    // The work table is shared by all estimates, so the range limits the count and the loop to the
    // lines of the opened one.
    lines.SetRange({opened->Key()}, {opened->Key()});
    EXPECT_EQ(lines.RecordCount(), 9);
    for (lines.First(); !lines.Eof(); lines.Next())
        EXPECT_EQ(lines.FieldByName("fKin").AsString(), QStringLiteral("99999999990000"));
    opened->Document().ForgetChanges();
}

// ---- Closing -------------------------------------------------------------------------------

class EstimateCloseTest : public EstimateFixture { };

// addLine writes straight to the work table and not through the window's document, so the window
// counts as unchanged although a line was added. The line gives the closing something to remove
// from Z9MEISAI.DB.
TEST_F(EstimateCloseTest, AnUnchangedWindowClosesWithoutAskingAndTakesItsRows)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    addLine(window, 0, 1, {{"fHinCD", QStringLiteral("1001")}});
    ASSERT_TRUE(closeWindow(window));
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    for (const char *table : {"Z9KENMEI.DB", "Z9MEISAI.DB", "Z9KBN.DB", "Z9memo.db", "Z7Grid.DB"})
        EXPECT_EQ(rowsOf(table, QStringLiteral("FrmMis")), 0) << table;
    EXPECT_EQ(FrmMis, nullptr);
}

// One window goes through the three answers in turn. Cancel and the abandoned Yes must leave it
// open and still changed, as the next step closes the same window again. No closes it and drops
// its rows from the work tables without a file having been written.
TEST_F(EstimateCloseTest, TheSaveQuestionHonoursItsAnswer)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    setCover(window, "fKMei", QStringLiteral("変更"));

    dialogs.boxAnswers = {ui::Answer::Cancel};
    EXPECT_FALSE(closeWindow(window));
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].text,
              QStringLiteral("\r\n'無題1' は変更されています。保存しますか？"));
    EXPECT_EQ(dialogs.boxes[0].buttons, ui::Buttons::YesNoCancel);

    // Yes on a never-saved estimate whose file-name dialog is cancelled stays open.
    dialogs.boxAnswers = {ui::Answer::Yes};
    // No file answer has been scripted, so the file dialog ends as cancelled.
    EXPECT_FALSE(closeWindow(window));
    EXPECT_EQ(dialogs.fileDialogs.size(), 1);
    EXPECT_TRUE(window->Document().IsModified());

    dialogs.boxAnswers = {ui::Answer::No};
    EXPECT_TRUE(closeWindow(window));
    EXPECT_EQ(rowsOf("Z9KENMEI.DB", QStringLiteral("FrmMis")), 0);
}

// The line holds 500 and the cover 0. Setting the cover goes through the document and so marks the
// estimate as changed, which brings up the save question as the first box; the second tells why
// the save was not made.
TEST_F(EstimateCloseTest, YesWithTotalsThatDoNotMatchKeepsTheWindow)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    addLine(window, 0, 1, {{"fHinCD", QStringLiteral("1001")}, {"fKin", QStringLiteral("500")}});
    setCover(window, "fKin", 0);
    dialogs.boxAnswers = {ui::Answer::Yes};
    EXPECT_FALSE(closeWindow(window));
    ASSERT_EQ(dialogs.boxes.size(), 2);
    EXPECT_EQ(dialogs.boxes[1].text,
              QStringLiteral(
                  "総合計と明細の合計が違います。\r\n明細を修正するか再計算を行ってください。"));
    EXPECT_EQ(windows().size(), 1);
}

TEST_F(EstimateCloseTest, YesOntoAReadOnlyFileKeepsTheWindowAndItsChanges)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    const QString path = files + QStringLiteral("ro.zk7");
    // The estimate first gets a file of its own, so the later Yes writes to that path without
    // asking for a name.
    ASSERT_EQ(saveAs(window, path), TFrmMis::SaveResult::Saved);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    setCover(window, "fKMei", QStringLiteral("変更"));
    const QByteArray before = [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    dialogs.boxes.clear();
    dialogs.boxAnswers = {ui::Answer::Yes};
    EXPECT_FALSE(closeWindow(window));
    ASSERT_EQ(dialogs.boxes.size(), 2);
    EXPECT_EQ(
        dialogs.boxes[1].text,
        QStringLiteral(
            "このファイルは読み取り専用ファイルです。読み取り専用ファイルには保存できません。"));
    EXPECT_TRUE(window->Document().IsModified());
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(file.readAll(), before);
    // The refused save must not leave a file of this name beside the target either.
    EXPECT_FALSE(QFileInfo::exists(files + QStringLiteral("~=ro.zk7")));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A save that fails, whatever stops it, leaves what the user typed a change: closing asks.
// The user types 工事名 and saves while still in its box.
struct FailedSaveCase {
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char *name;
    bool saveAs; // 名前を付けて保存 under another name, else 上書き保存
    // Where the save is stopped: by a value the writer will not take, by the target's permissions,
    // or by the writing itself.
    enum Cause { WriterRefuses, ReadOnly, FullDisk } cause;
};
class FailedSaveTest : public EstimateOpenFixture<FakeMainWindow>,
                       public ::testing::WithParamInterface<FailedSaveCase> { };

// The sequence is to open, set up the cause, type into the cover, save, lift the cause and then
// close. The save must report its failure and leave the target's bytes alone, and closing must
// still ask and find the typed text in the cover record.
TEST_P(FailedSaveTest, LeavesTheTypedEntryAChangeThatClosingAsksAbout)
{
    const FailedSaveCase c = GetParam();
    const QString path = savedEstimate(QStringLiteral("失敗.zk7"));
    const QString target = c.saveAs ? files + QStringLiteral("別名.zk7") : path;
    main->show();
    QApplication::setActiveWindow(main.get());
    TFrmMis *window = OpenEstimate(*FrmDbm, path, EstimateOpenMode::Normal);
    ASSERT_NE(window, nullptr);
    // A new name has no file yet, and permissions can only be taken from one that exists. In the
    // other save-as cases the target stays missing; bytesOf answers an empty array for that, so
    // the comparison after the save means that no content was written.
    if (c.saveAs && c.cause == FailedSaveCase::ReadOnly)
        QFile(target).open(QIODevice::WriteOnly);
    const QByteArray before = bytesOf(target);
    switch (c.cause) {
    case FailedSaveCase::WriterRefuses:
        // An older version's digits-only code that no number the file holds stands for
        // (the table layer refuses it now): the writer refuses it.
        dbdomain::install({});
        writeCover(window, "fTeiCD", QStringLiteral("AB"));
        // The rules are off only while the bad value is stored. They are back before the save, so
        // the rest of the test runs under the usual ones.
        installFieldRules();
        break;
    case FailedSaveCase::ReadOnly:
        QFile::setPermissions(target, QFileDevice::ReadOwner);
        break;
    case FailedSaveCase::FullDisk:
        // Answers as the system's write does on a full disk, with -1 and errno set to ENOSPC, for
        // every write made while the hook is installed.
        filewrite::setWriteHook([](int, const void *, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        });
        break;
    }
    // The box sits on the cover page, and a widget on a page that is not shown cannot take the
    // focus.
    window->ui->PgcMis->setCurrentWidget(window->ui->Tbs1);
    auto *subject = child<DBEdit>(window, "EditKouMei");
    subject->setFocus(Qt::TabFocusReason);
    subject->selectAll();
    // The characters are sent as key events carrying text, as no single key stands for them. The
    // first replaces the selected old name.
    for (QChar ch : QStringLiteral("改修工事"))
        QTest::sendKeyEvent(QTest::Click, subject, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    // The entry must still be in progress when the save starts. Had the focus left the box, the
    // text could have been stored by that alone, and the test would miss the case it is about.
    ASSERT_TRUE(subject->hasFocus());
    dialogs.boxes.clear();
    if (c.saveAs)
        dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {target});
    window->Item(c.saveAs ? "SaveAs1" : "Save1")->trigger();
    // The hook and the permissions outlast the save, so both are undone at once, whichever cause
    // was set. Where one was not used the call changes nothing of importance; for a missing target
    // setPermissions merely answers false.
    filewrite::setWriteHook(nullptr);
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_FALSE(dialogs.boxes.isEmpty()); // the failure is told
    EXPECT_EQ(bytesOf(target), before);

    dialogs.boxes.clear();
    dialogs.boxAnswers = {ui::Answer::Cancel};
    ASSERT_FALSE(closeWindow(window));
    // Comparing the whole list also fixes that closing asks only once. The question names 失敗 even
    // after a failed save under another name, so the window must not have taken over 別名.
    EXPECT_EQ(dialogs.boxTexts(),
              QStringList {QStringLiteral("\r\n'失敗' は変更されています。保存しますか？")});
    EXPECT_EQ(window->Document().TblKen.FieldByName("fKMei").AsString(),
              QStringLiteral("改修工事"));
}

// Every cause is paired with both save commands, giving six tests; the function at the end names
// each after its case instead of its index.
INSTANTIATE_TEST_SUITE_P(
    Causes, FailedSaveTest,
    ::testing::Values(FailedSaveCase {"WriterRefusesSave", false, FailedSaveCase::WriterRefuses},
                      FailedSaveCase {"WriterRefusesSaveAs", true, FailedSaveCase::WriterRefuses},
                      FailedSaveCase {"ReadOnlySave", false, FailedSaveCase::ReadOnly},
                      FailedSaveCase {"ReadOnlySaveAs", true, FailedSaveCase::ReadOnly},
                      FailedSaveCase {"FullDiskSave", false, FailedSaveCase::FullDisk},
                      FailedSaveCase {"FullDiskSaveAs", true, FailedSaveCase::FullDisk}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
