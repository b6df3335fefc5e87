// The item master with 100,000 items: opening the item master window (<= 300 ms), one page of
// its item grid (<= 50 ms) and the material guide's search over all items (<= 200 ms), each
// beside raw SQLite doing the same work on the same file (opening: counting the items and
// reading the first page; a page: reading the next page's rows, and drawing their texts; the
// search: the part numbers of the prefix by the case-insensitive part-number index, in code
// order, each tested against the prefix). Every measured run starts with the database's page
// cache empty, on both sides. The item tools: a price change of every item (<= 2 s) and the
// code change of a whole classification with its set rows (<= 2 s), with the window shown,
// beside raw SQLite logging the same rows and writing the same changes; the code change of
// 39,960 items and its undo (the undo at most twice the change). すべて選択 over 30,000 items
// in row-select mode (<= 2 s, every item a bookmark after), beside raw SQLite reading their row
// keys in code order. 品名ﾃｷｽﾄﾌｧｲﾙ入力 of 30,000 items from CSV into an empty master, beside raw
// SQLite storing the same items.
#include "BenchSupport.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "core/controls/ZMGrid.h"
#include "exchange/ItemText.h"
#include "masters/ItemBulk.h"
#include "masters/ItemClipboard.h"
#include "masters/ItemCodeTools.h"
#include "masters/ui/ZM50Gid2.h"
#include "masters/ui/ZMHin.h"
#include "platform/db/Connection.h"
#include "platform/db/Db.h"
#include "platform/text/Cp932.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int Items = 100000;

struct LargeMaster {
    QTemporaryDir root;
    QString work, masters, items;
    std::unique_ptr<TFrmDbm> dbm;

    explicit LargeMaster(int count = Items)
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
                classes.ParamByName(QStringLiteral("name"))
                    .SetAsString(QStringLiteral("分類%1").arg(c));
                classes.ExecSQL();
            }
            int written = 0;
            for (int c = 1; c <= 90 && written < count; ++c) {
                for (int n = 1; n <= 999 && written < count; ++n, ++written) {
                    const int code = c * 1000 + n;
                    insert.ParamByName(QStringLiteral("code")).SetAsInteger(code);
                    insert.ParamByName(QStringLiteral("part"))
                        .SetAsString(
                            QStringLiteral("%1-%2").arg(QChar(u'A' + written % 26)).arg(code));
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
        dbm->PointAtFolders(work, masters, items);
        dbm->TblDrv.Open();
    }
    ~LargeMaster()
    {
        dbm.reset();
        FrmDbm = nullptr;
    }
};

std::unique_ptr<LargeMaster> theMaster;

LargeMaster &largeMaster()
{
    if (!theMaster)
        theMaster = std::make_unique<LargeMaster>();
    return *theMaster;
}

// The item folder's database as the program opens a shared folder.
sqlite3 *openRaw(const LargeMaster &m)
{
    return bench::openRawLikeProgram(m.items + Database::FileName());
}

// Empties the page cache of the program's connection to the item folder, as on a first run.
void coldItemFolder(const LargeMaster &m)
{
    if (auto conn = Connection::find(m.items))
        sqlite3_db_release_memory(conn->handle());
}

// Raw SQLite: runs the statement and steps through its rows, reading every column as what
// it holds (numbers as numbers, texts as texts).
int rawRows(sqlite3 *db, const char *sql, const std::function<bool(sqlite3_stmt *)> &keep = {})
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
                break;
            case SQLITE_FLOAT:
                benchmark::DoNotOptimize(sqlite3_column_double(st, c));
                break;
            case SQLITE_NULL:
                break;
            default:
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            }
        }
        if (!keep || keep(st))
            ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

// 品名編集 as the user opens it: the menu's command opens the modal window on the item page,
// and the opening is timed until the item grid has been painted on the screen (the window is
// closed afterwards, untimed). The database's page cache is empty at each opening.

