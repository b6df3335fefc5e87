#include "DbFixture.h"

#include "platform/db/Collation.h"
#include "platform/db/Connection.h"

#include <sqlite3.h>

#include <functional>

namespace {

// Lines of two estimates: FrmMis has levels 0 (rows 1-3), 1 (rows 1-2) and 2 (row 1).
class Lines : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        addLines({{"FrmMis", 1, 2, "2001", "ｱ"},
                  {"FrmMis", 0, 1, "1001", "Pipe"},
                  {"FrmMis", 0, 3, "12", "valve"},
                  {"FrmMis_2", 0, 1, "1001", "x"},
                  {"FrmMis", 2, 1, "91001", "VALVE"},
                  {"FrmMis", 0, 2, "91001", "管"},
                  {"FrmMis", 1, 1, "1", "pipe"}});
    }
};

const QStringList kKey {"fMisNo", "fKouNo", "fGyoNo"};

struct RangeCase {
    const char *name;
    QVariantList start;
    QVariantList end;
    QStringList rows; // fKouNo/fGyoNo in walk order
};

void PrintTo(const RangeCase &c, std::ostream *os)
{
    *os << c.name;
}

class RangeTest : public Lines, public ::testing::WithParamInterface<RangeCase> { };

TEST_P(RangeTest, WalksTheRowsBetweenTheBounds)
{
    const RangeCase &c = GetParam();
    auto t = lines();
    t->Open();
    t->SetRange(c.start, c.end);
    EXPECT_EQ(walk(*t, {"fKouNo", "fGyoNo"}), c.rows);
    EXPECT_EQ(t->RecordCount(), c.rows.size());
    t->CancelRange();
    EXPECT_EQ(t->RecordCount(), 7);
}

INSTANTIATE_TEST_SUITE_P(
    PartialKeys, RangeTest,
    ::testing::Values(
        RangeCase {"Estimate", {"FrmMis"}, {"FrmMis"}, {"0/1", "0/2", "0/3", "1/1", "1/2", "2/1"}},
        RangeCase {"Level", {"FrmMis", 1}, {"FrmMis", 1}, {"1/1", "1/2"}},
        RangeCase {"LevelsOneToTwo", {"FrmMis", 1}, {"FrmMis", 2}, {"1/1", "1/2", "2/1"}},
        RangeCase {"FullKeys", {"FrmMis", 0, 2}, {"FrmMis", 1, 1}, {"0/2", "0/3", "1/1"}},
        RangeCase {"ShorterEnd", {"FrmMis", 1}, {"FrmMis"}, {"1/1", "1/2", "2/1"}},
        RangeCase {"TextAsNumberKey", {"FrmMis", "1"}, {"FrmMis", "1"}, {"1/1", "1/2"}},
        RangeCase {"OtherEstimate", {"FrmMis_2"}, {"FrmMis_2"}, {"0/1"}},
        RangeCase {"NoRows", {"zzz"}, {"zzz"}, {}},
        RangeCase {"Reversed", {"FrmMis", 2}, {"FrmMis", 1}, {}}),
    [](const auto &info) { return info.param.name; });

TEST_F(Lines, RangeBoundsSetThroughTheFieldsInSetKeyState)
{
    auto t = lines();
    t->Open();
    t->SetRangeStart();
    t->FieldByName("fMisNo").SetAsString("FrmMis");
    t->FieldByName("fKouNo").SetAsInteger(1);
    t->SetRangeEnd();
    t->FieldByName("fMisNo").SetAsString("FrmMis");
    t->FieldByName("fKouNo").SetAsInteger(2);
    t->ApplyRange();
    EXPECT_EQ(t->State(), DataSetState::Browse);
    EXPECT_EQ(walk(*t, {"fKouNo", "fGyoNo"}), (QStringList {"1/1", "1/2", "2/1"}));
}

TEST_F(Lines, SecondaryIndexOrdersTiesByThePrimaryKey)
{
    auto t = lines(QStringLiteral("MeiIX2"));
    t->Open();
    t->SetRange({"FrmMis"}, {"FrmMis"});
    // Codes compare as text; the two 91001 lines keep primary-key order.
    EXPECT_EQ(walk(*t, {"fHinCD", "fKouNo", "fGyoNo"}),
              (QStringList {"1/1/1", "1001/0/1", "12/0/3", "2001/1/2", "91001/0/2", "91001/2/1"}));
    // Switching the index keeps the current record.
    ASSERT_TRUE(t->FindKey({"FrmMis", "12"}));
    t->SetIndexName(QString());
    EXPECT_EQ(t->FieldByName("fGyoNo").AsInteger(), 3);
    EXPECT_EQ(t->RecNo(), 3);
    EXPECT_EQ(t->RecordCount(), 7); // the range went with the index
}

struct NearestCase {
    const char *name;
    const char *index;
    QVariantList key;
    const char *found; // fMisNo/fKouNo/fGyoNo
    bool eof;
};

void PrintTo(const NearestCase &c, std::ostream *os)
{
    *os << c.name;
}

class FindNearestTest : public Lines, public ::testing::WithParamInterface<NearestCase> { };

TEST_P(FindNearestTest, StopsAtTheFirstKeyAtOrAfter)
{
    const NearestCase &c = GetParam();
    auto t = lines(QString::fromUtf8(c.index));
    t->Open();
    t->FindNearest(c.key);
    EXPECT_EQ(QStringList({t->FieldByName("fMisNo").AsString(), t->FieldByName("fKouNo").AsString(),
                           t->FieldByName("fGyoNo").AsString()})
                  .join('/'),
              QString::fromUtf8(c.found));
    EXPECT_EQ(t->Eof(), c.eof);
}

