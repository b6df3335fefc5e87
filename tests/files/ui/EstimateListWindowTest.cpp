#include "core/DataModuleFixture.h"
#include "files/EstimateListTestData.h"
#include "files/Zk7TestData.h"

#include "files/DirSel3Settings.h"
#include "files/SaveLeftovers.h"
#include "files/ui/DirSel3.h"
#include "files/ui/DirSelB.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Fonts.h"
#include "support/ChildCase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>

using namespace estlist;
using namespace estlisttest;

namespace {

// A fresh installation with the data module on it (the list keeps its side files in the
// work folder and names filter codes from the masters), a folder of estimate files, and
// every box answered by the script.
class EstimateListWindow : public DataModuleFixture {
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        dbm = dataModuleOnInstallation();
        folder = testsupport::freshDir(QStringLiteral("estimates")) + u'/';
    }
    void TearDown() override
    {
        list.reset();
        dbm.reset();
        DataModuleFixture::TearDown();
    }

    TFrmHyo3 &open(int maxCount = 0, bool subfolders = false)
    {
        list = std::make_unique<TFrmHyo3>(*FrmDbm);
        list->Folder = folder;
        list->MaxCount = maxCount;
        child<QCheckBox>("CbSubFld")->setChecked(subfolders);
        list->RefreshList();
        list->RunScan();
        return *list;
    }

    template<class W>
    W *child(const char *name) const
    {
        return list->findChild<W *>(QString::fromLatin1(name));
    }
    void click(const char *name) const { child<QAbstractButton>(name)->click(); }

    QStringList column(int c) const
    {
        QStringList cells;
        for (int row = 1; row < list->RowCount(); ++row)
            cells << list->Cell(c, row);
        return cells;
    }
    QString conditions() const
    {
        return list->findChild<QLabel *>(QStringLiteral("Panel0"))->text();
    }
    QString count() const { return list->findChild<QLabel *>(QStringLiteral("Panel1"))->text(); }

    std::unique_ptr<TFrmDbm> dbm;
    std::unique_ptr<TFrmHyo3> list;
    QString folder;
    ui::ScriptedDialogs dialogs;
};

TEST_F(EstimateListWindow, ListsTheFolderSortedByFileName)
{
    writeEstimate(folder + QStringLiteral("c.zk7"), Header {.subject = QStringLiteral("三")});
    writeEstimate(folder + QStringLiteral("a.zk6"), Header {.subject = QStringLiteral("一")});
    writeEstimate(folder + QStringLiteral("b.zk3"), Header {.subject = QStringLiteral("二")});
    writeEstimate(folder + QStringLiteral("sub/d.zk7"));
    open();
    EXPECT_EQ(column(ColFile), (QStringList {"a.zk6", "b.zk3", "c.zk7"}));
    EXPECT_EQ(column(ColSubject), (QStringList {"一", "二", "三"}));
    EXPECT_EQ(column(ColFolder), QStringList(3, folder));
    EXPECT_EQ(list->RowTotal, 3);
    EXPECT_TRUE(list->ScanEnded);
    EXPECT_FALSE(list->Scanning);
    EXPECT_TRUE(child<QPushButton>("btnOpen")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("btnEnd")->isEnabled());
    EXPECT_EQ(conditions(), QStringLiteral("全て表示"));

    child<QCheckBox>("CbSubFld")->click(); // rescans with the subfolders
    list->RunScan();
    EXPECT_EQ(column(ColFile), (QStringList {"a.zk6", "b.zk3", "c.zk7", "d.zk7"}));
    EXPECT_EQ(list->Cell(ColFolder, 4), folder + QStringLiteral("sub/"));
}

// An interrupted save (of an earlier version of the program) left an estimate's name empty and
// its content under "~=" names: the list offers it back. The files under "~=" names beside an
// estimate that is there stay as they are: another user's save may be writing them.
TEST_F(EstimateListWindow, LeftoversOfAnInterruptedSaveAreOfferedBack)
{
    const QByteArray whole = zk7test::write(zk7test::basicEstimate());
    writeFile(folder + QStringLiteral("~=a.zk7"), whole);
    writeFile(folder + QStringLiteral("~=変更前_a.zk7"), whole);
    writeEstimate(folder + QStringLiteral("b.zk7"));
    writeFile(folder + QStringLiteral("~=変更前_b.zk7"), whole);
    for (const char *left : {"~=a.zk7", "~=変更前_a.zk7"}) // an hour ago
        ASSERT_TRUE(testsupport::setModifiedAgo(folder + QString::fromUtf8(left), 3600));
    dialogs.boxAnswers = {ui::Answer::Yes};
    open();
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(
        QStringLiteral("見積書 a.zk7 がありません。\r\n保存が途中で終わったときのファイルから元に"
                       "戻しますか？")))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_EQ(column(ColFile), (QStringList {"a.zk7", "b.zk7"}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              (QStringList {"a.zk7", "b.zk7", "~=変更前_a.zk7", "~=変更前_b.zk7"}));

    // Declined, the leftovers stay as they were: a.zk7 and c.zk7 are offered, neither taken.
    QFile::rename(folder + QStringLiteral("a.zk7"), folder + QStringLiteral("~=c.zk7"));
    dialogs.boxes.clear();
    dialogs.boxAnswers = {ui::Answer::No, ui::Answer::No};
    open();
    EXPECT_EQ(dialogs.boxes.size(), 2);
    EXPECT_EQ(column(ColFile), QStringList {"b.zk7"});
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              (QStringList {"b.zk7", "~=c.zk7", "~=変更前_a.zk7", "~=変更前_b.zk7"}));
}

