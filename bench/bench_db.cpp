// The table layer against raw SQLite doing the same work, on the estimate work tables
// (5,000 lines in 200 levels, one level of 200 lines) and a 100,000-item master.
#include "BenchSupport.h"

#include "platform/db/Db.h"
#include "platform/sys/Heap.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <random>

namespace {

// The line table's 71 fields in their declared order.
TableDef linesDef()
{
    const char *spec
        = "fMisNo:A12 fKouNo:S fGyoNo:S fHinCD:A16 fGyoKu:S fHinsyu:S fSHin:I fHinban:A64 fMei:A80 "
          "fMSu:A11 fGSu:A11 fTani:A4 fKake:N fMTan:A13 fMasTan:N fMGen:A13 fMasGen:N fMKake1:N "
          "fMKake2:N fKin:A15 fGen:N fZai:N fZGen:N fRoumu:N fRGen:N fKeihi:N fKGen:N fEKei:N "
          "fEGen:N fEKei1:N fEGen1:N fEKei2:N fEGen2:N fEKei3:N fEGen3:N fEKei4:N fEGen4:N "
          "fBikou:A30 fRitsu1:S fRitsu2:S fKake1:S fTanStr:A12 fKinStr:A12 fHikCD:S fHatCD:S "
          "fURL:A128 fImage:B fRouTan:N fRouGen:N fSouTan:N fSouKin:N fDate:T fMKake3:N fMKake4:N "
          "fMKake5:N fTiiki:A20 fHokyu:N fBikou2:A30 fKaMei0:A32 fKaMei1:A32 fKaMei2:A32 "
          "fKaMei3:A32 fKaMei4:A32 fKaMei5:A32 fExpCD1:A32 fExpCD2:A18 fTeiTan:N fTeiKin:N "
          "fBuKin:N fBuGen:N fHinSu:N";
    TableDef def;
    def.fileName = "Z9MEISAI.DB";
    for (const QString &item : QString::fromLatin1(spec).split(' ')) {
        const QString name = item.section(':', 0, 0), type = item.section(':', 1);
        // Floating point is the default, so N needs no branch below. As an example, fHinCD:A16
        // gives the name fHinCD and, from A16, a string of size 16.
        FieldDef f {name, FieldType::Float, 0, false};
        if (type.startsWith('A')) {
            f.type = FieldType::String;
            f.size = type.mid(1).toInt();
        } else if (type == "S") {
            f.type = FieldType::Short;
        } else if (type == "I") {
            f.type = FieldType::Integer;
        } else if (type == "B") {
            f.type = FieldType::Blob;
        } else if (type == "T") {
            f.type = FieldType::DateTime;
        }
        def.fields << f;
    }
    // The ranges set further down give their values in the field order of the first index:
    // estimate, then level, then row.
    def.indexes = {
        IndexDef {{}, {"fMisNo", "fKouNo", "fGyoNo"}, true, false, false, false},
        IndexDef {"MeiIX2", {"fMisNo", "fHinCD"}, false, false, false, false},
        IndexDef {"MeiIX3", {"fMisNo", "fKouNo", "fHinsyu", "fSHin"}, false, false, false, false},
        IndexDef {"MeiIX4", {"fMisNo", "fKouNo", "fGyoKu"}, false, false, false, false},
        IndexDef {"MeiIX5",
                  {"fMisNo", "fHinsyu", "fHinCD", "fMTan", "fMGen"},
                  false,
                  false,
                  true,
                  false}};
    return def;
}

// The item master's fields in an order that appendItem relies on, since it sets them by position.
TableDef itemsDef()
{
    TableDef def;
    def.fileName = "Z9HINMEI.DB";
    def.fields = {{"fCD", FieldType::Integer, 0, true},   {"fHinban", FieldType::String, 64, false},
                  {"fMei", FieldType::String, 80, false}, {"fHinSu1", FieldType::Float, 0, false},
                  {"fTani", FieldType::String, 4, false}, {"fTanka", FieldType::Float, 0, false},
                  {"fGenka", FieldType::Float, 0, false}, {"fTeika", FieldType::Float, 0, false}};
    // These five take the positions 8 to 12, which puts fHinsyu at 13.
    for (int i = 1; i <= 5; ++i)
        def.fields << FieldDef {QString("fKake%1").arg(i), FieldType::Float, 0, false};
    def.fields << FieldDef {"fHinsyu", FieldType::Short, 0, false}
               << FieldDef {"fSetFlg", FieldType::String, 1, false}
               << FieldDef {"fRi1", FieldType::Short, 0, false}
               << FieldDef {"fRi2", FieldType::Short, 0, false}
               << FieldDef {"fHokyu", FieldType::Float, 0, false}
               << FieldDef {"fURL", FieldType::String, 128, false}
               << FieldDef {"fImage", FieldType::Blob, 0, false}
               << FieldDef {"fTiiki", FieldType::String, 20, false}
               << FieldDef {"fExpCD1", FieldType::String, 32, false}
               << FieldDef {"fExpCD2", FieldType::String, 18, false}
               << FieldDef {"fColor", FieldType::Integer, 0, false}
               << FieldDef {"fType1", FieldType::String, 1, false}
               << FieldDef {"fLMode", FieldType::Short, 0, false}
               << FieldDef {"fPen", FieldType::Short, 0, false}
               << FieldDef {"fLine", FieldType::Short, 0, false}
               << FieldDef {"fClip", FieldType::Short, 0, false}
               << FieldDef {"fSymbol", FieldType::String, 8, false};
    // The benchmarks look items up by the number in ix1 and page through them in the order of ix2,
    // which BM_JumpToRecNo asks for by name.
    def.indexes = {IndexDef {"ix1", {"fCD"}, true, false, false, false},
                   IndexDef {"ix2", {"fHinban"}, false, false, true, false}};
    return def;
}

// Raw statements that fail would measure nothing: stop the benchmark instead.
#define CHECK_PREPARED(db, st)                                                                     \
    if (!(st)) {                                                                                   \
        state.SkipWithError(sqlite3_errmsg(db));                                                   \
        return;                                                                                    \
    }

// The sizes the fixture is built to and the benchmarks check against, so a change here alters the
// data and the checks together.
constexpr int kLevels = 200;
constexpr int kLines = 5000;
constexpr int kBigLevel = 1; // the level of 200 lines
constexpr int kItems = 100000;
// The 21 floating-point fields a walk adds up. fKin is not among them, because it is a text field
// and is read separately.
const char *const kAmounts[]
    = {"fGen",   "fZai",   "fZGen",  "fRoumu",  "fRGen",   "fKeihi", "fKGen",
       "fEKei",  "fEGen",  "fEKei1", "fEGen1",  "fEKei2",  "fEGen2", "fEKei3",
       "fEGen3", "fEKei4", "fEGen4", "fSouKin", "fTeiKin", "fBuKin", "fBuGen"};

// Appends one item whose contents follow from its number: item 4 is HB-4 with fTanka 6 and fGenka
// 4. The table must be open, and the caller supplies the transaction. BM_RawAppend100kItems writes
// the same seven values, so a field added here has to be added there.
void appendItem(Table &t, int code)
{
    t.Append();
    // Fields by position in itemsDef: a field inserted there before number 13 would shift the
    // values written here.
    t.Fields(0).SetAsInteger(code);
    t.Fields(1).SetAsString(QString("HB-%1").arg(code));
    t.Fields(2).SetAsString(QString("品名 %1 ｻｲｽﾞ").arg(code));
    t.Fields(4).SetAsString("m");
    t.Fields(5).SetAsFloat(code * 1.5);
    t.Fields(6).SetAsFloat(code);
    t.Fields(13).SetAsInteger(100 + code % 50);
    t.Post();
}

// The folders, built once: the work folder (write-ahead log) and the master folder.
struct Setup {
    // Declared first and so destroyed last, after the session that refers to folders inside it.
    QTemporaryDir dir;
    QString work, master;
    // Tables must be given this session's name before they are opened by alias, because the
    // aliases are added to it.
    Session session {"Bench"};
    sqlite3 *rawWork = nullptr;
    sqlite3 *rawMaster = nullptr;