INSTANTIATE_TEST_SUITE_P(
    TextsAndNumbers, FindNearestTest,
    ::testing::Values(
        NearestCase {"ExactNumber", "", {"FrmMis", 1, 2}, "FrmMis/1/2", false},
        NearestCase {"BetweenNumbers", "", {"FrmMis", 0, 5}, "FrmMis/1/1", false},
        NearestCase {"PartialNumberKey", "", {"FrmMis", 2}, "FrmMis/2/1", false},
        NearestCase {"PastTheEstimate", "", {"FrmMis", 3}, "FrmMis_2/0/1", false},
        NearestCase {"PastTheEnd", "", {"zzz"}, "FrmMis_2/0/1", true},
        NearestCase {"TextPrefix", "MeiIX2", {"FrmMis", "2"}, "FrmMis/1/2", false},
        NearestCase {"TextBetween", "MeiIX2", {"FrmMis", "11"}, "FrmMis/0/3", false},
        NearestCase {"TextSortsAsText", "MeiIX2", {"FrmMis", "9"}, "FrmMis/0/2", false},
        NearestCase {"CaseFolded", "MeiIX5", {"FrmMis", "PIPE"}, "FrmMis/0/1", false}),
    [](const auto &info) { return info.param.name; });

TEST_F(Lines, FindKeyMatchesLeadingFieldsWithinTheRange)
{
    auto t = lines();
    t->Open();
    EXPECT_TRUE(t->FindKey({"FrmMis", 1}));
    EXPECT_EQ(t->FieldByName("fGyoNo").AsInteger(), 1);
    t->Next();
    EXPECT_EQ(t->FieldByName("fGyoNo").AsInteger(), 2);
    t->SetRange({"FrmMis", 0}, {"FrmMis", 0});
    EXPECT_FALSE(t->FindKey({"FrmMis", 1}));
    EXPECT_EQ(t->FieldByName("fKouNo").AsInteger(), 0) << "a failed FindKey does not move";
    EXPECT_TRUE(t->FindKey({"FrmMis", 0, 3}));
    EXPECT_EQ(t->RecNo(), 3);
}

struct LocateCase {
    const char *name;
    const char *fields;
    QVariantList values;
    LocateOptions options;
    const char *found; // fKouNo/fGyoNo, or "" when not found
};

void PrintTo(const LocateCase &c, std::ostream *os)
{
    *os << c.name;
}

class LocateTest : public Lines, public ::testing::WithParamInterface<LocateCase> { };

