/*
 * Runs the database layer against real files in a test folder: key violations, journal modes,
 * damaged and missing files, aliases and sessions, text order, table definitions, copying,
 * transactions, batch moves and numbers typed as text. Tests take their folder and session from
 * DbTest, write rows through addLines or a Table, and read them back with walk or RecordCount. Two
 * of the tests need a rival process: startSecondProcess runs this same program with
 * ZM_DB_SECOND_PROCESS set, and the SecondProcess test then plays the other writer. Connections
 * can outlive the tables that used them, so tests that depend on who opens a file first, or that
 * alter the file, call DropUnusedConnections beforehand.
 */
#include "DbFixture.h"

#include "platform/text/Cp932.h"
#include "support/CaseNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>

namespace {

// The smallest table with a key: the unnamed primary index on fTeiCD makes a second row with the
// same code a KeyViolation, which postCustomer turns into a word.
TableDef customersDef()
{
    TableDef def;
    def.fileName = "Z8TIS.DB";
    def.fields = {{"fTeiCD", FieldType::Integer, 0, true}, {"fTei1", FieldType::String, 64, false}};
    def.indexes = {IndexDef {{}, {"fTeiCD"}, true, false, false, false}};
    return def;
}

// Appends customer fTeiCD = code; the outcome as a word.
QString postCustomer(Table &t, int code)
{
    // Cancel gives up the refused record, so the same Table can take the next code. An exception
    // other than KeyViolation passes to the caller with the record still pending.
    try {
        t.Append();
        t.FieldByName("fTeiCD").SetAsInteger(code);
        t.Post();
        return QStringLiteral("posted");
    } catch (const KeyViolation &) {
        t.Cancel();
        return QStringLiteral("KeyViolation");
    }
}

// The second process of the tests below: the test program run again with
// ZM_DB_SECOND_PROCESS=mode:folder.
TEST(SecondProcess, Helper)
{
    // In a normal run the variable is unset and the test skips itself. It is set by
    // startSecondProcess, for the child alone.
    const QString arg = qEnvironmentVariable("ZM_DB_SECOND_PROCESS");
    if (arg.isEmpty())
        GTEST_SKIP() << "runs only as the second process of the multi-process tests";
    // The first colon separates mode from folder, and the folder keeps any later ones:
    // "wal:/tmp/a:b" gives "wal" and "/tmp/a:b".
    const QString mode = arg.section(':', 0, 0);
    const QString folder = arg.section(':', 1);
    Session work("Work");
    // The alias lives in this process's own session. Modes other than "wal" pass an empty JOURNAL,
    // so "rollback" and "post" open the folder in the same way.
    work.AddAlias("MASTER", {{"PATH", folder}, {"JOURNAL", mode == "wal" ? "WAL" : ""}});
    Table t("MASTER", "Z8TIS.DB");
    t.SetSessionName("Work");
    t.Open();
    if (mode == "post") {
        // Says when it waits for the other's write, and waits as long as it takes.
        Database::SetBusyWait(120000);
        Database::SetBusyObserver([](bool waiting) {
            if (waiting) {
                printf("waiting\n");
                // stdout is a pipe here and therefore buffered. Without the flush the line would
                // stay in this process while the parent waits for it and holds the very write this
                // process is waiting on.
                fflush(stdout);
            }
        });
        QStringList out;
        for (int code : {1, 2, 3})
            out << QString("%1:%2").arg(code).arg(postCustomer(t, code));
        // The three outcomes go out as one line, such as "1:KeyViolation 2:KeyViolation 3:posted".
        // The test framework prints to the same stream, so the parent looks for this exact line
        // among the others.
        printf("%s\n", qPrintable(out.join(' ')));
        // Ends the "post" mode here; the code below it loops until the process is killed.
        return;
    }
    // Appends until killed; says so once its first row has committed, so the killed writer
    // has always left at least one row, however busy the machine.
    postCustomer(t, 1);
    printf("started\n");
    fflush(stdout);
    // Codes rise by one from 1 without a gap. KillTest relies on this to tell a lost row from the
    // last code and the row count.
    for (int code = 2;; ++code)
        postCustomer(t, code);
}

// Returns at once, without waiting for the child to start. The caller owns the process and should
// hold it in a unique_ptr: destroying a QProcess also kills a child that is still running, so a
// failed assertion leaves none behind.
QProcess *startSecondProcess(const QString &mode, const QString &folder)
{
    auto *p = new QProcess;
    // Starts from the parent's environment, so the child finds its libraries and settings as the
    // parent does and differs by one variable.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZM_DB_SECOND_PROCESS", mode + ":" + folder);
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SecondProcess.Helper"});
    return p;
}

// Row 1 is committed before the child starts and row 2 is still uncommitted, so the child meets
// one key that is there from the start and one that appears while it waits.
TEST_F(DbTest, KeyViolationFromASecondProcessOnTheSameFolder)
{
    Database::CreateTable(folder, customersDef());
    Table t(folder, "Z8TIS.DB");
    t.Open();
    ASSERT_EQ(postCustomer(t, 1), "posted");
    // Declared outside the block so that the child outlives the transaction; its output is read
    // after the commit.
    std::unique_ptr<QProcess> other;
    {
        // The other process waits for this write to commit, then finds code 2 taken.
        Transaction tx(t);
        ASSERT_EQ(postCustomer(t, 2), "posted");
        // Started after row 2 was written, when the transaction already holds the write lock.
        // Started earlier, the child could post its own rows first and would have nothing to wait
        // for.
        other.reset(startSecondProcess("post", folder));
        ASSERT_TRUE(testsupport::waitForChildLine(*other, "waiting"))
            << other->readAllStandardError().toStdString();
        // The commit has to come before waitForFinished: the child waits up to 120 seconds for
        // this write, while the parent gives it 20 seconds to end.
        tx.Commit();
    }
    ASSERT_TRUE(other->waitForFinished(20000));
    const QStringList out = QString::fromUtf8(other->readAllStandardOutput()).split('\n');
    EXPECT_TRUE(out.contains("1:KeyViolation 2:KeyViolation 3:posted"))
        << out.join('|').toStdString();
    // Row 3 came from the other process after t was opened, so t is refreshed before its rows are
    // compared.
    t.Refresh();
    EXPECT_EQ(walk(t, {"fTeiCD"}), (QStringList {"1", "2", "3"}));
}

// The parameter is the mode handed to the second process, which decides the journal the killed
// writer uses.
class KillTest : public DbTest, public ::testing::WithParamInterface<const char *> { };

TEST_P(KillTest, AKilledWriterLeavesEveryCommittedRowAndNoDamage)
{
    const QString mode = QString::fromUtf8(GetParam());
    Database::CreateTable(folder, customersDef());
    Database::DropUnusedConnections(); // the writer decides the journal
    std::unique_ptr<QProcess> writer(startSecondProcess(mode, folder));
    ASSERT_TRUE(writer->waitForReadyRead(20000));
    // Gives the writer time to go on posting, so that the kill falls somewhere in a run of
    // commits.
    QThread::msleep(150);
    writer->kill(); // SIGKILL at whatever point the writer is
    // The killed process must be gone, and its file locks with it, before this process opens the
    // same file.
    writer->waitForFinished();
    Database::RebuildIndexes(folder); // refuses a damaged file
    Table t(folder, "Z8TIS.DB");
    t.Open();
    const int n = t.RecordCount();
    EXPECT_GT(n, 0);
    // With codes 1, 2, 3 and so on, the last code equals the row count exactly when no row is
    // missing: 57 rows must end in code 57, while a lost row in the middle would leave 56 rows
    // still ending in 57.
    t.Last();
    EXPECT_EQ(t.FieldByName("fTeiCD").AsInteger(), n) << "rows 1..n, none lost between";
}

INSTANTIATE_TEST_SUITE_P(Journals, KillTest, ::testing::Values("rollback", "wal"),
                         [](const auto &info) {
                             const auto &p = info.param;
                             return testsupport::caseName(p);
                         });

// How the folder's database journals, as the file records it.
QString journalOfFile(const QString &folder)
{
    // Asks SQLite directly through a connection of its own, so the answer comes from the file and
    // not from what the database layer believes. Write-ahead logging is recorded in the file
    // itself; the rollback modes are not, so a new connection then reports the default, "delete".
    // If no row comes back the result is empty, which matches neither expected value.
    sqlite3 *db = nullptr;
    sqlite3_open_v2((folder + "/" + Database::FileName()).toUtf8().constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr);
    QString mode;
    if (sqlite3_step(st) == SQLITE_ROW)
        mode = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    // The statement goes first: sqlite3_close refuses to close a connection that still has an
    // unfinalized statement.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return mode;
}

// The openers are opened in the given order and stay open together; journal is what journalOfFile
// must then report.
struct JournalCase {
    const char *name;
    QStringList openers; // "work" (alias with JOURNAL=WAL), "shared" (alias without), "path",
                         // "work in a transaction" (opened while one runs on the folder)
    const char *journal;
};

// GoogleTest finds this overload by argument type and prints the case name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const JournalCase &c, std::ostream *os)
{
    *os << c.name;
}

class JournalTest : public DbTest, public ::testing::WithParamInterface<JournalCase> { };

// The work folder's alias takes the write-ahead log whoever opened the folder first; a
// folder reached through an alias without it (shared by other machines) never keeps it.
TEST_P(JournalTest, FollowsTheAliasWhateverOpenedTheFolderFirst)
{
    const JournalCase &c = GetParam();
    // The same folder as the fixture's WORK alias, but without JOURNAL, so the two aliases
    // disagree about one file.
    session->AddAlias("SHARED", {{"PATH", folder}});
    // Drops connections left from setting up the folder; otherwise one of them, and not the first
    // entry of openers, would have opened the file first.
    Database::DropUnusedConnections();
    // Keeps the earlier tables open until the end of the test, so each later opener meets a file
    // that is already in use.
    std::vector<std::unique_ptr<Table>> open;
    for (const QString &opener : c.openers) {
        if (opener == "path") {
            open.push_back(std::make_unique<Table>(folder, "Z9MEISAI.DB"));
        } else {
            open.push_back(lines());
            if (opener == "shared")
                open.back()->SetDatabaseName("SHARED");
        }
        if (opener != "work in a transaction") {
            open.back()->Open();
            continue;
        }
        // SQLite cannot switch to write-ahead logging inside a transaction, so the alias's wish
        // cannot be met at the moment of this Open. The journal is checked after the commit, when
        // "wal" must nevertheless have taken effect.
        Transaction tx(folder);
        open.back()->Open();
        // The row gives the transaction something to commit. Its fGyoNo is the number of tables
        // opened so far, 2 in the one case that comes here, and it accounts for the RecordCount of
        // 1 expected below.
        addLines({{"FrmMis", 0, int(open.size()), "", ""}});
        tx.Commit();
    }
    EXPECT_EQ(journalOfFile(folder), c.journal);
    EXPECT_EQ(open.back()->RecordCount(), c.openers.contains("work in a transaction") ? 1 : 0);
}

// A plain path neither asks for the log nor takes it away: "path" then "work" ends in "wal", and
// "path" alone stays at "delete". The shared alias overrules the work alias even when it comes
// second, as {"work", "shared", "path"} shows.
INSTANTIATE_TEST_SUITE_P(
    Openers, JournalTest,
    ::testing::Values(JournalCase {"WorkAliasFirst", {"work", "path"}, "wal"},
                      JournalCase {"PathFirst", {"path", "work"}, "wal"},
                      JournalCase {
                          "WorkAliasInsideATransaction", {"path", "work in a transaction"}, "wal"},
                      JournalCase {"PathOnly", {"path"}, "delete"},
                      JournalCase {"SharedAliasAfterWork", {"work", "shared", "path"}, "delete"},
                      JournalCase {"SharedAliasOnly", {"shared", "path"}, "delete"}),
    [](const auto &info) { return info.param.name; });

// damage receives the database file opened for reading and writing at offset 0, with the tables
// and the session that wrote it already gone.
struct DamageCase {
    const char *name;
    std::function<void(QFile &)> damage;
};

void PrintTo(const DamageCase &c, std::ostream *os)
{
    *os << c.name;
}

class DamagedFileTest : public DbTest, public ::testing::WithParamInterface<DamageCase> { };

TEST_P(DamagedFileTest, GivesAClearErrorNamingTableAndFolder)
{
    {
        // The table lives in this inner block so that it is destroyed before the session is reset
        // and the unused connections are dropped.
        auto t = lines();
        t->Open();
        // Many rows spread the data over many pages, so that cutting the file in half or
        // overwriting its middle hits content that is in use.
        for (int i = 1; i <= 2000; ++i) {
            t->Append();
            t->FieldByName("fMisNo").SetAsString("FrmMis");
            // Splitting i over two fields keeps the keys distinct and fGyoNo below 30000. Up to
            // 2000 fKouNo stays 0; row 30001 would become 1/1.
            t->FieldByName("fGyoNo").SetAsInteger(i % 30000);
            t->FieldByName("fKouNo").SetAsInteger(i / 30000);
            t->FieldByName("fMei").SetAsString(QString(10, QChar(u'管')));
            t->Post();
        }
    }
    // The file is changed behind the library's back, so nothing may still hold it. When the last
    // connection to a file with a write-ahead log closes, SQLite also moves the log into the file,
    // so the damage falls on the complete data.
    session.reset();
    Database::DropUnusedConnections();
    QFile file(folder + "/" + Database::FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    GetParam().damage(file);
    file.close();
    Table t(folder, "Z9MEISAI.DB");
    // Damage may show on opening, while reading the rows or not until the indexes are rebuilt,
    // depending on where it lies. Any of the three may throw; if none does, ADD_FAILURE reports
    // it.
    try {
        t.Open();
        while (!t.Eof())
            t.Next();
        Database::RebuildIndexes(folder);
        ADD_FAILURE() << "the damage went unnoticed";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.Message().startsWith("データベースファイルが壊れています。"))
            << e.Message().toStdString();
        EXPECT_EQ(e.Folder(), folder);
    }
    // Also runs when Open itself threw, so Close has to accept a table that never became active.
    t.Close();
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedFileTest,
                         ::testing::Values(DamageCase {"NotADatabase",
                                                       [](QFile &f) {
                                                           // Not even the file header survives here, while the
                                                           // other two cases leave the start of the file as it
                                                           // was.
                                                           f.resize(0);
                                                           f.write(QByteArray(8192, 'x'));
                                                       }},
                                           DamageCase {"Truncated",
                                                       [](QFile &f) { f.resize(f.size() / 2); }},
                                           DamageCase {"OverwrittenPages",
                                                       [](QFile &f) {
                                                           // Leaves the first 12288 bytes alone and fills the
                                                           // next 32768, up to offset 45055, with 0xFF. The
                                                           // file keeps a valid header, so the damage lies
                                                           // deeper in.
                                                           f.seek(4096 * 3);
                                                           f.write(QByteArray(4096 * 8, '\xff'));
                                                       }}),
                         [](const auto &info) { return info.param.name; });

struct MissingCase {
    const char *name;
    const char *database; // alias, or "" for a folder that does not exist
    const char *table;
    const char *message;
};

void PrintTo(const MissingCase &c, std::ostream *os)
{
    *os << c.name;
}

class MissingTest : public DbTest, public ::testing::WithParamInterface<MissingCase> { };

// SQLite creates a missing file by default when it opens one, so besides the error the test checks
// that the failed Open left neither a database file nor the folder behind.
TEST_P(MissingTest, NeverCreatesWhatIsMissing)
{
    const MissingCase &c = GetParam();
    // "empty" exists but holds no database file; its subfolder "gone" is not created at all. The
    // two aliases thus fail at different stages of Open.
    const QString empty = testsupport::freshDir("empty");
    session->AddAlias("EMPTY", {{"PATH", empty}});
    session->AddAlias("GONE", {{"PATH", empty + "/gone"}});
    Table t(QString::fromUtf8(c.database), QString::fromUtf8(c.table));
    // Aliases belong to a session, so t has to name the fixture's session to find EMPTY, GONE and
    // WORK.
    t.SetSessionName("TestSession");
    try {
        t.Open();
        ADD_FAILURE();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.message)))
            << e.Message().toStdString();
        EXPECT_EQ(e.TableName(), QString::fromUtf8(c.table));
    }
    EXPECT_FALSE(QFile::exists(empty + "/" + Database::FileName()));
    EXPECT_FALSE(QFile::exists(empty + "/gone"));
}

