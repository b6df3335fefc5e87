// The item master with 100,000 items: opening the item master window (<= 300 ms), one page of
// its item grid (<= 50 ms) and the material guide's search over all items (<= 200 ms), each
// beside raw SQLite doing the same work on the same file (opening: counting the items and
// reading the first page; a page: reading the next page's rows; the search: a scan testing
// each part number against the prefix).
#include "BenchSupport.h"

#include "core/TableCatalog.h"
#include "core/ZMGrid.h"
#include "core/ZMTbl.h"
#include "masters/ZM50Gid2.h"
#include "masters/ZMHin.h"
#include "platform/db/Db.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int Items = 100000;

struct LargeMaster {
    QTemporaryDir root;
    QString work, masters, items;
    std::unique_ptr<TFrmDbm> dbm;

    LargeMaster()
    {
        work = root.path() + QStringLiteral("/work/");
        masters = root.path() + QStringLiteral("/masters/");
        items = root.path() + QStringLiteral("/items/");
        for (const QString &f : {work, masters, items})
            QDir().mkpath(f);
        for (const char *t : {"Z9drv.DB", "Z9hink.DB"})
            Database::CreateTable(work, catalogDef(t));
        for (const char *t : {"Z6TANI.DB", "Z7HINCD.DB", "Z9FUK.DB"})
            Database::CreateTable(masters, catalogDef(t));
        for (const char *t : {"Z9HINMEI.DB", "Z9HIMST.DB", "Z9HINSET.DB"})
            Database::CreateTable(items, catalogDef(t));
        {
            Query insert;
            insert.SetDatabaseName(items);
            insert.SetSQL(QStringLiteral(
                "insert into Z9HINMEI.DB (fCD, fHinban, fMei, fTani, fTanka, fHinsyu) "
                "values (:code, :part, :name, :unit, :price, :kind)"));
            Query classes;
            classes.SetDatabaseName(items);
            classes.SetSQL(QStringLiteral(
                "insert into Z9HIMST.DB (fCD, fHinsyu, fMei) values (:code, :kind, :name)"));
            Transaction fill(items);
            for (int c = 1; c <= 90; ++c) {
                classes.ParamByName(QStringLiteral("code")).SetAsInteger(c);
                classes.ParamByName(QStringLiteral("kind")).SetAsInteger(100 + c);
                classes.ParamByName(QStringLiteral("name")).SetAsString(QStringLiteral("分類%1").arg(c));
                classes.ExecSQL();
            }
            int written = 0;
            for (int c = 1; c <= 90 && written < Items; ++c) {
                for (int n = 1; n <= 999 && written < Items; ++n, ++written) {
                    const int code = c * 1000 + n;
                    insert.ParamByName(QStringLiteral("code")).SetAsInteger(code);
                    insert.ParamByName(QStringLiteral("part"))
                        .SetAsString(QStringLiteral("%1-%2").arg(QChar(u'A' + written % 26)).arg(code));
                    insert.ParamByName(QStringLiteral("name"))
                        .SetAsString(QStringLiteral("配管材料 鋼管 %1A").arg(n % 200));
                    insert.ParamByName(QStringLiteral("unit")).SetAsString(QStringLiteral("ｍ"));
                    insert.ParamByName(QStringLiteral("price")).SetAsFloat(100 + n);
                    insert.ParamByName(QStringLiteral("kind")).SetAsInteger(0);
                    insert.ExecSQL();
                }
            }
            fill.Commit();
        }
        Table drv(work, QStringLiteral("Z9drv.DB"));
        drv.Open();
        drv.Append();
        drv.FieldByName("fHikCD").SetAsInteger(1);
        drv.Post();
        Table list(work, QStringLiteral("Z9hink.DB"));
        list.Open();
        list.Append();
        list.FieldByName("fCD").SetAsInteger(1);
        list.FieldByName("fMei").SetAsString(QStringLiteral("大"));
        list.FieldByName("fPath").SetAsString(items);
        list.Post();

        dbm = std::make_unique<TFrmDbm>();
        FrmDbm = dbm.get();
        dbm->Session0.AddStandardAlias(ZMROINI7.toString(), work, QStringLiteral("PARADOX"));
        dbm->Session1.AddStandardAlias(ZMROTBL7.toString(), masters, QStringLiteral("PARADOX"));
        dbm->Session2.AddStandardAlias(ZMROHIN7.toString(), items, QStringLiteral("PARADOX"));
        dbm->TblDrv.Open();
    }
    ~LargeMaster()
    {
        dbm.reset();
        FrmDbm = nullptr;
    }