// What the opened window showed: the rows of its grid (for the raw side), its widgets (and
// those of them shown) and its size (for the reference window).
struct ItemWindowFigures {
    int rowsShown = 0;
    int widgets = 0;
    int widgetsShown = 0;
    QSize size;
};

// Pictures of the window's four pages, as the user sees them.
void shootItemWindow(const QString &dir)
{
    auto *pages = FrmHin->findChild<QTabWidget *>(QStringLiteral("PgcHin"));
    const int first = pages->currentIndex();
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        FrmHin->grab().save(dir + QStringLiteral("/item-window-%1.png").arg(page));
    }
    pages->setCurrentIndex(first);
}

class FirstItemGridPaint : public QObject {
public:
    std::chrono::steady_clock::time_point painted;
    bool seen = false;
    ItemWindowFigures figures;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || seen || !FrmHin
            || watched != FrmHin->ItemGrid()->viewport())
            return false;
        seen = true;
        // The painting and the flush of the window end before the next turn of the loop.
        QTimer::singleShot(0, FrmHin, [this] {
            painted = std::chrono::steady_clock::now();
            TZMGrid *grid = FrmHin->ItemGrid();
            figures.rowsShown = grid->rowAt(grid->viewport()->height() - 1) + 1;
            if (figures.rowsShown <= 0)
                figures.rowsShown = grid->model()->rowCount();
            const QList<QWidget *> widgets = FrmHin->findChildren<QWidget *>();
            figures.widgets = int(widgets.size());
            figures.widgetsShown = int(std::count_if(
                widgets.begin(), widgets.end(), [](const QWidget *w) { return w->isVisible(); }));
            figures.size = FrmHin->size();
            if (const char *dir = std::getenv("ZM_BENCH_SHOT_DIR"))
                shootItemWindow(QString::fromLocal8Bit(dir));
            FrmHin->reject();
        });
        return false;
    }
};

// Opens the item window as the user does and answers when its grid was painted; its figures
// are in watch.figures.
std::chrono::steady_clock::time_point openItemWindow(FirstItemGridPaint &watch)
{
    Database::DropUnusedConnections(); // the last window's connection and its cache go
    watch.seen = false;
    qApp->installEventFilter(&watch);
    ItemMasterCommand(TFrmHin::Items);
    qApp->removeEventFilter(&watch);
    return watch.painted;
}

// The figures of the item window over the large master, from an opening of its own (untimed)
// the first time a benchmark asks, so that each benchmark has them whichever runs first.
const ItemWindowFigures &itemWindowFigures()
{
    static std::optional<ItemWindowFigures> figures;
    if (!figures) {
        largeMaster();
        FirstItemGridPaint watch;
        openItemWindow(watch);
        if (watch.seen)
            figures = watch.figures;
        else
            figures = ItemWindowFigures {30, 0, 0, QSize(900, 600)};
    }
    return *figures;
}

