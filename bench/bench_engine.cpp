// The estimate engine on an estimate of 5,000 lines in 200 levels: the full recalculation, and
// one changed line carried up through five levels to the cover. The full recalculation of
// every line (RecalcLevel) runs from stored amounts that are all wrong, against raw SQLite doing
// the same work: reading every line, computing its amounts and rewriting it, summing each level
// from the bottom into its record and its level row, and the cover.

#include "BenchSupport.h"

#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "files/Zmio7.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace {

// Everything is filed under this one key, which is why spoil() and the totals loop below can touch
// whole tables without filtering by estimate.
const QString Key = QStringLiteral("FrmMis");
constexpr int Levels = 200;
constexpr int LinesPerLevel = 25;
constexpr int TopLevelChildren = 40; // level n hangs under n - 40: five levels deep

// Level 0 maps to itself, so loops over children start at 1. A parent's number is lower than its
// child's: 200 gives 160, then 120, 80, 40 and 0. The constructor and the recursion of the raw
// baseline both depend on that.
int parentOf(int level)
{
    return level <= TopLevelChildren ? 0 : level - TopLevelChildren;
}

// The work folder with one estimate, and the data module on it.
struct Estimate {
    QTemporaryDir dir;
    // Declared after dir, so it is destroyed first and the data module is gone before the
    // temporary folder is removed.
    std::unique_ptr<TFrmDbm> dbm;

    Estimate()
    {
        const QString folder = dir.path();
        for (const char *name : {"Z9KENMEI.DB", "Z9MEISAI.DB", "Z9KBN.DB", "Z9drv.DB", "Z9KIS.DB",
                                 "Z9memo.db", "Z7Grid.DB"})
            Database::CreateTable(folder, catalogDef(name));
        Database::DropUnusedConnections();
        dbm = std::make_unique<TFrmDbm>();
        // The global is a plain pointer and ownership stays with dbm. It has to be set because
        // lineChangeInOrder() hands *FrmDbm to the backup.
        FrmDbm = dbm.get();
        BackupDir = folder + QStringLiteral("/BACKUP/");
        QDir().mkpath(BackupDir);
        // Must come before fill(), which opens the module's tables and needs them to lie in the
        // temporary folder.
        dbm->PointAtFolders(folder, folder, folder);
        fill();
        dbm->TblDrv.Open(); // open for the whole run, as after the start-up
        // Counting down takes children before parents, since a child has the higher number: level
        // 200 is summed before 160, whose level row stands for it. Within a level the sum lines
        // come first, because their amounts go into the level's total.
        for (int level = Levels; level >= 0; --level) {
            dbm->RecalcSumLines(Key, level);
            dbm->SumLevel(Key, level);
        }
    }

