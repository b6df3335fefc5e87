#include "DbFixture.h"

#include <optional>
#include <thread>

// A table of every field type, keyed by fKey;fNo.
class ReaderTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        TableDef def;
        def.fileName = QStringLiteral("Kinds.DB");
        const std::pair<const char *, FieldType> fields[] = {
            {"fKey", FieldType::String},     {"fNo", FieldType::Short},
            {"fLong", FieldType::Integer},   {"fNum", FieldType::Float},
            {"fCur", FieldType::Currency},   {"fLog", FieldType::Boolean},
            {"fDate", FieldType::Date},      {"fTime", FieldType::Time},
            {"fStamp", FieldType::DateTime}, {"fText", FieldType::String},
            {"fMemo", FieldType::Memo},      {"fBlob", FieldType::Blob},
            {"fPic", FieldType::Graphic},
        };
        for (const auto &[name, type] : fields)
            def.fields << FieldDef {QString::fromLatin1(name), type,
                                    type == FieldType::String ? 10 : 0, false};
        IndexDef primary;
        primary.primary = true;
        primary.fields = {QStringLiteral("fKey"), QStringLiteral("fNo")};
        def.indexes = {primary};
        Database::CreateTable(folder, def);
    }

    void insert(const QString &values)
    {
        Query q;
        q.SetDatabaseName(folder);
        q.SetSQL(QStringLiteral("INSERT INTO \"Kinds.DB\" VALUES (%1)").arg(values));
        q.ExecSQL();
    }

    // Rows of the keys "k" and "j": values stored as their fields' types, as other types
    // and as nulls.
    void insertRowsOfTwoKeys()
    {
        insert(QStringLiteral("'k', 3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                              "NULL"));
        insert(QStringLiteral("'k', 1, 100000, 1.5, 2.25, 1, 45000, 0.5, -1.25, 'ＡＢ', 'memo', "
                              "x'0102', x''"));
        insert(QStringLiteral("'j', 1, 5, 5, 5, 0, 5, 5, 5, 'j', 'j', x'05', x'05'"));
        insert(QStringLiteral("'k', 2, 'a', 'x', 3, 0.25, 'x', 7, 'y', 12, 1.5, 'text', 5"));
    }

    // The rows of keys "k" and "j", the table open on them, and a cursor ranged on "k" to
    // compare the reads with.
    void openRowsOfTwoKeys()
    {
        insertRowsOfTwoKeys();
        cursor.emplace(folder, QStringLiteral("Kinds.DB"));
        cursor->Open();
        cursor->SetRange({QStringLiteral("k")}, {QStringLiteral("k")});
        table.emplace(folder, QStringLiteral("Kinds.DB"));
        table->Open();
    }
    void TearDown() override
    {
        cursor.reset();
        table.reset();
        DbTest::TearDown();
    }
    std::optional<Table> cursor;
    std::optional<Table> table;

    // The value a reader's value stands for, as its kind tells it.
    static QVariant shownValue(const Table::Reader &r, int field)
    {
        const Table::Reader::Value v = r.at(field);
        switch (v.kind) {
        case Table::Reader::Value::Null:
            return {};
        case Table::Reader::Value::Integer:
            return QVariant(v.integer);
        case Table::Reader::Value::Float:
            return QVariant(v.real);
        case Table::Reader::Value::Days:
            return QVariant(DaysToDateTime(v.real));
        case Table::Reader::Value::Flag:
            return QVariant(v.flag);
        case Table::Reader::Value::Text:
            return QString::fromUtf8(v.text);
        case Table::Reader::Value::Bytes:
            return v.text.isEmpty() ? QByteArray("") : v.text.toByteArray();
        case Table::Reader::Value::Other:
            return r.value(field);
        }
        return {};
    }
};

// Values stored as their fields' types, as other types and as nulls read as Value() gives
// them, the rows of the key alone and in index order.
TEST_F(ReaderTest, GivesTheRowsOfTheKeyAsTheFieldsGiveThem)
{
    openRowsOfTwoKeys();
    Table::Reader reader(*table, {QStringLiteral("k")});
    int rows = 0;
    for (cursor->First(); !cursor->Eof(); cursor->Next(), ++rows) {
        ASSERT_TRUE(reader.next());
        for (int f = 0; f < cursor->FieldCount(); ++f) {
            const QVariant expected = cursor->Fields(f).Value();
            for (const QVariant &got : {shownValue(reader, f), reader.value(f)}) {
                EXPECT_EQ(got.typeId(), expected.typeId()) << rows << " " << f;
                EXPECT_EQ(got, expected) << rows << " " << f;
            }
        }
    }
    EXPECT_EQ(rows, 3);
    EXPECT_FALSE(reader.next());
}

// The component's range and filter bound the rows as they bound FindKey.
TEST_F(ReaderTest, KeepsToTheRangeAndTheFilter)
{
    for (int no = 1; no <= 5; ++no)
        insert(QStringLiteral("'k', %1, %1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                              "NULL")
                   .arg(no));
    Table table(folder, QStringLiteral("Kinds.DB"));
    table.Open();
    table.SetRange({QStringLiteral("k"), 2}, {QStringLiteral("k"), 4});
    table.SetFilter(QStringLiteral("fLong <> 3"));
    table.SetFiltered(true);
    Table::Reader reader(table, {QStringLiteral("k")});
    QList<qint64> numbers;
    while (reader.next())
        numbers << reader.at(1).integer;
    EXPECT_EQ(numbers, (QList<qint64> {2, 4}));
}

// A walk shows the rows of the key through the table's own fields as a move to them would,
// the fields it was not asked for as nulls, and leaves the current record as it was, even
// one being edited.
TEST_F(ReaderTest, AWalkShowsTheRowsThroughTheFieldsAndLeavesTheRecord)
{
    openRowsOfTwoKeys();
    ASSERT_TRUE(table->FindKey({QStringLiteral("j"), 1}));
    table->Edit();
    table->FieldByName("fText").SetAsString(QStringLiteral("edited"));

    std::vector<const Field *> asked;
    for (int f = 0; f < table->FieldCount(); ++f) {
        if (table->Fields(f).FieldName() != u"fMemo")
            asked.push_back(&table->Fields(f));
    }
    {
        Table::RowWalk walk(*table, {QStringLiteral("k")}, asked);
        int rows = 0;
        for (cursor->First(); !cursor->Eof(); cursor->Next(), ++rows) {
            ASSERT_TRUE(walk.next());
            for (int f = 0; f < cursor->FieldCount(); ++f) {
                const Field &expected = cursor->Fields(f);
                const Field &got = table->Fields(f);
                if (got.FieldName() == u"fMemo") {
                    EXPECT_TRUE(got.IsNull());
                    continue;
                }
                EXPECT_EQ(got.Value(), expected.Value()) << rows << " " << f;
                EXPECT_EQ(got.AsString(), expected.AsString()) << rows << " " << f;
            }
        }
        EXPECT_EQ(rows, 3);
        EXPECT_FALSE(walk.next());
    }
    EXPECT_EQ(table->State(), DataSetState::Edit);
    EXPECT_EQ(table->FieldByName("fText").AsString(), QStringLiteral("edited"));
    EXPECT_EQ(table->FieldByName("fMemo").AsString(), QStringLiteral("j"));
    table->Post();
    EXPECT_EQ(table->FieldByName("fKey").AsString(), QStringLiteral("j"));
}

// A reader over a snapshot, read on another thread, gives the rows of the key as they were
// committed when the snapshot was taken: not what the folder's connection held uncommitted then,
// nor what it wrote since. A folder outside the write-ahead log gives no snapshot.
TEST_F(DbTest, ASnapshotReadsTheRowsAsCommittedWhenItWasTaken)
{
    addLines(
        {{"k", 0, 1, "1001", "one"}, {"k", 0, 2, "1002", "two"}, {"k", 0, 3, "1003", "three"}});
    auto t = lines();
    t->Open();
    const auto setName = [&t](int row, const char *name) {
        ASSERT_TRUE(t->FindKey({QStringLiteral("k"), 0, row}));
        t->Edit();
        t->FieldByName(QStringLiteral("fMei")).SetAsString(QString::fromUtf8(name));
        t->Post();
    };
    std::unique_ptr<Table::Snapshot> snapshot;
    std::unique_ptr<Table::Reader> reader;
    {
        Transaction open(*t);
        setName(2, "uncommitted");
        snapshot = Table::Snapshot::Take(*t);
        ASSERT_NE(snapshot, nullptr);
        reader = std::make_unique<Table::Reader>(*t, QVariantList {QStringLiteral("k")}, *snapshot);
        open.Commit();
    }
    setName(1, "after");
    ASSERT_TRUE(t->FindKey({QStringLiteral("k"), 0, 3}));
    t->Delete();
    addLines({{"k", 0, 4, "1004", "added"}});

    const int name = t->FieldByName(QStringLiteral("fMei")).Index();
    QStringList read;
    std::thread([&] {
        while (reader->next())
            read << QString::fromUtf8(reader->at(name).text);
        reader.reset();
        snapshot.reset();
    }).join();
    EXPECT_EQ(read, QStringList({"one", "two", "three"}));
    t->Refresh();
    EXPECT_EQ(walk(*t, {QStringLiteral("fMei")}), QStringList({"after", "uncommitted", "added"}));

    const QString shared = testsupport::freshDir(QStringLiteral("shared"));
    Database::CreateTable(shared, linesDef());
    Table other(shared, QStringLiteral("Z9MEISAI.DB"));
    other.Open();
    EXPECT_EQ(Table::Snapshot::Take(other), nullptr);
}