// ---- Another user's save writing an estimate's "~=" file, as earlier versions of the
// program wrote its work file

const char *const kLeftoverVar = "ZM_LEFTOVER_FILE";
const char *const kGrowVar = "ZM_LEFTOVER_GROWS";

// An estimate of 400 lines; its first half, cut at a record, reads as an estimate too.
QByteArray largeEstimate()
{
    zmio::EstimateData d = zk7test::basicEstimate();
    for (int row = 1; row <= 400; ++row)
        d.lines << zk7test::makeLine(0, row, QStringLiteral("1"));
    return zk7test::write(d);
}

QByteArray firstHalf(const QByteArray &whole)
{
    return whole.left(whole.size() / zmio::Zk7RecordSize / 2 * zmio::Zk7RecordSize);
}

// The other user's program: writes the first half and holds the file open; growing, it goes on
// a record at a time, setting the file's time an hour back each time (a disk whose clock is
// behind this computer's). Ends when killed.
TEST(LeftoverWriter, DISABLED_Writes)
{
    const QString path = qEnvironmentVariable(kLeftoverVar);
    const QByteArray whole = largeEstimate();
    qsizetype written = firstHalf(whole).size();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(whole.left(written));
    file.flush();
    const bool grows = qEnvironmentVariableIsSet(kGrowVar);
    if (grows)
        testsupport::setModifiedAgo(path, 3600);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        QThread::msleep(20);
        if (grows && written < whole.size()) {
            file.write(whole.mid(written, zmio::Zk7RecordSize));
            file.flush();
            written += zmio::Zk7RecordSize;
            testsupport::setModifiedAgo(path, 3600);
        }
    }
}

// 一覧で開く with "~=R3.zk7" half written and no R3.zk7: a file another program holds and
// wrote in the last seconds, or that grows between two looks, is not offered; one quiet for
// minutes, or whose time lies ahead of this computer's clock, is offered with the word that
// another user may still be writing it; one that rested for an hour is offered plainly.
struct WritingCase {
    const char *name;
    bool held; // the other program holds it open
    bool grows;
    qint64 modifiedAgo; // seconds, set once it is written (0: as written)
    bool offered;
    bool mayBeWritten;
};

class LeftoverBeingWritten : public EstimateListWindow,
                             public ::testing::WithParamInterface<WritingCase> { };

TEST_P(LeftoverBeingWritten, IsOfferedOnlyOnceItRests)
{
    const WritingCase c = GetParam();
    const QString leftover = folder + QStringLiteral("~=R3.zk7");
    std::unique_ptr<QProcess> writer;
    if (c.held) {
        QList<std::pair<QString, QString>> variables {
            {QString::fromLatin1(kLeftoverVar), leftover}};
        if (c.grows)
            variables.append({QString::fromLatin1(kGrowVar), QStringLiteral("1")});
        writer = testsupport::startChildCase(QStringLiteral("LeftoverWriter.DISABLED_Writes"),
                                             variables);
        ASSERT_TRUE(testsupport::waitForChildLine(*writer, "ready"))
            << writer->readAllStandardError().toStdString();
    } else {
        writeFile(leftover, firstHalf(largeEstimate()));
    }
    if (c.modifiedAgo != 0) {
        ASSERT_TRUE(testsupport::setModifiedAgo(leftover, c.modifiedAgo));
    }
    // What the other program has written so far reads as an estimate.
    ASSERT_TRUE(zmio::IsWholeEstimateFile(leftover));

    dialogs.boxAnswers = {ui::Answer::No};
    open();
    if (writer) {
        writer->kill();
        writer->waitForFinished();
    }
    if (!c.offered) {
        EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    } else {
        ASSERT_EQ(dialogs.boxes.size(), 1);
        EXPECT_TRUE(dialogs.boxes[0].text.startsWith(
            QStringLiteral("見積書 R3.zk7 がありません。\r\n保存が途中で終わったときのファイルから"
                           "元に戻しますか？\r\n")
            + QDir::toNativeSeparators(leftover)))
            << dialogs.boxes[0].text.toStdString();
        EXPECT_EQ(dialogs.boxes[0].text.contains(
                      QStringLiteral("ほかの人がまだ保存している途中かもしれません。")),
                  c.mayBeWritten)
            << dialogs.boxes[0].text.toStdString();
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList {"~=R3.zk7"});
}

