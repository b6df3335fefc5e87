// Two programs on one folder other machines share: a record one of them edits is held against
// the other until it posts, cancels or ends however it ends, and a post never overwrites what
// another program stored since its edit read the record. The per-user work folder needs
// neither.
#include "DbFixture.h"
#include "support/ChildCase.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/RecordLocks.h"

#include <QFile>
#include <QProcess>

#include <sqlite3.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

namespace {

TableDef itemsDef()
{
    TableDef def;
    def.fileName = QStringLiteral("Z9HINMEI.DB");
    def.fields = {{QStringLiteral("fCD"), FieldType::Integer, 0, true},
                  {QStringLiteral("fMei"), FieldType::String, 40, false},
                  {QStringLiteral("fTanka"), FieldType::Float, 0, false}};
    def.indexes = {IndexDef {{}, {QStringLiteral("fCD")}, true, false, false, false}};
    return def;
}

// A shared folder (the rollback journal, as a master folder keeps it) with items 1001 and 1002.
QString sharedItems()
{
    const QString folder = testsupport::freshDir(QStringLiteral("shared-items"));
    Database::CreateTable(folder, itemsDef());
    Table t(folder, QStringLiteral("Z9HINMEI.DB"));
    t.Open();
    for (int code : {1001, 1002}) {
        t.Append();
        t.FieldByName("fCD").SetAsInteger(code);
        t.FieldByName("fMei").SetAsString(QStringLiteral("品%1").arg(code));
        t.FieldByName("fTanka").SetAsFloat(1500);
        t.Post();
    }
    return folder;
}

// Writes through a connection of its own, as another program that holds no record does (an
// import, a tool's statement).
void writeAsAnotherProgram(const QString &folder, const char *sql)
{
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open((folder + u'/' + Database::FileName()).toUtf8().constData(), &other),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(other);
    sqlite3_close(other);
}

double storedPrice(const QString &folder, int code)
{
    Table t(folder, QStringLiteral("Z9HINMEI.DB"));
    t.Open();
    return t.FindKey({code}) ? t.FieldByName("fTanka").AsFloat() : -1;
}

// ---- The other program: the test program run again with ZM_SHARED_RECORD=folder. It puts
// item 1001 into edit with the price 7777 and says "editing", then follows the lines it reads:
// "post" posts, "edit" edits again, anything else (or the end of its input) ends it.

TEST(SharedRecordOther, DISABLED_HoldsItem1001)
{
    const QString folder = qEnvironmentVariable("ZM_SHARED_RECORD");
    ASSERT_FALSE(folder.isEmpty());
    Table t(folder, QStringLiteral("Z9HINMEI.DB"));
    t.Open();
    ASSERT_TRUE(t.FindKey({1001}));
    for (std::string line = "edit"; line == "edit" || line == "post";
         std::getline(std::cin, line)) {
        if (line == "post") {
            t.Post();
            std::printf("posted\n");
        } else {
            t.Edit();
            t.FieldByName("fTanka").SetAsFloat(7777);
            std::printf("editing\n");
        }
        std::fflush(stdout);
    }
}

class SharedRecordTest : public ::testing::Test {
protected:
    void TearDown() override { Database::DropUnusedConnections(); }

    static std::unique_ptr<QProcess> startOther(const QString &folder)
    {
        return testsupport::startChildCase(
            QStringLiteral("SharedRecordOther.DISABLED_HoldsItem1001"),
            {{QStringLiteral("ZM_SHARED_RECORD"), folder}});
    }
    static bool said(QProcess &other, const QByteArray &word)
    {
        return testsupport::waitForChildLine(other, word);
    }