void BM_OpenItemWindow(benchmark::State &state)
{
    largeMaster();
    FirstItemGridPaint watch;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto painted = openItemWindow(watch);
        if (!watch.seen) {
            state.SkipWithError("the item grid was not painted");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(painted - start).count());
    }
    state.counters["rows_shown"] = watch.figures.rowsShown;
}
BENCHMARK(BM_OpenItemWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// For comparison, what Qt takes to build, show and paint a dialog of the item window's size
// with as many plain widgets (labels) as the item window has, as many of them shown.
void BM_BareWindowReference(benchmark::State &state)
{
    class Painted : public QObject {
    public:
        QDialog *window = nullptr;
        std::chrono::steady_clock::time_point painted;
        bool seen = false;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && !seen && watched == window) {
                seen = true;
                QTimer::singleShot(0, window, [this] {
                    painted = std::chrono::steady_clock::now();
                    window->reject();
                });
            }
            return false;
        }
    } watch;
    const ItemWindowFigures &item = itemWindowFigures();
    qApp->installEventFilter(&watch);
    const int columns = 12;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            QDialog window;
            window.resize(item.size);
            for (int i = 0; i < item.widgets; ++i) {
                auto *label = new QLabel(QStringLiteral("品%1").arg(i), &window);
                label->setGeometry((i % columns) * 70, (i / columns) * 22, 68, 20);
                label->setVisible(i < item.widgetsShown);
            }
            watch.window = &window;
            watch.seen = false;
            window.exec();
        }
        state.SetIterationTime(std::chrono::duration<double>(watch.painted - start).count());
    }
    qApp->removeEventFilter(&watch);
    state.counters["widgets"] = item.widgets;
    state.counters["shown"] = item.widgetsShown;
}
BENCHMARK(BM_BareWindowReference)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The same data work: the items counted, the rows the grid shows read in code order, the
// classifications for the chooser and the list of item masters read.
void BM_OpenItemWindowBaseline(benchmark::State &state)
{
    LargeMaster &m = largeMaster();
    const int rowsShown = itemWindowFigures().rowsShown;
    const QByteArray page
        = "select * from \"Z9HINMEI.DB\" order by fCD limit " + QByteArray::number(rowsShown);
    for (auto _ : state) {
        sqlite3 *db = openRaw(m);
        rawRows(db, "select count(*) from \"Z9HINMEI.DB\"");
        rawRows(db, page.constData());
        rawRows(db, "select * from \"Z9HIMST.DB\" order by fCD");
        sqlite3_close(db);
        sqlite3 *work = bench::openRawLikeProgram(m.work + Database::FileName());
        rawRows(work, "select * from \"Z9hink.DB\" order by fCD");
        sqlite3_close(work);
    }
    state.counters["rows_shown"] = rowsShown;
}
BENCHMARK(BM_OpenItemWindowBaseline)->Unit(benchmark::kMillisecond)->Iterations(5);

// One page down in the item grid: the current record moves a page, the grid scrolls, and
// the rows come onto the screen (the viewport is drawn into an image, which paints every
// cell whether or not a screen shows the window). Each run reads rows no run read before.
constexpr int GridPages = 200;

void BM_ItemGridPage(benchmark::State &state)
{
    largeMaster();
    TFrmHin window;
    window.resize(1000, 700);
    window.ShowPage(TFrmHin::Items);
    window.show();
    QApplication::processEvents();
    QAbstractScrollArea *grid = window.ItemGrid();
    QImage screen(grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    grid->setFocus();
    grid->viewport()->render(&screen);
    const int before = window.TblHin.RecNo();
    for (auto _ : state) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(grid, &down);
        grid->viewport()->render(&screen);
    }
    state.counters["rows_per_page"]
        = double(window.TblHin.RecNo() - before) / double(state.iterations());
    if (std::getenv("ZM_BENCH_SHOT"))
        screen.save(QString::fromLocal8Bit(std::getenv("ZM_BENCH_SHOT")));
}
BENCHMARK(BM_ItemGridPage)->Unit(benchmark::kMillisecond)->Iterations(GridPages);

// The rows of the next page by their key, as raw SQLite reads a page.
struct RawPage {
    sqlite3_stmt *st = nullptr;
    int lastCode = 0;
    int rows = 0;

    RawPage(sqlite3 *db, int rowsPerPage) : rows(rowsPerPage)
    {
        sqlite3_prepare_v2(db, "select * from \"Z9HINMEI.DB\" where fCD > ?1 order by fCD limit ?2",
                           -1, &st, nullptr);
    }
    ~RawPage() { sqlite3_finalize(st); }

