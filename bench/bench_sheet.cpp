// The spreadsheet output: a 5,000-line estimate written as a workbook in the A4 landscape
// layout with page breaks and borders, which must take no more than 2 s. Baseline: the same
// cover, levels and lines read with SQLite's own calls (the reading every writer needs),
// and the workbook export of the same estimate (one sheet per level).
#include "BenchSupport.h"

#include "core/ZMTbl.h"
#include "exchange/EstimateWorkbook.h"
#include "platform/db/Connection.h"
#include "spreadsheet/SheetWriter.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// Bound as fMisNo by the raw read and used as the key of both writers. The INSERT statements in
// makeEstimate spell the same text as a literal, so changing one without the other leaves the
// queries with no rows.
constexpr const char *Key = "FrmMis";
constexpr int Levels = 50;
constexpr int LinesPerLevel = 100;

// Benchmark functions receive only their state, so main lends them its locals through these two
// pointers, set before the code that dereferences them runs.
bench::RunningProgram *program;
QTemporaryDir *outDir;

void exec(sqlite3 *db, const char *sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Level 0 holds a line for each of the other 49 levels and 51 items; every other level 100
// items: 5,000 lines.
void makeEstimate()
{
    // The handle comes from the work folder's Connection and is not closed here; BM_RawSqliteRead
    // gets its handle the same way.
    sqlite3 *db = Connection::get(program->folders().work)->handle();
    // One transaction spans all the inserts, so SQLite commits once instead of after each of the
    // 5,000 lines.
    exec(db, "BEGIN IMMEDIATE");
    exec(db,
         "INSERT INTO \"Z9kenmei.DB\" (fMisNo, fMisNo2, fHyodai, fTei1, fKeisyo, fZSyori, "
         "fZRitsu, fZHasu, fKin, fSyaCD) VALUES ('FrmMis', 'No-1', '御見積書', "
         "'株式会社 山田工務店', '御中', '1', 10, '1', 123456789, 0)");
    sqlite3_stmt *level = nullptr;
    // ?1 appears twice, so fKouNo and fPrtCD receive the same number from a single bind.
    sqlite3_prepare_v2(db,
                       "INSERT INTO \"Z9kbn.DB\" (fMisNo, fKouNo, fOKouNo, fFLG, fPNo, fPrtCD) "
                       "VALUES ('FrmMis', ?1, ?2, 1, 0, ?1)",
                       -1, &level, nullptr);
    sqlite3_stmt *line = nullptr;
    // Quantity, price and amount are fixed and agree with each other: 12.5 × 15000 = 187500. Only
    // level, row, code and name vary.
    sqlite3_prepare_v2(db,
                       "INSERT INTO \"Z9meisai.DB\" (fMisNo, fKouNo, fGyoNo, fHinCD, fGyoKu, "
                       "fMei, fMSu, fTani, fMTan, fKin, fBikou) VALUES ('FrmMis', ?1, ?2, ?3, 0, "
                       "?4, '12.5', 'm3', '15000', '187500', '別途')",
                       -1, &line, nullptr);
    for (int k = 0; k < Levels; ++k) {
        sqlite3_bind_int(level, 1, k);
        sqlite3_bind_int(level, 2, 0);
        sqlite3_step(level);
        // A stepped statement must be reset before new values can be bound to it; the reset keeps
        // the old bindings.
        sqlite3_reset(level);
        for (int r = 1; r <= LinesPerLevel; ++r) {
            // In level 0, rows 1 to 49 stand for levels and carry that level's number as their
            // code: r = 49 gives code "49", while r = 50 is already an item with code "1001".
            const bool levelRow = k == 0 && r < Levels;
            const QByteArray code = levelRow ? QByteArray::number(r) : QByteArray("1001");
            const QByteArray name = levelRow
                ? QStringLiteral("第%1工区").arg(r).toUtf8()
                : QStringLiteral("生コンクリート_21-18-20 打設 %1").arg(r).toUtf8();
            sqlite3_bind_int(line, 1, k);
            sqlite3_bind_int(line, 2, r);
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since code and name are destroyed at
            // the end of each pass.
            sqlite3_bind_text(line, 3, code.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(line, 4, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(line);
            sqlite3_reset(line);
        }
    }
    sqlite3_finalize(level);
    sqlite3_finalize(line);
    exec(db, "COMMIT");
}

void BM_EstimateToXls(benchmark::State &state)
{
    // The request is built once outside the timed loop, and every iteration writes to the same
    // path, so the size read afterwards is that of a single workbook.
    SheetRun run;
    run.key = QString::fromLatin1(Key);
    run.date = QStringLiteral("令和6年4月1日");
    run.options.broughtForward = QStringLiteral("前　葉　繰　越");
    run.fileName = outDir->filePath(QStringLiteral("estimate.xls"));
    for (auto _ : state)
        WriteEstimateSheets(*FrmDbm, run);
    state.counters["bytes"] = double(QFileInfo(run.fileName).size());
}
BENCHMARK(BM_EstimateToXls)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WorkbookExport(benchmark::State &state)
{
    EstimateWorkbookRequest request;
    request.key = QString::fromLatin1(Key);
    request.coverItems = {{QStringLiteral("見積No."), QStringLiteral("fMisNo2")},
                          {QStringLiteral("税抜金額"), QStringLiteral("fKin")}};
    // Here both halves of a pair are the field name, whereas the cover items pair a Japanese
    // caption with a field.
    for (const char *field : {"fMei", "fMSu", "fTani", "fMTan", "fKin", "fBikou"})
        request.lineItems.append({QString::fromLatin1(field), QString::fromLatin1(field)});
    request.fileName = outDir->filePath(QStringLiteral("export.xls"));
    for (auto _ : state)
        WriteEstimateWorkbook(*FrmDbm, request);
}
BENCHMARK(BM_WorkbookExport)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same rows read with SQLite's own calls, each value taken as the writer takes it.
void BM_RawSqliteRead(benchmark::State &state)
{
    sqlite3 *db = Connection::get(program->folders().work)->handle();
    const char *queries[]
        = {"SELECT * FROM \"Z9kenmei.DB\" WHERE fMisNo=?1",
           "SELECT * FROM \"Z9kbn.DB\" WHERE fMisNo=?1 AND fFLG=1 ORDER BY fOKouNo, fKouNo",
           "SELECT * FROM \"Z9meisai.DB\" WHERE fMisNo=?1 ORDER BY fKouNo, fGyoNo"};
    qint64 bytes = 0;
    for (auto _ : state) {
        // Restarting the sum keeps it the total of one pass, whatever the iteration count.
        bytes = 0;
        for (const char *q : queries) {
            sqlite3_stmt *st = nullptr;
            // Preparing and finalizing happen inside the timed loop, so the baseline includes
            // compiling the three queries.
            sqlite3_prepare_v2(db, q, -1, &st, nullptr);
            sqlite3_bind_text(st, 1, Key, -1, SQLITE_STATIC);
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(st); ++c) {
                    // The type is asked before any value is fetched, because a conversion may
                    // leave SQLite's reported type undefined.
                    if (sqlite3_column_type(st, c) == SQLITE_TEXT) {
                        benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                        // Called after sqlite3_column_text, this gives the length of the UTF-8
                        // text without its terminator.
                        bytes += sqlite3_column_bytes(st, c);
                    } else {
                        // Reading the number and adding 0 or 1 makes the fetch count towards the
                        // result; a NULL column reads as 0.0 and adds nothing.
                        bytes += sqlite3_column_double(st, c) != 0;
                    }
                }
            }
            sqlite3_finalize(st);
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_RawSqliteRead)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    const bench::Home home;
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // The directory outlives the benchmarks and is removed with its workbooks when main returns.
    outDir = &dir;
    bench::RunningProgram running;
    // Must precede makeEstimate, which finds the database through this pointer.
    program = &running;
    makeEstimate();
    bench::runBenchmarks(argc, argv);
    return 0;
}
