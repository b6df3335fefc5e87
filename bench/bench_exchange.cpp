// The construction price book's import (<= 10 s): a 100,000-line CSV file (95,000 lines
// naming items of the master by their external code, 5,000 new ones) into an item master of
// 100,000 items, through the dialog shown with its progress bar; beside raw SQLite doing the
// same work on a copy of the same master (the first item of each external code in
// item-number order, each line's price and name written to it, each new line given the first
// free number of the table's classes, in one transaction). Every run of either side starts
// from the master as it was made (put back untimed) and ends with its master compared with the
// one the program's import leaves, so the runs repeat and each is checked.
#include "BenchSupport.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "exchange/PriceBook.h"
#include "exchange/ui/HinLoadKB.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/text/Cp932.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

namespace {

// Line i of the book names item i's external code, so Updates must not exceed Items. With these
// numbers items 0 to 94,999 are rewritten and the last 5,000 keep their price of 100.
constexpr int Items = 100000;
constexpr int Updates = 95000;
constexpr int Additions = 5000;

// All the data both benchmarks share, built once. The folder strings end in a slash because file
// names are appended to them directly. root is declared first and so destroyed last, after the
// data module whose tables lie below it.
struct Fixture {
    QTemporaryDir root;
    QString work, masters, items, raw, pristine, reference, book;
    std::unique_ptr<TFrmDbm> dbm;

