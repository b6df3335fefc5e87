#include "core/EngineFixture.h"

#include "core/myLib50.h"
#include "document/EstimateDocument.h"
#include "document/TestView.h"
#include "files/Zmio7.h"
#include "platform/db/Database.h"
#include "platform/sys/FileWrite.h"
#include "platform/sys/IoError.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <unistd.h>

namespace {

class EstimateDocumentTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The document works on the data module it is handed; the program's stays unset.
        ASSERT_EQ(FrmDbm, nullptr);
        cover();
        level(0, 0);
        level(1, 0);
    }

    QString fmei(EstimateDocument &document, int levelNumber, int row)
    {
        document.TblMei.FindKey({Key, levelNumber, row});
        return document.TblMei.FieldByName("fMei").AsString();
    }
};

TEST_F(EstimateDocumentTest, OpensOnItsOwnRowsAndDeletesOnlyThem)
{
    line(0, 1, QStringLiteral("1"), 0);
    line(1, 1, QStringLiteral("1001"), 0);
    cover({}, "Other");
    level(0, 0, {}, "Other");
    line(0, 1, QStringLiteral("1001"), 0, {}, "Other");

    EstimateDocument document(*dbm, QString::fromLatin1(Key));
    document.Open();
    EXPECT_EQ(document.TblKen.RecordCount(), 1);
    EXPECT_EQ(document.TblKbn.RecordCount(), 2);
    EXPECT_EQ(document.TblMei.RecordCount(), 2);

    document.Close();
    EXPECT_FALSE(document.TblMei.Active());
    document.DeleteRows();
    EXPECT_EQ(rowCount("Z9KENMEI.DB"), 1);
    EXPECT_EQ(rowCount("Z9MEISAI.DB"), 1);
    EXPECT_TRUE(exists("Z9MEISAI.DB", {"Other", 0, 1}));
}

TEST_F(EstimateDocumentTest, UndoPutsBackTheSnapshotAndASecondUndoRedoes)
{
    line(1, 1, QStringLiteral("1001"), 0, {{"fMei", QStringLiteral("before")}});
    EstimateDocument document(*dbm, QString::fromLatin1(Key));
    document.Open();
    UndoAvailable = false;

    document.TakeUndoSnapshot();
    EXPECT_TRUE(UndoAvailable);
    ASSERT_TRUE(document.TblMei.FindKey({Key, 1, 1}));
    document.TblMei.Edit();
    document.TblMei.FieldByName("fMei").SetAsString(QStringLiteral("after"));
    document.TblMei.Post();

    document.Undo();
    EXPECT_EQ(fmei(document, 1, 1), QStringLiteral("before"));
    document.Undo();
    EXPECT_EQ(fmei(document, 1, 1), QStringLiteral("after"));
}

TEST_F(EstimateDocumentTest, AToolRunIsUndoneAndMarksTheEstimateOnlyWhenItChangedSomething)
{
    line(1, 1, QStringLiteral("1001"), 0, {{"fMei", QStringLiteral("before")}});
    EstimateDocument document(*dbm, QString::fromLatin1(Key));
    document.Open();
    UndoAvailable = false;

    EXPECT_FALSE(document.RunTool([](const std::function<void()> &) {}));
    EXPECT_FALSE(document.IsModified());
    EXPECT_FALSE(UndoAvailable);

    EXPECT_TRUE(document.RunTool([&document](const std::function<void()> &beforeChange) {
        beforeChange();
        Table &lines = document.TblMei;
        ASSERT_TRUE(lines.FindKey({Key, 1, 1}));
        lines.Edit();
        lines.FieldByName("fMei").SetAsString(QStringLiteral("after"));
        lines.Post();
    }));
    EXPECT_TRUE(document.IsModified());
    EXPECT_TRUE(UndoAvailable);
    document.Refresh();
    EXPECT_EQ(fmei(document, 1, 1), QStringLiteral("after"));
    document.Undo();
    EXPECT_EQ(fmei(document, 1, 1), QStringLiteral("before"));
}

