/*
 * Opens and saves estimate files through EstimateDocument in a fresh folder, and checks the rows,
 * the files and the questions that result. estimateFile writes rows under the key Source, saves
 * them as a file and deletes them again, so what is later found under Key was read from the file.
 * Opening goes through open(), which calls OpenFile and, once that succeeds, FinishOpening. The
 * user is played by ScriptedPrompts: a test queues answers before the call and compares the
 * recorded questions after it. Former versions that a save throws away arrive in the view's trash
 * list.
 */
#include "core/EngineFixture.h"

#include "document/EstimateDocument.h"
#include "document/TestView.h"
#include "files/Zmio6.h"
#include "files/Zmio7.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

// Opening and saving an estimate file through the document, the user's answers scripted.
namespace {

// Every question and message in order, answered from a script (No once it runs out).
class ScriptedPrompts : public EstimatePrompts {
public:
    bool askRestoreLeftover(const zmio::SaveLeftovers &leftovers) override
    {
        // Runs before the answer is given, so a test can change the leftover between the offer and
        // the user's Yes.
        if (whileAsked)
            whileAsked();
        // Just the file name is recorded, so the expected text does not depend on where the test
        // folder lies.
        return answer(QStringLiteral("restore ") + QFileInfo(leftovers.estimate).fileName());
    }
    void warn(const QString &text, bool yesButton) override
    {
        // The prefix keeps the kind of box apart from its text: "warn(yes) " when a Yes button was
        // asked for, "warn " otherwise.
        asked << (yesButton ? QStringLiteral("warn(yes) ") : QStringLiteral("warn ")) + text;
    }
    void error(const QString &text) override { asked << QStringLiteral("error ") + text; }
    // The exception itself is dropped; a test sees only that a failure was reported, and at which
    // place in the order.
    void failed(const std::exception_ptr &) override { asked << QStringLiteral("failed"); }
    bool askOverwriteChanged(const QString &file, const QString &folder) override
    {
        return answer(QStringLiteral("overwrite ") + file + u' ' + folder);
    }
    bool askChangeTaxRate() override { return answer(QStringLiteral("tax rate")); }

    QStringList asked;
    // Taken from the front, one per yes/no question. Answers left over stay queued, so a test that
    // loops assigns the whole queue anew in each round.
    std::deque<bool> answers;
    std::function<void()> whileAsked; // what happens while the user reads the question

private:
    bool answer(const QString &question)
    {
        // Recorded before the script is looked at, so a question nobody prepared for still shows
        // up in asked, answered No.
        asked << question;
        if (answers.empty())
            return false;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
};

// A file that cannot be opened gives the same empty array as an empty file, so a comparison of two
// results says little unless one of them is known to hold bytes.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed ASSERT leaves only this helper: the calling test is marked as failed but runs on.
    // The file is flushed and closed when the QFile goes out of scope.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Gives each test an open document under Key with a view attached, an empty folder for its files,
// and helpers that reach the rows both through the document and past it.
class EstimateFileTest : public EngineTest {
protected:
    static constexpr const char *Source = "Source";

    void SetUp() override
    {
        EngineTest::SetUp();
        // The document reads and writes its file on the data module it is handed; the
        // program's stays unset.
        ASSERT_EQ(FrmDbm, nullptr);
        // Ends in a slash, so a path is made by simply appending a file name.
        files = testsupport::freshDir(QStringLiteral("files")) + u'/';
        document = std::make_unique<EstimateDocument>(*dbm, QString::fromLatin1(Key));
        document->Open();
        document->SetView(&view);
    }

    void TearDown() override
    {
        // The document must go first. It was handed the address of view, which is declared after
        // it and would otherwise be destroyed before it, and it works on the data module of the
        // base fixture.
        document.reset();
        // OpenFileTest sets this to 3; putting 1 back keeps that setting from reaching the next
        // test.
        KinHa = 1;
        EngineTest::TearDown();
    }