    void fill()
    {
        // One transaction spans the inserts of all tables, about 5,250 rows, instead of a commit
        // per posted row.
        Transaction tx(dbm->TblKen);
        Table &drv = dbm->TblDrv;
        drv.Open();
        drv.Append();
        drv.FieldByName(QStringLiteral("fGSyori")).SetAsString(QStringLiteral("1"));
        drv.Post();
        drv.Close();

        Table &ken = dbm->TblKen;
        ken.Open();
        ken.Append();
        ken.FieldByName(QStringLiteral("fMisNo")).SetAsString(Key);
        ken.FieldByName(QStringLiteral("fKinHa")).SetAsInteger(1);
        ken.FieldByName(QStringLiteral("fZRitsu")).SetAsInteger(10);
        ken.FieldByName(QStringLiteral("fZHasu")).SetAsString(QStringLiteral("1"));
        ken.Post();

        Table &kbn = dbm->TblKbn;
        kbn.Open();
        for (int level = 0; level <= Levels; ++level) {
            kbn.Append();
            kbn.FieldByName(QStringLiteral("fMisNo")).SetAsString(Key);
            kbn.FieldByName(QStringLiteral("fKouNo")).SetAsInteger(level);
            kbn.FieldByName(QStringLiteral("fOKouNo")).SetAsInteger(parentOf(level));
            kbn.FieldByName(QStringLiteral("fFLG")).SetAsInteger(1);
            kbn.Post();
        }

        Table &mei = dbm->TblMei;
        mei.Open();
        auto addLine = [&](int level, int row, const QString &code, int kind) {
            mei.Append();
            mei.FieldByName(QStringLiteral("fMisNo")).SetAsString(Key);
            mei.FieldByName(QStringLiteral("fKouNo")).SetAsInteger(level);
            mei.FieldByName(QStringLiteral("fGyoNo")).SetAsInteger(row);
            mei.FieldByName(QStringLiteral("fHinCD")).SetAsString(code);
            mei.FieldByName(QStringLiteral("fGyoKu")).SetAsInteger(kind);
        };
        // Level 0 holds the level rows of levels 1 to 40 and ten items; every other level its
        // level row (when it has a child), 21 or 22 items, a subtotal and a tax line.
        for (int level = 0; level <= Levels; ++level) {
            int row = 0;
            for (int child = 1; child <= Levels; ++child) {
                // Level 0 finds children 1 to 40, level 1 finds 41, and levels 161 to 200 find
                // none.
                if (parentOf(child) != level || child == level)
                    continue;
                // The code of a level row is the child's number. The raw baseline takes codes 1 to
                // 999 as such references, so the item code 1001 and the sum line codes 91001 and
                // 91002 must stay above that range.
                addLine(level, ++row, QString::number(child), 0);
                // A quantity of 2 doubles a total at each step up, so one unit added in level 200
                // weighs 32 at level 0 (2 to the fifth), before the tax lines add their share.
                mei.FieldByName(QStringLiteral("fMSu")).SetAsString(QStringLiteral("2"));
                mei.FieldByName(QStringLiteral("fGSu")).SetAsString(QStringLiteral("2"));
                mei.Post();
            }
            // A level with a child has used one row and gets 22 items, a level without one gets
            // 23. With the two sum lines each level above 0 has 25 lines; level 0 has 40 + 10 =
            // 50, which makes 5,050 lines in all.
            const int items = level == 0 ? 10 : LinesPerLevel - 2 - row;
            for (int i = 0; i < items; ++i) {
                addLine(level, ++row, QStringLiteral("1001"), 0);
                mei.FieldByName(QStringLiteral("fHinsyu")).SetAsInteger(100);
                mei.FieldByName(QStringLiteral("fMSu")).SetAsString(QStringLiteral("3"));
                mei.FieldByName(QStringLiteral("fGSu")).SetAsString(QStringLiteral("3"));
                // The half in the price makes each item amount end in .5 before rounding: 3 ×
                // 1000.5 = 3001.5, which becomes 3002. The rounding step therefore has an effect
                // on every item line.
                mei.FieldByName(QStringLiteral("fMTan"))
                    .SetAsString(QString::number(1000 + i) + QStringLiteral(".5"));
                mei.FieldByName(QStringLiteral("fMGen")).SetAsString(QString::number(800 + i));
                // This is a starting value, not quantity times price: the first item stores 1000
                // where the recalculation of the raw baseline gives 3002.
                mei.FieldByName(QStringLiteral("fKin")).SetAsString(QString::number(1000 + i));
                mei.FieldByName(QStringLiteral("fGen")).SetAsFloat(800 + i);
                mei.FieldByName(QStringLiteral("fZai")).SetAsFloat(1000 + i);
                mei.FieldByName(QStringLiteral("fKake")).SetAsFloat(0.25);
                // Agrees with the quantity and the rate above: 3 × 0.25 = 0.75.
                mei.FieldByName(QStringLiteral("fBuKin")).SetAsFloat(0.75);
                mei.Post();
            }
            if (level == 0)
                continue;
            // Taken before the sum lines are added, so that both end their range at the last item
            // row. With 23 rows before them they stand on rows 24 and 25, and both store 1 and 23.
            const int last = row;
            addLine(level, ++row, QStringLiteral("91001"), 5);
            mei.FieldByName(QStringLiteral("fMSu")).SetAsString(QStringLiteral("1"));
            mei.FieldByName(QStringLiteral("fGSu")).SetAsString(QString::number(last));
            mei.Post();
            addLine(level, ++row, QStringLiteral("91002"), 4);
            mei.FieldByName(QStringLiteral("fMSu")).SetAsString(QStringLiteral("1"));
            mei.FieldByName(QStringLiteral("fGSu")).SetAsString(QString::number(last));
            mei.Post();
        }
        tx.Commit();
        mei.Close();
        kbn.Close();
        ken.Close();
    }