TEST_F(EstimateDocumentTest, BackupGoesUnderItsNameUnlessTheNameMarksACopy)
{
    BackupDir = testsupport::freshDir(QStringLiteral("backup")) + u'/';
    EstimateDocument document(*dbm, QString::fromLatin1(Key));
    document.Open();
    TestView view;
    view.context.backupName = QStringLiteral("ignored: the document's name counts");
    document.SetView(&view);

    document.SetBackupName(QStringLiteral("見積A 1216_0830"));
    document.Backup();
    document.FinishBackup();
    EXPECT_TRUE(QFile::exists(BackupDir + QStringLiteral("~=見積A 1216_0830.zk7")));
    EXPECT_EQ(view.windowAsked, 1);

    document.SetBackupName(QStringLiteral("~=見積A"));
    document.Backup();
    document.FinishBackup();
    EXPECT_EQ(QDir(BackupDir).entryList(QDir::Files).size(), 1);
}

// Opens the document, backing up as "a" into a fresh backup folder; the backup's file.
QString openBackingUpAsA(EstimateDocument &document)
{
    BackupDir = testsupport::freshDir(QStringLiteral("backup")) + u'/';
    document.Open();
    document.SetBackupName(QStringLiteral("a"));
    return BackupDir + QStringLiteral("~=a.zk7");
}

TEST_F(EstimateDocumentTest, ScheduledBackupWaitsForThePauseOrTheFlush)
{
    EstimateDocument document(*dbm, QString::fromLatin1(Key));
    const QString file = openBackingUpAsA(document);
    int due = 0;
    QObject::connect(&document, &EstimateDocument::BackupDue, [&due] { ++due; });
    const int delay = EstimateDocument::Seam.backupDelayMs;
    EstimateDocument::Seam.backupDelayMs = 20;

    document.ScheduleBackup();
    document.ScheduleBackup();
    EXPECT_TRUE(document.BackupPending());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QTest::qWaitFor([&due] { return due == 1; }, 5000));
    document.FlushBackup();
    EXPECT_FALSE(document.BackupPending());
    document.FinishBackup();
    EXPECT_TRUE(QFile::exists(file));
    QFile::remove(file);
    document.FlushBackup(); // nothing pending: nothing written
    EXPECT_FALSE(QFile::exists(file));

    EstimateDocument::Seam.backupDelayMs = 0; // at once, and whole when it returns
    document.ScheduleBackup();
    EXPECT_FALSE(document.BackupPending());
    EXPECT_TRUE(QFile::exists(file));
    EstimateDocument::Seam.backupDelayMs = delay;
}

// The backup's writing held at the disk until the test lets it go, as a slow disk holds it.
class HeldBackupDisk {
public:
    // behindOnly: the caller's thread writes at once, only the backup's thread is held.
    HeldBackupDisk(int error = 0, bool behindOnly = false)
    {
        open_ = false;
        error_ = error;
        behindOnly_ = behindOnly;
        filewrite::setWriteHook([](int fd, const void *data, size_t size) -> ssize_t {
            if (behindOnly_ && QThread::currentThread() == QCoreApplication::instance()->thread())
                return ::write(fd, data, size);
            writing_ = true;
            // Until let go; a writer that holds the caller's thread would wait for ever, and
            // a guard of two minutes ends that.
            for (int waited = 0; !open_ && waited < 120000; ++waited)
                QThread::msleep(1);
            if (error_ != 0) {
                errno = error_;
                return -1;
            }
            return ::write(fd, data, size);
        });
    }
    ~HeldBackupDisk()
    {
        open_ = true;
        filewrite::setWriteHook(nullptr);
    }
    // The backup's thread has reached the disk.
    bool reached() const
    {
        return QTest::qWaitFor([] { return writing_.load(); }, 120000);
    }
    void letGo() { open_ = true; }

private:
    static inline std::atomic<bool> open_ = true;
    static inline std::atomic<bool> writing_ = false;
    static inline std::atomic<int> error_ = 0;
    static inline std::atomic<bool> behindOnly_ = false;
};