    Fixture()
    {
        work = root.path() + QStringLiteral("/work/");
        masters = root.path() + QStringLiteral("/masters/");
        items = root.path() + QStringLiteral("/items/");
        raw = root.path() + QStringLiteral("/raw/");
        pristine = root.path() + QStringLiteral("/pristine/");
        reference = root.path() + QStringLiteral("/reference/");
        for (const QString &f : {work, masters, items, raw, pristine, reference})
            QDir().mkpath(f);
        for (const char *t : {"Z9drv.DB", "Z9hink.DB", "TaniTbl.db"})
            Database::CreateTable(work, catalogDef(t));
        for (const char *t : {"Z6TANI.DB", "Z7HINCD.DB"})
            Database::CreateTable(masters, catalogDef(t));
        for (const char *t : {"Z9HINMEI.DB", "Z9HIMST.DB", "Z9HINSET.DB"})
            Database::CreateTable(items, catalogDef(t));
        {
            Query insert;
            insert.SetDatabaseName(items);
            insert.SetSQL(QStringLiteral(
                "insert into Z9HINMEI.DB (fCD, fHinban, fMei, fTani, fTanka, fExpCD1) "
                "values (:code, :part, :name, :unit, :price, :ext)"));
            Query classes;
            classes.SetDatabaseName(items);
            classes.SetSQL(QStringLiteral(
                "insert into Z9HIMST.DB (fCD, fHinsyu, fMei) values (:code, :kind, :name)"));
            // One transaction holds the 10 classes and the 100,000 items. Without it SQLite would
            // commit each insert by itself, and the setup would take far longer.
            Transaction fill(items);
            for (int c = 1; c <= 10; ++c) {
                classes.ParamByName(QStringLiteral("code")).SetAsInteger(c);
                classes.ParamByName(QStringLiteral("kind")).SetAsInteger(100);
                classes.ParamByName(QStringLiteral("name"))
                    .SetAsString(QStringLiteral("分類%1").arg(c));
                classes.ExecSQL();
            }
            // The master's items stand after the free classes 1 to 10.
            for (int i = 0; i < Items; ++i) {
                // Each class holds the numbers 1 to 999, so no item number ends in 000: i = 0
                // gives 11001, i = 998 gives 11999, i = 999 gives 12001 and the last, i = 99,999,
                // gives 111100.
                const int code = (11 + i / 999) * 1000 + i % 999 + 1;
                insert.ParamByName(QStringLiteral("code")).SetAsInteger(code);
                insert.ParamByName(QStringLiteral("part"))
                    .SetAsString(QStringLiteral("P%1").arg(i, 6, 10, QChar(u'0')));
                insert.ParamByName(QStringLiteral("name"))
                    .SetAsString(QStringLiteral("配管材料 鋼管 %1A").arg(i % 200));
                insert.ParamByName(QStringLiteral("unit")).SetAsString(QStringLiteral("ｍ"));
                insert.ParamByName(QStringLiteral("price")).SetAsFloat(100);
                // Padding to eight digits makes every code ten characters long and unique: item 42
                // has 9900000042. The book's update lines build their codes in the same way and
                // must stay in step with this.
                insert.ParamByName(QStringLiteral("ext"))
                    .SetAsString(QStringLiteral("99%1").arg(i, 8, 10, QChar(u'0')));
                insert.ExecSQL();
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

        // The book: a header of 12 items, the updates, then the new lines.
        QByteArray text = "header,1,2,3,4,5,6,7,8,9,10,11\r\n";
        // Prices run from 12345 to 13344 and so differ from the 100 in the master: every update
        // line changes its row, and one left out shows in the comparison.
        for (int i = 0; i < Updates; ++i)
            text += cp932::fromUnicode(
                QStringLiteral("99%1,異形棒鋼,SD295-D%2,x,x,x,3,x,x,%3,x,x\r\n")
                    .arg(i, 8, 10, QChar(u'0'))
                    .arg(i % 50)
                    .arg(12345 + i % 1000));
        // The prefix 12 keeps these codes apart from the master's, which begin with 99, so each
        // line is an addition. No code occurs twice, which lets the raw run leave its lookup table
        // as it is after an insert.
        for (int i = 0; i < Additions; ++i)
            text += cp932::fromUnicode(QStringLiteral("12%1,新品,規格%2,x,x,x,3,x,x,%3,x,x\r\n")
                                           .arg(i, 8, 10, QChar(u'0'))
                                           .arg(i)
                                           .arg(500 + i));
        book = root.path() + QStringLiteral("/book.csv");
        QFile f(book);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        f.close();
        // Taken after the fill is committed and before any import can touch the items folder. The
        // raw and reference folders are still empty here; they get their tables later through
        // CopyTables.
        Database::BackupFolder(items, pristine); // the state every run starts from

        dbm = std::make_unique<TFrmDbm>();
        FrmDbm = dbm.get();
        dbm->PointAtFolders(work, masters, items);
        dbm->TblDrv.Open();
        // The settings lie beside the item master but are no table, so putting the master back
        // between runs leaves them in place. The file is closed when the constructor ends, before
        // the first dialog is made.
        QFile::remove(items + QStringLiteral("hinload_KB.dat"));
        QFile settings(items + QStringLiteral("hinload_KB.dat"));
        settings.open(QIODevice::WriteOnly);
        settings.write(cp932::fromUnicode(
            pricebook::SettingsLines(
                {0, 0, 0, {}, {pricebook::MakeRow("12", "0", "0", "12", "99", "99", "1", "10")}})
                .join(QStringLiteral("\r\n"))
            + QStringLiteral("\r\n")));
    }
    ~Fixture()
    {
        // FrmDbm stays set while the data module is being destroyed and is cleared only
        // afterwards, so it never points at a module already gone.
        dbm.reset();
        FrmDbm = nullptr;
    }
};

std::unique_ptr<Fixture> theFixture;

const QStringList MasterTables {QStringLiteral("Z9HINMEI.DB"), QStringLiteral("Z9HIMST.DB"),
                                QStringLiteral("Z9HINSET.DB")};

// Rows of the item master that one folder holds and the other not, both ways.
int differingItems(const QString &one, const QString &other)
{
    // Except compares whole rows and treats two nulls as equal. A row that differs in one field
    // counts twice, once from each side: a single wrong price gives 2, equal masters give 0.
    sqlite3 *db = bench::openRawLikeProgram(one + Database::FileName());
    const QByteArray attach
        = "attach database '" + (other + Database::FileName()).toLocal8Bit() + "' as run";
    sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
    sqlite3_stmt *count = nullptr;
    sqlite3_prepare_v2(db,
                       "select (select count(*) from (select * from main.\"Z9HINMEI.DB\" except "
                       "select * from run.\"Z9HINMEI.DB\")) + (select count(*) from (select * "
                       "from run.\"Z9HINMEI.DB\" except select * from main.\"Z9HINMEI.DB\"))",
                       -1, &count, nullptr);
    // A failed attach or prepare ends here as -1. The callers test for anything but 0, so a
    // comparison that could not be made also fails the run.
    const int differing = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
    sqlite3_finalize(count);
    sqlite3_close(db);
    return differing;
}

Fixture &fixture()
{
    // Built on first use. Both benchmarks ask for it ahead of their timed loop, so the building is
    // in no measurement.
    if (!theFixture)
        theFixture = std::make_unique<Fixture>();
    return *theFixture;
}

// The master of a folder as it was made.
void putBackMaster(const QString &folder)
{
    Database::CopyTables(fixture().pristine, folder, MasterTables);
    // Done here, ahead of either side's timer, so that letting go of the connections the copy
    // leaves unused is not charged to the run.
    Database::DropUnusedConnections();
}

// The program's import through its dialog, from the master as it was made; returns its time
// and whether it did the work.
double importOnce(benchmark::State &state)
{
    Fixture &f = fixture();
    putBackMaster(f.items);
    TFrLoadKB dialog;
    // The window is shown and its pending events are handled before the timer starts, so its first
    // painting is not counted as import time.
    dialog.show();
    QApplication::processEvents();
    dialog.ChooseFile(f.book);
    QElapsedTimer timer;
    timer.start();
    // click() calls the button's handler directly and returns when it is done, so the timer spans
    // the handler and the counts can be read right after. The button is found by its object name,
    // which must stay the same in the dialog.
    dialog.findChild<QPushButton *>(QStringLiteral("BtAdd"))->click();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const pricebook::Counts &counts = dialog.LastCounts();
    if (counts.updated != Updates || counts.added != Additions)
        state.SkipWithError("the run did not do the work");
    return seconds;
}

// The master the program's import leaves: made by an import of its own (untimed) the first
// time a benchmark asks.
const QString &referenceMaster(benchmark::State &state)
{
    // Static, so the reference outlives a single benchmark function: later repetitions and the
    // other benchmark reuse it, and either benchmark can be run alone through a filter.
    static bool made = false;
    Fixture &f = fixture();
    if (!made) {
        importOnce(state);
        Database::CopyTables(f.items, f.reference, MasterTables);
        Database::DropUnusedConnections();
        made = true;
    }
    return f.reference;
}

void BM_ConstructionPriceBookImport(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString &reference = referenceMaster(state);
    for (auto _ : state) {
        state.SetIterationTime(importOnce(state));
        if (differingItems(f.items, reference) != 0)
            state.SkipWithError("the import left another item master than before");
    }
}
// The reported time is the one given to SetIterationTime, so restoring and comparing the master
// stay out of it. Each repetition is one whole import.
BENCHMARK(BM_ConstructionPriceBookImport)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

// Raw SQLite on the copy: the same lookups, updates and additions, the lines split as the
// import splits them.
void BM_ConstructionPriceBookImportRaw(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString &reference = referenceMaster(state);
    for (auto _ : state) {
        state.PauseTiming();
        putBackMaster(f.raw);
        state.ResumeTiming();
        // The span runs from opening the database to closing it, with the reading of the book and
        // the commit inside.
        QElapsedTimer timer;
        timer.start();
        sqlite3 *db = bench::openRawLikeProgram(f.raw + Database::FileName());
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        QHash<QString, int> byCode;
        sqlite3_stmt *scan = nullptr;
        sqlite3_prepare_v2(db, "select fExpCD1, fCD from \"Z9HINMEI.DB\" order by fHinban, fCD", -1,
                           &scan, nullptr);
        while (sqlite3_step(scan) == SQLITE_ROW) {
            const QString code
                = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(scan, 0)));
            // The rows come in fHinban, fCD order, so keeping the first one seen gives each code
            // its lowest item in that order.
            if (!byCode.contains(code))
                byCode.insert(code, sqlite3_column_int(scan, 1));
        }
        sqlite3_finalize(scan);
        sqlite3_stmt *update = nullptr, *exists = nullptr, *insert = nullptr;
        sqlite3_prepare_v2(db, "update \"Z9HINMEI.DB\" set fTanka = ?1, fMei = ?2 where fCD = ?3",
                           -1, &update, nullptr);
        sqlite3_stmt *classExists = nullptr;
        sqlite3_prepare_v2(db, "select 1 from \"Z9HINMEI.DB\" where fCD = ?1", -1, &exists,
                           nullptr);
        sqlite3_prepare_v2(db, "select 1 from \"Z9HIMST.DB\" where fCD = ?1", -1, &classExists,
                           nullptr);
        // A new item as the import stores it: its other number fields 0, fColor empty.
        QByteArray zeroed;
        // The comparison takes in every column, so a null where the import stores 0 would count as
        // a difference. Each name is added with a leading comma, and the number of commas then
        // tells how many zeros the insert needs: ", a, b" gives ", 0, 0".
        for (const FieldDef &field : catalogDef("Z9HINMEI.DB").fields) {
            if (isNumberType(field.type) && field.name != u"fCD" && field.name != u"fTanka"
                && field.name != u"fColor")
                zeroed += ", " + field.name.toLatin1();
        }
        const QByteArray insertSql = "insert into \"Z9HINMEI.DB\" (fCD, fMei, fExpCD1, fTanka"
            + zeroed + ") values (?1, ?2, ?3, ?4" + QByteArray(", 0").repeated(zeroed.count(','))
            + ")";
        sqlite3_prepare_v2(db, insertSql.constData(), -1, &insert, nullptr);
        QFile file(f.book);
        file.open(QIODevice::ReadOnly);
        const QList<QByteArray> lines = file.readAll().split('\n');
        // The search goes on from the last number given, as all below it are taken. The 5,000
        // additions fill 1001 to 1999 and so on through class 5, 4,995 numbers in all, and end
        // with 6001 to 6005.
        int next = 1001;
        int updated = 0, added = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray raw = lines[i];
            if (raw.endsWith('\r'))
                raw.chop(1);
            if (raw.isEmpty())
                continue;
            const pricebook::Line line
                = pricebook::ReadLine(raw, pricebook::Layout::CsvLong, QStringLiteral("_"));
            const QByteArray name = line.name.toUtf8();
            if (const auto found = byCode.constFind(line.code); found != byCode.cend()) {
                sqlite3_bind_double(update, 1, line.price.toDouble());
                sqlite3_bind_text(update, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int(update, 3, *found);
                sqlite3_step(update);
                sqlite3_reset(update);
                ++updated;
                continue;
            }
            // Only the cost of the class lookup matters here; its result is not used. The class is
            // the number without its last three digits: 1999 belongs to class 1.
            sqlite3_bind_int(classExists, 1, next / 1000);
            sqlite3_step(classExists);
            sqlite3_reset(classExists);
            for (;; ++next) {
                // The continue still runs the loop's increment, so 2000 is passed over and 2001
                // tried next.
                if (next % 1000 == 0)
                    continue;
                sqlite3_bind_int(exists, 1, next);
                const bool taken = sqlite3_step(exists) == SQLITE_ROW;
                sqlite3_reset(exists);
                if (!taken)
                    break;
            }
            const QByteArray code = line.code.toUtf8();
            sqlite3_bind_int(insert, 1, next);
            sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 4, line.price.toDouble());
            sqlite3_step(insert);
            sqlite3_reset(insert);
            ++added;
        }
        // Statements are finalized before the close, since sqlite3_close refuses a connection that
        // still has some and would leave it open.
        for (sqlite3_stmt *st : {update, exists, classExists, insert})
            sqlite3_finalize(st);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (updated != Updates || added != Additions)
            state.SkipWithError("the raw run did not do the work");
        else if (differingItems(f.raw, reference) != 0)
            state.SkipWithError("the two runs left different item masters");
    }
}
BENCHMARK(BM_ConstructionPriceBookImportRaw)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    bench::Home home;
    QApplication app(argc, argv);
    bench::runBenchmarks(argc, argv);
    // The fixture is a global and would otherwise live until after main, when the QApplication is
    // gone. It is released here while the application still exists.
    theFixture.reset();
    return 0;
}
