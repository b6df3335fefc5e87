// Amount setting on a 5,000-line estimate shown in its window: the trial with its preview (a
// scratch copy written and read back, scaled, summed and shown beside the estimate), which
// must take no more than 1 s, and OK on the estimate itself. Baseline: the same work done
// with SQLite's own calls — the estimate's rows copied under the scratch key, every item
// line's price and amounts rewritten, the levels' sums read and the copy deleted again.
#include "BenchSupport.h"

#include "estimate/EstimateRoads.h"
#include "estimate/KinSet.h"
#include "estimate/ZM50Mis.h"
#include "files/Zmio7.h"
#include "platform/db/Connection.h"
#include "tools/Sisan.h"

#include "ui_KinSet.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <utility>

using namespace zmio;

namespace {

const QString kKey = QStringLiteral("FrmMis");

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
        l.setValue(u"fMTan", QString::number(800 + (i % 17) * 150));
        l.setValue(u"fMGen", QString::number(560 + (i % 17) * 105));
        d.lines << l;
        ++i;
    };
    for (int k = 0; k <= 24; ++k) {
        EstimateRow level = row(LevelSchema(), k);
        level.setValue(u"fOKouNo", 0);
        level.setValue(u"fFLG", 1);
        d.levels << level;
    }
    for (int k = 1; k <= 24; ++k) {
        for (int r = 1; r <= 200; ++r)
            item(k, r);
        EstimateRow levelRow = row(LineSchema(), 0);
        levelRow.setValue(u"fGyoNo", k);
        levelRow.setValue(u"fHinCD", QString::number(k));
        levelRow.setValue(u"fGyoKu", 0);
        levelRow.setValue(u"fMei", QStringLiteral("内装工事"));
        levelRow.setValue(u"fMSu", QStringLiteral("1"));
        levelRow.setValue(u"fGSu", QStringLiteral("1"));
        d.lines << levelRow;
    }
    for (int r = 25; r <= 200; ++r)
        item(0, r);
    return d;
}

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
        window = OpenEstimate(file, EstimateOpenMode::Normal);
        window->Recalculate();
        QApplication::processEvents();
    }
    TFrmMis *window = nullptr;
};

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
    TFrmKin::PreviewHook = [](TFrSisan &sisan) {
        sisan.show();
        QApplication::processEvents();
        return false;
    };
    int run = 0;
    for (auto _ : state) {
        TFrmKin dialog(*p.window, p.window);
        dialog.ShowCurrentTotal(p.window->Key(), 0);
        dialog.ui->Edit2->setText(QString::fromLatin1(target(run++)));
        dialog.show();
        dialog.BtCalcClick(dialog.ui->BtCalc);
    }
    TFrmKin::PreviewHook = nullptr;
}
BENCHMARK(BM_TrialWithPreview)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OkOnTheEstimate(benchmark::State &state)
{
    Program &p = program();
    int run = 0;
    for (auto _ : state) {
        TFrmKin dialog(*p.window, p.window);
        dialog.ShowCurrentTotal(p.window->Key(), 0);
        dialog.ui->Edit2->setText(QString::fromLatin1(target(run++)));
        dialog.Button1Click();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_OkOnTheEstimate)->Unit(benchmark::kMillisecond)->Iterations(5);

void exec(sqlite3 *db, const char *sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The same work with SQLite's own calls.
void BM_RawSqliteSameWork(benchmark::State &state)
{
    Program &p = program();
    sqlite3 *db = Connection::get(p.folders().work)->handle();
    const QByteArray key = p.window->Key().toUtf8();
    for (auto _ : state) {
        exec(db, "BEGIN IMMEDIATE");
        for (const char *table : {"Z9kenmei.DB", "Z9kbn.DB", "Z9meisai.DB"}) {
            const QByteArray sql = QByteArray("CREATE TEMP TABLE copy AS SELECT * FROM \"") + table
                + "\" WHERE fMisNo='" + key + "'; UPDATE copy SET fMisNo='FrmMis_zzz'; "
                + "INSERT INTO \"" + table + "\" SELECT * FROM copy; DROP TABLE copy;";
            exec(db, sql.constData());
        }
        sqlite3_stmt *read = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT rowid, fMSu, fMTan FROM \"Z9meisai.DB\" WHERE "
                           "fMisNo='FrmMis_zzz' AND fGyoKu<=3 ORDER BY fKouNo, fGyoNo",
                           -1, &read, nullptr);
        sqlite3_stmt *write = nullptr;
        sqlite3_prepare_v2(db,
                           "UPDATE \"Z9meisai.DB\" SET fMTan=?2, fKin=?3, fZai=?3, fSouTan=?4, "
                           "fSouKin=?5 WHERE rowid=?1",
                           -1, &write, nullptr);
        while (sqlite3_step(read) == SQLITE_ROW) {
            const double quantity = sqlite3_column_double(read, 1);
            const double price = std::round(sqlite3_column_double(read, 2) * 1.1);
            const double amount = std::round(quantity * price);
            sqlite3_bind_int64(write, 1, sqlite3_column_int64(read, 0));
            sqlite3_bind_text(write, 2, QByteArray::number(price).constData(), -1,
                              SQLITE_TRANSIENT);
            sqlite3_bind_text(write, 3, QByteArray::number(amount).constData(), -1,
                              SQLITE_TRANSIENT);
            sqlite3_bind_double(write, 4, price * 1.1);
            sqlite3_bind_double(write, 5, amount * 1.1);
            sqlite3_step(write);
            sqlite3_reset(write);
        }
        sqlite3_finalize(read);
        sqlite3_finalize(write);
        exec(db,
             "SELECT fKouNo, SUM(fKin) FROM \"Z9meisai.DB\" WHERE fMisNo='FrmMis_zzz' GROUP BY "
             "fKouNo");
        for (const char *table : {"Z9kenmei.DB", "Z9kbn.DB", "Z9meisai.DB"}) {
            const QByteArray sql
                = QByteArray("DELETE FROM \"") + table + "\" WHERE fMisNo='FrmMis_zzz'";
            exec(db, sql.constData());
        }
        exec(db, "COMMIT");
    }
}
BENCHMARK(BM_RawSqliteSameWork)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    const bench::Home home;
    QApplication app(argc, argv);
    program();
    bench::runBenchmarks(argc, argv);
    return 0;
}
