// Amount setting on a 5,000-line estimate shown in its window: the trial with its preview (a
// scratch copy written and read back, scaled, summed and shown beside the estimate), which
// must take no more than 1 s, and OK on the estimate itself. Baseline: the same writes done
// with SQLite's own calls (BM_RawSqliteSameWork). Each run counts the rows it wrote.
#include "BenchSupport.h"

#include "estimate/EstimateRoads.h"
#include "estimate/KinSet.h"
#include "estimate/ZM50Mis.h"
#include "files/Zmio7.h"
#include "platform/db/Connection.h"
#include "tools/ui/Sisan.h"

#include "ui_KinSet.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

using namespace zmio;

namespace {

// The key in the cover and in each row built here. The benchmarks ask the window for its Key()
// instead of assuming this one, since the opened window decides where its rows lie.
const QString kKey = QStringLiteral("FrmMis");

// Starts a row of the given schema with the two fields that level rows and line rows share, the
// estimate key and the level number, so that callers add only what differs.
EstimateRow row(const RowSchema &schema, int level)
{
    EstimateRow r(schema);
    r.setValue(u"fMisNo", kKey);
    r.setValue(u"fKouNo", level);
    return r;
}

// 5,000 lines: 24 levels of 200 item lines under the top level, which holds their level rows
// and 176 items of its own. The totals are left to the recalculation of the opened window.
EstimateData estimate()
{
    EstimateData d;
    d.cover.setValue(u"fMisNo", kKey);
    const std::pair<const char16_t *, QVariant> coverValues[]
        = {{u"fMisNo2", QStringLiteral("2024-0315")},
           {u"fKMei", QStringLiteral("市立中央小学校体育館改修工事")},
           {u"fPHyo", QStringLiteral("1")},
           {u"fHasu", 1},
           {u"fZSyori", QStringLiteral("1")},
           {u"fZRitsu", 10},
           {u"fZHasu", QStringLiteral("1")},
           {u"fKinHa", 1},
           {u"fTaniPer", 1},
           {u"fTRitsu", 100}};
    for (const auto &[field, value] : coverValues)
        d.cover.setValue(field, value);
    int i = 0;
    // The counter i runs on across levels and is never reset, so the 4,976 items get the codes
    // 1001 to 5976 without a repeat. Codes must stay at 1000 or above: the raw baseline takes a
    // smaller code for a level row.
    const auto item = [&d, &i](int level, int r) {
        EstimateRow l = row(LineSchema(), level);
        l.setValue(u"fGyoNo", r);
        l.setValue(u"fHinCD", QString::number(1001 + i % 8000));
        l.setValue(u"fGyoKu", 0);
        l.setValue(u"fHinsyu", 100 + i % 7);
        l.setValue(u"fMei", QStringLiteral("石膏ボード　ｔ１２．５"));
        l.setValue(u"fMSu", QString::number(5 + i % 40));
        l.setValue(u"fGSu", QString::number(5 + i % 40));
        l.setValue(u"fTani", QStringLiteral("枚"));
        // The price runs from 800 to 3,200 in 17 steps and the next field stays at 70 % of it: 560
        // beside 800, 710 + 245 = 955 would break that, 665 beside 950 keeps it.
        l.setValue(u"fMTan", QString::number(800 + (i % 17) * 150));
        l.setValue(u"fMGen", QString::number(560 + (i % 17) * 105));
        d.lines << l;
        ++i;
    };
    // 25 level records, because the top level 0 has one too.
    for (int k = 0; k <= 24; ++k) {
        EstimateRow level = row(LevelSchema(), k);
        level.setValue(u"fOKouNo", 0);
        level.setValue(u"fFLG", 1);
        d.levels << level;
    }
    for (int k = 1; k <= 24; ++k) {
        for (int r = 1; r <= 200; ++r)
            item(k, r);
        // The level's own line on the top level: its row number and its code are both the level
        // number, and the code is what links the line to the level whose totals it carries.
        EstimateRow levelRow = row(LineSchema(), 0);
        levelRow.setValue(u"fGyoNo", k);
        levelRow.setValue(u"fHinCD", QString::number(k));
        levelRow.setValue(u"fGyoKu", 0);
        levelRow.setValue(u"fMei", QStringLiteral("内装工事"));
        levelRow.setValue(u"fMSu", QStringLiteral("1"));
        levelRow.setValue(u"fGSu", QStringLiteral("1"));
        d.lines << levelRow;
    }
    // Row numbers go on from 25 because the level rows hold 1 to 24 on this level, so no row
    // number occurs twice. That makes 4,800 + 24 + 176 = 5,000 lines.
    for (int r = 25; r <= 200; ++r)
        item(0, r);
    return d;
}

// The running program with the estimate open in its window. The base class has the folders, data
// module and main window ready before this constructor writes the estimate to a file and opens
// that file through the program's own road.
class Program : public bench::RunningProgram {
public:
    Program()
    {
        main().resize(1400, 900);
        main().show();
        const QString file = folders().estimates + QStringLiteral("体育館改修.zk7");
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(WriteEstimateBytes(estimate(), Zk7Format(), WriteOptions {}));
        out.close();
        window = OpenEstimate(*FrmDbm, file, EstimateOpenMode::Normal);
        // The built rows carry no amounts, so they are worked out here, before anything is
        // measured; the events then pending are handled as well, so the first iteration does not
        // pay for them.
        window->Recalculate();
        QApplication::processEvents();
    }
    // Set by the constructor and not deleted by this class.
    TFrmMis *window = nullptr;
};

// Built at the first call and shared by the benchmarks below, so changes one of them makes to the
// estimate are there for the next. It makes widgets, so a QApplication must exist before the first
// call.
Program &program()
{
    static Program p;
    return p;
}

// Targets taken in turn, so that every run changes every price.
const char *target(int run)
{
    return run % 2 == 0 ? "123456789" : "98765432";
}

void BM_TrialWithPreview(benchmark::State &state)
{
    Program &p = program();
    // The hook stands in for a user at the preview: it shows the window, lets it paint, and
    // returns at once, so that no iteration waits for input.
    TFrmKin::PreviewHook = [](TFrSisan &sisan) {
        sisan.show();
        QApplication::processEvents();
        return false;
    };
    // SQLite counts changes per connection, so this must be the connection of the folder the
    // estimate's work tables lie in; it is used here for counting only.
    sqlite3 *db = Connection::get(p.folders().work)->handle();
    int64_t written = 0;
    int run = 0;
    for (auto _ : state) {
        // The count runs from the opening of the connection, so one iteration's share is the
        // difference between two readings.
        const int64_t changesBefore = sqlite3_total_changes64(db);
        TFrmKin dialog(*p.window, p.window);
        dialog.ShowCurrentTotal(p.window->Key(), 0);
        dialog.ui->Edit2->setText(QString::fromLatin1(target(run++)));
        dialog.show();
        // The handler is called directly, with the button as its sender, so the copy, the
        // calculation and the preview are finished when it returns and fall inside the measured
        // time.
        dialog.BtCalcClick(dialog.ui->BtCalc);
        written = sqlite3_total_changes64(db) - changesBefore;
    }
    // The hook is static and would otherwise stay in force for the benchmarks that follow.
    TFrmKin::PreviewHook = nullptr;
    // The count of the last iteration, not a sum or an average, since the variable is overwritten
    // each time.
    state.counters["rows_written"] = double(written);
}
BENCHMARK(BM_TrialWithPreview)->Unit(benchmark::kMillisecond)->Iterations(5);

// Works on the open estimate itself and puts nothing back: an iteration starts from the prices the
// one before it left. The alternating target is what keeps it from setting a total that is already
// reached.
void BM_OkOnTheEstimate(benchmark::State &state)
{
    Program &p = program();
    int run = 0;
    for (auto _ : state) {
        TFrmKin dialog(*p.window, p.window);
        dialog.ShowCurrentTotal(p.window->Key(), 0);
        dialog.ui->Edit2->setText(QString::fromLatin1(target(run++)));
        dialog.Button1Click();
        // Inside the loop, so the redrawing that OK sets off is part of the measured time.
        QApplication::processEvents();
    }
}
BENCHMARK(BM_OkOnTheEstimate)->Unit(benchmark::kMillisecond)->Iterations(5);

// Runs SQL that returns no rows of interest. A failure ends the program, since a baseline that
// skipped a step would look faster than it is.
void exec(sqlite3 *db, const QByteArray &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "raw: %s\n", error);
        sqlite3_free(error);
        std::abort();
    }
}