QByteArray backupBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The backup is read when it is taken and written behind the caller: edits made while the disk
// works do not reach it, the former backup stays whole until the new one replaces it, and the
// document closed meanwhile waits for it.
TEST_F(EstimateDocumentTest, ABackupWrittenBehindIsTheEstimateAsItWasTaken)
{
    line(0, 1, QStringLiteral("1001"), 0, {{"fMei", QStringLiteral("first")}});
    auto document = std::make_unique<EstimateDocument>(*dbm, QString::fromLatin1(Key));
    const QString file = openBackingUpAsA(*document);
    document->Backup();
    document->FinishBackup();
    QByteArray former = backupBytes(file);
    ASSERT_FALSE(former.isEmpty());

    // Edited unmarked: a change would schedule a backup of its own.
    const auto edit = [&](const QString &text) {
        EstimateDocument::Unmarked unmarked(*document);
        ASSERT_TRUE(document->TblMei.FindKey({Key, 0, 1}));
        document->TblMei.Edit();
        document->TblMei.FieldByName("fMei").SetAsString(text);
        document->TblMei.Post();
    };
    const auto lineOf = [](const QString &path, zmio::ReadMode mode) {
        const zmio::ReadResult r
            = zmio::ReadEstimateBytes(backupBytes(path), zmio::Zk7Format(), {Key, {}, mode});
        return r.data.lines.isEmpty() ? QString() : r.data.lines[0].value(u"fMei").toString();
    };
    const auto backedUpLine = [&] { return lineOf(file, zmio::ReadMode::EstimateFile); };
    const auto undoLine
        = [&] { return lineOf(zmio::UndoSnapshotPath(*dbm, 1), zmio::ReadMode::UndoSnapshot); };
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "the document closed" : "the backup finished");
        edit(QStringLiteral("taken"));
        {
            HeldBackupDisk disk;
            document->Backup();
            ASSERT_TRUE(disk.reached());
            edit(QStringLiteral("after"));
            EXPECT_EQ(backupBytes(file), former);
            std::thread later([&disk] {
                QThread::msleep(50);
                disk.letGo();
            });
            // The undo snapshot reads the estimate again once the backup's thread has read it.
            document->TakeUndoSnapshot();
            if (closed)
                document.reset();
            else
                document->FinishBackup();
            later.join();
        }
        EXPECT_EQ(backedUpLine(), QStringLiteral("taken"));
        EXPECT_EQ(undoLine(), QStringLiteral("after"));
        EXPECT_EQ(QDir(BackupDir).entryList(QDir::Files | QDir::Hidden), QStringList {"~=a.zk7"});
        former = backupBytes(file);
    }
}

// A backup written at once (the amount setting's) while one is still written behind the window
// waits for it: the older one is never renamed over the newer.
TEST_F(EstimateDocumentTest, ABackupWrittenAtOnceComesAfterTheOneBehind)
{
    line(1, 1, QStringLiteral("1001"), 0, {{"fMei", QStringLiteral("taken")}});
    EstimateDocument document(*dbm, QString::fromLatin1(Key));
    const QString file = openBackingUpAsA(document);
    {
        HeldBackupDisk disk(0, true);
        document.Backup();
        ASSERT_TRUE(disk.reached());
        ASSERT_TRUE(document.TblMei.FindKey({Key, 1, 1}));
        document.TblMei.Edit();
        document.TblMei.FieldByName("fMei").SetAsString(QStringLiteral("after"));
        document.TblMei.Post();
        std::thread later([&disk] {
            QThread::msleep(50);
            disk.letGo();
        });
        zmio::BackupEstimate(*dbm, document.Key(), document.BackupContext());
        later.join();
        document.FinishBackup();
    }
    const zmio::ReadResult r
        = zmio::ReadEstimateBytes(backupBytes(file), zmio::Zk7Format(), {Key, {}});
    ASSERT_FALSE(r.data.lines.isEmpty());
    EXPECT_EQ(r.data.lines[0].value(u"fMei").toString(), QStringLiteral("after"));
}

