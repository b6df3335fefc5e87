#include "DbFixture.h"

#include "platform/db/RowUndo.h"

#include <functional>

// Lines of two estimates, "A" and "B"; the undo keeps A's.
class RowUndoTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        addLines({{"A", 0, 1, "1001", "a1"},
                  {"A", 0, 2, "1002", "a2"},
                  {"A", 0, 3, "1003", "a3"},
                  {"A", 1, 1, "1004", "a4"},
                  {"B", 0, 1, "1005", "b1"}});
        exec(QStringLiteral("UPDATE \"Z9MEISAI.DB\" SET fKin='100', fGen=1.5, fImage=x'00ff10'"));
        cursor = lines();
        cursor->Open();
    }

    std::unique_ptr<RowUndo> keep(const char *key, const QStringList &fields = {},
                                  RowUndo *under = nullptr)
    {
        return std::make_unique<RowUndo>(
            *cursor,
            std::vector<RowUndo::Rows> {{QStringLiteral("Z9MEISAI.DB"), QStringLiteral("fMisNo"),
                                         QString::fromLatin1(key), fields}},
            under);
    }

    void exec(const QString &sql)
    {
        Query q;
        q.SetDatabaseName(folder);
        q.SetSQL(sql);
        q.ExecSQL();
    }

    // Every row with its rowid and every column as stored (types included), by rowid.
    QStringList dump()
    {
        Query q;
        q.SetDatabaseName(folder);
        q.SetSQL(QStringLiteral(
            "SELECT rowid || ':' || quote(fMisNo) || quote(fKouNo) || quote(fGyoNo) || "
            "quote(fHinCD) || quote(fGyoKu) || quote(fMei) || quote(fKin) || quote(fGen) || "
            "quote(fZai) || quote(fImage) FROM \"Z9MEISAI.DB\" ORDER BY rowid"));
        q.Open();
        QStringList rows;
        for (; !q.Eof(); q.Next())
            rows << q.Fields(0).AsString();
        return rows;
    }

    // What a user's work writes after the moment: a changed line, a deleted and an added one,
    // two lines that swap places (each takes the other's key on a unique index), a line of the
    // other estimate, and a transaction rolled back after writing.
    void work()
    {
        const auto sql = [this](const char *text) { exec(QString::fromLatin1(text)); };
        sql("UPDATE \"Z9MEISAI.DB\" SET fMei='changed', fKin='250', fImage=NULL "
            "WHERE fMisNo='A' AND fGyoNo=1 AND fKouNo=0");
        sql("DELETE FROM \"Z9MEISAI.DB\" WHERE fMisNo='A' AND fGyoNo=2");
        addLines({{"A", 0, 9, "1009", "added"}});
        sql("UPDATE \"Z9MEISAI.DB\" SET fGyoNo=-1 WHERE fMisNo='A' AND fKouNo=0 AND fGyoNo=1");
        sql("UPDATE \"Z9MEISAI.DB\" SET fGyoNo=1 WHERE fMisNo='A' AND fKouNo=0 AND fGyoNo=3");
        sql("UPDATE \"Z9MEISAI.DB\" SET fGyoNo=3 WHERE fMisNo='A' AND fKouNo=0 AND fGyoNo=-1");
        sql("UPDATE \"Z9MEISAI.DB\" SET fMei='other' WHERE fMisNo='B'");
        {
            Transaction lost(*cursor);
            sql("UPDATE \"Z9MEISAI.DB\" SET fMei='rolled back' WHERE fKouNo=1");
        }
    }

    std::unique_ptr<Table> cursor;
};