// The caller must finalize the statement returned; it is never null, because a failure ends the
// program here.
sqlite3_stmt *prepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "raw: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
    return statement;
}

// The same writes with SQLite's own calls, in one transaction: the estimate's rows of the five
// tables copied under the scratch key; every item line's price and amounts rewritten; the
// levels' totals, their level rows and the cover summed again; the shown level's lines read
// with their after-values; the copy deleted again. Not done here: the trial's copy goes
// through an estimate file written and read back, which a raw copy has no need of.
void BM_RawSqliteSameWork(benchmark::State &state)
{
    Program &p = program();
    sqlite3 *db = Connection::get(p.folders().work)->handle();
    const QByteArray key = p.window->Key().toUtf8();
    const char *tables[] = {"Z9KENMEI.DB", "Z9KBN.DB", "Z9MEISAI.DB", "Z9memo.db", "Z7Grid.DB"};
    // INSERT INTO t (fMisNo, a, b, …) SELECT 'FrmMis_zzz', a, b, … FROM t WHERE fMisNo=key.
    QList<QByteArray> copies;
    // The copy statements are built before the loop, from the columns the tables really have, so
    // the baseline needs no field list of its own and pays no time for this.
    for (const char *table : tables) {
        QByteArray columns;
        QByteArray values;
        sqlite3_stmt *info
            = prepare(db, (QByteArray("PRAGMA table_info(\"") + table + "\")").constData());
        while (sqlite3_step(info) == SQLITE_ROW) {
            // Column 1 of table_info is the column's name. It is quoted here, which is why the
            // comparison below has the quotes in it.
            const QByteArray name = '"'
                + QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(info, 1))) + '"';
            columns += (columns.isEmpty() ? "" : ", ") + name;
            values += (values.isEmpty() ? "" : ", ")
                + (name == "\"fMisNo\"" ? QByteArray("'FrmMis_zzz'") : name);
        }
        sqlite3_finalize(info);
        copies << QByteArray("INSERT INTO \"") + table + "\" (" + columns + ") SELECT " + values
                + " FROM \"" + table + "\" WHERE fMisNo='" + key + "'";
    }
    int64_t written = 0;
    for (auto _ : state) {
        const int64_t changesBefore = sqlite3_total_changes64(db);
        // Takes the write lock at the start instead of at the first insert.
        exec(db, "BEGIN IMMEDIATE");
        for (const QByteArray &copy : copies)
            exec(db, copy);
        sqlite3_stmt *read
            = prepare(db,
                      "SELECT rowid, fMSu, fMTan FROM \"Z9MEISAI.DB\" WHERE "
                      "fMisNo='FrmMis_zzz' AND fGyoKu<=3 AND CAST(fHinCD AS INTEGER)>=1000 "
                      "ORDER BY fKouNo, fGyoNo");
        // Changes none of the columns the read above filters or sorts by, so rows keep their place
        // while that read is still being stepped.
        sqlite3_stmt *write
            = prepare(db,
                      "UPDATE \"Z9MEISAI.DB\" SET fMTan=?2, fKin=?3, fZai=?3, fSouTan=?4, "
                      "fSouKin=?5 WHERE rowid=?1");
        while (sqlite3_step(read) == SQLITE_ROW) {
            const double quantity = sqlite3_column_double(read, 1);
            // A line of 5 at 800 becomes 880 with an amount of 4,400; the two fields bound last
            // get a further tenth, 968 and 4,840.
            const double price = std::round(sqlite3_column_double(read, 2) * 1.1);
            const double amount = std::round(quantity * price);
            sqlite3_bind_int64(write, 1, sqlite3_column_int64(read, 0));
            // The text is a temporary that is gone after this call, so SQLite has to take its own
            // copy.
            sqlite3_bind_text(write, 2, QByteArray::number(price).constData(), -1,
                              SQLITE_TRANSIENT);
            sqlite3_bind_text(write, 3, QByteArray::number(amount).constData(), -1,
                              SQLITE_TRANSIENT);
            sqlite3_bind_double(write, 4, std::round(price * 1.1));
            sqlite3_bind_double(write, 5, std::round(amount * 1.1));
            sqlite3_step(write);
            sqlite3_reset(write);
        }
        sqlite3_finalize(read);
        sqlite3_finalize(write);
        // The sums go from the bottom up: item lines first, then the levels here, then the level
        // rows, then the cover. TOTAL gives 0 where SUM would give null for a level without lines.
        exec(db,
             "UPDATE \"Z9KBN.DB\" AS k SET (fTKin, fTZai, fTSouKin) = (SELECT TOTAL(fKin), "
             "TOTAL(fZai), TOTAL(fSouKin) FROM \"Z9MEISAI.DB\" m WHERE m.fMisNo=k.fMisNo "
             "AND m.fKouNo=k.fKouNo AND m.fGyoKu<=4) WHERE k.fMisNo='FrmMis_zzz' AND "
             "k.fKouNo>0");
        // A level row finds its level by its code: the row with code 3 takes level 3's totals,
        // times its own quantity. It must follow the statement above, which fills those totals.
        exec(db,
             "UPDATE \"Z9MEISAI.DB\" AS m SET (fMTan, fKin, fZai, fSouTan, fSouKin) = "
             "(SELECT fTKin, fTKin * m.fMSu, fTZai * m.fMSu, fTSouKin, fTSouKin * m.fMSu "
             "FROM \"Z9KBN.DB\" k WHERE k.fMisNo=m.fMisNo AND k.fKouNo=CAST(m.fHinCD AS "
             "INTEGER)) WHERE m.fMisNo='FrmMis_zzz' AND m.fKouNo=0 AND CAST(m.fHinCD AS "
             "INTEGER)<1000");
        // Last of the sums, because the top level it adds up includes the level rows just
        // rewritten.
        exec(db,
             "UPDATE \"Z9KENMEI.DB\" SET (fKin, fZai) = (SELECT TOTAL(fKin), TOTAL(fZai) "
             "FROM \"Z9MEISAI.DB\" WHERE fMisNo='FrmMis_zzz' AND fKouNo=0 AND fGyoKu<=4) "
             "WHERE fMisNo='FrmMis_zzz'");
        // Pairs a shown line with its copy by level and row number; the left join would keep a
        // line that had no copy.
        sqlite3_stmt *shown = prepare(
            db,
            "SELECT a.*, b.fMTan, b.fKin, b.fMGen, b.fGen FROM \"Z9MEISAI.DB\" a LEFT JOIN "
            "\"Z9MEISAI.DB\" b ON b.fMisNo='FrmMis_zzz' AND b.fKouNo=a.fKouNo AND "
            "b.fGyoNo=a.fGyoNo WHERE a.fMisNo=?1 AND a.fKouNo=0 ORDER BY a.fGyoNo");
        sqlite3_bind_text(shown, 1, key.constData(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(shown) == SQLITE_ROW) { }
        sqlite3_finalize(shown);
        // The deletes count as changes too, so rows_written holds the copied, the updated and the
        // deleted rows. Being in the same transaction, they leave the scratch key free for the
        // next iteration's inserts.
        for (const char *table : tables)
            exec(db, QByteArray("DELETE FROM \"") + table + "\" WHERE fMisNo='FrmMis_zzz'");
        exec(db, "COMMIT");
        written = sqlite3_total_changes64(db) - changesBefore;
    }
    state.counters["rows_written"] = double(written);
}
BENCHMARK(BM_RawSqliteSameWork)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

// The order matters: the home sets the environment that QApplication reads, the application must
// exist before the windows, and the estimate is opened here so that no benchmark includes it.
int main(int argc, char **argv)
{
    const bench::Home home;
    QApplication app(argc, argv);
    program();
    bench::runBenchmarks(argc, argv);
    return 0;
}