TEST_P(LocateTest, FindsTheFirstMatchInIndexOrder)
{
    const LocateCase &c = GetParam();
    auto t = lines();
    t->Open();
    t->SetRange({"FrmMis"}, {"FrmMis"});
    const bool found = t->Locate(QString::fromUtf8(c.fields), c.values, c.options);
    EXPECT_EQ(found, *c.found != 0);
    if (found) {
        EXPECT_EQ(t->FieldByName("fKouNo").AsString() + "/" + t->FieldByName("fGyoNo").AsString(),
                  QString::fromUtf8(c.found));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, LocateTest,
    ::testing::Values(
        LocateCase {"OneField", "fHinCD", {"91001"}, 0, "0/2"},
        LocateCase {"SeveralFields", "fMisNo;fKouNo;fGyoNo", {"FrmMis", 1, 2}, 0, "1/2"},
        LocateCase {"CaseSensitive", "fMei", {"VALVE"}, 0, "2/1"},
        LocateCase {"CaseInsensitive", "fMei", {"VALVE"}, LocateCaseInsensitive, "0/3"},
        LocateCase {"Partial", "fMei", {"val"}, LocatePartialKey, "0/3"},
        LocateCase {
            "PartialAndCase", "fMei", {"PI"}, LocateCaseInsensitive | LocatePartialKey, "0/1"},
        LocateCase {"NoPartialByDefault", "fMei", {"val"}, 0, ""},
        LocateCase {"OutsideTheRange", "fMei", {"x"}, 0, ""},
        LocateCase {"Japanese", "fMei", {"管"}, 0, "0/2"}),
    [](const auto &info) { return info.param.name; });

TEST_F(Lines, RecNoBookmarksAndMovingToARecordNumber)
{
    auto t = lines();
    t->Open();
    t->SetRecNo(4);
    EXPECT_EQ(t->FieldByName("fKouNo").AsInteger(), 1);
    const Bookmark mark = t->GetBookmark();
    t->Last();
    EXPECT_TRUE(t->Eof());
    EXPECT_EQ(t->RecNo(), 7);
    const Bookmark last = t->GetBookmark();
    EXPECT_EQ(t->CompareBookmarks(mark, last), -1);
    EXPECT_EQ(t->CompareBookmarks(last, mark), 1);
    EXPECT_EQ(t->RecNoOf(mark), 4);
    t->GotoBookmark(mark);
    EXPECT_EQ(t->RecNo(), 4);
    EXPECT_EQ(t->BookmarkAt(7), last);
    EXPECT_EQ(t->RecNo(), 4) << "BookmarkAt does not move";
    {
        DataSet::RecordScope other(*t, 1);
        EXPECT_EQ(t->FieldByName("fGyoNo").AsInteger(), 1);
    }
    EXPECT_EQ(t->FieldByName("fKouNo").AsInteger(), 1);
    t->Delete();
    EXPECT_FALSE(t->BookmarkValid(mark));
    EXPECT_THROW(t->GotoBookmark(mark), DbError);
}

struct OtherWriteCase {
    const char *name;
    bool deletes; // else it edits the record's name to "新"
    const char *afterRefresh; // fGyoNo/fMei of the record after Refresh
};

void PrintTo(const OtherWriteCase &c, std::ostream *os)
{
    *os << c.name;
}

class OtherWriteTest : public Lines, public ::testing::WithParamInterface<OtherWriteCase> { };

// A record shown while another component writes or deletes its row keeps what was read
// until Refresh, and the walk goes on from it.
TEST_P(OtherWriteTest, TheShownRecordKeepsWhatWasReadUntilRefresh)
{
    const OtherWriteCase &c = GetParam();
    auto shown = lines();
    shown->Open();
    shown->SetRange({"FrmMis", 0}, {"FrmMis", 0});
    shown->Next();
    ASSERT_EQ(shown->FieldByName("fMei").AsString(), "管");
    auto other = lines();
    other->Open();
    ASSERT_TRUE(other->FindKey({"FrmMis", 0, 2}));
    if (c.deletes) {
        other->Delete();
    } else {
        other->Edit();
        other->FieldByName("fMei").SetAsString("新");
        other->Post();
    }
    EXPECT_EQ(shown->FieldByName("fMei").AsString(), "管");
    EXPECT_EQ(shown->FieldByName("fHinCD").AsString(), "91001");
    shown->Refresh();
    EXPECT_EQ(shown->FieldByName("fGyoNo").AsString() + "/" + shown->FieldByName("fMei").AsString(),
              QString::fromUtf8(c.afterRefresh));
    shown->First();
    EXPECT_EQ(walk(*shown, {"fGyoNo"}).size(), c.deletes ? 2 : 3);
}

INSTANTIATE_TEST_SUITE_P(Writes, OtherWriteTest,
                         ::testing::Values(OtherWriteCase {"Edit", false, "2/新"},
                                           OtherWriteCase {"Delete", true, "3/valve"}),
                         [](const auto &info) { return info.param.name; });

// A walk reads rows ahead of the record it stands on; a row another component posts
// meanwhile shows as posted once the walk gets there.
TEST_F(Lines, AWalkSeesWhatAnotherComponentPostedAhead)
{
    auto walker = lines();
    walker->Open();
    walker->SetRange({"FrmMis", 0}, {"FrmMis", 0});
    walker->Next();
    ASSERT_EQ(walker->FieldByName("fGyoNo").AsInteger(), 2);
    auto other = lines();
    other->Open();
    ASSERT_TRUE(other->FindKey({"FrmMis", 0, 3}));
    other->Edit();
    other->FieldByName("fMei").SetAsString("新");
    other->Post();
    walker->Next();
    EXPECT_EQ(walker->FieldByName("fMei").AsString(), "新");
}

// A walk that edits each row in one write transaction reads each row once: the edit starts
// from the row the walk read, also after the rows before it were posted (the first row, whose
// columns the walk takes from its statement as they are asked for, is read whole for its edit).
TEST_F(Lines, EditsInsideAWriteTransactionStartFromTheRowsTheWalkRead)
{
    auto t = lines();
    t->Open();
    Transaction tx(*t);
    t->SetRange({"FrmMis", 0}, {"FrmMis", 0});
    int row = 0;
    for (t->First(); !t->Eof(); t->Next()) {
        const qint64 before = Connection::rowsStepped();
        t->Edit();
        if (row > 0) {
            EXPECT_EQ(Connection::rowsStepped(), before) << "row " << row;
        }
        t->FieldByName("fMei").SetAsString(QString("行%1").arg(++row));
        t->Post();
    }
    tx.Commit();
    t->Refresh();
    EXPECT_EQ(walk(*t, {"fGyoNo", "fMei", "fHinCD"}),
              (QStringList {"1/行1/1001", "2/行2/91001", "3/行3/12"}));
}

// More rows than a component keeps read at once: walks forth and back see every row as
// posted, and a record shown from another row in between leaves the current one as it was.
TEST_F(DbTest, WalksMoreRowsThanAreKeptRead)
{
    constexpr int Rows = 4500;
    {
        auto t = lines();
        t->Open();
        Transaction tx(*t);
        for (int row = 1; row <= Rows; ++row) {
            t->Append();
            t->FieldByName("fMisNo").SetAsString("FrmMis");
            t->FieldByName("fKouNo").SetAsInteger(row / 1000);
            t->FieldByName("fGyoNo").SetAsInteger(row % 1000);
            t->FieldByName("fMei").SetAsString(QString("品名%1").arg(row));
            t->Post();
        }
        tx.Commit();
    }
    auto t = lines();
    t->Open();
    int row = 0;
    for (t->First(); !t->Eof(); t->Next()) {
        ++row;
        ASSERT_EQ(t->FieldByName("fMei").AsString(), QString("品名%1").arg(row));
        if (row % 1500 == 0) {
            DataSet::RecordScope far(*t, Rows - row + 1);
            ASSERT_EQ(t->FieldByName("fMei").AsString(), QString("品名%1").arg(Rows - row + 1));
        }
        ASSERT_EQ(t->FieldByName("fGyoNo").AsInteger(), row % 1000);
    }
    EXPECT_EQ(row, Rows);
    for (t->Last(); !t->Bof(); t->Prior())
        ASSERT_EQ(t->FieldByName("fMei").AsString(), QString("品名%1").arg(row--));
    EXPECT_EQ(row, 0);

    // A batch move reads every row of its source; the source stays on its record.
    TableDef clip = linesDef();
    clip.fileName = "Z9WMEI.DB";
    Database::CreateTable(folder, clip);
    Table dst("WORK", "Z9WMEI.DB");
    dst.SetSessionName("TestSession");
    t->SetRecNo(2);
    BatchMove move;
    move.Source = t.get();
    move.Destination = &dst;
    move.Execute();
    EXPECT_EQ(move.MovedCount(), Rows);
    EXPECT_EQ(t->FieldByName("fMei").AsString(), "品名2");
}

// A walk over a range reads each of its rows once, in one statement, also when the count is
// asked for on the way (as a grid asks) and the folder's structure changes meanwhile; a row
// written during the walk shows as written and the walk goes on where it was.
TEST_F(DbTest, AWalkReadsEachRowOnce)
{
    {
        auto t = lines();
        t->Open();
        Transaction tx(*t);
        for (int level = 0; level < 3; ++level) {
            for (int row = 1; row <= 100; ++row) {
                t->Append();
                t->FieldByName("fMisNo").SetAsString("FrmMis");
                t->FieldByName("fKouNo").SetAsInteger(level);
                t->FieldByName("fGyoNo").SetAsInteger(row);
                t->FieldByName("fMei").SetAsString(QString("品名%1").arg(row));
                t->Post();
            }
        }
        tx.Commit();
    }
    auto t = lines();
    t->Open();
    const qint64 before = Connection::rowsStepped();
    t->SetRange({"FrmMis", 1}, {"FrmMis", 1});
    int row = 0;
    for (t->First(); !t->Eof(); t->Next())
        ASSERT_EQ(t->FieldByName("fGyoNo").AsInteger(), ++row);
    EXPECT_EQ(row, 100);
    EXPECT_EQ(Connection::rowsStepped() - before, 100);

    // The count in the middle of a walk reads the list of rows, and the walk reads on.
    t->First();
    const qint64 again = Connection::rowsStepped();
    for (row = 1; row < 50; ++row)
        t->Next();
    EXPECT_EQ(t->RecordCount(), 100);
    TableDef clip = linesDef();
    clip.fileName = "Z9WMEI.DB";
    Database::CreateTable(folder, clip); // the structure changes under the open read
    Database::CreateTable(folder, clip);
    for (; !t->Eof(); t->Next())
        ASSERT_EQ(t->FieldByName("fGyoNo").AsInteger(), row++);
    EXPECT_EQ(row, 101);
    EXPECT_LE(Connection::rowsStepped() - again, 100 + 100 + TableSchema::kPageRows);

    // A row posted during the walk.
    int seen = 0;
    for (t->First(); !t->Eof(); t->Next()) {
        ++seen;
        if (t->FieldByName("fGyoNo").AsInteger() == 10) {
            t->Edit();
            t->FieldByName("fMei").SetAsString("書換");
            t->Post();
        }
        ASSERT_EQ(t->FieldByName("fGyoNo").AsInteger(), seen);
    }
    EXPECT_EQ(seen, 100);
    ASSERT_TRUE(t->FindKey({"FrmMis", 1, 10}));
    EXPECT_EQ(t->FieldByName("fMei").AsString(), "書換");
}

// Lines 1 to rows of level 1, each with a code, a name and a cost of its own, and what more
// gives them, written in one transaction.
void appendWalkedLines(Table &t, int rows, const std::function<void(Table &, int)> &more = {})
{
    Transaction tx(t);
    for (int row = 1; row <= rows; ++row) {
        t.Append();
        t.FieldByName("fMisNo").SetAsString("FrmMis");
        t.FieldByName("fKouNo").SetAsInteger(1);
        t.FieldByName("fGyoNo").SetAsInteger(row);
        t.FieldByName("fHinCD").SetAsString(QString("C%1").arg(row));
        t.FieldByName("fMei").SetAsString(QString("品名%1").arg(row));
        t.FieldByName("fGen").SetAsFloat(row * 1.5);
        if (more)
            more(t, row);
        t.Post();
    }
    tx.Commit();
}

// A walk that reads a few fields of its rows reads the others of a row when one is first read,
// as the row stood when the walk read it: another connection's commit meanwhile shows neither
// on the rows walked after it nor on the last row, which stays current after the end. A field
// first read halfway through the walk is read on from there with the others.
TEST_F(DbTest, AWalkReadsTheFieldsItSkippedAsTheRowsStood)
{
    constexpr int Rows = 60;
    const auto image = [](int row) {
        return row % 2 ? QByteArray("img") + QByteArray::number(row) : QByteArray();
    };
    {
        auto t = lines();
        t->Open();
        appendWalkedLines(*t, Rows, [&](Table &t, int row) {
            if (row % 3)
                t.FieldByName("fKin").SetAsString(QString::number(row * 100));
            if (!image(row).isEmpty())
                t.FieldByName("fImage").SetAsBytes(image(row));
        });
    }
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open((folder + QLatin1Char('/') + Database::FileName()).toUtf8(), &other),
              SQLITE_OK);
    collation::registerAll(other);
    auto t = lines();
    t->Open();
    const qint64 before = Connection::rowsStepped();
    t->SetRange({"FrmMis", 1}, {"FrmMis", 1});
    int row = 0;
    for (t->First(); !t->Eof(); t->Next()) {
        ++row;
        ASSERT_EQ(t->FieldByName("fGyoNo").AsInteger(), row);
        if (row == 30) {
            ASSERT_EQ(sqlite3_exec(other,
                                   "UPDATE \"Z9MEISAI.DB\" SET fMei='変更', fGen=-1, fKin=NULL, "
                                   "fImage=NULL, fHinCD='X'",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK)
                << sqlite3_errmsg(other);
        }
        if (row >= 30) {
            SCOPED_TRACE(row);
            EXPECT_EQ(t->FieldByName("fMei").AsString(), QString("品名%1").arg(row));
            EXPECT_EQ(t->FieldByName("fGen").AsFloat(), row * 1.5);
            EXPECT_EQ(t->FieldByName("fKin").IsNull(), row % 3 == 0);
            EXPECT_EQ(t->FieldByName("fImage").AsBytes(), image(row));
        }
    }
    EXPECT_EQ(row, Rows);
    EXPECT_EQ(t->FieldByName("fHinCD").AsString(), "C60");
    EXPECT_EQ(t->FieldByName("fMei").AsString(), "品名60");
    EXPECT_LE(Connection::rowsStepped() - before, Rows + 2);

    // Rows of the walk shown again, edited and posted keep the fields the walk skipped.
    t->First();
    t->MoveBy(9);
    {
        DataSet::RecordScope scope(*t, 20);
        EXPECT_EQ(t->FieldByName("fHinCD").AsString(), "C20");
    }
    EXPECT_EQ(t->FieldByName("fHinCD").AsString(), "C10");
    t->Edit();
    t->FieldByName("fGen").SetAsFloat(7);
    t->Post();
    sqlite3_close(other);
    ASSERT_TRUE(t->FindKey({"FrmMis", 1, 10}));
    EXPECT_EQ(t->FieldByName("fGen").AsFloat(), 7);
    EXPECT_EQ(t->FieldByName("fMei").AsString(), "変更"); // the other connection's commit
}

// The rows a walk passed read back the same, going back over them: the fields the walk read and,
// read for the first time, the fields it skipped; and again forward.
TEST_F(DbTest, TheRowsAWalkPassedReadTheSameGoingBack)
{
    constexpr int Rows = 40;
    {
        auto t = lines();
        t->Open();
        appendWalkedLines(*t, Rows);
    }
    auto t = lines();
    t->Open();
    t->SetRange({"FrmMis", 1}, {"FrmMis", 1});
    const auto check = [&](int row, bool skipped) {
        SCOPED_TRACE(row);
        EXPECT_EQ(t->FieldByName("fGyoNo").AsInteger(), row);
        EXPECT_EQ(t->FieldByName("fGen").AsFloat(), row * 1.5);
        EXPECT_EQ(t->FieldByName("fHinCD").AsString(), QString("C%1").arg(row));
        if (skipped) {
            EXPECT_EQ(t->FieldByName("fMei").AsString(), QString("品名%1").arg(row));
        }
    };
    int row = 0;
    for (t->First(); !t->Eof(); t->Next())
        check(++row, false);
    ASSERT_EQ(row, Rows);
    for (; row > 1; --row) {
        t->Prior();
        check(row - 1, row % 5 == 0);
    }
    ASSERT_TRUE(t->Bof() || t->FieldByName("fGyoNo").AsInteger() == 1);
    for (row = 1; !t->Eof(); t->Next())
        check(row++, true);
    EXPECT_EQ(row, Rows + 1);
}

// A walk goes on with the columns it reads, by their places in the table: a table replaced with
// its fields in another order is walked by the new places, not the old ones.
TEST_F(DbTest, AWalkReadsByTheColumnsOfTheTableAsItIsNow)
{
    const auto fill = [&] {
        auto t = lines();
        t->Open();
        Transaction tx(*t);
        for (int row = 1; row <= 8; ++row) {
            t->Append();
            t->FieldByName("fMisNo").SetAsString("FrmMis");
            t->FieldByName("fGyoNo").SetAsInteger(row);
            t->FieldByName("fGen").SetAsFloat(row * 10);
            t->FieldByName("fZai").SetAsFloat(-row);
            t->Post();
        }
        tx.Commit();
    };
    fill();
    auto t = lines();
    t->Open();
    const QStringList gen {"1/10", "2/20", "3/30", "4/40", "5/50", "6/60", "7/70", "8/80"};
    EXPECT_EQ(walk(*t, {"fGyoNo", "fGen"}), gen);
    t->Close();

    TableDef swapped = linesDef(); // fZai where fGen was
    std::swap(swapped.fields[7], swapped.fields[8]);
    Database::CreateTable(folder, swapped);
    fill();
    t->Open();
    EXPECT_EQ(walk(*t, {"fGyoNo", "fZai"}),
              (QStringList {"1/-1", "2/-2", "3/-3", "4/-4", "5/-5", "6/-6", "7/-7", "8/-8"}));
    EXPECT_EQ(walk(*t, {"fGyoNo", "fGen"}), gen);
}

// The count of a range is the database's count: no list of its rows is read for it, and it
// follows the rows posted and deleted through the cursor, a filter and a record filter.
TEST_F(Lines, TheCountIsCountedNotListed)
{
    auto t = lines();
    t->Open();
    t->SetRange({"FrmMis", 0}, {"FrmMis", 0});
    const qint64 before = Connection::rowsStepped();
    EXPECT_EQ(t->RecordCount(), 3);
    EXPECT_EQ(Connection::rowsStepped() - before, 1);
    t->Delete();
    EXPECT_EQ(t->RecordCount(), 2);
    t->Append();
    t->FieldByName("fMisNo").SetAsString("FrmMis");
    t->FieldByName("fKouNo").SetAsInteger(0);
    t->FieldByName("fGyoNo").SetAsInteger(9);
    t->Post();
    EXPECT_EQ(t->RecordCount(), 3);
    t->SetFilter("fGyoNo >= 3");
    t->SetFiltered(true);
    EXPECT_EQ(t->RecordCount(), 2);
    t->OnFilterRecord = [](DataSet &ds) { return ds.FieldByName("fGyoNo").AsInteger() != 9; };
    t->Refresh();
    EXPECT_EQ(t->RecordCount(), 1);
    t->SetFiltered(false);
    t->CancelRange();
    EXPECT_EQ(t->RecordCount(), 7);
    int walked = 0;
    for (t->First(); !t->Eof(); t->Next())
        ++walked;
    EXPECT_EQ(walked, 7);
}

TEST_F(Lines, DeleteMovesToTheNextRowAndAfterTheLastToThePrior)
{
    auto t = lines();
    t->Open();
    t->SetRange({"FrmMis", 0}, {"FrmMis", 0});
    t->SetRecNo(2);
    t->Delete();
    EXPECT_EQ(t->FieldByName("fGyoNo").AsInteger(), 3);
    EXPECT_FALSE(t->Eof());
    t->Delete();
    EXPECT_EQ(t->FieldByName("fGyoNo").AsInteger(), 1);
    EXPECT_TRUE(t->Eof());
    t->Delete();
    EXPECT_TRUE(t->IsEmpty());
    EXPECT_TRUE(t->Eof() && t->Bof());
    EXPECT_THROW(t->Delete(), DbError);
    // The usual loop deletes an estimate's rows and nothing else.
    auto all = lines();
    all->Open();
    ASSERT_TRUE(all->FindKey({"FrmMis"}));
    while (!all->Eof() && all->FieldByName("fMisNo").AsString() == "FrmMis")
        all->Delete();
    EXPECT_EQ(walk(*all, {"fMisNo"}), QStringList {"FrmMis_2"});
}

TEST_F(Lines, DeleteRemovesTheShownRecordWhenItWasPostedOutsideTheRange)
{
    auto t = lines();
    t->Open();
    t->SetRange({"FrmMis", 0}, {"FrmMis", 0});
    t->Append();
    t->FieldByName("fMisNo").SetAsString("FrmMis");
    t->FieldByName("fKouNo").SetAsInteger(5);
    t->FieldByName("fGyoNo").SetAsInteger(1);
    t->Post();
    QStringList seen;
    t->BeforeDelete = [&](DataSet &ds) { seen << ds.FieldByName("fKouNo").AsString(); };
    t->Delete();
    EXPECT_EQ(seen, QStringList {"5"});
    EXPECT_EQ(walk(*t, {"fKouNo", "fGyoNo"}), (QStringList {"0/1", "0/2", "0/3"}))
        << "the rows of the range stay";
    auto all = lines();
    all->Open();
    EXPECT_FALSE(all->FindKey({"FrmMis", 5}));
}

TEST_F(Lines, InsertShowsTheNewRecordAtTheCurrentRowUntilPosted)
{
    auto t = lines();
    t->Open();
    t->SetRange({"FrmMis", 0}, {"FrmMis", 0});
    t->SetRecNo(2);
    t->Insert();
    EXPECT_EQ(t->RecNo(), 2);
    EXPECT_EQ(t->RecordCount(), 3);
    t->FieldByName("fMisNo").SetAsString("FrmMis");
    t->FieldByName("fKouNo").SetAsInteger(0);
    t->FieldByName("fGyoNo").SetAsInteger(9);
    t->Post();
    EXPECT_EQ(t->RecNo(), 4) << "posted, the record takes its place in index order";
    EXPECT_EQ(t->RecordCount(), 4);
    t->Append();
    t->Cancel();
    EXPECT_EQ(t->FieldByName("fGyoNo").AsInteger(), 9) << "cancel returns to the record";
    // Moving away from an unmodified new record drops it.
    t->Insert();
    t->First();
    EXPECT_EQ(t->RecordCount(), 4);
}

TEST_F(Lines, EditOnAnEmptyDataSetInserts)
{
    auto t = lines();
    t->Open();
    t->SetRange({"none"}, {"none"});
    t->Edit();
    EXPECT_EQ(t->State(), DataSetState::Insert);
}

struct FilterCase {
    const char *name;
    const char *filter;
    QStringList levels; // fKouNo of the rows that pass, in KbnIX2 order
};

void PrintTo(const FilterCase &c, std::ostream *os)
{
    *os << c.name;
}

class FilterTest : public DbTest, public ::testing::WithParamInterface<FilterCase> {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        TableDef def;
        def.fileName = "Z9KBN.DB";
        def.fields
            = {{"fMisNo", FieldType::String, 12, false}, {"fKouNo", FieldType::Short, 0, false},
               {"fFLG", FieldType::Short, 0, false},     {"fOKouNo", FieldType::Short, 0, false},
               {"fPrtFlg", FieldType::Short, 0, false},  {"fNote", FieldType::String, 4, false}};
        IndexDef primary {{}, {"fMisNo", "fKouNo"}, true, false, false, false};
        IndexDef byParent {"KbnIX2", {"fMisNo", "fOKouNo"}, false, false, false, false};
        def.indexes = {primary, byParent};
        Database::CreateTable(folder, def);
        Table t("WORK", "Z9KBN.DB");
        t.SetSessionName("TestSession");
        t.Open();
        // level, in use, parent, print flag, note
        const QList<std::tuple<int, int, int, int, const char *>> rows {
            {0, 1, 0, 0, ""},  {1, 1, 0, 1, "1"}, {2, 0, 1, 0, "1"},
            {3, 1, 1, 0, "x"}, {4, 1, 0, 0, ""},  {5, 0, 1000, 1, ""}};
        for (const auto &[level, flg, parent, prt, note] : rows) {
            t.Append();
            t.FieldByName("fMisNo").SetAsString("FrmMis");
            t.FieldByName("fKouNo").SetAsInteger(level);
            t.FieldByName("fFLG").SetAsInteger(flg);
            t.FieldByName("fOKouNo").SetAsInteger(parent);
            t.FieldByName("fPrtFlg").SetAsInteger(prt);
            t.FieldByName("fNote").SetAsString(note);
            t.Post();
        }
        t.Append();
        t.FieldByName("fMisNo").SetAsString("FrmMis_2");
        t.FieldByName("fKouNo").SetAsInteger(0);
        t.FieldByName("fFLG").SetAsInteger(1);
        t.Post();
    }
};