// The cases fail one stage apart: unknown alias, missing folder, folder without a database file,
// database without the table. The last two give the same message, since for the caller the table
// is missing either way.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingTest,
    ::testing::Values(
        MissingCase {"Folder", "GONE", "Z9HINMEI.DB", "フォルダが見つかりません。"},
        MissingCase {"DatabaseFile", "EMPTY", "Z9HINMEI.DB", "テーブルが見つかりません。"},
        MissingCase {"Table", "WORK", "Z9HINMEI.DB", "テーブルが見つかりません。"},
        MissingCase {"Alias", "NOALIAS", "Z9HINMEI.DB", "エリアス 'NOALIAS' が見つかりません。"}),
    [](const auto &info) { return info.param.name; });

TEST_F(DbTest, MissingIndexIsAnErrorToo)
{
    // The argument names the index to open by. An unknown one must fail and not fall back to the
    // primary order.
    auto t = lines("NoIX");
    EXPECT_THROW(t->Open(), DbError);
    EXPECT_FALSE(t->Active());
}

// A component that was open before looks its folder up again once its alias or its session
// changed.
TEST_F(DbTest, ReopeningFollowsChangedAliasesAndSessions)
{
    // The row exists in the first folder alone, so reopen() tells the folders apart: "First" here,
    // an empty string in the other.
    addLines({{"First", 0, 1, "", ""}});
    const QString other = testsupport::freshDir("ReopeningOther");
    Database::CreateTable(other, linesDef());
    auto t = lines();
    // Gives the rows or the error message as one string, so that each step below is a single
    // comparison. It closes t after a success, because the next Open has to look the folder up
    // afresh.
    const auto reopen = [&]() -> QString {
        try {
            t->Open();
            const QStringList rows = walk(*t, {"fMisNo"});
            t->Close();
            return rows.join(',');
        } catch (const DbError &e) {
            return e.Message();
        }
    };
    EXPECT_EQ(reopen(), "First");
    session->DeleteAlias("WORK");
    EXPECT_TRUE(reopen().startsWith("エリアス 'WORK' が見つかりません。"));
    session->AddAlias("WORK", {{"PATH", other}});
    EXPECT_EQ(reopen(), "");
    session.reset();
    EXPECT_TRUE(reopen().startsWith("セッション 'TestSession' が見つかりません。"));
    // t knows its session by name, so a new session object called "TestSession" serves it as well
    // as the destroyed one, once WORK is added again.
    session = std::make_unique<Session>("TestSession");
    session->AddAlias("WORK", {{"PATH", folder}});
    EXPECT_EQ(reopen(), "First");
}