    Setup()
    {
        work = dir.path() + "/work";
        master = dir.path() + "/master";
        QDir().mkpath(work);
        QDir().mkpath(master);
        // The work folder asks for the write-ahead log and the master folder does not, so the raw
        // connections opened later get different flush and cache settings.
        session.AddAlias("ZMROINI7", {{"PATH", work}, {"JOURNAL", "WAL"}});
        session.AddAlias("ZMROHIN7", {{"PATH", master}});
        Database::CreateTable(work, linesDef());
        Database::CreateTable(master, itemsDef());
        Table lines("ZMROINI7", "Z9MEISAI.DB");
        lines.SetSessionName("Bench");
        lines.Open();
        {
            // One transaction for the 5,000 lines, so that filling the table does not pay for a
            // commit per line.
            Transaction tx(lines);
            int n = 0;
            for (int level = 0; level < kLevels; ++level) {
                // The other levels share the other 4,800 lines.
                const int other = level < kBigLevel ? level : level - 1;
                // The 4,800 remaining lines over 199 levels give 24 each with 24 left over, so the
                // first 24 of those levels get 25: 24 × 25 + 175 × 24 = 4,800. The shifted number
                // skips the big level, so level 0 counts as 0 and level 2 as 1.
                const int count = level == kBigLevel ? 200
                                                     : (kLines - 200) / (kLevels - 1)
                        + (other < (kLines - 200) % (kLevels - 1) ? 1 : 0);
                // n counts lines across all levels, so the item codes run from 1001 to 6000
                // without a repeat, while row starts again at 1 in each level.
                for (int row = 1; row <= count; ++row, ++n) {
                    lines.Append();
                    lines.FieldByName("fMisNo").SetAsString("FrmMis");
                    lines.FieldByName("fKouNo").SetAsInteger(level);
                    lines.FieldByName("fGyoNo").SetAsInteger(row);
                    lines.FieldByName("fHinCD").SetAsString(QString::number(1001 + n % 9000));
                    lines.FieldByName("fGyoKu").SetAsInteger(0);
                    lines.FieldByName("fMei").SetAsString("配管工事 ｻﾝﾌﾟﾙ");
                    lines.FieldByName("fMSu").SetAsString("12.5");
                    lines.FieldByName("fMTan").SetAsString("1000");
                    lines.FieldByName("fKin").SetAsString("12500");
                    for (const char *a : kAmounts)
                        lines.FieldByName(a).SetAsFloat(n % 100);
                    lines.Post();
                }
            }
            tx.Commit();
        }
        Table items("ZMROHIN7", "Z9HINMEI.DB");
        items.SetSessionName("Bench");
        items.Open();
        {
            Transaction tx(items);
            for (int code = 1; code <= kItems; ++code)
                appendItem(items, code);
            tx.Commit();
        }
        // Opened only after both tables are filled and committed: the helper opens existing files
        // only, and it picks its settings from the journal mode it finds in the file.
        rawWork = openRaw(work);
        rawMaster = openRaw(master);
    }