    template<class Cell>
    void next(Cell cell)
    {
        sqlite3_reset(st);
        sqlite3_bind_int(st, 1, lastCode);
        sqlite3_bind_int(st, 2, rows);
        for (int row = 0; sqlite3_step(st) == SQLITE_ROW; ++row) {
            lastCode = sqlite3_column_int(st, 0);
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                cell(row, c, reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
        }
    }
};

// As many rows as a page down of the item grid shows.
constexpr int RawPageRows = 24;

void BM_ItemGridPageBaseline(benchmark::State &state)
{
    LargeMaster &m = largeMaster();
    sqlite3 *db = openRaw(m);
    {
        RawPage page(db, RawPageRows);
        page.next([](int, int, const char *) {});
        for (auto _ : state)
            page.next([](int, int, const char *text) { benchmark::DoNotOptimize(text); });
    }
    sqlite3_close(db);
}
BENCHMARK(BM_ItemGridPageBaseline)->Unit(benchmark::kMillisecond)->Iterations(GridPages);

// The same rows, their texts drawn into an image of the grid's size.
void BM_ItemGridPageDrawnBaseline(benchmark::State &state)
{
    LargeMaster &m = largeMaster();
    sqlite3 *db = openRaw(m);
    QImage screen(980, 600, QImage::Format_ARGB32_Premultiplied);
    {
        RawPage page(db, RawPageRows);
        page.next([](int, int, const char *) {});
        for (auto _ : state) {
            screen.fill(Qt::white);
            QPainter p(&screen);
            page.next([&p](int row, int column, const char *text) {
                if (column < 12)
                    p.drawText(QRect(column * 80, row * 24, 78, 22), Qt::AlignVCenter,
                               QString::fromUtf8(text));
            });
        }
    }
    sqlite3_close(db);
}
BENCHMARK(BM_ItemGridPageDrawnBaseline)->Unit(benchmark::kMillisecond)->Iterations(GridPages);

// The guide's search with one box filled, from the classification list each time.
void guideSearch(benchmark::State &state, const char *box, const QString &text)
{
    LargeMaster &m = largeMaster();
    std::unique_ptr<TFrmGid2> guideWindow(NewMaterialGuide(nullptr));
    auto *edit = guideWindow->findChild<QLineEdit *>(QString::fromLatin1(box));
    int found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        guideWindow->GoToCode(0);
        coldItemFolder(m);
        state.ResumeTiming();
        edit->setText(text);
        guideWindow->SearchStart();
        found = guideWindow->TblGHin.RecordCount();
    }
    state.counters["found"] = found;
}

void BM_GuideSearch(benchmark::State &state)
{
    guideSearch(state, "Edit1", QStringLiteral("b"));
}
BENCHMARK(BM_GuideSearch)->Unit(benchmark::kMillisecond)->Iterations(5);

bool partNoBeginsWithB(sqlite3_stmt *st)
{
    const auto *part = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
    return part && (part[0] == 'B' || part[0] == 'b');
}

// Raw SQLite's search: the rows of the statement that keep accepts.
void rawSearch(benchmark::State &state, const char *sql,
               const std::function<bool(sqlite3_stmt *)> &keep)
{
    LargeMaster &m = largeMaster();
    sqlite3 *db = openRaw(m);
    int found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_db_release_memory(db);
        state.ResumeTiming();
        found = rawRows(db, sql, keep);
    }
    sqlite3_close(db);
    state.counters["found"] = found;
}

void BM_GuideSearchBaseline(benchmark::State &state)
{
    rawSearch(state,
              "select * from \"Z9HINMEI.DB\" where fHinban collate ZM_NOCASE >= 'b' "
              "and fHinban collate ZM_NOCASE < 'C' order by fCD",
              partNoBeginsWithB);
}
BENCHMARK(BM_GuideSearchBaseline)->Unit(benchmark::kMillisecond)->Iterations(5);

// Without the index: every item read in code order and tested (the search of a name or of
// a text the part number contains works so).
void BM_GuideSearchScanBaseline(benchmark::State &state)
{
    rawSearch(state, "select * from \"Z9HINMEI.DB\" order by fCD", partNoBeginsWithB);
}
BENCHMARK(BM_GuideSearchScanBaseline)->Unit(benchmark::kMillisecond)->Iterations(5);