    // A connection of raw SQLite on the same folder, opened as the program opens its work
    // folder.
    sqlite3 *raw()
    {
        // Opened at the first call and kept for later ones. Both benchmarks that use it make that
        // call outside their timed part, so opening the connection is not measured.
        if (!raw_)
            raw_ = bench::openRawLikeProgram(dir.path() + "/" + Database::FileName());
        return raw_;
    }
    sqlite3 *raw_ = nullptr;

    // Every stored amount and total wrong, so that each run writes every line and level.
    void spoil(int n)
    {
        // The statements run in one transaction, so the program's own connection sees the spoiled
        // state as a whole once it is committed. fKin of a line is written in quotes because
        // fill() stores it as text too, while fGen is a number.
        const QByteArray sql = QByteArrayLiteral("BEGIN;UPDATE \"Z9MEISAI.DB\" SET fKin='")
            + QByteArray::number(n) + QByteArrayLiteral("', fGen=") + QByteArray::number(n)
            + QByteArrayLiteral(", fSouKin=1, fZai=1, fMasTan=1, fBuKin=1;"
                                "UPDATE \"Z9KBN.DB\" SET fTKin=1, fTGen=1;"
                                "UPDATE \"Z9KENMEI.DB\" SET fKin=1;COMMIT;");
        sqlite3_exec(raw(), sql.constData(), nullptr, nullptr, nullptr);
    }
};

Estimate &estimate()
{
    // Built at the first call, from inside a benchmark, when main() has already set up the
    // application object. A global object would be built before main(). The benchmarks share this
    // one estimate, so each starts from what the one before it left.
    static Estimate e;
    return e;
}

// Nothing is disturbed between runs, so from the second run on the recalculation starts from the
// totals the previous run left. The next benchmark is its counterpart with totals that are off.
void BM_RecalcEstimate(benchmark::State &state)
{
    TFrmDbm &dbm = *estimate().dbm;
    for (auto _ : state)
        dbm.RecalcEstimate(Key, 0);
}
BENCHMARK(BM_RecalcEstimate)->Unit(benchmark::kMillisecond);

// Every level's stored totals are off before each run, so the recalculation writes them all.
void BM_RecalcEstimateRewritingEveryLevel(benchmark::State &state)
{
    TFrmDbm &dbm = *estimate().dbm;
    double offset = 1;
    for (auto _ : state) {
        state.PauseTiming();
        {
            // The inner block ends the life of the transaction before the clock starts again, so
            // neither the edits nor their commit are counted.
            Transaction tx(dbm.TblKbn);
            dbm.TblKbn.Open();
            for (dbm.TblKbn.First(); !dbm.TblKbn.Eof(); dbm.TblKbn.Next()) {
                dbm.TblKbn.Edit();
                dbm.TblKbn.FieldByName(QStringLiteral("fTKin")).SetAsFloat(offset);
                dbm.TblKbn.Post();
            }
            dbm.TblKbn.Close();
            tx.Commit();
            // Moves the wrong total on by one, so that successive runs do not store the same
            // number.
            offset += 1;
        }
        state.ResumeTiming();
        dbm.RecalcEstimate(Key, 0);
    }
}
BENCHMARK(BM_RecalcEstimateRewritingEveryLevel)->Unit(benchmark::kMillisecond);

// A window posts a new amount on row 5 of the level.
void changeLine(TFrmDbm &dbm, int level, int amount)
{
    dbm.TblMei.Open();
    // The values follow the key order estimate, level, row. The level must have a row 5; in level
    // 200, the one used here, rows 1 to 23 are items, so this is an ordinary item and not a level
    // row or sum line.
    dbm.TblMei.FindKey({Key, level, 5});
    dbm.TblMei.Edit();
    dbm.TblMei.FieldByName(QStringLiteral("fKin")).SetAsString(QString::number(amount));
    dbm.TblMei.Post();
    dbm.TblMei.Close();
}