INSTANTIATE_TEST_SUITE_P(
    Writers, LeftoverBeingWritten,
    ::testing::Values(WritingCase {"WrittenJustNow", true, false, 0, false, false},
                      WritingCase {"GrowingOnADiskWhoseClockIsBehind", true, true, 0, false, false},
                      WritingCase {"QuietForTwoMinutes", true, false, 120, true, true},
                      WritingCase {"AheadOfThisClock", true, false, -3600, true, true},
                      WritingCase {"RestedForAnHour", false, false, 3600, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EstimateListWindow, AnEmptyFolderKeepsOneEmptyRow)
{
    open();
    EXPECT_EQ(list->RowCount(), 2);
    EXPECT_EQ(list->Cell(ColFile, 1), QString());
    EXPECT_FALSE(child<QPushButton>("btnOpen")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("btnPrt")->isEnabled());
}

TEST_F(EstimateListWindow, SortingOneColumnAlternatesItsDirection)
{
    writeEstimate(folder + QStringLiteral("1.zk7"), Header {.subject = QStringLiteral("b工事")});
    writeEstimate(folder + QStringLiteral("2.zk7"), Header {.subject = QStringLiteral("A工事")});
    writeEstimate(folder + QStringLiteral("3.zk7"), Header {.subject = QStringLiteral("c工事")});
    open();
    const QStringList ascending {"A工事", "b工事", "c工事"};
    const QStringList descending {"c工事", "b工事", "A工事"};
    click("SpBtn3");
    EXPECT_EQ(column(ColSubject), ascending); // case does not count
    EXPECT_EQ(child<QComboBox>("cbSort")->currentIndex(), 2);
    click("SpBtn3");
    EXPECT_EQ(column(ColSubject), descending);
    click("SpBtn3");
    EXPECT_EQ(column(ColSubject), ascending);
    list->RefreshList(); // a scan's own sort is always ascending, by the cbSort column
    list->RunScan();
    EXPECT_EQ(column(ColSubject), ascending);
}

TEST_F(EstimateListWindow, SearchesKeepTheRowsContainingTheText)
{
    writeEstimate(
        folder + QStringLiteral("1.zk7"),
        Header {.subject = QStringLiteral("倉庫工事"), .customer2 = QStringLiteral("ABC")});
    writeEstimate(folder + QStringLiteral("2.zk7"), Header {.subject = QStringLiteral("事務所")});
    writeEstimate(folder + QStringLiteral("3.zk7"), Header {.subject = QStringLiteral("倉庫")});
    open();
    dialogs.inputAnswers = {QStringLiteral("倉庫")};
    click("Button1");
    EXPECT_EQ(column(ColFile), (QStringList {"1.zk7", "3.zk7"}));
    EXPECT_EQ(list->RowTotal, 2);
    EXPECT_EQ(count(), QStringLiteral("2件"));
    EXPECT_EQ(dialogs.inputs.last().caption, QStringLiteral("工事名検索"));
    EXPECT_TRUE(conditions().contains(QStringLiteral("（工事名：倉庫）")));

    dialogs.inputAnswers = {QStringLiteral("abc")}; // case counts
    click("Button2");
    EXPECT_EQ(list->RowTotal, 0);
    EXPECT_EQ(dialogs.inputs.last().defaultText, QString());

    // A new folder lists every file again and forgets the searches.
    const QString other = testsupport::freshDir(QStringLiteral("other")) + u'/';
    writeEstimate(other + QStringLiteral("x.zk7"));
    child<QComboBox>("eFldName")->setEditText(other);
    emit child<QComboBox>("eFldName")->lineEdit()->editingFinished();
    list->RunScan();
    EXPECT_EQ(column(ColFile), QStringList {"x.zk7"});
    EXPECT_EQ(conditions(), QStringLiteral("全て表示"));

    dialogs.inputAnswers = {QString()}; // an empty text is contained nowhere
    click("Button1");
    EXPECT_EQ(list->RowTotal, 0);
    dialogs.inputAnswers = {std::nullopt};
    click("Button1");
    EXPECT_EQ(list->SubjectSearch, QString());
}

// Enter in the folder box lists that folder; it never reaches 開く, the default button.
TEST_F(EstimateListWindow, EnterInTheFolderBoxListsThatFolder)
{
    writeEstimate(folder + QStringLiteral("a.zk7"));
    open();
    const QString other = testsupport::freshDir(QStringLiteral("other"));
    writeEstimate(other + QStringLiteral("/x.zk7"));
    QLineEdit *box = child<QComboBox>("eFldName")->lineEdit();
    box->setText(other);
    QTest::keyClick(box, Qt::Key_Return);
    list->RunScan();
    EXPECT_EQ(column(ColFile), QStringList {"x.zk7"});
    EXPECT_EQ(list->result(), 0);
    EXPECT_TRUE(list->ChosenFiles.isEmpty());
}

TEST_F(EstimateListWindow, EndingAPauseInASubfolderEndsTheWholeScan)
{
    writeEstimate(folder + QStringLiteral("a.zk7"));
    writeEstimate(folder + QStringLiteral("sub/b.zk7"));
    writeEstimate(folder + QStringLiteral("sub/c.zk7"));
    writeEstimate(folder + QStringLiteral("z.zk7"));
    open(1, true);
    EXPECT_TRUE(list->Paused);
    EXPECT_EQ(column(ColFile), QStringList {"a.zk7"});
    EXPECT_TRUE(child<QPushButton>("btnPlay")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("btnFolder")->isEnabled());
    EXPECT_TRUE(conditions().startsWith(QStringLiteral("全て表示　１回の読込件数最大1件")));
    click("btnPlay");
    list->RunScan();
    EXPECT_TRUE(list->Paused);
    EXPECT_EQ(list->RowTotal, 2); // paused inside sub
    click("btnEnd");
    EXPECT_FALSE(list->Scanning);
    EXPECT_TRUE(list->ScanEnded);
    EXPECT_EQ(column(ColFile), (QStringList {"a.zk7", "b.zk7"}));
    EXPECT_TRUE(child<QPushButton>("btnFolder")->isEnabled());
    EXPECT_EQ(conditions(), QStringLiteral("全て表示"));
}

// 開く during a pause takes the files shown at the click, although ending the scan sorts
// the rows again.
TEST_F(EstimateListWindow, OpenDuringAPauseTakesTheFilesChosenAtTheClick)
{
    for (const char *name : {"a.zk7", "b.zk7", "c.zk7"})
        writeEstimate(folder + QString::fromLatin1(name));
    open(2);
    ASSERT_TRUE(list->Paused);
    click("SpBtn1"); // descending: b, a
    ASSERT_EQ(column(ColFile), (QStringList {"b.zk7", "a.zk7"}));
    list->SetCurrentRow(1);
    click("btnOpen");
    EXPECT_EQ(list->ChosenFiles, QStringList {folder + QStringLiteral("b.zk7")});
    EXPECT_EQ(list->CurrentFile, folder + QStringLiteral("b.zk7"));
    EXPECT_EQ(list->result(), QDialog::Accepted);
    EXPECT_TRUE(list->ScanEnded);
}

TEST_F(EstimateListWindow, OpenTakesTheMarkedRowsInRowOrder)
{
    for (const char *name : {"a.zk7", "b.zk7", "c.zk7", "d.zk7"})
        writeEstimate(folder + QString::fromLatin1(name));
    open();
    list->PressRowMark(3, Qt::NoModifier);
    list->PressRowMark(1, Qt::ControlModifier);
    list->SetCurrentRow(2);
    // Enter in the list opens as 開く does; with Ctrl, Shift or Alt held it is another key.
    auto *grid = child<QTableView>("StrGrd1");
    for (const Qt::KeyboardModifiers held :
         {Qt::ControlModifier, Qt::ShiftModifier, Qt::AltModifier}) {
        QTest::keyClick(grid, Qt::Key_Return, held);
        EXPECT_TRUE(list->ChosenFiles.isEmpty());
        EXPECT_EQ(list->result(), 0);
    }
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(list->ChosenFiles,
              (QStringList {folder + QStringLiteral("a.zk7"), folder + QStringLiteral("c.zk7")}));
    EXPECT_EQ(list->CurrentFile, folder + QStringLiteral("b.zk7"));
}

TEST_F(EstimateListWindow, MarksFollowTheMouseAndItsKeys)
{
    for (const char *name : {"a.zk7", "b.zk7", "c.zk7", "d.zk7", "e.zk7"})
        writeEstimate(folder + QString::fromLatin1(name));
    open();
    const auto marks = [&] {
        QString s;
        for (int row = 1; row <= 5; ++row)
            s += list->Marked(row) ? u'x' : u'.';
        return s;
    };
    struct Step {
        int row;
        Qt::KeyboardModifiers keys;
        const char *marks;
    };
    const Step steps[] = {
        {2, Qt::NoModifier, ".x..."},      {4, Qt::ShiftModifier, ".xxx."},
        {5, Qt::ControlModifier, ".xxxx"}, {1, Qt::ShiftModifier, "xxxxx"},
        {3, Qt::NoModifier, "..x.."},      {0, Qt::NoModifier, "....."}, // a press elsewhere
        {5, Qt::ShiftModifier, "....x"}, // no anchor left
    };
    for (const Step &s : steps) {
        list->PressRowMark(s.row, s.keys);
        EXPECT_EQ(marks(), QString::fromLatin1(s.marks)) << s.row;
    }
    click("SpBtn1"); // marks move with their rows
    EXPECT_EQ(marks(), QStringLiteral("x...."));
}

TEST_F(EstimateListWindow, DeletesTheCurrentFileToTheTrashAfterTheQuestion)
{
    for (const char *name : {"a.zk7", "b.zk7"})
        writeEstimate(folder + QString::fromLatin1(name));
    open();
    list->SetCurrentRow(2);
    // Ctrl+Del in the list is 削除; with Shift or Alt held too it is another key.
    auto *grid = child<QTableView>("StrGrd1");
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    dialogs.boxAnswers = {ui::Answer::No};
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(list->RowTotal, 2);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("b.zk7")));
    dialogs.boxAnswers = {ui::Answer::Yes};
    click("btnDelete");
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("b.zk7")));
    EXPECT_EQ(column(ColFile), QStringList {"a.zk7"});
    EXPECT_EQ(list->RowTotal, 1);
    EXPECT_EQ(count(), QStringLiteral("1件"));
    EXPECT_TRUE(dialogs.beeps.contains(ui::Beep::Information));
}