    QByteArray dbFile() const { return (items + Database::FileName()).toLocal8Bit(); }
};

std::unique_ptr<LargeMaster> theMaster;

LargeMaster &largeMaster()
{
    if (!theMaster)
        theMaster = std::make_unique<LargeMaster>();
    return *theMaster;
}

// Raw SQLite: runs the statement and steps through its rows, reading every column.
int rawRows(sqlite3 *db, const char *sql, const std::function<bool(sqlite3_stmt *)> &keep = {})
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        if (!keep || keep(st))
            ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

void BM_OpenItemWindow(benchmark::State &state)
{
    largeMaster();
    for (auto _ : state) {
        TFrmHin window;
        window.resize(1000, 700);
        window.ShowPage(TFrmHin::Items);
        window.show();
        window.ItemGrid()->viewport()->repaint();
        benchmark::DoNotOptimize(window.TblHin.RecordCount());
        state.PauseTiming();
        window.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenItemWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenItemWindowBaseline(benchmark::State &state)
{
    LargeMaster &m = largeMaster();
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(m.dbFile().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        rawRows(db, "select rowid from \"Z9HINMEI.DB\" order by fCD");
        rawRows(db, "select * from \"Z9HINMEI.DB\" order by fCD limit 30");
        sqlite3_close(db);
    }
}
BENCHMARK(BM_OpenItemWindowBaseline)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ItemGridPage(benchmark::State &state)
{
    largeMaster();
    TFrmHin window;
    window.resize(1000, 700);
    window.ShowPage(TFrmHin::Items);
    window.show();
    QScrollBar *bar = window.ItemGrid()->verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        window.ItemGrid()->viewport()->repaint();
    }
    state.counters["rows_per_page"] = bar->pageStep();
}
BENCHMARK(BM_ItemGridPage)->Unit(benchmark::kMillisecond);

void BM_ItemGridPageBaseline(benchmark::State &state)
{
    LargeMaster &m = largeMaster();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(m.dbFile().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    int offset = 0;
    for (auto _ : state) {
        const QByteArray sql = "select * from \"Z9HINMEI.DB\" order by fCD limit 30 offset "
            + QByteArray::number(offset);
        rawRows(db, sql.constData());
        offset = (offset + 30) % Items;
    }
    sqlite3_close(db);
}
BENCHMARK(BM_ItemGridPageBaseline)->Unit(benchmark::kMillisecond);

void BM_GuideSearch(benchmark::State &state)
{
    largeMaster();
    std::unique_ptr<TFrmGid2> guideWindow(NewMaterialGuide(nullptr));
    auto *prefix = guideWindow->findChild<QLineEdit *>(QStringLiteral("Edit1"));
    int found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        guideWindow->GoToCode(0);
        state.ResumeTiming();
        prefix->setText(QStringLiteral("b"));
        guideWindow->SearchStart();
        found = guideWindow->TblGHin.RecordCount();
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_GuideSearch)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GuideSearchBaseline(benchmark::State &state)
{
    LargeMaster &m = largeMaster();
    int found = 0;
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(m.dbFile().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        found = rawRows(db, "select * from \"Z9HINMEI.DB\" order by fCD", [](sqlite3_stmt *st) {
            const auto *part = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
            return part && (part[0] == 'B' || part[0] == 'b');
        });
        sqlite3_close(db);
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_GuideSearchBaseline)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    const bench::Home home;
    QApplication app(argc, argv);
    bench::runBenchmarks(argc, argv);
    theMaster.reset();
    return 0;
}