// A search by name only: the record filter looks at every item.
void BM_GuideNameSearch(benchmark::State &state)
{
    guideSearch(state, "EdMei", QStringLiteral("鋼管 15A"));
}
BENCHMARK(BM_GuideNameSearch)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same search in SQL: the guide's filter ignores case, so the names are compared folded.
void BM_GuideNameSearchBaseline(benchmark::State &state)
{
    rawSearch(state,
              "select * from \"Z9HINMEI.DB\" where instr(upper(fMei), upper('鋼管 15A')) > 0 "
              "order by fCD",
              {});
}
BENCHMARK(BM_GuideNameSearchBaseline)->Unit(benchmark::kMillisecond)->Iterations(5);

// 単価変更 over every item: 110 % of the unit price to whole numbers, each item logged first,
// through the item grid's table of the shown window.
void BM_PriceChangeAllItems(benchmark::State &state)
{
    largeMaster();
    TFrmHin window;
    window.resize(1000, 700);
    window.ShowPage(TFrmHin::Items);
    window.show();
    QApplication::processEvents();
    QList<Bookmark> rows;
    window.TblHin.DisableControls();
    for (window.TblHin.First(); !window.TblHin.Eof(); window.TblHin.Next())
        rows.append(window.TblHin.GetBookmark());
    window.TblHin.First();
    window.TblHin.EnableControls();
    hin::PriceChange change;
    change.target = change.source = QStringLiteral("fTanka");
    change.percent = 110;
    for (auto _ : state)
        hin::ChangePrices(window.TblHin, rows, change);
    state.counters["items"] = double(rows.size());
}
BENCHMARK(BM_PriceChangeAllItems)->Unit(benchmark::kMillisecond)->Iterations(1);

// Raw SQLite: every item read and written to a log file, then the prices updated by one
// statement, in one transaction.
void BM_PriceChangeAllItemsBaseline(benchmark::State &state)
{
    LargeMaster &m = largeMaster();
    sqlite3 *db = openRaw(m);
    for (auto _ : state) {
        QFile log(m.work + QStringLiteral("rawlog.dat"));
        log.open(QIODevice::WriteOnly | QIODevice::Truncate);
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "select * from \"Z9HINMEI.DB\" order by fCD", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                log.write(reinterpret_cast<const char *>(sqlite3_column_blob(st, c)),
                          sqlite3_column_bytes(st, c));
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "update \"Z9HINMEI.DB\" set fTanka = round(fTanka * 1.1)", nullptr,
                     nullptr, nullptr);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_PriceChangeAllItemsBaseline)->Unit(benchmark::kMillisecond)->Iterations(1);