TEST_P(FilterTest, CombinesWithTheRangeInRecordCountAndWalks)
{
    const FilterCase &c = GetParam();
    Table t("WORK", "Z9KBN.DB", "KbnIX2");
    t.SetSessionName("TestSession");
    t.Open();
    t.SetRange({"FrmMis"}, {"FrmMis"});
    t.SetFilter(QString::fromUtf8(c.filter));
    t.SetFiltered(true);
    EXPECT_EQ(t.RecordCount(), c.levels.size());
    EXPECT_EQ(walk(t, {"fKouNo"}), c.levels);
    t.SetFiltered(false);
    EXPECT_EQ(t.RecordCount(), 6);
}

INSTANTIATE_TEST_SUITE_P(
    Expressions, FilterTest,
    ::testing::Values(FilterCase {"InUse", "fFLG = 1", {"0", "1", "4", "3"}},
                      FilterCase {
                          "InUseAndPrinted", "(fFLG = 1) and (fPrtFlg = 0)", {"0", "4", "3"}},
                      FilterCase {"Or", "fFLG = 0 or fPrtFlg = 1", {"1", "2", "5"}},
                      FilterCase {"Not", "not (fFLG = 1)", {"2", "5"}},
                      FilterCase {"Text", "fNote = '1'", {"1", "2"}},
                      FilterCase {"TextInDoubleQuotes", "fNote <> \"1\"", {"3"}},
                      FilterCase {"Null", "fNote is null", {"0", "4", "5"}},
                      FilterCase {"Compare", "fOKouNo >= 1", {"2", "3", "5"}},
                      FilterCase {"Empty", "", {"0", "1", "4", "2", "3", "5"}}),
    [](const auto &info) { return info.param.name; });