// Putting back returns every row of the key, rowids and stored types included, to the moment;
// the other key's rows keep what was written since; putting back the answer redoes.
TEST_F(RowUndoTest, PutsBackTheRowsOfTheKeyAsTheyWereAndRedoes)
{
    const QStringList before = dump();
    std::unique_ptr<RowUndo> undo = keep("A");
    work();
    const QStringList after = dump();
    ASSERT_NE(after, before);
    EXPECT_EQ(undo->rowsKept(), 5u); // four lines of level 0, the one rolled back

    std::unique_ptr<RowUndo> redo = undo->putBack();
    QStringList expected = before;
    for (QString &row : expected)
        if (row.contains(QLatin1String("'B'")))
            row.replace(QLatin1String("'b1'"), QLatin1String("'other'"));
    EXPECT_EQ(dump(), expected);
    EXPECT_TRUE(undo->lost()); // spent

    cursor->Refresh(); // the component reads the rows put back
    EXPECT_EQ(
        walk(*cursor, {QStringLiteral("fMisNo"), QStringLiteral("fGyoNo"), QStringLiteral("fMei")}),
        (QStringList {"A/1/a1", "A/2/a2", "A/3/a3", "A/1/a4", "B/1/other"}));

    std::unique_ptr<RowUndo> again = redo->putBack();
    EXPECT_EQ(dump(), after);
    again->putBack();
    EXPECT_EQ(dump(), expected);
}

// Only the fields named go back, into the row as it stands; the others keep what was written.
TEST_F(RowUndoTest, PutsBackOnlyTheFieldsNamed)
{
    std::unique_ptr<RowUndo> undo = keep("A", {QStringLiteral("fKin"), QStringLiteral("fGen")});
    exec(QStringLiteral("UPDATE \"Z9MEISAI.DB\" SET fMei='kept', fKin='7', fGen=2.5 "
                        "WHERE fMisNo='A' AND fGyoNo=1 AND fKouNo=0"));
    undo->putBack();
    ASSERT_TRUE(cursor->FindKey({QStringLiteral("A"), 0, 1}));
    EXPECT_EQ(cursor->FieldByName(QStringLiteral("fMei")).AsString(), QStringLiteral("kept"));
    EXPECT_EQ(cursor->FieldByName(QStringLiteral("fKin")).AsString(), QStringLiteral("100"));
    EXPECT_EQ(cursor->FieldByName(QStringLiteral("fGen")).AsFloat(), 1.5);
}

// The undo holds what was written, not what the tables hold.
TEST_F(RowUndoTest, KeepsOnlyTheRowsWritten)
{
    QList<std::tuple<const char *, int, int, const char *, const char *>> many;
    QList<QByteArray> names;
    for (int r = 1; r <= 2000; ++r)
        names << QByteArray::number(r);
    for (int r = 0; r < 2000; ++r)
        many.append({"A", 2, r + 1, "2000", names[r].constData()});
    addLines(many);
    std::unique_ptr<RowUndo> undo = keep("A");
    exec(QStringLiteral("UPDATE \"Z9MEISAI.DB\" SET fKin='1' WHERE fKouNo=2 AND fGyoNo<=3"));
    exec(QStringLiteral("UPDATE \"Z9MEISAI.DB\" SET fKin='2' WHERE fKouNo=2 AND fGyoNo<=3"));
    EXPECT_EQ(undo->rowsKept(), 3u);
}

// A keeper stops once given up, or when another one keeps the folder: its moment is lost and
// it puts nothing back.
TEST_F(RowUndoTest, AKeeperGivenUpPutsNothingBack)
{
    bool givenUp = false;
    std::unique_ptr<RowUndo> undo = keep("A");
    undo->stopWhen([&givenUp] { return givenUp; });
    givenUp = true;
    exec(QStringLiteral("UPDATE \"Z9MEISAI.DB\" SET fMei='x' WHERE fMisNo='A'"));
    EXPECT_TRUE(undo->lost());
    EXPECT_EQ(undo->rowsKept(), 0u);
    const QStringList now = dump();
    EXPECT_THROW(undo->putBack(), DbError);
    EXPECT_EQ(dump(), now);

    std::unique_ptr<RowUndo> first = keep("A");
    std::unique_ptr<RowUndo> second = keep("A");
    EXPECT_TRUE(first->lost());
    EXPECT_FALSE(second->lost());
}