// Another estimate's backup still written behind its window holds neither the undo snapshot nor
// a backup written at once of this one.
TEST_F(EstimateDocumentTest, AnotherEstimatesBackupBehindHoldsNothingOfThisOne)
{
    line(1, 1, QStringLiteral("1001"), 0);
    cover({}, "Other");
    level(0, 0, {}, "Other");
    line(0, 1, QStringLiteral("1001"), 0, {}, "Other");
    EstimateDocument document(*dbm, QString::fromLatin1(Key));
    const QString file = openBackingUpAsA(document);
    EstimateDocument other(*dbm, QStringLiteral("Other"));
    other.Open();
    other.SetBackupName(QStringLiteral("b"));
    const QString otherFile = BackupDir + QStringLiteral("~=b.zk7");
    {
        HeldBackupDisk disk(0, true);
        other.Backup();
        ASSERT_TRUE(disk.reached());
        // The other's backup is held until it is let go below: had these waited for it, they
        // would not have returned before.
        document.TakeUndoSnapshot();
        zmio::BackupEstimate(*dbm, document.Key(), document.BackupContext());
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_FALSE(QFile::exists(otherFile));
        disk.letGo();
        other.FinishBackup();
    }
    EXPECT_TRUE(QFile::exists(otherFile));
}

// A window that closes while a write on the work folder has not ended (a box of a post still
// showing) still leaves its pending backup in place: the estimate as committed, without the rows
// of the open transaction; the same finish while the window stays leaves it pending.
TEST_F(EstimateDocumentTest, ClosingWhileAWriteIsUnderWayBacksUpWhatIsCommitted)
{
    line(0, 1, QStringLiteral("1001"), 0, {{"fMei", QStringLiteral("committed")}});
    EstimateDocument document(*dbm, QString::fromLatin1(Key));
    const QString file = openBackingUpAsA(document);
    document.ScheduleBackup();
    {
        Transaction open(document.TblMei);
        ASSERT_TRUE(document.TblMei.FindKey({Key, 0, 1}));
        document.TblMei.Edit();
        document.TblMei.FieldByName("fMei").SetAsString(QStringLiteral("open"));
        document.TblMei.Post();
        document.FinishBackup();
        EXPECT_TRUE(document.BackupPending());
        EXPECT_FALSE(QFile::exists(file));
        document.FinishBackup(EstimateDocument::BackupEnd::Closing);
        EXPECT_FALSE(document.BackupPending());
        open.Rollback();
    }
    const zmio::ReadResult r = zmio::ReadEstimateBytes(backupBytes(file), zmio::Zk7Format(),
                                                       {Key, {}, zmio::ReadMode::EstimateFile});
    ASSERT_EQ(r.data.lines.size(), 1);
    EXPECT_EQ(r.data.lines[0].value(u"fMei").toString(), QStringLiteral("committed"));
}

// A backup that fails behind the window says so as one written at once did: BackupDue, and
// FlushBackup throws the failure (the disk full); the former backup stays.
TEST_F(EstimateDocumentTest, ABackupThatFailsBehindTheWindowIsToldAtTheNextFlush)
{
    EstimateDocument document(*dbm, QString::fromLatin1(Key));
    const QString file = openBackingUpAsA(document);
    document.Backup();
    document.FinishBackup();
    const QByteArray former = backupBytes(file);
    int due = 0;
    QObject::connect(&document, &EstimateDocument::BackupDue, [&due] { ++due; });

    {
        HeldBackupDisk disk(ENOSPC);
        document.Backup(); // returns before the disk fails
        disk.letGo();
        EXPECT_TRUE(QTest::qWaitFor([&due] { return due == 1; }, 5000));
    }
    try {
        document.FlushBackup();
        ADD_FAILURE() << "no failure told";
    } catch (const IoError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(filewrite::diskFull())) << e.what();
    }
    document.FlushBackup(); // told once
    EXPECT_EQ(backupBytes(file), former);
    EXPECT_EQ(QDir(BackupDir).entryList(QDir::Files | QDir::Hidden), QStringList {"~=a.zk7"});
}