// The user takes his time over the question: it still takes the answer, no progress window
// coming up over it, and the last file goes with its row and its count.
TEST_F(EstimateListWindow, ASlowYesToTheDeleteQuestionStillDeletes)
{
    writeEstimate(folder + QStringLiteral("a.zk7"));
    open();
    list->show();
    list->SetCurrentRow(1);
    QStringList covering;
    dialogs.onBox = [&](const ui::MessageBoxInfo &) {
        // A progress window made before the question would show itself over it a while later:
        // one there at all, shown or not yet, covers it.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (qobject_cast<QProgressDialog *>(window)
                || (window->isVisible() && window->windowModality() != Qt::NonModal))
                covering << QString::fromLatin1(window->metaObject()->className());
        }
    };
    dialogs.boxAnswers = {ui::Answer::Yes};
    click("btnDelete");
    EXPECT_TRUE(covering.isEmpty()) << covering.join(u' ').toStdString();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("a.zk7")));
    EXPECT_EQ(list->RowTotal, 0);
    EXPECT_EQ(list->Cell(ColFile, 1), QString());
    EXPECT_EQ(count(), QStringLiteral("0件"));
}

// The date columns show a whole date with the fonts this system has, from their first width
// and from a narrower one the list kept.
TEST_F(EstimateListWindow, DateColumnsShowWholeDates)
{
    ui::fonts::installSubstitutions(); // as the program does
    writeEstimate(folder + QStringLiteral("a.zk7"));
    open();
    list->show();
    const auto *grid = list->findChild<QTableView *>(QStringLiteral("StrGrd1"));
    ASSERT_TRUE(grid);
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    for (int width : {-1, 40}) {
        for (int c : {int(ColSubmitted), int(ColCreated), int(ColEdited), int(ColPrinted)}) {
            if (width > 0)
                list->SetColumnWidth(c, width);
            EXPECT_LE(QFontMetricsF(grid->font()).horizontalAdvance(QStringLiteral("2026/12/16")),
                      list->ColumnWidth(c) - 1 - 2 * margin)
                << c << ' ' << width;
        }
    }
}