class TextOrder : public DbTest, public ::testing::WithParamInterface<const char *> { };

TEST_P(TextOrder, FollowsCp932BytesWithAsciiFoldedWhereCaseInsensitive)
{
    // The position matters: names[i] becomes the row with fGyoNo i + 1, so "pipe", "Pipe" and
    // "PIPE" are rows 1, 2 and 3 in primary-key order.
    const QStringList names {"pipe", "Pipe", "PIPE", "valve", "Valve", "_x", "あ",
                             "ア",   "亜",   "ｱ",    "漢",    "ﾊﾟｲﾌﾟ", "①",  "a"};
    QList<std::tuple<const char *, int, int, const char *, const char *>> rows;
    // rows holds bare pointers into these byte arrays, so utf8 is filled completely first and must
    // stay unchanged until addLines has run.
    QList<QByteArray> utf8;
    for (const QString &n : names)
        utf8 << n.toUtf8();
    for (int i = 0; i < names.size(); ++i)
        rows << std::tuple<const char *, int, int, const char *, const char *> {
            "FrmMis", 0, i + 1, utf8[i].constData(), utf8[i].constData()};
    addLines(rows);

    const bool ci = QString::fromUtf8(GetParam()) == "MeiIX5";
    const char *field = ci ? "fMei" : "fHinCD";
    // Builds the expected sort key on its own, independent of the database: the CP932 bytes, with
    // a to z raised to capitals for the case-insensitive index.
    auto key = [ci](const QString &s) {
        QByteArray b = cp932::fromUnicode(s);
        if (ci)
            for (qsizetype i = 0; i < b.size(); ++i) {
                // A byte from 0x81 to 0x9F or from 0xE0 to 0xFC starts a two-byte character, and
                // its second byte can look like a small letter. Without the skip 0x83 0x61 would
                // become 0x83 0x41, a different character. Half-width katakana lie between the two
                // ranges as single bytes and need no skip.
                if (uchar(b[i]) >= 0x81 && uchar(b[i]) <= 0x9f) {
                    ++i;
                    continue;
                }
                if (uchar(b[i]) >= 0xe0 && uchar(b[i]) <= 0xfc) {
                    ++i;
                    continue;
                }
                // Folding upward decides where "_" (0x5F) goes: "valve" becomes "VALVE" and sorts
                // before "_x", whereas in the case-sensitive index "_x" stands between "Valve" and
                // "a".
                if (b[i] >= 'a' && b[i] <= 'z')
                    b[i] = char(b[i] - 32);
            }
        return b;
    };
    QStringList expected = names; // in primary-key order, which breaks ties
    // The sort must be stable: "pipe", "Pipe" and "PIPE" have equal keys when case is ignored and
    // have to keep their primary-key order.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const QString &a, const QString &b) { return key(a) < key(b); });

    auto t
        = lines(ci ? "MeiIX5" : "MeiIX2"); // names in fMei, case-insensitive; codes case-sensitive
    t->Open();
    EXPECT_EQ(walk(*t, {field}), expected);
    if (ci) {
        ASSERT_TRUE(t->FindKey({"FrmMis", "PIPE"}));
        EXPECT_EQ(t->FieldByName("fMei").AsString(), "pipe") << "the first of the equal keys";
        // Both bounds fold to the same key, so the range holds exactly the three spellings of that
        // word.
        t->SetRange({"FrmMis", "PiPe"}, {"FrmMis", "pIpE"});
        EXPECT_EQ(walk(*t, {"fMei"}), (QStringList {"pipe", "Pipe", "PIPE"}));
    } else {
        // With case kept, "PiPe" matches none of the stored codes, while "Pipe" is the second name
        // and so has fGyoNo 2.
        EXPECT_FALSE(t->FindKey({"FrmMis", "PiPe"}));
        ASSERT_TRUE(t->FindKey({"FrmMis", "Pipe"}));
        EXPECT_EQ(t->FieldByName("fGyoNo").AsInteger(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Indexes, TextOrder, ::testing::Values("MeiIX5", "MeiIX2"),
                         [](const auto &info) {
                             const auto &p = info.param;
                             return testsupport::caseName(p);
                         });

TEST_F(DbTest, AliasesComeFromTheConfigFileAndStayInTheirSession)
{
    const QString other = testsupport::freshDir("other");
    Database::CreateTable(other, linesDef());
    {
        // Writes the configuration file and ends before the other sessions are built, which take
        // their aliases from that file.
        Session setup("Setup");
        setup.AddStandardAlias("ZMROINI7", folder, "PARADOX");
        // The order counts: the alias added before this call goes into the file, the one added
        // after it stays in this session.
        setup.SetConfigMode(Session::ConfigMode::SessionOnly);
        setup.AddStandardAlias("ZMROHIN4A", other, "PARADOX");
        setup.SaveConfigFile();
    }
    Session s0("Session0"), s3("Session3");
    EXPECT_EQ(Session::Find("session0"), &s0);
    EXPECT_TRUE(s0.IsAlias("zmroini7"));
    EXPECT_FALSE(s0.IsAlias("ZMROHIN4A")) << "session-only aliases are not saved";
    EXPECT_EQ(s0.GetAliasParams("ZMROINI7").value("DRIVER"), "PARADOX");

    // Only the first folder has a row, so the rows that t shows tell which folder it has open.
    addLines({{"InWork", 0, 1, "", ""}});
    Table t("ZMROINI7", "Z9MEISAI.DB");
    t.SetSessionName("Session0");
    t.Open();
    EXPECT_EQ(walk(t, {"fMisNo"}), QStringList {"InWork"});
    // Re-pointing an alias after closing the session's tables.
    s3.ModifyAlias("ZMROINI7", {{"PATH", other}});
    EXPECT_EQ(s0.AliasPath("ZMROINI7"), folder) << "another session keeps its own alias";
    s0.ModifyAlias("ZMROINI7", {{"PATH", other}});
    EXPECT_TRUE(t.Active()) << "an open table stays where it was opened";
    EXPECT_TRUE(s0.Active());
    // Closing the session closes its tables too. That is what lets the next Open of t follow the
    // changed alias to the other folder, whose table is empty.
    s0.Close();
    EXPECT_FALSE(t.Active());
    EXPECT_FALSE(s0.Active());
    t.Open();
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_EQ(s0.GetAliasParams("ZMROINI7").value("DRIVER"), "PARADOX") << "modify merges";
}

TEST_F(DbTest, SavingAliasesWhereTheConfigFileCannotBeWrittenIsAnError)
{
    // A folder stands where the configuration file would be written.
    QFile::remove(Session::ConfigFileName());
    ASSERT_TRUE(QDir().mkpath(Session::ConfigFileName()));
    Session setup("Setup");
    setup.AddStandardAlias("ZMROINI7", folder, "PARADOX");
    EXPECT_THROW(setup.SaveConfigFile(), DbError);
    // The path is shared with other tests, and a folder left here would keep them from saving
    // their configuration.
    QDir(Session::ConfigFileName()).removeRecursively();
}

TEST_F(DbTest, DefinitionsRoundTripAndIndexesCanBeAdded)
{
    TableDef def;
    def.fileName = "Z9HINMEI.DB";
    const QList<FieldType> types {FieldType::String, FieldType::Short,    FieldType::Integer,
                                  FieldType::Float,  FieldType::Currency, FieldType::Boolean,
                                  FieldType::Date,   FieldType::Time,     FieldType::DateTime,
                                  FieldType::Memo,   FieldType::Blob,     FieldType::Graphic,
                                  FieldType::AutoInc};
    // The fields are named f0 to f12 after their place in types, so below f1 is the Short key, f4
    // the Currency, f5 the Boolean and f12 the AutoInc field. The string f0 is the one with a
    // size, and f1 the one that is required.
    for (int i = 0; i < types.size(); ++i)
        def.fields << FieldDef {QString("f%1").arg(i), types[i],
                                types[i] == FieldType::String ? 64 : 0, i == 1};
    def.indexes = {IndexDef {"ix1", {"f1"}, true, false, false, false},
                   IndexDef {"ix2", {"f0"}, false, false, true, false},
                   IndexDef {"ixU", {"f2", "f3"}, false, true, false, false},
                   IndexDef {"ixD", {"f4"}, false, false, false, true}};
    Database::CreateTable(folder, def);
    // Looked up in small letters, yet the definition comes back with the spelling it was created
    // with.
    const TableDef back = Database::Definition(folder, "z9hinmei.db");
    EXPECT_EQ(back.fileName, "Z9HINMEI.DB");
    ASSERT_EQ(back.fields.size(), def.fields.size());
    for (int i = 0; i < def.fields.size(); ++i) {
        EXPECT_EQ(back.fields[i].name, def.fields[i].name);
        EXPECT_EQ(back.fields[i].type, def.fields[i].type) << i;
        EXPECT_EQ(back.fields[i].size, def.fields[i].size);
        EXPECT_EQ(back.fields[i].required, def.fields[i].required);
    }
    ASSERT_EQ(back.indexes.size(), 4);
    // Matched by name, because the order of the indexes is not promised apart from the primary one
    // coming first.
    for (const IndexDef &want : def.indexes) {
        const auto it = std::find_if(back.indexes.begin(), back.indexes.end(),
                                     [&](const IndexDef &ix) { return ix.name == want.name; });
        ASSERT_NE(it, back.indexes.end()) << want.name.toStdString();
        EXPECT_EQ(it->fields, want.fields);
        EXPECT_EQ(it->primary, want.primary);
        EXPECT_EQ(it->unique, want.unique || want.primary) << "a primary index is unique";
        EXPECT_EQ(it->caseInsensitive, want.caseInsensitive);
        EXPECT_EQ(it->descending, want.descending);
    }
    EXPECT_TRUE(back.indexes[0].primary) << "the primary index comes first";

    // A unique index that the rows break is refused; a plain one is built.
    Table t(folder, "Z9HINMEI.DB");
    t.Open();
    // The amounts 5, 9 and 7 are chosen so that descending order by f4 gives codes 2, 3, 1, which
    // is neither the key order nor its reverse. f5 is true in all three rows, which is what breaks
    // the unique index below.
    for (auto [code, money] : {std::pair {1, 5.0}, {2, 9.0}, {3, 7.0}}) {
        t.Append();
        t.FieldByName("f1").SetAsInteger(code);
        t.FieldByName("f4").SetAsFloat(money);
        t.FieldByName("f5").SetAsBoolean(true);
        t.Post();
    }
    EXPECT_EQ(t.FieldByName("f12").AsInteger(), 3) << "auto-increment";
    EXPECT_THROW(t.AddIndex("ixBad", "f5", IndexUnique), KeyViolation);
    t.AddIndex("ixFlag", "f5");
    t.SetIndexName("ixFlag");
    EXPECT_EQ(t.RecordCount(), 3);
    t.SetIndexName("ixD");
    EXPECT_EQ(walk(t, {"f1"}), (QStringList {"2", "3", "1"})) << "descending";
    t.Close();
    t.DeleteIndex("ixFlag");
    EXPECT_FALSE(t.GetIndexNames().contains("ixFlag"));
    t.SetIndexName({});
    // Creating again replaces the table.
    Database::CreateTable(folder, def);
    t.Open();
    EXPECT_EQ(t.RecordCount(), 0);
}

TEST_F(DbTest, CopiesBacksUpAndRebuildsFolders)
{
    addLines({{"A", 0, 1, "1", "x"}, {"A", 0, 2, "2", "y"}});
    Database::CreateTable(folder, customersDef());
    const QString to = testsupport::freshDir("to");
    Database::CreateTable(to, linesDef()); // replaced by the copy
    // Names are matched without regard to case, and the copy keeps the spelling of the source, as
    // the list of table names shows.
    Database::CopyTables(folder, to, {"Z9MEISAI.DB", "z8tis.db"});
    EXPECT_EQ(Database::TableNames(to), (QStringList {"Z8TIS.DB", "Z9MEISAI.DB"}));
    // Opening by MeiIX5 checks that the copied table has a working index as well as its rows.
    Table copy(to, "Z9MEISAI.DB", "MeiIX5");
    copy.Open();
    EXPECT_EQ(walk(copy, {"fMei"}), (QStringList {"x", "y"}));
    EXPECT_THROW(Database::CopyTables(folder, to, {"NONE.DB"}), DbError);

    const QString backup = testsupport::freshDir("h20240105_130709");
    Database::BackupFolder(folder, backup);
    Table saved(backup, "Z9MEISAI.DB");
    saved.Open();
    EXPECT_EQ(saved.RecordCount(), 2);
    // RebuildIndexes refuses a damaged file, so running it here also checks that the backup is
    // sound.
    Database::RebuildIndexes(backup);

    Database::DeleteTable(to, "Z8TIS.DB");
    EXPECT_FALSE(Database::TableExists(to, "Z8TIS.DB"));
    EXPECT_TRUE(Database::TableExists(to, "z9meisai.db"));
}

TEST_F(DbTest, TransactionsCommitTogetherOrNotAtAll)
{
    auto t = lines();
    t->Open();
    {
        // The transaction covers the folder and not just this table object: rows that addLines
        // writes through another component are part of it, and t sees them after a Refresh before
        // any commit.
        Transaction tx(*t);
        addLines({{"Read", 0, 1, "", ""}, {"Read", 0, 2, "", ""}});
        t->Refresh();
        EXPECT_EQ(t->RecordCount(), 2);
    } // not committed
    EXPECT_EQ(t->RecordCount(), 0) << "open components forget rolled-back rows";
    {
        Transaction outer(*t);
        {
            Transaction inner(folder);
            // Uses the key of a row rolled back above, so a leftover of that row would show up
            // here as a KeyViolation.
            addLines({{"Read", 0, 1, "", ""}});
            inner.Commit();
        }
        outer.Commit();
    }
    t->Refresh();
    EXPECT_EQ(t->RecordCount(), 1);
}

TEST_F(DbTest, BatchMoveAppendsByPositionAndKeepsTheSourcePlace)
{
    addLines(
        {{"FrmMis", 0, 1, "1001", "a"}, {"FrmMis", 0, 2, "1", "b"}, {"FrmMis", 1, 1, "1002", "c"}});
    TableDef clip = linesDef();
    clip.fileName = "Z9WMEI.DB";
    Database::CreateTable(folder, clip);
    auto src = lines();
    src->Open();
    Table dst("WORK", "Z9WMEI.DB");
    dst.SetSessionName("TestSession");
    BatchMove move;
    move.Source = src.get();
    move.Destination = &dst;
    // One record means the current one: with the source on record 2, the row 0/2 is moved and not
    // the first.
    move.RecordCount = 1;
    src->SetRecNo(2);
    move.Execute();
    EXPECT_EQ(move.MovedCount(), 1);
    EXPECT_EQ(src->RecNo(), 2) << "the source stays on its record";
    dst.Open();
    EXPECT_EQ(walk(dst, {"fKouNo", "fGyoNo", "fHinCD", "fMei"}), QStringList {"0/2/1/b"});
    // Zero means all records, from the first. Row 0/1 goes over, row 0/2 is already there and
    // throws, and 1/1 is not reached, which leaves a moved count of 1 and two rows in dst.
    move.RecordCount = 0;
    EXPECT_THROW(move.Execute(), KeyViolation) << "row 0/2 is there already";
    EXPECT_EQ(move.MovedCount(), 1) << "the row before it stays";
    EXPECT_EQ(dst.RecordCount(), 2);
    dst.EmptyTable();
    EXPECT_EQ(dst.RecordCount(), 0);
    move.Execute();
    EXPECT_EQ(dst.RecordCount(), 3);
}

TEST_F(DbTest, EmptyTableShowsInEveryOpenComponent)
{
    addLines({{"FrmMis", 0, 1, "", ""}});
    auto a = lines();
    auto b = lines();
    a->Open();
    b->Open();
    ASSERT_EQ(b->RecordCount(), 1);
    // b is not refreshed afterwards: its count and its position must follow the change made
    // through a.
    a->EmptyTable();
    EXPECT_EQ(b->RecordCount(), 0);
    EXPECT_TRUE(b->Eof());
}

} // namespace

namespace {

// A number typed as text takes the value the decimal stands for: the plain forms on their short
// way, the rest by the locale's conversion, each as correctly rounded as the other.
TEST_F(DbTest, ANumberAsTextTakesTheValueItsDecimalStandsFor)
{
    TableDef def;
    def.fileName = "NUMBERS.DB";
    def.fields = {{"fCD", FieldType::Integer, 0, true}, {"fReal", FieldType::Float, 0, false}};
    Database::CreateTable(folder, def);
    Table t(folder, "NUMBERS.DB");
    t.Open();
    t.Append();
    t.FieldByName("fCD").SetAsInteger(1);
    // The texts are set one after another on the same pending record, which is cancelled at the
    // end, so no row is stored.
    Field &real = t.FieldByName("fReal");
    // Covers signs, a missing digit on either side of the point, integers of 15 and 16 digits, an
    // exponent and surrounding blanks.
    const char *const texts[] = {"0.1",
                                 "-0.5",
                                 "+2",
                                 "1.",
                                 ".5",
                                 "100.55",
                                 "9999999999.9999",
                                 "123456789012345",
                                 "1234567890123456",
                                 "0.000000000000001",
                                 "1.5E+03",
                                 " 7.25 ",
                                 "-99999999999999",
                                 "0.3",
                                 "2.675"};
    for (const char *text : texts) {
        real.SetAsString(QString::fromLatin1(text));
        // The field gets the text with its blanks; they are trimmed for the expected value alone.
        // The comparison is exact, so a result that is off in the last bit fails.
        const double wanted = QLocale::c().toDouble(QString::fromLatin1(text).trimmed());
        EXPECT_EQ(real.AsFloat(), wanted) << text;
    }
    // Two points, no digit at all, a comma and a sign in the middle must be refused, not read up
    // to the first bad character.
    for (const char *text : {"1.2.3", "-", ".", "1,5", "1-2"})
        EXPECT_THROW(real.SetAsString(QString::fromLatin1(text)), DbError) << text;
    real.SetAsString(QStringLiteral("１２.５"));
    EXPECT_EQ(real.AsFloat(), 12.5) << "full-width digits read as the plain keys";
    t.Cancel();
}

} // namespace