    // The message this program gets trying to edit (or delete) item 1001; "" when it may.
    static QString editingMessage(Table &t, bool deleting = false)
    {
        EXPECT_TRUE(t.FindKey({1001}));
        try {
            if (deleting) {
                t.Delete();
            } else {
                t.Edit();
                t.Cancel();
            }
        } catch (const RecordConflict &e) {
            EXPECT_EQ(t.State(), DataSetState::Browse);
            return e.Message().section(u'\n', 0, 0);
        }
        return {};
    }
};

TEST_F(SharedRecordTest, ARecordAnotherProgramEditsIsHeldUntilItPostsOrEnds)
{
    const QString folder = sharedItems();
    Table t(folder, QStringLiteral("Z9HINMEI.DB"));
    t.Open();
    auto other = startOther(folder);
    ASSERT_TRUE(said(*other, "editing")) << other->readAllStandardError().toStdString();

    const QString held = QStringLiteral(
        "レコードは他のユーザーが編集中です。しばらくしてからやり直してください。");
    EXPECT_EQ(editingMessage(t), held);
    EXPECT_EQ(editingMessage(t, true), held);
    EXPECT_EQ(t.FieldByName("fTanka").AsFloat(), 1500);
    ASSERT_TRUE(t.FindKey({1002})); // another record is free
    EXPECT_NO_THROW(t.Edit());
    t.Cancel();

    // Posted: free again, and the edit starts from what the other program stored.
    other->write("post\n");
    ASSERT_TRUE(said(*other, "posted"));
    EXPECT_EQ(editingMessage(t), QString());
    ASSERT_TRUE(t.FindKey({1001}));
    t.Edit();
    EXPECT_EQ(t.FieldByName("fTanka").AsFloat(), 7777);
    t.Cancel();

    // Held again, then the other program is killed: its hold goes with it.
    other->write("edit\n");
    ASSERT_TRUE(said(*other, "editing"));
    EXPECT_EQ(editingMessage(t), held);
    other->kill();
    other->waitForFinished();
    EXPECT_EQ(editingMessage(t), QString());
    EXPECT_EQ(storedPrice(folder, 1001), 7777);
}

// This program edits item 1001's price to 5555 while something else writes the record; the
// post then writes, or is refused and shows what is stored.
TEST_F(SharedRecordTest, APostNeverOverwritesWhatAnotherProgramStoredSinceTheEditBegan)
{
    struct Case {
        const char *name;
        const char *otherWrite; // SQL of another program; null: this program's other component
        double stored; // the price stored afterwards
        const char *message; // the first line of the message; "" for none
    };
    const Case cases[] = {
        {"AnotherProgramChangedThePrice", "UPDATE \"Z9HINMEI.DB\" SET fTanka=7777 WHERE fCD=1001",
         7777, "レコードは他のユーザーに変更されています。変更後の内容を表示します。"},
        {"AnotherProgramChangedAnotherField",
         "UPDATE \"Z9HINMEI.DB\" SET fMei='別名' WHERE fCD=1001", 1500,
         "レコードは他のユーザーに変更されています。変更後の内容を表示します。"},
        {"AnotherProgramChangedAnotherRecord",
         "UPDATE \"Z9HINMEI.DB\" SET fTanka=7777 WHERE fCD=1002", 5555, ""},
        {"AnotherProgramDeletedIt", "DELETE FROM \"Z9HINMEI.DB\" WHERE fCD=1001", -1,
         "レコードは他のユーザーに削除されています。"},
        {"ThisProgramChangedItElsewhere", nullptr, 5555, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = sharedItems();
        Table t(folder, QStringLiteral("Z9HINMEI.DB"));
        t.Open();
        ASSERT_TRUE(t.FindKey({1001}));
        t.Edit();
        t.FieldByName("fTanka").SetAsFloat(5555);
        if (c.otherWrite) {
            writeAsAnotherProgram(folder, c.otherWrite);
        } else {
            Table mine(folder, QStringLiteral("Z9HINMEI.DB"));
            mine.Open();
            ASSERT_TRUE(mine.FindKey({1001}));
            mine.Edit();
            mine.FieldByName("fMei").SetAsString(QStringLiteral("別名"));
            mine.Post();
        }
        QString shown;
        try {
            t.Post();
        } catch (const DbError &e) {
            shown = e.Message().section(u'\n', 0, 0);
        }
        EXPECT_EQ(shown, QString::fromUtf8(c.message));
        EXPECT_EQ(storedPrice(folder, 1001), c.stored);
        if (c.stored > 0) {
            // Refused or not, the record shows what is stored, out of edit.
            EXPECT_EQ(t.State(), DataSetState::Browse);
            EXPECT_EQ(t.FieldByName("fTanka").AsFloat(), c.stored);
        }
        t.Close();
        Database::DropUnusedConnections();
    }
}

// An edit starts from the record as stored. Inside a write transaction a row read in it is
// taken as read, since no other program can write meanwhile; it is read again when anything
// else wrote here since (a statement of another component), when the transaction it was read
// in ended (another program may have written in between), and outside a transaction.
TEST_F(SharedRecordTest, AnEditStartsFromWhatWasWrittenSinceTheRecordWasRead)
{
    enum Writer { OtherProgram, OtherProgramBetweenTransactions, StatementHere };
    const char *update = "UPDATE \"Z9HINMEI.DB\" SET fMei='外' WHERE fCD=1001";
    for (const Writer writer : {OtherProgram, OtherProgramBetweenTransactions, StatementHere}) {
        SCOPED_TRACE(int(writer));
        const QString folder = sharedItems();
        {
            Table t(folder, QStringLiteral("Z9HINMEI.DB"));
            t.Open();
            std::optional<Transaction> tx;
            if (writer != OtherProgram)
                tx.emplace(t);
            ASSERT_TRUE(t.FindKey({1001}));
            ASSERT_EQ(t.FieldByName("fMei").AsString(), QStringLiteral("品1001"));
            switch (writer) {
            case OtherProgram:
                writeAsAnotherProgram(folder, update);
                break;
            case OtherProgramBetweenTransactions:
                tx->Commit();
                tx.reset();
                writeAsAnotherProgram(folder, update);
                tx.emplace(t);
                break;
            case StatementHere: {
                Query q;
                q.SetDatabaseName(folder);
                q.SetSQL(QString::fromUtf8(update));
                q.ExecSQL();
                break;
            }
            }
            t.Edit();
            EXPECT_EQ(t.FieldByName("fMei").AsString(), QStringLiteral("外"));
            t.FieldByName("fTanka").SetAsFloat(5555);
            t.Post();
            if (tx)
                tx->Commit();
        }
        Table stored(folder, QStringLiteral("Z9HINMEI.DB"));
        stored.Open();
        ASSERT_TRUE(stored.FindKey({1001}));
        EXPECT_EQ(stored.FieldByName("fMei").AsString(), QStringLiteral("外"));
        EXPECT_EQ(stored.FieldByName("fTanka").AsFloat(), 5555);
        stored.Close();
        Database::DropUnusedConnections();
    }
}

// A change typed over what the record shows (EditShown) starts only from what is stored: when
// another program changed the record since it was read, the edit is refused and the record
// shows what is stored; a change this program made through another component is its own and
// lets the edit go on, as does a record nobody changed.
TEST_F(SharedRecordTest, AChangeTypedOverTheRecordShownNeedsItAsStored)
{
    enum Writer { Nobody, OtherProgram, OtherComponentHere };
    for (const Writer writer : {Nobody, OtherProgram, OtherComponentHere}) {
        SCOPED_TRACE(int(writer));
        const QString folder = sharedItems();
        {
            Table t(folder, QStringLiteral("Z9HINMEI.DB"));
            t.Open();
            ASSERT_TRUE(t.FindKey({1001}));
            ASSERT_EQ(t.FieldByName("fMei").AsString(), QStringLiteral("品1001"));
            if (writer == OtherProgram) {
                writeAsAnotherProgram(folder,
                                      "UPDATE \"Z9HINMEI.DB\" SET fMei='外' WHERE fCD=1001");
            } else if (writer == OtherComponentHere) {
                Table other(folder, QStringLiteral("Z9HINMEI.DB"));
                other.Open();
                ASSERT_TRUE(other.FindKey({1001}));
                other.Edit();
                other.FieldByName("fMei").SetAsString(QStringLiteral("外"));
                other.Post();
            }
            if (writer == OtherProgram) {
                EXPECT_THROW(t.EditShown(), RecordConflict);
                EXPECT_EQ(t.State(), DataSetState::Browse);
                EXPECT_EQ(t.FieldByName("fMei").AsString(), QStringLiteral("外"));
            }
            t.EditShown(); // over what it shows now
            t.FieldByName("fTanka").SetAsFloat(5555);
            t.Post();
        }
        Table stored(folder, QStringLiteral("Z9HINMEI.DB"));
        stored.Open();
        ASSERT_TRUE(stored.FindKey({1001}));
        EXPECT_EQ(stored.FieldByName("fMei").AsString(),
                  writer == Nobody ? QStringLiteral("品1001") : QStringLiteral("外"));
        EXPECT_EQ(stored.FieldByName("fTanka").AsFloat(), 5555);
        stored.Close();
        Database::DropUnusedConnections();
    }
}

// The per-user work folder holds no record and checks no post: no lock file is made there.
TEST_F(SharedRecordTest, TheWorkFolderHoldsNothing)
{
    const QString shared = sharedItems();
    const QString work = testsupport::freshDir(QStringLiteral("work-items"));
    Session session(QStringLiteral("Own"));
    session.AddAlias(
        QStringLiteral("WORK"),
        {{QStringLiteral("PATH"), work}, {QStringLiteral("JOURNAL"), QStringLiteral("WAL")}});
    Database::CreateTable(work, itemsDef());
    for (const auto &[database, folder] :
         {std::pair {QStringLiteral("WORK"), work}, std::pair {shared, shared}}) {
        Table t(database, QStringLiteral("Z9HINMEI.DB"));
        t.SetSessionName(QStringLiteral("Own"));
        t.Open();
        t.Append();
        t.FieldByName("fCD").SetAsInteger(2001);
        t.Post();
        t.Edit();
        t.FieldByName("fTanka").SetAsFloat(10);
        t.Post();
        EXPECT_EQ(QFile::exists(folder + u'/' + RecordLocks::FileName()), folder == shared)
            << folder.toStdString();
    }
}

} // namespace