TEST_F(EstimateListWindow, ClosingKeepsTheChoicesForTheNextUse)
{
    open();
    child<QComboBox>("cbSort")->setCurrentIndex(4);
    list->SetColumnWidth(3, 123);
    const int printedDefault = list->ColumnWidth(12);
    list->SetColumnWidth(12, 199); // only columns 1 to 11 are kept
    list->Filter = {.jyuKu = 2, .from = 20030000, .to = 20031231};
    list->Kinds = QStringLiteral(".zk7");
    child<QCheckBox>("CbSubFld")->setChecked(true);
    click("SpBtn2");
    click("SpBtn2"); // descending when closed
    click("btnClose");
    list.reset();

    list = std::make_unique<TFrmHyo3>(*FrmDbm);
    EXPECT_EQ(child<QComboBox>("cbSort")->currentIndex(), 1);
    EXPECT_EQ(list->SortColumn, 99); // the next sort is ascending
    EXPECT_EQ(list->ColumnWidth(3), 123);
    EXPECT_EQ(list->ColumnWidth(12), printedDefault);
    EXPECT_EQ(list->Filter, (ListFilter {.jyuKu = 2, .from = 20030000, .to = 20031231}));
    EXPECT_EQ(list->Kinds, QStringLiteral(".zk7"));
    EXPECT_TRUE(list->FilterOn);
    EXPECT_TRUE(child<QCheckBox>("CbSubFld")->isChecked());
    EXPECT_TRUE(conditions().contains(
        QStringLiteral("（受注区分：受注） （提出日：2003/0/0～2003 /12/31） ")));
    EXPECT_TRUE(conditions().endsWith(QStringLiteral("（ﾌｧｲﾙの種類：Ver.7）")));
}

