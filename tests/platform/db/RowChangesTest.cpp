#include "DbFixture.h"

#include "platform/db/Collation.h"
#include "platform/db/RowChanges.h"

#include <sqlite3.h>

// A watch over the lines, with the lines of two estimates, "A" (levels 0 and 1) and "B".
class RowChangesTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        addLines({{"A", 0, 1, "1001", "a1"},
                  {"A", 0, 2, "1002", "a2"},
                  {"A", 1, 1, "1003", "a3"},
                  {"B", 0, 1, "1004", "b1"}});
        watcher = lines();
        watcher->Open();
        watch = watcher->WatchRows();
        ASSERT_FALSE(watch->take()); // nothing watched before the first look
    }

    qint64 rowidOf(const char *key, int level, int row)
    {
        Query q;
        q.SetDatabaseName(folder);
        q.SetSQL(QStringLiteral("SELECT rowid FROM \"Z9MEISAI.DB\" WHERE fMisNo=:k AND fKouNo=:l "
                                "AND fGyoNo=:r"));
        q.ParamByName(QStringLiteral("k")).SetValue(QString::fromLatin1(key));
        q.ParamByName(QStringLiteral("l")).SetValue(level);
        q.ParamByName(QStringLiteral("r")).SetValue(row);
        q.Open();
        return q.Eof() ? 0 : q.Fields(0).Value().toLongLong();
    }

    void exec(const QString &sql)
    {
        Query q;
        q.SetDatabaseName(folder);
        q.SetSQL(sql);
        q.ExecSQL();
    }

    void rename(const char *key, int level, int row, const char *name)
    {
        auto t = lines();
        t->Open();
        ASSERT_TRUE(t->FindKey({QString::fromLatin1(key), level, row}));
        t->Edit();
        t->FieldByName(QStringLiteral("fMei")).SetAsString(QString::fromLatin1(name));
        t->Post();
    }

    std::unique_ptr<Table> watcher;
    std::shared_ptr<RowChanges> watch;
};

// Every writer on the folder is reported, whichever component or statement it is: each row once,
// ascending, and only the rows of the watched table.
TEST_F(RowChangesTest, TellsEachRowAnyWriterWroteOnce)
{
    const qint64 a1 = rowidOf("A", 0, 1);
    const qint64 a2 = rowidOf("A", 0, 2);
    const qint64 a3 = rowidOf("A", 1, 1);
    const qint64 b1 = rowidOf("B", 0, 1);
    EXPECT_EQ(watch->take(), std::vector<qint64> {});

    rename("B", 0, 1, "x");
    rename("A", 0, 2, "y");
    rename("B", 0, 1, "z");
    auto other = lines();
    other->Open();
    other->SetRange({QStringLiteral("A"), 1}, {QStringLiteral("A"), 1});
    other->First();
    other->Delete();
    EXPECT_EQ(other->DeleteRange({QStringLiteral("A"), 0, 1}, {QStringLiteral("A"), 0, 1}), 1);
    std::vector<qint64> expected {a1, a2, a3, b1};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(watch->take(), expected);

    addLines({{"C", 0, 1, "1", "c"}});
    const auto added = watch->take();
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, std::vector<qint64> {rowidOf("C", 0, 1)});
}