// ｺｰﾄﾞ変更 of a whole classification (999 items, the most one change moves) whose items are set
// items of ten rows each, renumbered into an empty classification and back.
void BM_CodeChangeClass(benchmark::State &state)
{
    LargeMaster &m = largeMaster();
    {
        Transaction fill(m.items);
        Table set(m.items, QStringLiteral("Z9HINSET.DB"));
        set.Open();
        if (set.IsEmpty()) {
            Query flags;
            flags.SetDatabaseName(m.items);
            flags.SetSQL(QStringLiteral(
                "update Z9HINMEI.DB set fSetFlg = '1' where fCD between 50001 and 50999"));
            flags.ExecSQL();
            for (int code = 50001; code <= 50999; ++code) {
                for (int row = 1; row <= 10; ++row) {
                    set.Append();
                    set.FieldByName("fCD").SetAsInteger(code);
                    set.FieldByName("fGyo").SetAsInteger(row);
                    set.FieldByName("fHinCD").SetAsInteger(60000 + row);
                    set.FieldByName("fbai").SetAsFloat(1);
                    set.FieldByName("foCD").SetAsInteger(code);
                    set.FieldByName("foHinCD").SetAsInteger(60000 + row);
                    set.FieldByName("fKu1").SetAsInteger(0);
                    set.Post();
                }
            }
        }
        fill.Commit();
    }
    Query empty;
    empty.SetDatabaseName(m.items);
    empty.SetSQL(QStringLiteral("delete from Z9HINMEI.DB where fCD between 89001 and 89999"));
    empty.ExecSQL();
    TFrmHin window;
    window.resize(1000, 700);
    window.ShowPage(TFrmHin::Items);
    window.show();
    QApplication::processEvents();
    bool there = false;
    for (auto _ : state) {
        hin::MoveItemCodes(there ? hin::CodeMove {89001, 89999, 50001, true}
                                 : hin::CodeMove {50001, 50999, 89001, true});
        there = !there;
    }
    state.counters["items"] = 999;
    state.counters["set_rows"] = 9990;
}
BENCHMARK(BM_CodeChangeClass)->Unit(benchmark::kMillisecond)->Iterations(2);

// Raw SQLite: the classification's items and set rows read into a log file, then their codes
// moved by two statements, in one transaction.
void BM_CodeChangeClassBaseline(benchmark::State &state)
{
    LargeMaster &m = largeMaster();
    sqlite3 *db = openRaw(m);
    sqlite3_exec(db, "delete from \"Z9HINMEI.DB\" where fCD between 89001 and 89999", nullptr,
                 nullptr, nullptr);
    bool there = false;
    for (auto _ : state) {
        const int from = there ? 89000 : 50000;
        const int by = there ? -39000 : 39000;
        QFile log(m.work + QStringLiteral("rawlog.dat"));
        log.open(QIODevice::WriteOnly | QIODevice::Truncate);
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        for (const char *sql :
             {"select * from \"Z9HINMEI.DB\" where fCD between ?1 and ?1 + 999",
              "select * from \"Z9HINSET.DB\" where fCD between ?1 and ?1 + 999"}) {
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
            sqlite3_bind_int(st, 1, from);
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    log.write(reinterpret_cast<const char *>(sqlite3_column_blob(st, c)),
                              sqlite3_column_bytes(st, c));
            }
            sqlite3_finalize(st);
        }
        for (const char *sql :
             {"update \"Z9HINMEI.DB\" set fCD = fCD + ?2 where fCD between ?1 and ?1 + 999",
              "update \"Z9HINSET.DB\" set fCD = fCD + ?2, foCD = foCD + ?2 "
              "where fCD between ?1 and ?1 + 999"}) {
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
            sqlite3_bind_int(st, 1, from);
            sqlite3_bind_int(st, 2, by);
            sqlite3_step(st);
            sqlite3_finalize(st);
        }
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        there = !there;
    }
    sqlite3_close(db);
}
BENCHMARK(BM_CodeChangeClassBaseline)->Unit(benchmark::kMillisecond)->Iterations(2);

// ｺｰﾄﾞ変更 of 39,960 items (classifications 1 to 40) onto the empty classifications 41 to 80,
// then its undo on a master of its own: the undo costs at most twice the change (counters in
// seconds; the time is the pair's).
void BM_CodeChangeAndUndo40000(benchmark::State &state)
{
    TFrmDbm *const before = FrmDbm;
    {
        LargeMaster m(39960);
        double change = 0, undo = 0;
        for (auto _ : state) {
            QElapsedTimer clock;
            clock.start();
            hin::MoveItemCodes({1001, 40999, 41001, false});
            change += clock.nsecsElapsed() / 1e9;
            clock.restart();
            hin::UndoItemAction();
            undo += clock.nsecsElapsed() / 1e9;
        }
        state.counters["change_s"] = change / double(state.iterations());
        state.counters["undo_s"] = undo / double(state.iterations());
        state.counters["items"] = 39960;
    }
    FrmDbm = before;
}
BENCHMARK(BM_CodeChangeAndUndo40000)->Unit(benchmark::kMillisecond)->Iterations(1);