// The side files of the list fall back to their defaults when they are damaged: the list
// always opens.
TEST_F(EstimateListWindow, DamagedSideFilesGiveTheDefaults)
{
    writeFile(folders.work + QStringLiteral("Z8HYO.dat"), QByteArray(10, '\x7f'));
    QDir().mkpath(folders.work + QStringLiteral("pathlog.dat")); // cannot be read as a file
    IniFile(AppFolders::iniFilePath())
        .writeFolder(QStringLiteral("Path"), QStringLiteral("DatDir"), folder);
    writeEstimate(folder + QStringLiteral("a.zk7"));
    open();
    EXPECT_EQ(list->Kinds, QString::fromLatin1(DefaultKinds));
    EXPECT_FALSE(list->FilterOn);
    EXPECT_EQ(list->ColumnWidth(1), 180);
    EXPECT_EQ(child<QComboBox>("eFldName")->count(), 1); // the INI's DatDir
    EXPECT_EQ(child<QComboBox>("eFldName")->itemText(0), folder.chopped(1));
    EXPECT_EQ(column(ColFile), QStringList {"a.zk7"});
    EXPECT_EQ(dialogs.boxes.size(), 1); // the history that could not be written
    click("btnClose");
    EXPECT_EQ(list->result(), QDialog::Rejected);
    EXPECT_TRUE(ReadListSettings(folders.work + QStringLiteral("Z8HYO.dat")));
}

TEST_F(EstimateListWindow, AMissingHistoryStartsFromTheDataFolder)
{
    IniFile(AppFolders::iniFilePath())
        .writeFolder(QStringLiteral("Path"), QStringLiteral("DatDir"), folder);
    open();
    EXPECT_EQ(ReadFolderHistory(folders.work + QStringLiteral("pathlog.dat")),
              QStringList {folder.chopped(1)});
    // 開く from a folder not yet in the history puts it first.
    const QString other = testsupport::freshDir(QStringLiteral("other"));
    writeEstimate(other + QStringLiteral("/x.zk7"));
    child<QComboBox>("eFldName")->setEditText(other);
    emit child<QComboBox>("eFldName")->lineEdit()->editingFinished();
    list->RunScan();
    click("btnOpen");
    EXPECT_EQ(ReadFolderHistory(folders.work + QStringLiteral("pathlog.dat")),
              (QStringList {other, folder.chopped(1)}));
}

TEST_F(EstimateListWindow, TheConditionsNameTheFilterFromTheMasters)
{
    addRow(folders.masters, QStringLiteral("Z8TIS.DB"),
           {{"fTeiCD", 12}, {"fTei1", QString()}, {"fTei2", QStringLiteral("株式会社下")}});
    addRow(folders.masters, QStringLiteral("Z6TNT.DB"),
           {{"fTanCD", 3}, {"fTMei", QStringLiteral("佐藤")}});
    writeEstimate(folder + QStringLiteral("a.zk7"),
                  Header {.pHyo = 3, .teiCD = 12, .tanCD = 3, .syaCD = 9});
    writeEstimate(folder + QStringLiteral("b.zk7"), Header {.pHyo = 3, .teiCD = 12, .tanCD = 4});
    list = std::make_unique<TFrmHyo3>(*FrmDbm);
    list->Folder = folder;
    list->FilterOn = true;
    list->Filter = {.pHyo = 3, .teiCD = 12, .tanCD = 3, .syaCD = 9};
    list->RefreshList();
    list->RunScan();
    EXPECT_EQ(column(ColFile), QStringList {"a.zk7"});
    EXPECT_EQ(
        conditions(),
        QStringLiteral("（見積区分：その他） （提出先：株式会社下） （担当：佐藤） （自社："));
    EXPECT_TRUE(child<QLabel>("StHyoji1")->isVisibleTo(list.get()));
    EXPECT_TRUE(
        child<QLabel>("StHyoji1")->text().startsWith(QStringLiteral("　表示設定中　（見積区分")));

    click("btnClear");
    list->RunScan();
    EXPECT_EQ(column(ColFile), (QStringList {"a.zk7", "b.zk7"}));
    EXPECT_EQ(list->Kinds, QString::fromLatin1(AllKinds));
    EXPECT_FALSE(child<QLabel>("StHyoji1")->isVisibleTo(list.get()));
}

// ---- The filter dialog ----------------------------------------------------------------