// A line of a level five levels deep changes; the level is summed and carried up.
void BM_SumLevelFiveLevelsDeep(benchmark::State &state)
{
    TFrmDbm &dbm = *estimate().dbm;
    const int level = Levels; // 200 → 160 → 120 → 80 → 40 → 0
    int amount = 5000;
    for (auto _ : state) {
        state.PauseTiming();
        // The increment comes first, so the runs post 5001, 5002 and so on, and each SumLevel has
        // a different sum to carry up.
        changeLine(dbm, level, ++amount);
        state.ResumeTiming();
        dbm.SumLevel(Key, level);
    }
}
BENCHMARK(BM_SumLevelFiveLevelsDeep)->Unit(benchmark::kMicrosecond);

// The same with the whole order a window runs after posting the line; with backup, the
// automatic backup of the estimate written last, as the window does.
void lineChangeInOrder(benchmark::State &state, bool backup)
{
    TFrmDbm &dbm = *estimate().dbm;
    const int level = Levels;
    int amount = 5000;
    zmio::EstimateWindowContext window;
    window.backupName = QStringLiteral("見積 1214_101500");
    for (auto _ : state) {
        state.PauseTiming();
        changeLine(dbm, level, ++amount);
        state.ResumeTiming();
        // The order matters: the lines first, then the sum lines that add them up, then the level
        // total that includes the tax line. The backup comes after these steps so that it writes
        // the settled amounts.
        dbm.RecalcLevelLines(Key, level, 0, TFrmDbm::FormulaLines::AfterEdit);
        dbm.RecalcSumLines(Key, level);
        dbm.SumLevel(Key, level);
        if (backup)
            zmio::BackupEstimate(*FrmDbm, Key, window);
    }
}

// Differs from BM_PostedLineFullOrder by the backup alone, so the gap between the two results is
// what the backup costs.
void BM_LineChangeFiveLevelsDeep(benchmark::State &state)
{
    lineChangeInOrder(state, false);
}
BENCHMARK(BM_LineChangeFiveLevelsDeep)->Unit(benchmark::kMicrosecond);

void BM_PostedLineFullOrder(benchmark::State &state)
{
    lineChangeInOrder(state, true);
}
BENCHMARK(BM_PostedLineFullOrder)->Unit(benchmark::kMicrosecond);

// Starts from the same spoiled state as BM_RecalcLevelRawSqlite, prepared while the clock is
// stopped, which makes the two times comparable.
void BM_RecalcLevel(benchmark::State &state)
{
    Estimate &e = estimate();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        e.spoil(++n);
        state.ResumeTiming();
        e.dbm->RecalcLevel(Key, 0, 1, 0);
    }
}
BENCHMARK(BM_RecalcLevel)->Unit(benchmark::kMillisecond);

// ---- The baseline: the same work by hand in raw SQLite