// すべて選択 in row-select mode over a master of 30,000 items, all classifications shown: every
// item chosen, its bookmark noted (<= 2 s, the bookmarks counted after), with the window shown.
void BM_SelectAllItems30000(benchmark::State &state)
{
    TFrmDbm *const before = FrmDbm;
    {
        LargeMaster m(30000);
        TFrmHin window;
        window.resize(1000, 700);
        window.ShowPage(TFrmHin::Items);
        window.show();
        QApplication::processEvents();
        window.SetRowSelect(true);
        TZMGrid *grid = window.ItemGrid();
        for (auto _ : state) {
            grid->SelectedRows().Clear();
            window.SelectAllRows();
            QApplication::processEvents(); // the chosen rows painted
        }
        state.counters["rows"] = window.TblHin.RecordCount();
        state.counters["bookmarks"] = grid->SelectedRows().Count();
        if (grid->SelectedRows().Count() != 30000)
            state.SkipWithError("not every item was chosen");
    }
    FrmDbm = before;
}
BENCHMARK(BM_SelectAllItems30000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Raw SQLite: the row keys of the same 30,000 items in code order, kept in a list.
void BM_SelectAllItems30000Baseline(benchmark::State &state)
{
    LargeMaster m(30000);
    sqlite3 *db = openRaw(m);
    std::vector<sqlite3_int64> keys;
    for (auto _ : state) {
        keys.clear();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "select rowid from \"Z9HINMEI.DB\" order by fCD", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
    }
    state.counters["bookmarks"] = double(keys.size());
    sqlite3_close(db);
}
BENCHMARK(BM_SelectAllItems30000Baseline)->Unit(benchmark::kMillisecond)->Iterations(3);

// 品名ﾃｷｽﾄﾌｧｲﾙ入力 of a CSV file of 30,000 items, codes from the file (code, name, unit, price,
// cost, part number), into an empty item master: every value through its field's rule, every
// other number of a new item 0, in one transaction. Every run starts from the empty master
// (emptied untimed) and ends with the items counted.
constexpr int ImportedItems = 30000;

struct ItemFile {
    QByteArray bytes;
    itemtext::ImportOptions options;
};

const ItemFile &itemFile()
{
    static const ItemFile file = [] {
        ItemFile f;
        QString text;
        int written = 0;
        for (int c = 1; c <= 90 && written < ImportedItems; ++c) {
            for (int n = 1; n <= 999 && written < ImportedItems; ++n, ++written) {
                const int code = c * 1000 + n;
                text += QStringLiteral("%1,配管材料 鋼管 %2A,ｍ,%3.25,%4.5,%5-%1\r\n")
                            .arg(code)
                            .arg(n % 200)
                            .arg(100 + n)
                            .arg(80 + n)
                            .arg(QChar(u'A' + written % 26));
            }
        }
        f.bytes = cp932::fromUnicode(text);
        f.options.kind = itemtext::Csv;
        f.options.fileCodes = true;
        int position = 0;
        for (const char *field : {"fCD", "fMei", "fTani", "fTanka", "fGenka", "fHinban"})
            f.options.rows << itemtext::ImportRow {QString::fromLatin1(field), ++position, 0};
        return f;
    }();
    return file;
}

// An item folder of its own with an empty master.
struct ItemFolder {
    QTemporaryDir root;
    QString items = root.path() + QStringLiteral("/items/");
    ItemFolder()
    {
        QDir().mkpath(items);
        for (const char *t : {"Z9HINMEI.DB", "Z9HIMST.DB", "Z9HINSET.DB"})
            Database::CreateTable(items, catalogDef(t));
    }
};

void emptyItems(sqlite3 *db)
{
    sqlite3_exec(db, "delete from \"Z9HINMEI.DB\"", nullptr, nullptr, nullptr);
}

int countItems(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "select count(*) from \"Z9HINMEI.DB\"", -1, &st, nullptr);
    sqlite3_step(st);
    const int n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return n;
}