TEST_F(EstimateDocumentTest, TaxLinesFoundInAnyLevel)
{
    level(2, 1);
    line(1, 1, QStringLiteral("1001"), 0);
    EstimateDocument document(*dbm, QString::fromLatin1(Key));
    document.Open();
    EXPECT_FALSE(document.HasTaxLines());
    sumLine(2, 1, LineKind::Subtotal, 1, 1);
    EXPECT_FALSE(document.HasTaxLines());
    sumLine(2, 2, LineKind::Tax, 1, 1);
    EXPECT_TRUE(document.HasTaxLines());
}

TEST_F(EstimateDocumentTest, ALevelIsFoundByItsRecordOrByTheLineThatLeadsToIt)
{
    levelRow(1, 1, 2); // level 2: only the line in level 1 that leads to it
    level(3, 1); // level 3: only its record
    line(0, 1, QStringLiteral("5"), 0, {}, "Other");
    EstimateDocument document(*dbm, QString::fromLatin1(Key));
    document.Open();
    ASSERT_TRUE(document.TblKbn.FindKey({Key, 1}));

    for (int level : {0, 1, 2, 3})
        EXPECT_TRUE(document.LevelExists(level)) << level;
    EXPECT_FALSE(document.LevelExists(4));
    EXPECT_FALSE(document.LevelExists(5)); // led to in another estimate only
    EXPECT_EQ(document.TblKbn.FieldByName("fKouNo").AsInteger(), 1); // the cursor stays

    EXPECT_EQ(document.LevelRowLine(0), nullptr);
    EXPECT_EQ(document.LevelRowLine(3), nullptr);
    Table *row = document.LevelRowLine(2);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->FieldByName("fMei").AsString(), QStringLiteral("工事"));
    // Read as stored: a change written since is what it shows.
    setRow("Z9MEISAI.DB", {Key, 1, 1}, {{"fMei", QStringLiteral("内装工事")}});
    EXPECT_EQ(document.LevelRowLine(2)->FieldByName("fMei").AsString(), QStringLiteral("内装工事"));
}

TEST_F(EstimateDocumentTest, EditsArePostedAndTheCurrentLineGivesItsLevel)
{
    line(1, 1, QStringLiteral("1001"), 0);
    EstimateDocument document(*dbm, QString::fromLatin1(Key));
    document.Open();
    document.TblMei.SetRange({Key, 0}, {Key, 0});
    EXPECT_EQ(document.CurrentLineLevel(7), 7); // no lines: the level shown
    document.TblMei.SetRange({Key, 1}, {Key, 1});
    EXPECT_EQ(document.CurrentLineLevel(7), 1);

    document.TblKen.Edit();
    document.TblKen.FieldByName("fKMei").SetAsString(QStringLiteral("倉庫改修"));
    document.TblMei.Edit();
    document.TblMei.FieldByName("fMei").SetAsString(QStringLiteral("塗装"));
    document.PostEdits();
    EXPECT_EQ(document.TblKen.State(), DataSetState::Browse);
    EXPECT_EQ(document.TblMei.State(), DataSetState::Browse);
    EXPECT_EQ(value("Z9KENMEI.DB", {Key}, "fKMei").toString(), QStringLiteral("倉庫改修"));
    EXPECT_EQ(fmei(document, 1, 1), QStringLiteral("塗装"));
    EXPECT_EQ(document.CoverText("fKMei"), QStringLiteral("倉庫改修"));
}

// ---- The miscellaneous-material sum --------------------------------------------------------

struct MiscLine {
    int row;
    int kind;
    double zai, zGen;
    int rate1, rate2;
};

struct MiscCase {
    const char *name;
    std::vector<MiscLine> lines; // of level 1
    int current;
    MiscMaterialSource source;
    int rounding;
    const char *sum; // rounded by `rounding` to one decimal
};

class MiscMaterialSumTest : public EngineTest, public ::testing::WithParamInterface<MiscCase> { };