TEST_F(FilterTest, RecordFilterCallbackAndBadExpressions)
{
    Table t("WORK", "Z9KBN.DB");
    t.SetSessionName("TestSession");
    t.Open();
    t.OnFilterRecord = [](DataSet &ds) { return ds.FieldByName("fKouNo").AsInteger() % 2 == 1; };
    t.SetFilter("fMisNo = 'FrmMis'");
    t.SetFiltered(true);
    EXPECT_EQ(walk(t, {"fKouNo"}), (QStringList {"1", "3", "5"}));
    EXPECT_TRUE(t.Locate("fKouNo", {3}));
    EXPECT_FALSE(t.Locate("fKouNo", {2})) << "Locate sees only what passes";
    EXPECT_THROW(t.SetFilter("fKouNo = "), DbError);
    EXPECT_THROW(t.SetFilter("fNoSuchField = 1"), DbError);
    EXPECT_EQ(t.Filter(), "fMisNo = 'FrmMis'") << "a refused expression leaves the filter";
    EXPECT_EQ(t.RecordCount(), 3);
}

TEST_F(FilterTest, CaseInsensitiveTextsFoldAsciiLetters)
{
    Table t("WORK", "Z9KBN.DB");
    t.SetSessionName("TestSession");
    t.Open();
    t.SetFilter("(fMisNo >= 'frmmis_') and (fFLG = 1)");
    t.SetFiltered(true);
    EXPECT_EQ(t.RecordCount(), 0) << "lower-case letters sort after every upper-case one";
    t.SetFilterOptions(FilterCaseInsensitive); // takes effect at once
    EXPECT_EQ(walk(t, {"fMisNo"}), (QStringList {"FrmMis_2"}));
    EXPECT_TRUE(t.Locate("fMisNo", {"FrmMis_2"}));
    t.SetFilter("fMisNo = 'FRMMIS'");
    EXPECT_EQ(t.RecordCount(), 6);
}

