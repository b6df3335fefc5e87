// The estimate engine on an estimate of 5,000 lines in 200 levels: the full recalculation, and
// one changed line carried up through five levels to the cover.

#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "files/Zmio7.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QString Key = QStringLiteral("FrmMis");
constexpr int Levels = 200;
constexpr int LinesPerLevel = 25;
constexpr int TopLevelChildren = 40; // level n hangs under n - 40: five levels deep

int parentOf(int level)
{
    return level <= TopLevelChildren ? 0 : level - TopLevelChildren;
}

// The work folder with one estimate, and the data module on it.
struct Estimate {
    QTemporaryDir dir;
    std::unique_ptr<TFrmDbm> dbm;

    Estimate()
    {
        const QString folder = dir.path();
        for (const char *name : {"Z9KENMEI.DB", "Z9MEISAI.DB", "Z9KBN.DB", "Z9drv.DB", "Z9KIS.DB",
                                 "Z9memo.db", "Z7Grid.DB"})
            Database::CreateTable(folder, catalogDef(name));
        Database::DropUnusedConnections();
        dbm = std::make_unique<TFrmDbm>();
        FrmDbm = dbm.get();
        BackupDir = folder + QStringLiteral("/BACKUP/");
        QDir().mkpath(BackupDir);
        const QMap<QString, QString> params {{QStringLiteral("PATH"), folder},
                                             {QStringLiteral("JOURNAL"), QStringLiteral("WAL")}};
        dbm->Session0.AddAlias(ZMROINI7.toString(), params);
        dbm->Session1.AddAlias(ZMROTBL7.toString(), params);
        fill();
        dbm->TblDrv.Open(); // open for the whole run, as after the start-up
        for (int level = Levels; level >= 0; --level) {
            dbm->RecalcSumLines(Key, level);
            dbm->SumLevel(Key, level);
        }
    }

    void fill()
    {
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
                if (parentOf(child) != level || child == level)
                    continue;
                addLine(level, ++row, QString::number(child), 0);
                mei.FieldByName(QStringLiteral("fMSu")).SetAsString(QStringLiteral("2"));
                mei.FieldByName(QStringLiteral("fGSu")).SetAsString(QStringLiteral("2"));
                mei.Post();
            }
            const int items = level == 0 ? 10 : LinesPerLevel - 2 - row;
            for (int i = 0; i < items; ++i) {
                addLine(level, ++row, QStringLiteral("1001"), 0);
                mei.FieldByName(QStringLiteral("fHinsyu")).SetAsInteger(100);
                mei.FieldByName(QStringLiteral("fMSu")).SetAsString(QStringLiteral("3"));
                mei.FieldByName(QStringLiteral("fKin")).SetAsString(QString::number(1000 + i));
                mei.FieldByName(QStringLiteral("fGen")).SetAsFloat(800 + i);
                mei.FieldByName(QStringLiteral("fZai")).SetAsFloat(1000 + i);
                mei.FieldByName(QStringLiteral("fKake")).SetAsFloat(0.25);
                mei.FieldByName(QStringLiteral("fBuKin")).SetAsFloat(0.75);
                mei.Post();
            }
            if (level == 0)
                continue;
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
};

Estimate &estimate()
{
    static Estimate e;
    return e;
}

void BM_RecalcEstimate(benchmark::State &state)
{
    TFrmDbm &dbm = *estimate().dbm;
    dbm.TblKen.Open();
    dbm.TblKen.FindKey({Key});
    for (auto _ : state)
        dbm.RecalcEstimate(0);
    dbm.TblKen.Close();
}
BENCHMARK(BM_RecalcEstimate)->Unit(benchmark::kMillisecond);

// Every level's stored totals are off before each run, so the recalculation writes them all.
void BM_RecalcEstimateRewritingEveryLevel(benchmark::State &state)
{
    TFrmDbm &dbm = *estimate().dbm;
    dbm.TblKen.Open();
    dbm.TblKen.FindKey({Key});
    double offset = 1;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Transaction tx(dbm.TblKbn);
            dbm.TblKbn.Open();
            for (dbm.TblKbn.First(); !dbm.TblKbn.Eof(); dbm.TblKbn.Next()) {
                dbm.TblKbn.Edit();
                dbm.TblKbn.FieldByName(QStringLiteral("fTKin")).SetAsFloat(offset);
                dbm.TblKbn.Post();
            }
            dbm.TblKbn.Close();
            tx.Commit();
            offset += 1;
        }
        state.ResumeTiming();
        dbm.RecalcEstimate(0);
    }
    dbm.TblKen.Close();
}
BENCHMARK(BM_RecalcEstimateRewritingEveryLevel)->Unit(benchmark::kMillisecond);

// A window posts a new amount on row 5 of the level.
void changeLine(TFrmDbm &dbm, int level, int amount)
{
    dbm.TblMei.Open();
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
        dbm.RecalcLevelLines(Key, level, 0, 0);
        dbm.RecalcSumLines(Key, level);
        dbm.SumLevel(Key, level);
        if (backup)
            zmio::BackupEstimate(Key, window);
    }
}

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

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