// A keeper taken over another keeps beside it: what is written meanwhile reaches both. When
// the upper one ends (a change refused), the lower keeps alone, the rows written meanwhile
// among its own; when the lower ends (a change done), the upper goes on.
TEST_F(RowUndoTest, AKeeperOverAnotherKeepsBesideIt)
{
    const auto name = [this](int row, const char *text) {
        exec(QStringLiteral("UPDATE \"Z9MEISAI.DB\" SET fMei='%1' WHERE fMisNo='A' AND "
                            "fKouNo=0 AND fGyoNo=%2")
                 .arg(QString::fromLatin1(text))
                 .arg(row));
    };
    const QStringList before = dump();
    std::unique_ptr<RowUndo> lower = keep("A");
    name(1, "one");
    {
        std::unique_ptr<RowUndo> upper = keep("A", {}, lower.get());
        name(2, "two");
        EXPECT_EQ(upper->rowsKept(), 1u);
        EXPECT_FALSE(lower->lost());
    }
    name(3, "three");
    EXPECT_FALSE(lower->lost());
    EXPECT_EQ(lower->rowsKept(), 3u);

    std::unique_ptr<RowUndo> upper = keep("A", {}, lower.get());
    const QStringList atUpper = dump();
    name(1, "four");
    lower.reset();
    name(2, "five");
    EXPECT_EQ(upper->rowsKept(), 2u);
    std::unique_ptr<RowUndo> redo = upper->putBack();
    EXPECT_EQ(dump(), atUpper);
    ASSERT_NE(atUpper, before);

    std::unique_ptr<RowUndo> again = keep("A", {}, redo.get());
    std::unique_ptr<RowUndo> plain = keep("A");
    EXPECT_TRUE(redo->lost()); // a keeper not taken over another ends them both
    EXPECT_TRUE(again->lost());
    EXPECT_FALSE(plain->lost());
}

// Whichever way keepers over a lower one end (one of the same rows, one of other rows, one
// stopped by hand, one that stops itself at its first row, a middle one ending before the top
// one), the lower one has every row written meanwhile and puts them back to its moment.
TEST_F(RowUndoTest, ALowerKeeperHasEveryRowWrittenWhileOthersKeptOverIt)
{
    const auto rowsOfA = [this] { return dump().filter(QStringLiteral(":'A'")); };
    struct Case {
        const char *name;
        std::function<void(RowUndo &lower)> run;
    };
    const std::vector<Case> cases {
        {"an upper of the same rows ends",
         [this](RowUndo &lower) {
             std::unique_ptr<RowUndo> upper = keep("A", {}, &lower);
             work();
         }},
        {"an upper of other rows ends",
         [this](RowUndo &lower) {
             std::unique_ptr<RowUndo> upper = keep("B", {}, &lower);
             work();
         }},
        {"an upper stopped by hand",
         [this](RowUndo &lower) {
             std::unique_ptr<RowUndo> upper = keep("A", {}, &lower);
             exec(QStringLiteral("UPDATE \"Z9MEISAI.DB\" SET fMei='x' WHERE fMisNo='A'"));
             upper->stop();
             work();
         }},
        {"an upper that stops at its first row",
         [this](RowUndo &lower) {
             std::unique_ptr<RowUndo> upper = keep("A", {}, &lower);
             upper->stopWhen([] { return true; });
             work();
             EXPECT_TRUE(upper->lost());
         }},
        {"a middle one ends before the top one",
         [this](RowUndo &lower) {
             auto middle = keep("A", {}, &lower);
             exec(QStringLiteral("UPDATE \"Z9MEISAI.DB\" SET fMei='m' WHERE fGyoNo=1"));
             std::unique_ptr<RowUndo> upper = keep("A", {}, middle.get());
             exec(QStringLiteral("UPDATE \"Z9MEISAI.DB\" SET fMei='u' WHERE fGyoNo=2"));
             middle.reset();
             work();
         }},
    };
    for (const Case &c : cases) { // each on the rows the one before put back
        SCOPED_TRACE(c.name);
        const QStringList before = rowsOfA();
        std::unique_ptr<RowUndo> lower = keep("A");
        c.run(*lower);
        exec(QStringLiteral("UPDATE \"Z9MEISAI.DB\" SET fMei='after' WHERE fGyoNo=3"));
        ASSERT_FALSE(lower->lost());
        ASSERT_NE(rowsOfA(), before);
        lower->putBack();
        EXPECT_EQ(rowsOfA(), before);
    }
}