// Fields read while walking read the cursor's row where it stands; the same row loaded into
// the record's buffer (as a record shown again or edited holds it) reads the same, value for
// value and error for error, whatever SQLite kept in the column.
TEST_F(DbTest, ReadsOfTheRowShownGiveWhatTheRecordBufferGives)
{
    struct Case {
        const char *field;
        const char *stored; // an SQL literal
        const char *currency; // AsCurrency, "!" for the error
    };
    const Case cases[] = {
        {"fKin", "'12.34565'", "123456"},
        {"fKin", "' 12 '", "120000"},
        {"fKin", "'+5'", "50000"},
        {"fKin", "'12.5　'", "125000"}, // an ideographic space trims too
        {"fKin", "'0.00000000000000000000000000000000000000000005'", "0"},
        {"fKin", "2.5", "25000"}, // kept as the text '2.5'
        {"fKin", "'1,000'", "!"},
        {"fKin", "'１２'", "!"},
        {"fKin", "'1e3'", "!"},
        {"fKin", "'.'", "!"},
        {"fKin", "''", "!"},
        {"fKin", "NULL", "0"},
        {"fGen", "2.5", "25000"},
        {"fGen", "3", "30000"},
        {"fGen", "9.2e14", "9200000000000000000"},
        {"fGen", "1e300", "!"},
        {"fGen", "'abc'", "!"},
        {"fGen", "x'0102'", "0"},
        {"fGyoKu", "7", "70000"},
        {"fGyoKu", "-1", "-10000"},
        {"fGyoKu", "40000", "400000000"},
        {"fGyoKu", "2.5", "25000"}, // a real kept in an integer column
        {"fGyoKu", "922337203685477", "9223372036854770000"},
        {"fGyoKu", "922337203685478", "!"}, // beyond the currency range
        {"fGyoKu", "-922337203685478", "!"},
        {"fGyoKu", "'x'", "!"},
    };
    QList<std::tuple<const char *, int, int, const char *, const char *>> rows;
    for (int i = 0; i < int(std::size(cases)); ++i)
        rows.append({"FrmMis", 1, i + 1, "1001", "品名"});
    addLines(rows);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((folder + QLatin1Char('/') + Database::FileName()).toUtf8(), &db),
              SQLITE_OK);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QByteArray sql = QString("UPDATE \"Z9MEISAI.DB\" SET %1=%2 WHERE fGyoNo=%3")
                                   .arg(cases[i].field, QString::fromUtf8(cases[i].stored))
                                   .arg(i + 1)
                                   .toUtf8();
        ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
    }
    sqlite3_close(db);

    const auto reads = [](Field &f) {
        QStringList out;
        const auto read = [&](auto get) {
            try {
                out << get();
            } catch (const DbError &e) {
                out << "!" + e.Message();
            }
        };
        read([&] { return QString::number(f.IsNull()); });
        read([&] { return QString::number(f.AsCurrency()); });
        read([&] { return f.AsString(); });
        read([&] { return QString::number(f.AsInteger()); });
        read([&] { return QString::number(f.AsFloat(), 'g', 17); });
        read([&] { return QString::number(f.AsBoolean()); });
        read([&] { return f.DisplayText(); });
        return out;
    };
    auto t = lines();
    t->Open();
    t->SetRange({"FrmMis", 1}, {"FrmMis", 1});
    int i = 0;
    for (t->First(); !t->Eof(); t->Next(), ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(std::string(c.field) + " " + c.stored);
        Field &f = t->FieldByName(c.field);
        f.SetDisplayFormat(",0.##");
        const QStringList shown = reads(f);
        if (c.currency[0] == '!')
            EXPECT_TRUE(shown[1].startsWith("!") && shown[1].contains("有効な数値"))
                << shown[1].toStdString();
        else
            EXPECT_EQ(shown[1], c.currency);
        DataSet::RecordScope buffered(*t, i + 1);
        EXPECT_EQ(reads(f), shown);
    }
    EXPECT_EQ(i, int(std::size(cases)));
}