    // A folder's tables lie together in one database file, so the raw statements name Z9MEISAI.DB
    // and Z9HINMEI.DB as tables, not as files.
    static sqlite3 *openRaw(const QString &folder)
    {
        return bench::openRawLikeProgram(folder + "/" + Database::FileName());
    }
};

// Built at the first call. The benchmarks call it ahead of their loops, so the filling of the
// tables is never in a measured time, whichever benchmark runs first.
Setup &setup()
{
    static Setup s;
    return s;
}

// One component shared by the editing and walking benchmarks. Call setup() first, because the
// alias and the session come from there. A range set by one benchmark may still be in force for
// the next, so each user sets or cancels it itself.
Table &openLines()
{
    static Table t("ZMROINI7", "Z9MEISAI.DB");
    // True at the first call, and again after a walking benchmark, which closes the table at its
    // end.
    if (!t.Active()) {
        t.SetSessionName("Bench");
        t.Open();
    }
    return t;
}

// Every walk starts as the raw walk does, with no row read before: the component is opened
// afresh (outside the measured time), so no row of the previous walk is left in its cache.
void coldStart(benchmark::State &state, Table &t)
{
    // Call it inside the measuring loop only, as it stops and restarts that loop's timer. The
    // caller sets its range afterwards, within the measured time.
    state.PauseTiming();
    t.Close();
    t.Open();
    state.ResumeTiming();
}

// ---- posting one edited line

void BM_PostEditedLine(benchmark::State &state)
{
    setup();
    Table &t = openLines();
    // Narrows the table to the big level, so the record numbers below count its lines from 1 to
    // 200.
    t.SetRange({"FrmMis", kBigLevel}, {"FrmMis", kBigLevel});
    int i = 0;
    for (auto _ : state) {
        t.SetRecNo(i % 200 + 1);
        t.Edit();
        // The counter keeps growing, so a line gets a different value at its next visit and the
        // edit is a real change.
        t.FieldByName("fKin").SetAsString(QString::number(i++));
        // No transaction is opened around the edits, so a post stands by itself, as the raw update
        // does.
        t.Post();
    }
}
BENCHMARK(BM_PostEditedLine);

void BM_RawPostEditedLine(benchmark::State &state)
{
    sqlite3 *db = setup().rawWork;
    sqlite3_stmt *st = nullptr;
    // The three conditions are the fields of the line table's first index, so one line is hit.
    sqlite3_prepare_v2(
        db, "UPDATE \"Z9MEISAI.DB\" SET fKin=?1 WHERE fMisNo='FrmMis' AND fKouNo=?2 AND fGyoNo=?3",
        -1, &st, nullptr);
    CHECK_PREPARED(db, st);
    int i = 0;
    for (auto _ : state) {
        // Taken before i is advanced in the last bind, so the value and the line number belong to
        // the same i.
        const QByteArray kin = QByteArray::number(i);
        sqlite3_bind_text(st, 1, kin.constData(), int(kin.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, kBigLevel);
        sqlite3_bind_int(st, 3, i++ % 200 + 1);
        // An update that matches no row also ends with SQLITE_DONE, so the number of changed rows
        // is checked too.
        if (sqlite3_step(st) != SQLITE_DONE || sqlite3_changes(db) != 1)
            state.SkipWithError("update failed");
        // A statement has to be reset before it can be bound and stepped again.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_RawPostEditedLine);

// ---- walking one level of 200 lines with a range

// The fields a walk reads, held by the caller for the cursor (looked up once, as the engine
// holds them), not looked up by name on each row.
struct WalkFields {
    // The references point into the table's own fields, so an object of this type must not outlive
    // that table.
    explicit WalkFields(DataSet &t)
        : kin(t.FieldByName("fKin")), gyoKu(t.FieldByName("fGyoKu")), hinCD(t.FieldByName("fHinCD"))
    {
        for (const char *a : kAmounts)
            amounts.push_back(&t.FieldByName(a));
    }
    Field &kin, &gyoKu, &hinCD;
    std::vector<Field *> amounts;
};

void BM_WalkLevel(benchmark::State &state)
{
    setup();
    Table &t = openLines();
    // Drops the range BM_PostEditedLine may have left on the shared table.
    t.CancelRange();
    for (auto _ : state) {
        coldStart(state, t);
        t.SetRange({"FrmMis", kBigLevel}, {"FrmMis", kBigLevel});
        const WalkFields &f = t.HeldFields<WalkFields>();
        double sum = 0;
        int lines = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            sum += double(f.kin.AsCurrency());
            // The text's length goes into the sum so that the string is really fetched, as in the
            // raw walk.
            sum += f.gyoKu.AsInteger() + f.hinCD.AsString().size();
            for (Field *a : f.amounts)
                sum += a->AsFloat();
            ++lines;
        }
        benchmark::DoNotOptimize(sum);
        // A range that was wrong or empty would make the walk look fast, so the count of lines is
        // checked.
        if (lines != 200)
            state.SkipWithError("wrong level");
    }
    t.Close(); // its read ends, as the program's event loop ends it, before the next case
}
BENCHMARK(BM_WalkLevel);

void BM_RawWalkLevel(benchmark::State &state)
{
    sqlite3 *db = setup().rawWork;
    // Column order matters below: 0 to 2 are the fields named here and the amounts follow from 3.
    QString sql = "SELECT fKin,fGyoKu,fHinCD";
    for (const char *a : kAmounts)
        sql += QString(",") + a;
    sql += " FROM \"Z9MEISAI.DB\" WHERE fMisNo='FrmMis' AND fKouNo=?1 ORDER BY fGyoNo";
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
    CHECK_PREPARED(db, st);
    for (auto _ : state) {
        sqlite3_bind_int(st, 1, kBigLevel);
        double sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            sum += sqlite3_column_double(st, 0); // the amount, stored as text
            sum += sqlite3_column_int(st, 1);
            // Converted to a QString because the table layer hands out its texts as QString;
            // without this the baseline would be spared that cost.
            sum += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2)))
                       .size();
            // 21 amounts, so columns 3 to 23.
            for (int c = 3; c < 3 + int(std::size(kAmounts)); ++c)
                sum += sqlite3_column_double(st, c);
        }
        // Ends the read inside the measured time and makes the statement ready for the next
        // iteration.
        sqlite3_reset(st);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_RawWalkLevel);