    // An estimate of another key written as a file of the format, its rows gone again.
    QString estimateFile(const QString &name, const char *subject = "改修工事")
    {
        cover({{"fKMei", QString::fromUtf8(subject)}, {"fKeiKu", "0"}}, Source);
        level(0, 0, {}, Source);
        line(0, 1, QStringLiteral("1001"), 0, {{"fMei", QStringLiteral("床材")}}, Source);
        const QString path = files + name;
        // The ending alone picks the writer: ".zk6" gives the earlier format, and any other name
        // the current one.
        if (name.endsWith(QLatin1StringView(".zk6")))
            zmio::SaveEstimateFileV6(*dbm, path, QString::fromLatin1(Source), {});
        else
            zmio::SaveEstimateFile(*dbm, path, QString::fromLatin1(Source), {});
        // Without this the Source rows would stay in the same tables as the opened estimate's, and
        // a second call would add its rows to them.
        dbm->DeleteEstimateRows(QString::fromLatin1(Source));
        return path;
    }

    // Turns the outcome into one comparable text: the version read, such as "703", or "refused"
    // when OpenFile returns nothing. After a refusal FinishOpening is not called, as there is no
    // estimate to finish.
    QString open(const QString &path,
                 EstimateDocument::OpenMode mode = EstimateDocument::OpenMode::Normal,
                 const QString &commandPath = {})
    {
        const auto opened = document->OpenFile(path, mode, commandPath, prompts);
        if (!opened)
            return QStringLiteral("refused");
        document->FinishOpening(mode, prompts);
        return QString::number(opened->version);
    }

    // Looks the cover up in the table by key instead of asking the document's TblKen, so it checks
    // what was stored.
    QString coverText(const char *field) { return value("Z9KENMEI.DB", {Key}, field).toString(); }

    // Edits through the document's own table, as the user's typing would, because the tests rely
    // on the document noticing the change and reporting itself modified.
    void changeSubject(const QString &subject)
    {
        document->TblKen.Edit();
        document->TblKen.FieldByName("fKMei").SetAsString(subject);
        document->TblKen.Post();
    }

    // The subject of the estimate a file holds, read under a key of its own.
    QString subjectIn(const QString &path)
    {
        // A second document reads the file, so the one under test keeps its rows, its file and its
        // modified state.
        EstimateDocument reader(*dbm, QStringLiteral("Reader"));
        reader.Open();
        // Questions asked during this reading go to a separate list and leave the test's
        // prompts.asked as it was.
        ScriptedPrompts quiet;
        if (!reader.OpenFile(path, EstimateDocument::OpenMode::Untitled, {}, quiet))
            return QStringLiteral("refused");
        const QString subject = value("Z9KENMEI.DB", {"Reader"}, "fKMei").toString();
        reader.Close();
        // Takes the copy away again, so the next call finds nothing stored under "Reader".
        reader.DeleteRows();
        return subject;
    }