// One component ranged again and again: each range gives its own rows, whether it compares
// the fields the range before compared (only the values differ) or others, and after the
// order changed under the same kind of range.
TEST_F(Lines, RangesOneAfterAnotherOnOneComponent)
{
    struct Step {
        const char *index; // null: as before
        QVariantList start, end;
        QStringList rows; // fKouNo/fGyoNo/fHinCD in walk order
    };
    const QVariant null;
    const Step steps[] = {
        {nullptr, {"FrmMis", 1}, {"FrmMis", 1}, {"1/1/1", "1/2/2001"}},
        {nullptr, {"FrmMis", 0}, {"FrmMis", 0}, {"0/1/1001", "0/2/91001", "0/3/12"}},
        {nullptr, {"FrmMis", 1}, {"FrmMis", 2}, {"1/1/1", "1/2/2001", "2/1/91001"}},
        {nullptr, {"FrmMis", 0, 3}, {"FrmMis", 1, 1}, {"0/3/12", "1/1/1"}},
        {nullptr, {"FrmMis", 1, 2}, {"FrmMis", 2, 1}, {"1/2/2001", "2/1/91001"}},
        {nullptr, {"FrmMis", null}, {"FrmMis", null}, {}},
        {nullptr, {"FrmMis", 2}, {"FrmMis", 2}, {"2/1/91001"}},
        {nullptr, {"FrmMis_2"}, {"FrmMis_2"}, {"0/1/1001"}},
        {"MeiIX2", {"FrmMis", "91001"}, {"FrmMis", "91001"}, {"0/2/91001", "2/1/91001"}},
        {nullptr, {"FrmMis", "1"}, {"FrmMis", "1"}, {"1/1/1"}},
        {"", {"FrmMis", 2}, {"FrmMis", 2}, {"2/1/91001"}},
    };
    auto t = lines();
    t->Open();
    for (const Step &step : steps) {
        SCOPED_TRACE(step.start.last().toString().toStdString());
        if (step.index)
            t->SetIndexName(QString::fromUtf8(step.index));
        t->SetRange(step.start, step.end);
        EXPECT_EQ(walk(*t, {"fKouNo", "fGyoNo", "fHinCD"}), step.rows);
        EXPECT_EQ(t->RecordCount(), step.rows.size());
    }
}

