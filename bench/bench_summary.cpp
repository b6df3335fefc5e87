// The material summary of a 5,000-line estimate on the shown summary page, against the raw
// SQLite baseline: the same lines read in the summary's order and added up by item.
#include "BenchSupport.h"
#include "estimate/EstimateRoads.h"
#include "estimate/ZM50Mis.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "tools/MaterialSummary.h"
#include "ui_ZM50Mis.h"

#include <QApplication>
#include <QMdiSubWindow>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// The 5,000 item lines divide evenly over the levels, 100 to each, so the levels are all the same
// size.
constexpr int kLevels = 50;
constexpr int kLines = 5000;

// The window of a new estimate with 5,000 item lines in 50 levels under level 0 (level rows
// of quantity 2), 1,000 items of 40 kinds, every fifth a cost kind.
class Program : public bench::RunningProgram {
public:
    Program()
    {
        main().resize(1400, 900);
        main().show();
        window_ = NewEstimate(*FrmDbm);
        Table levels(folders().work, QStringLiteral("Z9KBN.DB"));
        levels.Open();
        Table lines(folders().work, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        // Opened before the first row is appended and committed after the last, so that the
        // thousands of posts to the lines table are not each a transaction of their own.
        Transaction transaction(lines);
        const QString key = window_->Key();
        for (int level = 1; level <= kLevels; ++level) {
            levels.Append();
            levels.FieldByName("fMisNo").SetAsString(key);
            levels.FieldByName("fKouNo").SetAsInteger(level);
            levels.FieldByName("fOKouNo").SetAsInteger(0);
            levels.FieldByName("fFLG").SetAsInteger(1);
            levels.Post();
            // The level's own row in level 0. Its code is the level number, 1 to 50, which cannot
            // meet an item code, as those start at 10000. fHinsyu is not set here: left NULL or 0,
            // it keeps the row out of the raw query's fHinsyu<>0.
            lines.Append();
            lines.FieldByName("fMisNo").SetAsString(key);
            lines.FieldByName("fKouNo").SetAsInteger(0);
            lines.FieldByName("fGyoNo").SetAsInteger(level);
            lines.FieldByName("fHinCD").SetAsString(QString::number(level));
            lines.FieldByName("fMSu").SetAsString(QStringLiteral("2"));
            lines.FieldByName("fGSu").SetAsString(QStringLiteral("2"));
            lines.Post();
        }
        for (int i = 0; i < kLines; ++i) {
            // Each item comes up five times (item 7 at i = 7, 1007, 2007, 3007 and 4007). Its kind
            // and prices depend on the item alone, so its lines differ in quantity but belong to
            // one group of the summary.
            const int item = i % 1000;
            // Item 5 gets the cost kind 9901 + 2 = 9903; items 7 and 47 both get 1000 + 7 * 100 +
            // 1 = 1701.
            const int kind = item % 5 == 0 ? 9901 + item % 3 : 1000 + (item % 40) * 100 + 1;
            lines.Append();
            lines.FieldByName("fMisNo").SetAsString(key);
            // The lines go round the levels in turn: i = 123 is row 3 of level 24.
            lines.FieldByName("fKouNo").SetAsInteger(1 + i % kLevels);
            lines.FieldByName("fGyoNo").SetAsInteger(1 + i / kLevels);
            lines.FieldByName("fHinCD").SetAsString(QString::number(10000 + item));
            lines.FieldByName("fGyoKu").SetAsInteger(0);
            lines.FieldByName("fHinsyu").SetAsInteger(kind);
            lines.FieldByName("fMei").SetAsString(QStringLiteral("品名 %1").arg(item));
            lines.FieldByName("fTani").SetAsString(QStringLiteral("m"));
            lines.FieldByName("fMSu").SetAsString(QString::number(1 + i % 7));
            lines.FieldByName("fGSu").SetAsString(QString::number(1 + i % 7));
            lines.FieldByName("fMTan").SetAsString(QString::number(100 + item));
            lines.FieldByName("fMGen").SetAsString(QString::number(80 + item));
            // Amount and cost must agree with the quantity and prices above: i = 123 has quantity
            // 5 at 223 and 203, so 1115 and 1015.
            lines.FieldByName("fKin").SetAsString(QString::number((1 + i % 7) * (100 + item)));
            lines.FieldByName("fGen").SetAsFloat((1 + i % 7) * (80 + item));
            lines.FieldByName("fKake").SetAsFloat(0.25);
            lines.Post();
        }
        transaction.Commit();
        // With its signals blocked, the tab change does not run the slots connected to it; the
        // summary is left to the benchmark's click.
        window_->ui->PgcMis->blockSignals(true);
        window_->ui->PgcMis->setCurrentWidget(window_->ui->Tbs4);
        window_->ui->PgcMis->blockSignals(false);
        // Handles the pending layout and paint events now, so that the first timed run does not
        // pay for them.
        QApplication::processEvents();
    }
    TFrmMis *window() const { return window_; }

private:
    TFrmMis *window_;
};

Program &program()
{
    // Built at the first call, from inside a benchmark, when the application object already
    // exists. Both benchmarks then work on the same estimate.
    static Program p;
    return p;
}

void BM_SummaryOnTheShownPage(benchmark::State &state)
{
    TFrmMis *window = program().window();
    for (auto _ : state) {
        window->ui->BtnMeisai->click(); // as the user runs the summary
        // The repaint that the click leaves queued belongs to the time measured.
        QApplication::processEvents();
    }
    state.counters["rows"] = double(window->SummaryRows().size());
}
BENCHMARK(BM_SummaryOnTheShownPage)->Unit(benchmark::kMillisecond);

// The baseline: the lines of the estimate in the summary's order, added up item by item.
void BM_RawSummaryWalk(benchmark::State &state)
{
    Program &p = program();
    sqlite3 *db = bench::openRawLikeProgram(p.folders().work + u'/' + Database::FileName());
    sqlite3_stmt *st = nullptr;
    // The order puts the lines of one code next to each other, which the group count in the loop
    // relies on. Columns are read below by their position here, from 0.
    sqlite3_prepare_v2(db,
                       "SELECT fHinsyu,fHinCD,fMTan,fMGen,fMSu,fGSu,fKin,fGen,fKake,fMei,fTani "
                       "FROM \"Z9MEISAI.DB\" WHERE fMisNo=?1 COLLATE BINARY AND fHinsyu<>0 "
                       "ORDER BY fHinsyu,fHinCD COLLATE BINARY,fMTan COLLATE BINARY,"
                       "fMGen COLLATE BINARY",
                       -1, &st, nullptr);
    // The message belongs to the connection, so it is read before the close.
    if (!st) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    const QByteArray key = p.window()->Key().toUtf8();
    for (auto _ : state) {
        sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        QString previous;
        double quantity = 0, amount = 0, cost = 0, hours = 0;
        int groups = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString code
                = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
            // Comparing with the line before is enough in sorted rows; 5,000 lines give 1,000
            // groups.
            if (code != previous) {
                ++groups;
                previous = code;
            }
            quantity += sqlite3_column_double(st, 4); // the quantity and amount, stored as text
            amount += sqlite3_column_double(st, 6);
            cost += sqlite3_column_double(st, 7);
            hours += sqlite3_column_double(st, 8);
            // Decodes the name as a reader of the rows would have to, and keeps the compiler from
            // dropping the unused result.
            benchmark::DoNotOptimize(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 9))));
        }
        // Needed before the next run: SQLite refuses to bind a parameter on a statement that has
        // been stepped and not reset.
        sqlite3_reset(st);
        benchmark::DoNotOptimize(quantity + amount + cost + hours + groups);
    }
    // The statement goes first, as sqlite3_close fails while one is still open.
    sqlite3_finalize(st);
    sqlite3_close(db);
}
BENCHMARK(BM_RawSummaryWalk)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Declared before the application, so it is in place when Qt starts and is destroyed after it.
    bench::Home home;
    QApplication app(argc, argv);
    bench::runBenchmarks(argc, argv);
    return 0;
}