// Where the watch cannot tell what changed, it says so once and watches afresh from then.
TEST_F(RowChangesTest, LosesTrackWhereRowsMayHaveChangedUnreported)
{
    struct Case {
        const char *name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"RolledBack",
         [this] {
             Transaction tx(folder);
             rename("A", 0, 1, "rolled back");
             ASSERT_TRUE(watch->take()); // read inside, as the engine does
             rename("A", 0, 2, "rolled back");
             tx.Rollback();
         }},
        {"AnotherConnection",
         [this] {
             sqlite3 *db = nullptr;
             ASSERT_EQ(
                 sqlite3_open(
                     (folder + QLatin1Char('/') + Database::FileName()).toUtf8().constData(), &db),
                 SQLITE_OK);
             sqlite3_busy_timeout(db, 5000);
             collation::registerAll(db);
             EXPECT_EQ(
                 sqlite3_exec(db, "UPDATE \"Z9MEISAI.DB\" SET fGen=5", nullptr, nullptr, nullptr),
                 SQLITE_OK);
             sqlite3_close(db);
         }},
        {"TooManyRows",
         [this] {
             QList<std::tuple<const char *, int, int, const char *, const char *>> rows;
             for (int row = 1; row <= int(RowChanges::kMaxRows) + 1; ++row)
                 rows.append({"D", 0, row, "1", "d"});
             addLines(rows);
         }},
        // A statement of its own may change the structure or empty the table unseen.
        {"AStatement",
         [this] { exec(QStringLiteral("UPDATE \"Z9MEISAI.DB\" SET fGen=1 WHERE fMisNo='A'")); }},
        {"AnotherStructure",
         [this] {
             TableDef other;
             other.fileName = QStringLiteral("OTHER.DB");
             other.fields = {{QStringLiteral("fNo"), FieldType::Integer, 0, false}};
             Database::CreateTable(folder, other);
         }},
        {"Emptied", [this] { lines()->EmptyTable(); }},
    };
    int row = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        watch->take();
        c.change();
        EXPECT_FALSE(watch->take());
        // The first write after a change of structure may lose track once more: SQLite
        // rolls back a statement it must prepare again before running it anew.
        addLines({{"E", 0, ++row, "1", c.name}});
        watch->take();
        addLines({{"E", 0, ++row, "1", c.name}});
        const auto after = watch->take();
        ASSERT_TRUE(after);
        EXPECT_EQ(*after, std::vector<qint64> {rowidOf("E", 0, row)});
    }

    // A watch outliving its folder's connection stays lost.
    watcher.reset();
    Database::DropUnusedConnections();
    EXPECT_FALSE(watch->take());
    EXPECT_FALSE(watch->take());
}

// A walk over rowids gives the rows of the key among them, read as the fields read them.
TEST_F(RowChangesTest, AWalkOverRowidsGivesTheRowsOfTheKey)
{
    const std::vector<qint64> asked {rowidOf("B", 0, 1), rowidOf("A", 1, 1), 999,
                                     rowidOf("A", 0, 2)};
    const std::vector<const Field *> fields {&watcher->FieldByName("fGyoNo"),
                                             &watcher->FieldByName("fMei")};
    std::map<qint64, QString> seen;
    {
        Table::RowWalk walk(*watcher, {QStringLiteral("A")}, asked, fields);
        while (walk.next())
            seen[walk.rowid()] = watcher->FieldByName("fMei").AsString() + u'/'
                + watcher->FieldByName("fGyoNo").AsString();
    }
    const std::map<qint64, QString> expected {{rowidOf("A", 1, 1), QStringLiteral("a3/1")},
                                              {rowidOf("A", 0, 2), QStringLiteral("a2/2")}};
    EXPECT_EQ(seen, expected);
    Table::RowWalk none(*watcher, {QStringLiteral("A")}, std::vector<qint64> {}, fields);
    EXPECT_FALSE(none.next());
}

// The walk keeps its own copy of a long rowid list: memory freed after the walk was made and
// written over before its first row changes nothing.
TEST_F(RowChangesTest, AWalkOverManyRowidsKeepsItsList)
{
    QList<std::tuple<const char *, int, int, const char *, const char *>> rows;
    for (int row = 1; row <= 300; ++row)
        rows.append({"C", 2, row, "1001", "c"});
    addLines(rows);
    std::vector<qint64> asked;
    for (int row = 1; row <= 300; ++row)
        asked.push_back(rowidOf("C", 2, row));
    const std::vector<const Field *> fields {&watcher->FieldByName("fGyoNo")};
    Table::RowWalk walk(*watcher, {QStringLiteral("C"), 2}, asked, fields);
    std::vector<QByteArray> scribbles;
    for (int bytes = 16; bytes <= 8192; bytes += 16)
        scribbles.emplace_back(bytes, 'x');
    scribbles.clear();
    for (int bytes = 16; bytes <= 8192; bytes += 16)
        scribbles.emplace_back(bytes, 'x');
    int seen = 0;
    while (walk.next())
        ++seen;
    EXPECT_EQ(seen, 300);
}
