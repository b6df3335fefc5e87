// The data grid over a large table: one page of scrolling (the rows read and drawn) must cost
// no more than 50 ms with 100,000 rows.
#include "BenchSupport.h"

#include "platform/db/Db.h"
#include "platform/ui/DbGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int Rows = 100000;

// A line-like table of Rows rows in a temporary folder, a grid showing it in a window.
struct LargeGrid {
    QTemporaryDir dir;
    std::unique_ptr<Table> table;
    DataSource source;
    std::unique_ptr<DBGrid> grid;

    LargeGrid()
    {
        TableDef def;
        def.fileName = QStringLiteral("Z9MEISAI.DB");
        def.fields = {{QStringLiteral("fGyoNo"), FieldType::Integer, 0, false},
                      {QStringLiteral("fHinCD"), FieldType::String, 16, false},
                      {QStringLiteral("fMei"), FieldType::String, 64, false},
                      {QStringLiteral("fMSu"), FieldType::String, 11, false},
                      {QStringLiteral("fTani"), FieldType::String, 4, false},
                      {QStringLiteral("fMTan"), FieldType::String, 13, false},
                      {QStringLiteral("fKin"), FieldType::String, 15, false},
                      {QStringLiteral("fGen"), FieldType::Float, 0, false}};
        IndexDef primary;
        primary.primary = true;
        primary.fields = {QStringLiteral("fGyoNo")};
        def.indexes = {primary};
        Database::CreateTable(dir.path(), def);
        {
            // Written as plain inserts: the grid, not the filling, is measured.
            Query insert;
            insert.SetDatabaseName(dir.path());
            insert.SetSQL(QStringLiteral(
                "insert into Z9MEISAI.DB (fGyoNo, fHinCD, fMei, fMSu, fTani, fMTan, fKin, fGen) "
                "values (:no, :code, :name, :qty, :unit, :price, :amount, :cost)"));
            Transaction fill(dir.path());
            for (int i = 1; i <= Rows; ++i) {
                const int qty = i % 97;
                const int price = 1200 + i % 5000;
                insert.ParamByName(QStringLiteral("no")).SetAsInteger(i);
                insert.ParamByName(QStringLiteral("code"))
                    .SetAsString(QString::number(1000 + i % 89000));
                insert.ParamByName(QStringLiteral("name"))
                    .SetAsString(QStringLiteral("配管材料 鋼管 %1A").arg(i % 200));
                insert.ParamByName(QStringLiteral("qty")).SetAsString(QString::number(qty));
                insert.ParamByName(QStringLiteral("unit")).SetAsString(QStringLiteral("ｍ"));
                insert.ParamByName(QStringLiteral("price")).SetAsString(QString::number(price));
                insert.ParamByName(QStringLiteral("amount"))
                    .SetAsString(QString::number(qty * price));
                insert.ParamByName(QStringLiteral("cost")).SetAsFloat(i * 0.5);
                insert.ExecSQL();
            }
            fill.Commit();
        }
        table = std::make_unique<Table>(dir.path(), def.fileName);
        table->Open();
        table->First();
        source.SetDataSet(table.get());
        grid = std::make_unique<DBGrid>();
        grid->SetDataSource(&source);
        grid->resize(1000, 700);
        grid->show();
        QApplication::processEvents();
    }

    int pageRows() const { return grid->verticalScrollBar()->pageStep(); }
};

std::unique_ptr<LargeGrid> theGrid; // made after the application object, freed before it

LargeGrid &largeGrid()
{
    if (!theGrid)
        theGrid = std::make_unique<LargeGrid>();
    return *theGrid;
}

// The view scrolls one page and draws it; the current record stays.
void BM_ScrollOnePage(benchmark::State &state)
{
    LargeGrid &g = largeGrid();
    QScrollBar *bar = g.grid->verticalScrollBar();
    bar->setValue(0);
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        g.grid->viewport()->repaint();
    }
    state.counters["rows_per_page"] = g.pageRows();
    state.counters["rows"] = Rows;
}
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMillisecond);

// Page Down: the current record moves a page on and the view follows.
void BM_PageDownMovesTheRecord(benchmark::State &state)
{
    LargeGrid &g = largeGrid();
    g.table->First();
    g.grid->setFocus();
    for (auto _ : state) {
        if (g.table->RecNo() >= Rows)
            g.table->First();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(g.grid.get(), &press);
        g.grid->viewport()->repaint();
    }
    state.counters["rows_per_page"] = g.pageRows();
}
BENCHMARK(BM_PageDownMovesTheRecord)->Unit(benchmark::kMillisecond);

// From the top to the bottom in pages, as one run: the mean per page.
void BM_TopToBottom(benchmark::State &state)
{
    LargeGrid &g = largeGrid();
    QScrollBar *bar = g.grid->verticalScrollBar();
    int pages = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        pages = 0;
        timer.start();
        for (int v = 0; v <= bar->maximum(); v += bar->pageStep()) {
            bar->setValue(v);
            g.grid->viewport()->repaint();
            ++pages;
        }
    }
    state.counters["pages"] = pages;
    state.counters["ms_per_page"] = double(timer.nsecsElapsed()) / 1e6 / qMax(1, pages);
}
BENCHMARK(BM_TopToBottom)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    const bench::Home home;
    QApplication app(argc, argv);
    bench::runBenchmarks(argc, argv);
    theGrid.reset();
    return 0;
}