void BM_ItemTextImport30000(benchmark::State &state)
{
    const ItemFile &file = itemFile();
    ItemFolder folder;
    Table items(folder.items, QStringLiteral("Z9HINMEI.DB"));
    items.Open();
    for (auto _ : state) {
        state.PauseTiming();
        items.Close();
        Query empty;
        empty.SetDatabaseName(folder.items);
        empty.SetSQL(QStringLiteral("delete from Z9HINMEI.DB"));
        empty.ExecSQL();
        items.Open();
        state.ResumeTiming();
        const itemtext::Counts counts = itemtext::Import(file.bytes, file.options, items, nullptr);
        if (counts.posted != ImportedItems)
            state.SkipWithError("the import did not store every item");
    }
    state.counters["items"] = items.RecordCount();
}
BENCHMARK(BM_ItemTextImport30000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Raw SQLite: the same lines split and decoded, each code looked for, each item inserted with
// its values and every other number 0, in one transaction.
void BM_ItemTextImport30000Raw(benchmark::State &state)
{
    const ItemFile &file = itemFile();
    ItemFolder folder;
    sqlite3 *db = bench::openRawLikeProgram(folder.items + Database::FileName());
    QByteArray zeroed;
    for (const FieldDef &field : catalogDef("Z9HINMEI.DB").fields) {
        if (isNumberType(field.type) && field.name != u"fCD" && field.name != u"fTanka"
            && field.name != u"fGenka")
            zeroed += ", " + field.name.toLatin1();
    }
    const QByteArray insertSql
        = "insert into \"Z9HINMEI.DB\" (fCD, fMei, fTani, fTanka, fGenka, fHinban" + zeroed
        + ") values (?1, ?2, ?3, ?4, ?5, ?6" + QByteArray(", 0").repeated(zeroed.count(',')) + ")";
    for (auto _ : state) {
        state.PauseTiming();
        emptyItems(db);
        state.ResumeTiming();
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt *exists = nullptr, *insert = nullptr;
        sqlite3_prepare_v2(db, "select 1 from \"Z9HINMEI.DB\" where fCD = ?1", -1, &exists,
                           nullptr);
        sqlite3_prepare_v2(db, insertSql.constData(), -1, &insert, nullptr);
        for (const QByteArray &record :
             itemtext::Records(file.bytes, file.options.kind, file.options.recordLength)) {
            const QStringList values = cp932::toUnicode(record).split(u',');
            if (values.size() < 6)
                continue;
            const int code = values[0].toInt();
            sqlite3_bind_int(exists, 1, code);
            const bool taken = sqlite3_step(exists) == SQLITE_ROW;
            sqlite3_reset(exists);
            if (taken)
                continue;
            sqlite3_bind_int(insert, 1, code);
            for (int i : {1, 2, 5}) {
                const QByteArray text = values[i].toUtf8();
                sqlite3_bind_text(insert, i + 1, text.constData(), int(text.size()),
                                  SQLITE_TRANSIENT);
            }
            sqlite3_bind_double(insert, 4, values[3].toDouble());
            sqlite3_bind_double(insert, 5, values[4].toDouble());
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(exists);
        sqlite3_finalize(insert);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        if (countItems(db) != ImportedItems)
            state.SkipWithError("the raw run did not store every item");
    }
    state.counters["items"] = countItems(db);
    sqlite3_close(db);
}
BENCHMARK(BM_ItemTextImport30000Raw)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    const bench::Home home;
    QApplication app(argc, argv);
    bench::runBenchmarks(argc, argv);
    theMaster.reset();
    return 0;
}