class EstimateListFilter : public EstimateListWindow {
protected:
    void SetUp() override
    {
        EstimateListWindow::SetUp();
        list = std::make_unique<TFrmHyo3>(*FrmDbm);
        dialog = std::make_unique<TFrmSibo>(*FrmDbm, list.get());
    }
    void TearDown() override
    {
        dialog.reset();
        TFrmSibo::Today = [] { return QDate::currentDate(); };
        EstimateListWindow::TearDown();
    }
    QLineEdit *box(const char *name) const
    {
        return dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
    }
    void dates(const char *y1, const char *m1, const char *d1, const char *y2, const char *m2,
               const char *d2) const
    {
        const char *names[] = {"eStrYY", "eStrMM", "eStrDD", "eEndYY", "eEndMM", "eEndDD"};
        const char *values[] = {y1, m1, d1, y2, m2, d2};
        for (int i = 0; i < 6; ++i)
            box(names[i])->setText(QString::fromLatin1(values[i]));
    }

    std::unique_ptr<TFrmSibo> dialog;
};

struct RangeCase {
    const char *name;
    const char *y1, *m1, *d1, *y2, *m2, *d2;
    qint32 from, to; // stored when no refusal
    const char *refusal;
};

TEST_F(EstimateListFilter, ChecksTheDateRangeOnOk)
{
    const RangeCase cases[] = {
        {"none", "", "", "", "", "", "", 0, 0, nullptr},
        {"years", "2003", "", "", "2003", "", "", 20030000, 20031231, nullptr},
        {"days", "2003", "4", "1", "2003", "4", "30", 20030401, 20030430, nullptr},
        {"zero month", "2003", "0", "", "2004", "0", "0", 20030000, 20041231, nullptr},
        {"start alone", "2003", "4", "1", "", "", "", 0, 0, "\r\n開始日付が終了日付より大きい。"},
        {"end alone", "", "", "", "2003", "", "", 0, 0, "\r\n開始日付を入力してください。"},
        {"no start year", "", "4", "", "2003", "", "", 0, 0, "\r\n開始年を入力してください。"},
        {"no end year", "2003", "", "", "", "", "5", 0, 0, "\r\n終了年を入力してください。"},
        {"month 13", "2003", "13", "", "2003", "", "", 0, 0,
         "\r\n０から１２の値で入力してください。"},
        {"day 32", "2003", "", "", "2003", "", "32", 0, 0,
         "\r\n０から３１の値で入力してください。"},
    };
    for (const RangeCase &c : cases) {
        dialog = std::make_unique<TFrmSibo>(*FrmDbm, list.get());
        list->Filter = {};
        dialogs.boxes.clear();
        dates(c.y1, c.m1, c.d1, c.y2, c.m2, c.d2);
        dialog->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        if (c.refusal) {
            EXPECT_EQ(dialogs.boxTexts(), QStringList {QString::fromUtf8(c.refusal)}) << c.name;
            EXPECT_EQ(dialog->result(), 0) << c.name;
        } else {
            EXPECT_EQ(dialogs.boxTexts(), QStringList()) << c.name;
            EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.name;
            EXPECT_EQ(list->Filter.from, c.from) << c.name;
            EXPECT_EQ(list->Filter.to, c.to) << c.name;
        }
    }
}

TEST_F(EstimateListFilter, StoresTheChoicesIntoTheList)
{
    addRow(folders.masters, QStringLiteral("Z8TIS.DB"),
           {{"fTeiCD", 7}, {"fTei1", QStringLiteral("甲社")}});
    dialog = std::make_unique<TFrmSibo>(*FrmDbm, list.get());
    dialog->findChild<DBRadioGroup *>(QStringLiteral("rJyuKu"))->SetItemIndex(3);
    dialog->findChild<DBRadioGroup *>(QStringLiteral("rMisKu"))->SetItemIndex(2);
    box("eTeiCD")->setText(QStringLiteral("7"));
    box("eTanCD")->setText(QStringLiteral("12"));
    dialog->findChild<QCheckBox *>(QStringLiteral("CbV4"))->setChecked(false);
    dialog->findChild<QCheckBox *>(QStringLiteral("CbV3"))->setChecked(false);
    dialog->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    EXPECT_EQ(list->Filter, (ListFilter {.jyuKu = 3, .pHyo = 2, .teiCD = 7, .tanCD = 12}));
    EXPECT_EQ(list->Kinds, QString()); // both kinds cleared: nothing is listed

    // The next use starts from the list's values.
    dialog = std::make_unique<TFrmSibo>(*FrmDbm, list.get());
    EXPECT_EQ(box("eTeiCD")->text(), QStringLiteral("7"));
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("lTisMei"))->text(),
              QStringLiteral("甲社"));
    EXPECT_EQ(dialog->findChild<DBRadioGroup *>(QStringLiteral("rJyuKu"))->ItemIndex(), 3);
    EXPECT_FALSE(dialog->findChild<QCheckBox *>(QStringLiteral("CbV4"))->isChecked());
}