TEST_P(MiscMaterialSumTest, SumsTheOtherLinesOfTheLevelEachAtItsOwnRate)
{
    const MiscCase &c = GetParam();
    cover();
    for (int n : {0, 1, 2})
        level(n, n == 2 ? 1 : 0);
    cover({}, "Other");
    level(1, 0, {}, "Other");
    // Lines outside the level, and the same level of another estimate, count for nothing.
    const FieldValues outside {
        {"fZai", 1000000.0}, {"fZGen", 1000000.0}, {"fRitsu1", 10}, {"fRitsu2", 10}};
    line(0, 1, QStringLiteral("1001"), 0, outside);
    line(2, 1, QStringLiteral("1001"), 0, outside);
    line(1, 1, QStringLiteral("1001"), 0, outside, "Other");
    for (const MiscLine &l : c.lines)
        line(1, l.row, QStringLiteral("1001"), l.kind,
             {{"fZai", l.zai}, {"fZGen", l.zGen}, {"fRitsu1", l.rate1}, {"fRitsu2", l.rate2}});

    EstimateDocument document(*dbm, QString::fromLatin1(Key));
    document.Open();
    EXPECT_EQ(document.MiscMaterialSum(1, c.current, c.source).Rounded(c.rounding, 1),
              Fixed::parse(c.sum));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MiscMaterialSumTest,
    ::testing::Values(
        MiscCase {"OnlyTheCurrentLine",
                  {{1, 0, 5000, 4000, 10, 20}},
                  1,
                  {false, 1},
                  RoundingKind::HalfUp,
                  "0"},
        // Kinds 0 to 3 count, tax lines, subtotals, notes and the current line do not.
        MiscCase {"SkipsSpecialLinesAndTheCurrentOne",
                  {{1, 0, 1000, 0, 10, 0},
                   {2, 0, 2000, 0, 5, 0},
                   {3, 4, 500, 0, 10, 0},
                   {4, 3, 300, 0, 10, 0},
                   {5, 1, 200, 0, 50, 0},
                   {6, 5, 700, 0, 10, 0},
                   {7, 6, 900, 0, 10, 0}},
                  2,
                  {false, 1},
                  RoundingKind::HalfUp,
                  "230"},
        MiscCase {"CostAtTheSecondRate",
                  {{1, 0, 1000, 800, 10, 3}, {2, 2, 1000, 1234, 10, 7}, {3, 0, 0, 0, 0, 0}},
                  3,
                  {true, 2},
                  RoundingKind::HalfUp,
                  "110.4"}, // 24 + 86.38
        MiscCase {"TruncatedOnce",
                  {{1, 0, 1999, 0, 5, 0}, {2, 0, 1, 0, 0, 0}},
                  2,
                  {false, 1},
                  RoundingKind::Truncate,
                  "99.9"}, // 99.95
        // Amounts with decimals: the exact sum, not one taken to four decimals on the way
        // (0.04999 would become 0.0500 and round up; 0.099997 would become 0.1000).
        MiscCase {"ExactHalfUp",
                  {{1, 0, 0.4999, 0, 10, 0}, {2, 0, 0, 0, 0, 0}},
                  2,
                  {false, 1},
                  RoundingKind::HalfUp,
                  "0"},
        MiscCase {"ExactTruncate",
                  {{1, 0, 0.9997, 0, 10, 0}, {2, 0, 0, 0, 0, 0}},
                  2,
                  {false, 1},
                  RoundingKind::Truncate,
                  "0"},
        MiscCase {"ExactUp",
                  {{1, 0, 0.0001, 0, 3, 0}, {2, 0, 0, 0, 0, 0}},
                  2,
                  {false, 1},
                  RoundingKind::Up,
                  "0.1"},
        MiscCase {"NegativeAmounts",
                  {{1, 0, -1000, 0, 15, 0}, {2, 0, 0, 0, 0, 0}},
                  2,
                  {false, 1},
                  RoundingKind::HalfUp,
                  "-150"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