// ---- walking the whole estimate, 5,000 lines

void BM_WalkEstimate(benchmark::State &state)
{
    setup();
    Table &t = openLines();
    t.CancelRange();
    for (auto _ : state) {
        coldStart(state, t);
        // Only the first key field is given, so the range takes in the estimate's lines on all
        // levels.
        t.SetRange({"FrmMis"}, {"FrmMis"});
        const WalkFields &f = t.HeldFields<WalkFields>();
        double sum = 0;
        int lines = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            sum += double(f.kin.AsCurrency());
            for (Field *a : f.amounts)
                sum += a->AsFloat();
            ++lines;
        }
        benchmark::DoNotOptimize(sum);
        // The whole estimate must come by, 5,000 lines; a shorter walk would be no match for the
        // raw one.
        if (lines != kLines)
            state.SkipWithError("wrong estimate");
    }
    t.Close(); // its read ends, as the program's event loop ends it, before the next case
}
BENCHMARK(BM_WalkEstimate)->Unit(benchmark::kMillisecond);

void BM_RawWalkEstimate(benchmark::State &state)
{
    sqlite3 *db = setup().rawWork;
    QString sql = "SELECT fKin";
    for (const char *a : kAmounts)
        sql += QString(",") + a;
    // The same order as the component's range, level and then row, so both walks visit the lines
    // alike.
    sql += " FROM \"Z9MEISAI.DB\" WHERE fMisNo='FrmMis' ORDER BY fKouNo, fGyoNo";
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
    CHECK_PREPARED(db, st);
    for (auto _ : state) {
        double sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            sum += sqlite3_column_double(st, 0); // the amount, stored as text
            // The amounts start at column 1 here, because this walk reads neither fGyoKu nor
            // fHinCD.
            for (int c = 1; c < 1 + int(std::size(kAmounts)); ++c)
                sum += sqlite3_column_double(st, c);
        }
        sqlite3_reset(st);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_RawWalkEstimate)->Unit(benchmark::kMillisecond);