// Leaving a code, month or day box checks it; a refusal puts the focus back.
TEST_F(EstimateListFilter, LeavingABoxChecksItsValue)
{
    addRow(folders.masters, QStringLiteral("Z6TNT.DB"),
           {{"fTanCD", 3}, {"fTMei", QStringLiteral("佐藤")}});
    dialog->show();
    struct Case {
        const char *box;
        const char *text;
        const char *refusal; // none: passes
    };
    const Case cases[] = {
        {"eTanCD", "3", nullptr},
        {"eTanCD", "4", "\r\n担当者ｺｰﾄﾞ 4 が見つかりません。"},
        {"eTeiCD", "77", "\r\n提出先ｺｰﾄﾞ 77 が見つかりません。"},
        {"eSyaCD", "", nullptr},
        {"eStrMM", "13", "\r\n１から１２の値で入力してください。"},
        {"eEndMM", "0", nullptr},
        {"eEndDD", "32", "\r\n１から３１の値で入力してください。"},
        {"eStrDD", "31", nullptr},
    };
    for (const Case &c : cases) {
        dialogs.boxes.clear();
        box(c.box)->setText(QString::fromUtf8(c.text));
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box(c.box), &leave);
        if (c.refusal)
            EXPECT_EQ(dialogs.boxTexts(), QStringList {QString::fromUtf8(c.refusal)}) << c.box;
        else
            EXPECT_TRUE(dialogs.boxes.isEmpty()) << c.box;
    }
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("lTMei"))->text(), QString());
}

// Each of the nine boxes takes its digits, beeps at a letter, and Tab carries on to the next
// box, which takes what is typed after it.
TEST_F(EstimateListFilter, TabCarriesOnThroughTheNineBoxes)
{
    addRow(folders.masters, QStringLiteral("Z8TIS.DB"), {{"fTeiCD", 4}});
    addRow(folders.masters, QStringLiteral("Z6TNT.DB"), {{"fTanCD", 4}});
    addRow(folders.masters, QStringLiteral("Z8SYA.db"), {{"fCD", 4}});
    dialog = std::make_unique<TFrmSibo>(*FrmDbm, list.get());
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    const char *names[] = {"eStrYY", "eStrMM", "eStrDD", "eEndYY", "eEndMM",
                           "eEndDD", "eTeiCD", "eTanCD", "eSyaCD"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        QLineEdit *at = box(name);
        at->setFocus();
        QTest::keyClicks(at, QStringLiteral("4x"));
        QTest::keyClick(at, Qt::Key_Tab);
        QWidget *next = QApplication::focusWidget();
        EXPECT_NE(next, at);
        QTest::keyClick(at, Qt::Key_Delete); // nothing after the cursor: no beep either
        EXPECT_EQ(at->text(), QStringLiteral("4"));
        if (auto *nextBox = qobject_cast<QLineEdit *>(next)) {
            nextBox->clear();
            QTest::keyClicks(nextBox, QStringLiteral("1"));
            EXPECT_EQ(nextBox->text(), QStringLiteral("1"));
            EXPECT_EQ(at->text(), QStringLiteral("4"));
            nextBox->clear();
        }
    }
    EXPECT_EQ(dialogs.beeps.size(), 9); // the nine letters
    EXPECT_TRUE(dialogs.boxes.isEmpty());
}

TEST_F(EstimateListFilter, LastAndThisMonthFillTheWholeMonth)
{
    struct Case {
        QDate today;
        const char *button;
        const char *start, *end;
    };
    const Case cases[] = {
        {QDate(2024, 1, 15), "BtZen", "2023/12/1", "2023/12/31"},
        {QDate(2024, 2, 10), "BtKon", "2024/2/1", "2024/2/29"},
        {QDate(2023, 3, 31), "BtZen", "2023/2/1", "2023/2/28"},
    };
    static QDate today;
    TFrmSibo::Today = [] { return today; };
    for (const Case &c : cases) {
        today = c.today;
        dialog->findChild<QPushButton *>(QString::fromLatin1(c.button))->click();
        const auto joined = [&](const char *y, const char *m, const char *d) {
            return box(y)->text() + u'/' + box(m)->text() + u'/' + box(d)->text();
        };
        EXPECT_EQ(joined("eStrYY", "eStrMM", "eStrDD"), QString::fromLatin1(c.start));
        EXPECT_EQ(joined("eEndYY", "eEndMM", "eEndDD"), QString::fromLatin1(c.end));
    }
    dialog->findChild<QPushButton *>(QStringLiteral("BtCle"))->click();
    EXPECT_EQ(box("eStrYY")->text(), QString());
}

} // namespace