// A component opened again after another program changed the table's structure (a column
// added, an index of the same name made on other fields) lays out the fields and the order
// anew, as a component opened for the first time does.
TEST_F(Lines, ReopenedAfterAnotherProgramChangedTheStructure)
{
    auto t = lines(QStringLiteral("MeiIX2"));
    t->Open();
    t->SetRange({"FrmMis"}, {"FrmMis"});
    const QStringList byCode = walk(*t, {"fKouNo", "fGyoNo"});
    t->Close();
    t->Open(); // the same structure: the same fields and order
    t->SetRange({"FrmMis"}, {"FrmMis"});
    EXPECT_EQ(walk(*t, {"fKouNo", "fGyoNo"}), byCode);
    t->Close();

    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open((folder + QLatin1Char('/') + Database::FileName()).toUtf8(), &other),
              SQLITE_OK);
    collation::registerAll(other);
    for (const char *sql : {"DROP INDEX \"Z9MEISAI.DB|I|2|MeiIX2\"",
                            "CREATE INDEX \"Z9MEISAI.DB|I|2|MeiIX2\" ON \"Z9MEISAI.DB\" "
                            "(fMisNo, fGyoNo DESC, fKouNo)",
                            "ALTER TABLE \"Z9MEISAI.DB\" ADD COLUMN fNew TEXT",
                            "UPDATE \"Z9MEISAI.DB\" SET fNew = fKouNo || '-' || fGyoNo"})
        ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(other);
    sqlite3_close(other);

    auto fresh = lines(QStringLiteral("MeiIX2"));
    fresh->Open();
    fresh->SetRange({"FrmMis"}, {"FrmMis"});
    const QStringList expected = walk(*fresh, {"fKouNo", "fGyoNo", "fNew"});
    ASSERT_EQ(expected.size(), 6);
    ASSERT_NE(QStringList(expected.mid(0, 2)), QStringList({"0/1/0-1", "0/2/0-2"}));
    t->Open();
    ASSERT_NE(t->FindField("fNew"), nullptr);
    t->SetRange({"FrmMis"}, {"FrmMis"});
    EXPECT_EQ(walk(*t, {"fKouNo", "fGyoNo", "fNew"}), expected);
    EXPECT_NE(walk(*t, {"fKouNo", "fGyoNo"}), byCode);
}

// The record an open or a range shows first gives every field as its row stood when it was
// read, whichever fields are read when: before and after another program changes the rows,
// after the walk moved on and came back, and after a write here ended the read.
TEST_F(Lines, TheFirstRecordGivesItsRowAsItWasRead)
{
    const QStringList fields {"fKouNo", "fGyoNo", "fHinCD", "fMei", "fKin", "fGen", "fImage"};
    const auto record = [&](Table &t) {
        QStringList values;
        for (const QString &f : fields)
            values << t.FieldByName(f).AsString();
        return values.join('/');
    };
    const QString first = "0/1/1001/Pipe///";
    const QString second = "0/2/91001/管///";
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open((folder + QLatin1Char('/') + Database::FileName()).toUtf8(), &other),
              SQLITE_OK);
    collation::registerAll(other);
    const auto changeAll = [&](const char *name) {
        const QByteArray sql = QByteArray("UPDATE \"Z9MEISAI.DB\" SET fMei='") + name
            + "', fHinCD='X', fKin='5', fGen=2";
        ASSERT_EQ(sqlite3_exec(other, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(other);
    };

    auto t = lines();
    t->Open();
    t->SetRange({"FrmMis", 0}, {"FrmMis", 0});
    EXPECT_EQ(t->FieldByName("fMei").AsString(), "Pipe");
    changeAll("他"); // the read holds the rows as they were
    t->Next(); // the first row's other fields not read yet
    EXPECT_EQ(record(*t), second);
    t->Prior();
    EXPECT_EQ(record(*t), first);
    t->First();
    changeAll("今");
    EXPECT_EQ(record(*t), first);

    // A new read: the rows as the other program left them.
    t->SetRange({"FrmMis", 0}, {"FrmMis", 0});
    EXPECT_EQ(t->FieldByName("fGyoNo").AsInteger(), 1);
    changeAll("再");
    auto writer = lines();
    writer->Open();
    ASSERT_TRUE(writer->FindKey({"FrmMis", 2, 1}));
    writer->Edit();
    writer->FieldByName("fMei").SetAsString("書");
    writer->Post(); // ends the reads held here
    EXPECT_EQ(record(*t), "0/1/X/今/5/2/");
    t->Refresh();
    EXPECT_EQ(record(*t), "0/1/X/再/5/2/");
    sqlite3_close(other);
}

} // namespace