    QString files;
    std::unique_ptr<EstimateDocument> document;
    ScriptedPrompts prompts;
    TestView view; // its trash takes the former versions
    // Refers into view and therefore has to be declared after it.
    QStringList &trashed = view.trashed;
};

// ---- Opening -------------------------------------------------------------------------------

struct OpenCase {
    const char *name;
    const char *file;
    EstimateDocument::OpenMode mode;
    // Written as open() returns it, so the two can be compared directly.
    const char *version;
    bool ownFile; // the file read becomes the estimate's file
    bool modified;
    int amountRounding; // the cover's fKinHa: an earlier format takes the settings' (3)
};

class OpenFileTest : public EstimateFileTest, public ::testing::WithParamInterface<OpenCase> { };

TEST_P(OpenFileTest, ReadsTheFileIntoTheEstimatesRows)
{
    const OpenCase &c = GetParam();
    const QString path = estimateFile(QString::fromUtf8(c.file));
    // Differs from the 1 expected of a current file, so fKinHa shows where its value came from:
    // "見積.zk7" keeps 1, while "見積.zk6" ends up with 3.
    KinHa = 3;

    EXPECT_EQ(open(path, c.mode), QString::fromLatin1(c.version));
    EXPECT_EQ(coverText("fKMei"), QStringLiteral("改修工事"));
    EXPECT_EQ(value("Z9MEISAI.DB", {Key, 0, 1}, "fMei").toString(), QStringLiteral("床材"));
    EXPECT_TRUE(exists("Z9KBN.DB", {Key, 0}));
    EXPECT_EQ(coverNumber("fKinHa"), Fixed::fromDouble(c.amountRounding));
    EXPECT_EQ(document->FilePath(), c.ownFile ? path : QString());
    EXPECT_EQ(document->FileOnDisk().isOf(path), c.ownFile);
    EXPECT_EQ(document->IsModified(), c.modified);
    EXPECT_EQ(prompts.asked, QStringList());
}

// The name of a case becomes the end of the test's name, where GoogleTest accepts only letters,
// digits and underscores. That is why the names are ASCII although the file names are not.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenFileTest,
    ::testing::Values(
        OpenCase {"Current", "見積.zk7", EstimateDocument::OpenMode::Normal, "703", true, false, 1},
        OpenCase {"Earlier", "見積.zk6", EstimateDocument::OpenMode::Normal, "600", true, false, 3},
        // A copy has no file of its own: it is not saved as it stands.
        OpenCase {"Untitled", "見積.zk7", EstimateDocument::OpenMode::Untitled, "703", false, true,
                  1}),
    [](const auto &info) { return std::string(info.param.name); });

// An estimate missing while an interrupted save left it whole under its work name, at rest
// for an hour: opening it offers it back, and Yes takes the name, unless the file changed
// while the user read the question (another user's save was still writing it after all):
// then nothing is renamed and the user is told.
// The largest whole amounts the program counts (±922,337,203,685,477) open as the file holds
// them in a field that takes any amount: nothing said, nothing changed.
TEST_F(EstimateFileTest, TheLargestWholeAmountsOpenAsTheyAre)
{
    cover({{"fKMei", QStringLiteral("改修工事")}, {"fKeiKu", "0"}}, Source);
    level(0, 0, {}, Source);
    line(0, 1, QStringLiteral("1001"), 0,
         {{"fTeiKin", 922337203685477.0}, {"fSouKin", -922337203685477.0}}, Source);
    const QString path = files + QStringLiteral("largest.zk7");
    zmio::SaveEstimateFile(*dbm, path, QString::fromLatin1(Source), {});
    dbm->DeleteEstimateRows(QString::fromLatin1(Source));

    ASSERT_NE(open(path), QStringLiteral("refused"));
    EXPECT_TRUE(prompts.asked.isEmpty()) << prompts.asked.join(u'|').toStdString();
    EXPECT_FALSE(document->IsModified());
    // Whole numbers up to 2^53, about 9.007e15, are exact in a double. These amounts are near
    // 9.2e14, so an exact comparison is justified and a difference of 1 would be noticed.
    EXPECT_EQ(value("Z9MEISAI.DB", {Key, 0, 1}, "fTeiKin").toDouble(), 922337203685477.0);
    EXPECT_EQ(value("Z9MEISAI.DB", {Key, 0, 1}, "fSouKin").toDouble(), -922337203685477.0);
}

TEST_F(EstimateFileTest, ALeftoverIsTakenOnlyAsItWasOffered)
{
    for (const bool changedMeanwhile : {false, true}) {
        SCOPED_TRACE(changedMeanwhile);
        const QString path = estimateFile(QStringLiteral("残り.zk7"));
        // The work name is the file's own name with "~=" in front, in the same folder.
        // OfferLeftover is given only the proper path and has to find this one itself.
        const QString leftover = files + QStringLiteral("~=残り.zk7");
        ASSERT_TRUE(QFile::rename(path, leftover));
        ASSERT_TRUE(testsupport::setModifiedAgo(leftover, 3600));
        const QByteArray bytes = bytesOf(leftover);
        prompts.asked.clear();
        prompts.answers = {true};
        prompts.whileAsked = [&] {
            if (!changedMeanwhile)
                return;
            QFile grows(leftover);
            ASSERT_TRUE(grows.open(QIODevice::Append));
            // One record's length of zero bytes makes the leftover longer than it was when
            // offered, which is the sign that somebody is still writing it.
            grows.write(QByteArray(zmio::Zk7RecordSize, '\0'));
        };
        EstimateDocument::OfferLeftover(path, prompts);
        // Stops the test here if nothing was asked, since reading asked[0] of an empty list is not
        // allowed.
        ASSERT_GE(prompts.asked.size(), 1);
        EXPECT_EQ(prompts.asked[0], QStringLiteral("restore 残り.zk7"));
        if (changedMeanwhile) {
            ASSERT_EQ(prompts.asked.size(), 2);
            EXPECT_TRUE(prompts.asked[1].startsWith(
                QStringLiteral("error 見積書 残り.zk7 を元に戻せませんでした。")))
                << prompts.asked[1].toStdString();
            EXPECT_FALSE(QFileInfo::exists(path));
            EXPECT_TRUE(QFileInfo::exists(leftover));
            // Both rounds use the same two names, so whichever file remains is removed before the
            // next round.
            QFile::remove(leftover);
        } else {
            EXPECT_EQ(prompts.asked.size(), 1);
            EXPECT_EQ(bytesOf(path), bytes);
            EXPECT_FALSE(QFileInfo::exists(leftover));
            QFile::remove(path);
        }
    }
}

TEST_F(EstimateFileTest, CommandLineTakesItsOwnPathAndMarksTheEstimateChanged)
{
    const QString path = estimateFile(QStringLiteral("一時.zk7"));
    const QString own = estimateFile(QStringLiteral("本来.zk7"));
    // The content comes from the first path, but the estimate belongs to the second. A later save
    // therefore goes to own, and the estimate counts as changed because own has not been written
    // from these rows.
    EXPECT_EQ(open(path, EstimateDocument::OpenMode::CommandLine, own), QStringLiteral("703"));
    EXPECT_EQ(document->FilePath(), own);
    EXPECT_EQ(coverText("fPass"), own);
    EXPECT_TRUE(document->FileOnDisk().isOf(own));
    EXPECT_TRUE(document->IsModified());
}

struct RefusedCase {
    const char *name;
    // Empty stands for the cut-off file, which the test builds itself because that needs the
    // fixture's database.
    QByteArray bytes;
    bool yesButton; // a file without a whole record is told with Yes
};

class RefusedFileTest : public EstimateFileTest,
                        public ::testing::WithParamInterface<RefusedCase> { };

TEST_P(RefusedFileTest, LeavesNoRowAndTellsWhy)
{
    const RefusedCase &c = GetParam();
    const QString path = files + QStringLiteral("壊れた.zk7");
    QByteArray bytes = c.bytes;
    // Two whole records and 100 bytes of the next: the start is valid, so the reader has good data
    // in hand before it meets the break.
    if (bytes.isEmpty()) // a whole estimate cut in the middle of a record
        bytes = bytesOf(estimateFile(QStringLiteral("元.zk7"))).left(zmio::Zk7RecordSize * 2 + 100);
    writeBytes(path, bytes);

    EXPECT_EQ(open(path), QStringLiteral("refused"));
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_TRUE(prompts.asked[0].startsWith(c.yesButton ? QStringLiteral("warn(yes) ")
                                                        : QStringLiteral("warn ")))
        << prompts.asked[0].toStdString();
    // All four tables are counted, because a refusal must not leave part of an estimate behind,
    // such as a cover without lines.
    for (const char *table : {"Z9KENMEI.DB", "Z9KBN.DB", "Z9MEISAI.DB", "Z9memo.db"})
        EXPECT_EQ(rowCount(table, {Key}), 0) << table;
    EXPECT_TRUE(document->FilePath().isEmpty());
}

// 100 bytes are less than one record and bring the box with Yes. Three record lengths of the same
// byte have a plausible size but no valid content, and get the plain warning, as does the cut-off
// file.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFileTest,
    ::testing::Values(RefusedCase {"NoWholeRecord", QByteArray(100, 'x'), true},
                      RefusedCase {"Garbage", QByteArray(zmio::Zk7RecordSize * 3, '\x7f'), false},
                      RefusedCase {"Truncated", QByteArray(), false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EstimateFileTest, OffersTheCurrentTaxRateOfTheSettings)
{
    const QString path = estimateFile(QStringLiteral("見積.zk7"));
    dbm->TblDrv.Edit();
    dbm->TblDrv.FieldByName("fZRitsu").SetAsInteger(8);
    dbm->TblDrv.Post();
    // The file carries a rate of 10 and the settings now say 8, so the question comes up in both
    // rounds: No keeps 10 and Yes puts 8 on the cover.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        // Clears the rows of the round before, so the file is opened into an empty estimate each
        // time.
        document->DeleteRows();
        prompts.asked.clear();
        prompts.answers = {yes};
        EXPECT_EQ(open(path), QStringLiteral("703"));
        EXPECT_EQ(prompts.asked, QStringList {QStringLiteral("tax rate")});
        EXPECT_EQ(coverNumber("fZRitsu"), Fixed::fromDouble(yes ? 8 : 10));
    }
}

// ---- Saving --------------------------------------------------------------------------------

TEST_F(EstimateFileTest, SaveAsWritesTheFileAndMakesItTheEstimates)
{
    const QString path = estimateFile(QStringLiteral("見積.zk7"));
    ASSERT_EQ(open(path, EstimateDocument::OpenMode::Untitled), QStringLiteral("703"));
    changeSubject(QStringLiteral("別名の工事"));
    const QString target = files + QStringLiteral("別名.zk7");

    EXPECT_EQ(document->SaveAs(target, prompts), EstimateDocument::SaveResult::Saved);
    EXPECT_EQ(subjectIn(target), QStringLiteral("別名の工事"));
    EXPECT_EQ(document->FilePath(), target);
    EXPECT_EQ(coverText("fPass"), target);
    EXPECT_FALSE(coverText("fCrDate").isEmpty());
    EXPECT_TRUE(document->FileOnDisk().isOf(target));
    // The document has to remember the file as it has just written it; otherwise its next save
    // would take its own work for another user's change.
    EXPECT_FALSE(document->FileOnDisk().changedOnDisk());
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(prompts.asked, QStringList());
    EXPECT_EQ(trashed, QStringList()); // nothing was there to keep
}

TEST_F(EstimateFileTest, SaveReplacesTheFileKeepingTheFormerVersionInTheTrash)
{
    const QString path = estimateFile(QStringLiteral("見積.zk7"));
    ASSERT_EQ(open(path), QStringLiteral("703"));
    changeSubject(QStringLiteral("変更後"));
    QStringList steps;
    // The hook is shared by all documents and refers to the local list steps, so it is cleared
    // right after the save, before the list goes away and before subjectIn opens another document.
    EstimateDocument::Seam.saveStepReached
        = [&steps](EstimateDocument::SaveStep step) { steps << QString::number(int(step)); };

    EXPECT_EQ(document->Save(prompts), EstimateDocument::SaveResult::Saved);
    EstimateDocument::Seam.saveStepReached = nullptr;
    EXPECT_EQ(subjectIn(path), QStringLiteral("変更後"));
    // Byte for byte what the estimate-file writer makes of the rows.
    const QString written = testsupport::freshDir(QStringLiteral("written")) + u'/';
    // Written into another folder under the same file name, from the rows as the save left them,
    // so the two files should not differ in anything.
    zmio::SaveEstimateFile(*dbm, written + QStringLiteral("見積.zk7"), QString::fromLatin1(Key),
                           {});
    EXPECT_EQ(bytesOf(path), bytesOf(written + QStringLiteral("見積.zk7")));
    EXPECT_EQ(steps, (QStringList {"0", "1", "2", "3"}));
    EXPECT_EQ(trashed, QStringList {QStringLiteral("~=変更前_見積.zk7")});
    EXPECT_FALSE(coverText("fEdDate").isEmpty());
    EXPECT_FALSE(document->IsModified());
    EXPECT_FALSE(document->FileOnDisk().changedOnDisk());
    // Hidden files are counted too: neither the work file nor the former version may be left
    // beside the estimate.
    EXPECT_EQ(QDir(files).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(EstimateFileTest, AReadOnlyTargetIsRefusedAndKeepsTheChanges)
{
    const QString path = estimateFile(QStringLiteral("見積.zk7"));
    ASSERT_EQ(open(path), QStringLiteral("703"));
    const QByteArray before = bytesOf(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    // Save and SaveAs to the same path must refuse alike, with one message, the bytes untouched
    // and the changes still marked as unsaved.
    for (const bool saveAs : {false, true}) {
        SCOPED_TRACE(saveAs);
        changeSubject(QStringLiteral("変更後"));
        prompts.asked.clear();
        EXPECT_EQ(saveAs ? document->SaveAs(path, prompts) : document->Save(prompts),
                  EstimateDocument::SaveResult::ReadOnly);
        EXPECT_EQ(prompts.asked,
                  QStringList {QStringLiteral("error このファイルは読み取り専用ファイルです。"
                                              "読み取り専用ファイルには保存できません。")});
        EXPECT_EQ(bytesOf(path), before);
        EXPECT_TRUE(document->IsModified());
    }
    // Windows does not delete a read-only file, so the right to write is given back for the folder
    // to be cleared later.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Another user saved the file after this estimate read it: the save asks before it writes
// over that; No keeps their file and this estimate's changes.
TEST_F(EstimateFileTest, AFileChangedByAnotherIsWrittenOverOnlyWhenTheUserAgrees)
{
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        document->DeleteRows();
        const QString path = estimateFile(QStringLiteral("共有.zk7"));
        ASSERT_EQ(open(path), QStringLiteral("703"));
        const QString theirs = estimateFile(QStringLiteral("他.zk7"), "他の人の変更");
        // QFile::rename does not replace an existing file, so the old one has to go first. The
        // path then holds a different file from the one the document read.
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::rename(theirs, path));
        const QByteArray theirBytes = bytesOf(path);
        changeSubject(QStringLiteral("自分の変更"));
        prompts.asked.clear();
        prompts.answers = {yes};

        EXPECT_EQ(document->Save(prompts),
                  yes ? EstimateDocument::SaveResult::Saved
                      : EstimateDocument::SaveResult::Cancelled);
        EXPECT_EQ(prompts.asked,
                  QStringList {QStringLiteral("overwrite 共有.zk7 ")
                               + QDir::toNativeSeparators(QFileInfo(path).absolutePath())});
        if (yes) {
            EXPECT_EQ(subjectIn(path), QStringLiteral("自分の変更"));
        } else {
            EXPECT_EQ(bytesOf(path), theirBytes);
        }
        // Yes saves the changes and clears the mark; No leaves them in the estimate, still to be
        // saved.
        EXPECT_EQ(document->IsModified(), !yes);
        QFile::remove(path);
        trashed.clear();
    }
}

} // namespace