double roundHalfUp(double v)
{
    // Halves go away from zero on both sides: 3001.5 gives 3002 and -2.5 gives -3. Without the
    // negative branch, floor(-2.5 + 0.5) would give -2.
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

// One line held in memory between the read and the write. The second group of numbers is filled
// from the stored row, the last group by the calculation.
struct RawLine {
    sqlite3_int64 rowid;
    int level, row, kind, code;
    double mSu, gSu, mTan, mGen, kake, first, last;
    double kin, gen, souTan, souKin, buKin, buGen;
};

void BM_RecalcLevelRawSqlite(benchmark::State &state)
{
    Estimate &e = estimate();
    sqlite3 *db = e.raw();
    sqlite3_stmt *select = nullptr;
    // The order by level and row leaves each level's vector sorted by row, which the sum lines
    // need: the rows above them must have been calculated already. The rowid is the key for
    // writing the line back.
    sqlite3_prepare_v2(db,
                       "SELECT rowid, fKouNo, fGyoNo, fGyoKu, fHinCD, fMSu, fGSu, fMTan, fMGen, "
                       "fKake FROM \"Z9MEISAI.DB\" WHERE fMisNo=?1 ORDER BY fKouNo, fGyoNo",
                       -1, &select, nullptr);
    sqlite3_stmt *update = nullptr;
    sqlite3_prepare_v2(db,
                       "UPDATE \"Z9MEISAI.DB\" SET fKin=?2, fGen=?3, fSouTan=?4, fSouKin=?5, "
                       "fZai=?6, fZGen=?7, fBuKin=?8, fBuGen=?9, fMTan=?10, fMGen=?11, "
                       "fMasTan=?12 WHERE rowid=?1",
                       -1, &update, nullptr);
    sqlite3_stmt *levelUpdate = nullptr;
    sqlite3_prepare_v2(db,
                       "UPDATE \"Z9KBN.DB\" SET fTKin=?3, fTGen=?4, fTZai=?5, fTZGen=?6, "
                       "fTSouKin=?7, fTKake1=?8 WHERE fMisNo=?1 AND fKouNo=?2",
                       -1, &levelUpdate, nullptr);
    sqlite3_stmt *coverUpdate = nullptr;
    sqlite3_prepare_v2(db,
                       "UPDATE \"Z9KENMEI.DB\" SET fKin=?2, fGenka=?3, fZai=?4, fZGen=?5, "
                       "fSouKin=?6, fBuKin=?7 WHERE fMisNo=?1",
                       -1, &coverUpdate, nullptr);
    const QByteArray key = Key.toUtf8();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        e.spoil(++n);
        state.ResumeTiming();
        // The updates of a run share one transaction, and the COMMIT at the end lies in the timed
        // part, so the cost of making them durable is counted.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        std::map<int, std::vector<RawLine>> levels;
        sqlite3_bind_text(select, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        while (sqlite3_step(select) == SQLITE_ROW) {
            // The braces zero the calculated fields. A sum line sets nothing but its amount, so
            // its cost and the other results are written as 0.
            RawLine l {};
            l.rowid = sqlite3_column_int64(select, 0);
            l.level = sqlite3_column_int(select, 1);
            l.row = sqlite3_column_int(select, 2);
            l.kind = sqlite3_column_int(select, 3);
            // Needs a code on every line, as fill() gives it; the number lambda below, by
            // contrast, turns a null column into 0.
            l.code = atoi(reinterpret_cast<const char *>(sqlite3_column_text(select, 4)));
            auto number = [&](int c) {
                const unsigned char *t = sqlite3_column_text(select, c);
                return t ? atof(reinterpret_cast<const char *>(t)) : 0.0;
            };
            l.mSu = number(5);
            l.gSu = number(6);
            l.mTan = number(7);
            l.mGen = number(8);
            l.kake = sqlite3_column_double(select, 9);
            levels[l.level].push_back(l);
        }
        // Ends the read before the updates start and lets the statement be bound and run again in
        // the next iteration.
        sqlite3_reset(select);
        struct Sums {
            double kin = 0, gen = 0, souKin = 0, kake = 0;
        };
        std::map<int, Sums> sums;
        auto write = [&](const RawLine &l, double masTan) {
            sqlite3_bind_int64(update, 1, l.rowid);
            const QByteArray kin = QByteArray::number(l.kin);
            // SQLite takes its own copy here because the buffer dies with this call while the
            // binding stays on the statement. The estimate key can be bound as static, since it
            // outlives the loop.
            sqlite3_bind_text(update, 2, kin.constData(), int(kin.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(update, 3, l.gen);
            sqlite3_bind_double(update, 4, l.souTan);
            sqlite3_bind_double(update, 5, l.souKin);
            sqlite3_bind_double(update, 6, l.kin);
            sqlite3_bind_double(update, 7, l.gen);
            sqlite3_bind_double(update, 8, l.buKin);
            sqlite3_bind_double(update, 9, l.buGen);
            const QByteArray mTan = QByteArray::number(l.mTan);
            const QByteArray mGen = QByteArray::number(l.mGen);
            sqlite3_bind_text(update, 10, mTan.constData(), int(mTan.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(update, 11, mGen.constData(), int(mGen.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(update, 12, masTan);
            sqlite3_step(update);
            sqlite3_reset(update);
        };
        // Depth first: the level rows of a level wait for their levels.
        std::function<void(int)> recalc = [&](int level) {
            Sums s;
            // The reference stays valid while the recursion looks up other levels, because a
            // std::map does not move its entries.
            auto &lines = levels[level];
            for (RawLine &l : lines) {
                double masTan = 0;
                if (l.code >= 1 && l.code <= 999) {
                    // The child's sums must exist before the next line reads them. The recursion
                    // ends because children have higher numbers than their parent; a level that
                    // referred to itself or to a level above it would never finish.
                    recalc(l.code);
                    const Sums &sub = sums[l.code];
                    l.mTan = sub.kin;
                    l.mGen = sub.gen;
                    l.souTan = sub.souKin;
                    // With the filled prices level 200 sums to 76786, so its row in level 160
                    // becomes 2 × 76786 = 153572.
                    l.kin = roundHalfUp(l.mSu * sub.kin);
                    l.gen = roundHalfUp(l.gSu * sub.gen);
                    l.souKin = roundHalfUp(l.mSu * sub.souKin);
                    l.buKin = l.mSu * sub.kake;
                    l.buGen = l.gSu * sub.kake;
                    masTan = l.buKin;
                } else if (l.kind == 0) {
                    // Rounds the price plus ten percent to one decimal place before the quantity
                    // is applied, so the amount below is built on the rounded unit price.
                    l.souTan = std::round(l.mTan * 1.1 * 10) / 10;
                    l.kin = roundHalfUp(l.mSu * l.mTan);
                    l.gen = roundHalfUp(l.gSu * l.mGen);
                    l.souKin = roundHalfUp(l.mSu * l.souTan);
                    l.buKin = l.mSu * l.kake;
                    l.buGen = l.gSu * l.kake;
                    masTan = l.buKin;
                } else {
                    // Sum lines over their range (the rows before them in this layout).
                    double base = 0;
                    // Kinds 4 and up are left out so that one sum line does not enter the base of
                    // another. For the 23 items of level 200 the base is 69805.
                    for (const RawLine &o : lines)
                        if (o.row < l.row && o.kind < 4)
                            base += o.kin;
                    // Kind 4 is a tenth of the base, rounded: 69805 gives 6980.5 and then 6981.
                    l.kin = l.kind == 4 ? roundHalfUp(base * 0.1) : base;
                    if (l.kind == 5)
                        for (const RawLine &o : lines)
                            if (o.kind == 4)
                                l.kin += o.kin;
                }
                write(l, masTan);
                // Kind 5 repeats amounts already counted and would double them. Kind 4 does count,
                // so level 200 comes to 69805 + 6981 = 76786.
                if (l.kind < 5) {
                    s.kin += l.kin;
                    s.gen += l.gen;
                    s.souKin += l.souKin;
                    s.kake += l.buKin;
                }
            }
            sums[level] = s;
            sqlite3_stmt *st = level == 0 ? coverUpdate : levelUpdate;
            sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_STATIC);
            // Both statements take the same six values in the same order, but the level update has
            // the level number as its second parameter. Its values therefore start at 3, those of
            // the cover at 2.
            int i = 2;
            if (level != 0)
                sqlite3_bind_int(st, i++, level);
            for (double v : {s.kin, s.gen, s.kin, s.gen, s.souKin, s.kake})
                sqlite3_bind_double(st, i++, v);
            sqlite3_step(st);
            sqlite3_reset(st);
        };
        recalc(0);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // The statements belong to this call and are released here; the connection stays open with the
    // shared estimate.
    sqlite3_finalize(select);
    sqlite3_finalize(update);
    sqlite3_finalize(levelUpdate);
    sqlite3_finalize(coverUpdate);
}
BENCHMARK(BM_RecalcLevelRawSqlite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const bench::Home home;
    // Must exist before the benchmarks run, since the first of them builds the shared estimate.
    QCoreApplication app(argc, argv);
    bench::runBenchmarks(argc, argv);
    return 0;
}
