/*
 * Checks how Query turns local SQL into SQLite's, binds parameters, keeps or renews its fields,
 * and runs selects and statements. The translation cases compare text alone. The other tests share
 * a fixture that makes and fills three tables for each test, so a test may delete rows or recreate
 * a table without disturbing the next. They set a query up with prepare(), give it parameters
 * while it is closed, then open it and read the rows with walk().
 */
#include "DbFixture.h"

namespace {

struct SqlCase {
    const char *name;
    const char *local;
    const char *sqlite;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the case's name in failure
// messages instead of the struct's bytes.
void PrintTo(const SqlCase &c, std::ostream *os)
{
    *os << c.name;
}

class TranslateTest : public ::testing::TestWithParam<SqlCase> { };

TEST_P(TranslateTest, WritesTheLocalSqlForSqlite)
{
    EXPECT_EQ(Query::TranslateSql(QString::fromUtf8(GetParam().local)),
              QString::fromUtf8(GetParam().sqlite));
}

// Double quotes are read by their place: after "from" they name a table and stay, while after
// "like" they hold text, so "%a'b%" becomes '%a''b%' with the inner quote doubled.
INSTANTIATE_TEST_SUITE_P(
    Texts, TranslateTest,
    ::testing::Values(
        SqlCase {"TableFileName", "select fCD,fMei from Z7HINCD.DB",
                 "select fCD,fMei from \"Z7HINCD.DB\""},
        SqlCase {"DivisionAndParameter", "select fCD from z9hinmei.db where fCD / 1000 = :fCD",
                 "select fCD from \"z9hinmei.db\" where fCD / 1000 = :fCD"},
        SqlCase {"QuotedTableName", "select * from \"Z8TIS.DB\"", "select * from \"Z8TIS.DB\""},
        SqlCase {"DoubleQuotedText", "fTei1 like \"%a'b%\"", "fTei1 like '%a''b%'"},
        SqlCase {"SingleQuotedTextKept", "fMei = 'x.db''s'", "fMei = 'x.db''s'"},
        SqlCase {"NumbersKept", "fKin > 1.5 order by fCD", "fKin > 1.5 order by fCD"}),
    [](const auto &info) { return info.param.name; });

class Queries : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        TableDef items;
        items.fileName = "Z9HINMEI.DB";
        items.fields
            = {{"fCD", FieldType::Integer, 0, true}, {"fMei", FieldType::String, 80, false}};
        items.indexes = {IndexDef {"ix1", {"fCD"}, true, false, false, false}};
        TableDef classes;
        classes.fileName = "Z9HIMST.DB";
        classes.fields
            = {{"fCD", FieldType::Short, 0, true}, {"fMei", FieldType::String, 100, false}};
        classes.indexes = {IndexDef {"ix1", {"fCD"}, true, false, false, false}};
        TableDef customers;
        customers.fileName = "Z8TIS.DB";
        customers.fields = {{"fTeiCD", FieldType::Integer, 0, true},
                            {"fTei1", FieldType::String, 64, false},
                            {"fTel1", FieldType::String, 15, false}};
        customers.indexes = {IndexDef {{}, {"fTeiCD"}, true, false, false, false}};
        for (const TableDef &d : {items, classes, customers})
            Database::CreateTable(folder, d);
        // The thousands of an item's code give its class: 1001 and 1002 divide to 1, 2001 to 2 and
        // 3001 to 3, in integer division.
        fill("Z9HINMEI.DB", {"fCD", "fMei"}, {{1001, "a"}, {1002, "b"}, {2001, "c"}, {3001, "d"}});
        fill("Z9HIMST.DB", {"fCD", "fMei"}, {{1, "x"}, {2, "y"}, {3, "z"}});
        fill("Z8TIS.DB", {"fTeiCD", "fTei1", "fTel1"},
             {{1, "東京建設", "03-1234-5678"},
              {2, "100%引き", "1203"},
              {3, "1000円", ""},
              {4, "a_b商会", ""},
              {5, "axb", ""},
              {6, "O'Neil \"工業\"", ""},
              {7, "ｱｲ", ""}});
    }