// ---- FindKey on the 100,000-item master

void BM_FindKeyItem(benchmark::State &state)
{
    setup();
    Table items("ZMROHIN7", "Z9HINMEI.DB");
    items.SetSessionName("Bench");
    items.Open();
    // A fixed seed, the same as in BM_RawFindKeyItem, so both look up the same sequence of items
    // and runs can be compared.
    std::mt19937 random(7);
    for (auto _ : state) {
        // Items are numbered from 1 to 100,000, so the remainder, 0 to 99,999, is raised by one
        // and each lookup must succeed.
        const int code = int(random() % kItems) + 1;
        if (!items.FindKey({code}))
            state.SkipWithError("not found");
        // Two fields are read after the find, the same two the raw query selects, so the cost of
        // fetching the record is included.
        benchmark::DoNotOptimize(items.FieldByName("fMei").AsString());
        benchmark::DoNotOptimize(items.FieldByName("fTanka").AsFloat());
    }
}
BENCHMARK(BM_FindKeyItem);

void BM_RawFindKeyItem(benchmark::State &state)
{
    sqlite3 *db = setup().rawMaster;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT fMei, fTanka FROM \"Z9HINMEI.DB\" WHERE fCD=?1", -1, &st,
                       nullptr);
    CHECK_PREPARED(db, st);
    // The seed of BM_FindKeyItem, for the same item numbers.
    std::mt19937 random(7);
    for (auto _ : state) {
        sqlite3_bind_int(st, 1, int(random() % kItems) + 1);
        if (sqlite3_step(st) != SQLITE_ROW)
            state.SkipWithError("not found");
        // The column's bytes are valid only until the next step or reset, so the text is converted
        // before the statement is reset.
        benchmark::DoNotOptimize(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
        benchmark::DoNotOptimize(sqlite3_column_double(st, 1));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_RawFindKeyItem);

// ---- a grid over the 100,000 items: counting them and jumping to a record number

void BM_OpenAndCountItems(benchmark::State &state)
{
    setup();
    Table items("ZMROHIN7", "Z9HINMEI.DB");
    items.SetSessionName("Bench");
    // The component is made once; opening, counting and closing are what is timed, so no count can
    // be carried over from an open table.
    for (auto _ : state) {
        items.Open();
        if (items.RecordCount() != kItems)
            state.SkipWithError("wrong count");
        items.Close();
    }
}
BENCHMARK(BM_OpenAndCountItems)->Unit(benchmark::kMillisecond);

void BM_JumpToRecNo(benchmark::State &state)
{
    setup();
    // Opened on ix2, so a record number means a place in the order of fHinban and not the item's
    // number.
    Table items("ZMROHIN7", "Z9HINMEI.DB", "ix2");
    items.SetSessionName("Bench");
    items.Open();
    std::mt19937 random(11);
    for (auto _ : state) {
        // Record numbers start at 1. The jumps are random, so that most of them land far from the
        // record before.
        items.SetRecNo(int(random() % kItems) + 1);
        benchmark::DoNotOptimize(items.FieldByName("fMei").AsString());
    }
}
BENCHMARK(BM_JumpToRecNo);

// ---- appending 100,000 items in one transaction

void BM_Append100kItems(benchmark::State &state)
{
    Setup &s = setup();
    // A folder of its own, so the master the other benchmarks read keeps its 100,000 items.
    const QString folder = s.dir.path() + "/append";
    QDir().mkpath(folder);
    for (auto _ : state) {
        // Making and opening the table is left out of the time; what counts is the appending and
        // its commit.
        state.PauseTiming();
        Database::CreateTable(folder, itemsDef());
        // The folder itself is given in place of an alias, so no session name is needed here.
        Table t(folder, "Z9HINMEI.DB");
        t.Open();
        state.ResumeTiming();
        Transaction tx(t);
        for (int code = 1; code <= kItems; ++code)
            appendItem(t, code);
        // Within the measured time, since the cost of writing the rows out falls partly here.
        tx.Commit();
    }
}
BENCHMARK(BM_Append100kItems)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RawAppend100kItems(benchmark::State &state)
{
    Setup &s = setup();
    // Separate from the folder of BM_Append100kItems, so the two never meet in one database file.
    const QString folder = s.dir.path() + "/rawappend";
    QDir().mkpath(folder);
    for (auto _ : state) {
        state.PauseTiming();
        Database::CreateTable(folder, itemsDef());
        Database::DropUnusedConnections();
        sqlite3 *db = Setup::openRaw(folder);
        sqlite3_stmt *st = nullptr;
        // Names the seven fields appendItem sets and in the same order; the others stay null.
        // Prepared outside the measured time.
        sqlite3_prepare_v2(
            db,
            "INSERT INTO \"Z9HINMEI.DB\" (fCD,fHinban,fMei,fTani,fTanka,fGenka,fHinsyu) "
            "VALUES (?,?,?,?,?,?,?)",
            -1, &st, nullptr);
        CHECK_PREPARED(db, st);
        state.ResumeTiming();
        // One transaction around all the inserts, to match the Transaction in BM_Append100kItems.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int code = 1; code <= kItems; ++code) {
            // The texts are built inside the loop because appendItem builds its own there too, so
            // both sides pay for it.
            const QByteArray hinban = QString("HB-%1").arg(code).toUtf8();
            const QByteArray mei = QString("品名 %1 ｻｲｽﾞ").arg(code).toUtf8();
            sqlite3_bind_int(st, 1, code);
            sqlite3_bind_text(st, 2, hinban.constData(), int(hinban.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, mei.constData(), int(mei.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, "m", 1, SQLITE_STATIC);
            sqlite3_bind_double(st, 5, code * 1.5);
            sqlite3_bind_double(st, 6, code);
            sqlite3_bind_int(st, 7, 100 + code % 50);
            sqlite3_step(st);
            // Makes the statement ready for the next item; the bindings would survive this, but
            // all seven are set anew.
            sqlite3_reset(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // Closing is kept out of the time, since BM_Append100kItems has no such step of its own.
        // The statement is finalized first because sqlite3_close refuses a connection that still
        // has one.
        state.PauseTiming();
        sqlite3_finalize(st);
        sqlite3_close(db);
        // The timer must be running when the iteration ends, because the next one begins by
        // pausing it.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawAppend100kItems)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- opening a table component

void BM_OpenTable(benchmark::State &state)
{
    setup();
    // Constructed once outside the loop, so only opening and closing are timed, without a row
    // being asked for.
    Table t("ZMROINI7", "Z9MEISAI.DB");
    t.SetSessionName("Bench");
    for (auto _ : state) {
        t.Open();
        t.Close();
    }
}
BENCHMARK(BM_OpenTable);

void BM_OpenTableRangeAndRead(benchmark::State &state)
{
    setup();
    Table t("ZMROINI7", "Z9MEISAI.DB");
    t.SetSessionName("Bench");
    for (auto _ : state) {
        t.Open();
        // Level 7 is one of the ordinary levels, with 25 lines. The range leaves the table on its
        // first line, and that line's fKin is what is read.
        t.SetRange({"FrmMis", 7}, {"FrmMis", 7});
        benchmark::DoNotOptimize(t.FieldByName("fKin").AsString());
        t.Close();
    }
}
BENCHMARK(BM_OpenTableRangeAndRead);

void BM_RawOpenTableRangeAndRead(benchmark::State &state)
{
    // Prepared once, as the layer keeps its statements prepared.
    sqlite3 *db = setup().rawWork;
    sqlite3_stmt *st = nullptr;
    // Selects whole rows, as a table component offers all its fields, and stops after one, since
    // only the first line of the level is read.
    sqlite3_prepare_v2(db,
                       "SELECT * FROM \"Z9MEISAI.DB\" WHERE fMisNo=?1 AND fKouNo=?2 "
                       "ORDER BY fGyoNo LIMIT 1",
                       -1, &st, nullptr);
    CHECK_PREPARED(db, st);
    for (auto _ : state) {
        // The key is a literal that outlives the statement, so SQLite need not copy it.
        sqlite3_bind_text(st, 1, "FrmMis", -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 2, 7);
        sqlite3_step(st);
        // Column 19, counted from 0, is fKin in the order of linesDef; a field added before it
        // there would move it.
        benchmark::DoNotOptimize(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 19))));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_RawOpenTableRangeAndRead);

} // namespace

int main(int argc, char **argv)
{
    // The storage layer alone, on tables of its own making (items numbered from 1): no field
    // rules, which belong to the program above it.
    keepFreedMemoryInHeap(); // as the program runs the table layer
    // Takes the benchmark library's own options out of the command line and must come before the
    // run. The tables are not built here but by the first benchmark that runs, so a call that only
    // lists the benchmarks does not wait for them.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