    void fill(const char *table, const QStringList &fields, const QList<QVariantList> &rows)
    {
        Table t(folder, table);
        t.Open();
        for (const QVariantList &row : rows) {
            t.Append();
            // Fields and values pair up by position, so a row needs at least as many values as
            // there are fields.
            for (int i = 0; i < fields.size(); ++i)
                t.FieldByName(fields[i]).SetValue(row[i]);
            t.Post();
        }
    }

    // Leaves the query closed, so that the caller can still set parameters or a master source
    // before opening it.
    void prepare(Query &q, const QString &sql)
    {
        q.SetSessionName("TestSession");
        q.SetDatabaseName("WORK");
        q.SetSQL(sql);
    }
};

TEST_F(Queries, ParametersComeFromTheMasterRecordUnlessSet)
{
    Table classes("WORK", "Z9HIMST.DB");
    classes.SetSessionName("TestSession");
    DataSource dsrHme;
    dsrHme.SetDataSet(&classes);
    Query q;
    prepare(q, "select fCD, fMei, fHinsyu from z9hinmei.db\nwhere fCD / 1000 = :fCD");
    // The parameter is known from the text alone, before the query has been opened.
    EXPECT_EQ(q.ParamCount(), 1);
    EXPECT_THROW(q.Open(), DbError) << "no column fHinsyu";
    q.SQL() = QStringList {"select fCD, fMei from z9hinmei.db", "where fCD / 1000 = :fCD"};
    // No value has been set for :fCD, so it comes from the master's field of that name. The master
    // opens on class 1, which gives 1001 and 1002.
    q.SetMasterSource(&dsrHme);
    classes.Open();
    q.Open();
    EXPECT_EQ(walk(q, {"fCD"}), (QStringList {"1001", "1002"}));
    // Moving the master is enough to bring the detail rows of class 2; the query is not reopened
    // by hand.
    classes.Next();
    EXPECT_EQ(walk(q, {"fCD"}), QStringList {"2001"});
    EXPECT_EQ(q.FieldByName("fCD").DataType(), FieldType::Integer);
    EXPECT_EQ(q.FieldByName("fMei").Size(), 80);
    q.Close();
    // A value set by hand wins over the master, which still stands on class 2: 3 selects item
    // 3001, named "d". The parameter is found although its name differs in case.
    q.ParamByName("fcd").SetAsInteger(3);
    q.Open();
    EXPECT_EQ(walk(q, {"fMei"}), QStringList {"d"});
    EXPECT_THROW(q.ParamByName("nope"), DbError);
    EXPECT_THROW(q.Edit(), DbError) << "queries are read only";
}

// Opening again keeps the fields while the text's columns stay as they were declared, and
// takes the columns afresh when the text or the table changed.
TEST_F(Queries, ReopeningFollowsTheColumnsOfTheText)
{
    Query q;
    prepare(q, "select fCD, fMei from z9hinmei.db order by fCD");
    q.Open();
    // The address tells a kept field object from a new one of the same name. It is compared only
    // while the text is unchanged, since a new text may replace the fields.
    Field *code = &q.FieldByName("fCD");
    code->SetDisplayLabel("コード");
    q.Close();
    q.Open();
    EXPECT_EQ(&q.FieldByName("fCD"), code);
    EXPECT_EQ(q.FieldByName("fCD").DisplayLabel(), "コード");
    EXPECT_EQ(q.FieldCount(), 2);
    q.Close();

    q.SetSQL("select fMei from z9hinmei.db");
    q.Open();
    EXPECT_EQ(q.FieldCount(), 1);
    EXPECT_EQ(q.FindField("fCD"), nullptr);
    q.Close();

    // A count has no declared column to take a type from, unlike the plain columns above.
    q.SetSQL("select count(*) as n from z9hinmei.db");
    q.Open();
    EXPECT_EQ(q.FieldByName("n").DataType(), FieldType::Integer) << "from the first row";
    EXPECT_EQ(q.FieldByName("n").AsInteger(), 4);
    q.Close();

    // Opened once under the old definition, so that the query already holds fields when the table
    // changes beneath the same text.
    q.SetSQL("select fCD, fMei from z9hinmei.db order by fCD");
    q.Open();
    q.Close();
    TableDef def = Database::Definition(folder, "Z9HINMEI.DB");
    def.fields[1].type = FieldType::Memo;
    // Creating the table under its existing name replaces it, rows included, which is why the
    // query is empty below.
    Database::CreateTable(folder, def);
    q.Open();
    EXPECT_EQ(q.FieldByName("fMei").DataType(), FieldType::Memo) << "the table was made again";
    EXPECT_TRUE(q.IsEmpty());
}

struct SearchCase {
    const char *name;
    const char *typed;
    bool phone; // a phone number beginning with the text, else a name containing it
    QStringList codes;
};

void PrintTo(const SearchCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds the parameter alone; TestWithParam would bring a second testing::Test
// base beside the one from Queries.
class CustomerSearch : public Queries, public ::testing::WithParamInterface<SearchCase> { };

// The customer search with the typed text as a bound parameter, never pasted into the SQL.
TEST_P(CustomerSearch, MatchesTheTypedTextLiterally)
{
    const SearchCase &c = GetParam();
    Query q;
    const QString typed = QString::fromUtf8(c.typed);
    if (c.phone) {
        // The doubled backslash is C++ escaping: the SQL names a single backslash as its escape
        // character.
        prepare(q, "select fTeiCD, fTei1 from Z8TIS.DB where fTel1 like :p escape '\\'");
        q.ParamByName("p").SetAsString(LikeEscape(typed) + "%");
    } else {
        prepare(q, "select fTeiCD, fTei1 from Z8TIS.DB where fTei1 like :p escape '\\'");
        // The outer percent signs are added after escaping, so they alone act as wildcards.
        q.ParamByName("p").SetAsString("%" + LikeEscape(typed) + "%");
    }
    q.Open();
    // The SQL has no "order by"; the comparison holds because each case expects one row at most.
    EXPECT_EQ(walk(q, {"fTeiCD"}), c.codes);
}

// The rows hold near misses: as wildcards, "0%" would also find "1000円" and "a_b" would also find
// "axb". Phone "1203" ends in "03" and contains "20", but begins with neither.
INSTANTIATE_TEST_SUITE_P(
    Texts, CustomerSearch,
    ::testing::Values(SearchCase {"Contains", "建設", false, {"1"}},
                      SearchCase {"PercentIsLiteral", "0%", false, {"2"}},
                      SearchCase {"UnderscoreIsLiteral", "a_b", false, {"4"}},
                      SearchCase {"QuotesAreText", "O'Neil \"", false, {"6"}},
                      SearchCase {"SqlIsText", "'; delete from Z8TIS.DB; --", false, {}},
                      SearchCase {"PhoneBeginsWith", "03", true, {"1"}},
                      SearchCase {"PhoneNotInside", "20", true, {}}),
    [](const auto &info) { return info.param.name; });

TEST_F(Queries, OrdersTextsByCp932AndExecutesStatements)
{
    Query q;
    // Codes 2 and 3 part at their fourth character, "%" (0x25) before "0" (0x30). Then "O" (0x4F)
    // precedes "a" (0x61), and "_" (0x5F) puts code 4 before code 5.
    prepare(q, "select fTeiCD from Z8TIS.DB where fTeiCD >= :from order by fTei1");
    q.ParamByName("from").SetAsInteger(2);
    q.Open();
    // "1000円" < "100%引き" ('0' 0x30 > '%' 0x25 decides), half-width kana after ASCII.
    EXPECT_EQ(walk(q, {"fTeiCD"}), (QStringList {"2", "3", "6", "4", "5", "7"}));
    // The filter is applied to the open query and narrows its count from six rows to codes 5, 6
    // and 7.
    q.SetFilter("fTeiCD > 4");
    q.SetFiltered(true);
    EXPECT_EQ(q.RecordCount(), 3);
    q.Close();

    Query del;
    prepare(del, "delete from \"Z8TIS.DB\" where fTeiCD > :n");
    del.ParamByName("n").SetAsInteger(5);
    del.ExecSQL();
    // Codes 6 and 7 are the ones above 5.
    EXPECT_EQ(del.RowsAffected(), 2);

    Query missing;
    prepare(missing, "select * from NOTHERE.DB");
    // Caught by hand instead of with EXPECT_THROW, because the error's message and folder are
    // checked too; an Open() that succeeds reaches ADD_FAILURE().
    try {
        missing.Open();
        ADD_FAILURE();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.Message().startsWith("テーブルが見つかりません。"));
        EXPECT_EQ(e.Folder(), folder);
    }
}

} // namespace
