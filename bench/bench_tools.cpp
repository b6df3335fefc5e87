// The bulk price conversion as the user runs it from the shown estimate window, level by
// level: the undo of the rows it writes, the rewrite with each line's amounts, the level's
// roll-up to the cover and the redisplay; the automatic backup into the backup folder a user
// has set follows once the user pauses (timed on its own until it is in place,
// BM_BackupAfterConversion; what of it holds the window, BM_BackupHoldAfterConversion, and after
// 再計算 and its undo, BM_BackupHoldAfterRecalculation(Undone); beside raw SQLite's
// BM_BackupRawSqlite). The estimates have levels of 200 item lines under a top
// level with their level rows and more items: 5,000 lines (24 levels, every level converted in
// turn), and 500, 5,000 and 50,000 lines for one level's run. The baseline is raw SQLite rewriting
// the same prices and amounts and carrying each level's sums to its level row and the cover, one
// transaction per level as the program runs it.
#include "BenchSupport.h"
#include "EstimateWindowAccess.h"

#include "core/ZMTbl.h"
#include "estimate/EstimateRoads.h"
#include "estimate/ZM50Mis.h"
#include "files/Zmio7.h"
#include "platform/db/Database.h"
#include "tools/LineTools.h"

#include "ui_ZM50Mis.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cmath>
#include <memory>

using namespace zmio;

namespace {

const QString kKey = QStringLiteral("FrmMis");

EstimateRow line(int level, int row)
{
    EstimateRow l(LineSchema());
    l.setValue(u"fMisNo", kKey);
    l.setValue(u"fKouNo", level);
    l.setValue(u"fGyoNo", row);
    return l;
}

constexpr int kLevelLines = 200;

// Levels 1 … n of 200 item lines each (n = lines / 200 - 1) under the top level, which holds
// their level rows and, up to the number of lines, items of its own.
int levelsOf(int lines)
{
    return std::max(1, lines / kLevelLines - 1);
}

EstimateData estimate(int lines)
{
    EstimateData d;
    EstimateRow &c = d.cover;
    c.setValue(u"fMisNo", kKey);
    c.setValue(u"fKMei", QStringLiteral("市立中央小学校体育館改修工事"));
    c.setValue(u"fPHyo", QStringLiteral("1"));
    c.setValue(u"fTRitsu", 100);
    c.setValue(u"fHasu", 1);
    c.setValue(u"fZSyori", QStringLiteral("1"));
    c.setValue(u"fZRitsu", 10);
    c.setValue(u"fZHasu", QStringLiteral("1"));
    c.setValue(u"fTanKu", QStringLiteral("1"));
    c.setValue(u"fKinHa", 1);
    c.setValue(u"fTaniPer", 1);
    int i = 0;
    const auto item = [&](int level, int row) {
        EstimateRow l = line(level, row);
        const int quantity = 5 + i % 40;
        const int price = 800 + (i % 17) * 150;
        l.setValue(u"fHinCD", QString::number(1001 + i % 8000));
        l.setValue(u"fGyoKu", 0);
        l.setValue(u"fHinsyu", 100);
        l.setValue(u"fMei", QStringLiteral("石膏ボード　ｔ１２．５"));
        l.setValue(u"fMSu", QString::number(quantity));
        l.setValue(u"fGSu", QString::number(quantity));
        l.setValue(u"fTani", QStringLiteral("枚"));
        l.setValue(u"fMTan", QString::number(price));
        l.setValue(u"fMGen", QString::number(price * 7 / 10));
        ++i;
        d.lines << l;
    };
    const int levels = levelsOf(lines);
    for (int k = 1; k <= levels; ++k) {
        EstimateRow level(LevelSchema());
        level.setValue(u"fMisNo", kKey);
        level.setValue(u"fKouNo", k);
        level.setValue(u"fOKouNo", 0);
        level.setValue(u"fFLG", 1);
        d.levels << level;
        for (int r = 1; r <= kLevelLines; ++r)
            item(k, r);
        EstimateRow row = line(0, k);
        row.setValue(u"fHinCD", QString::number(k));
        row.setValue(u"fGyoKu", 0);
        row.setValue(u"fMei", QStringLiteral("内装工事"));
        row.setValue(u"fMSu", QStringLiteral("1"));
        row.setValue(u"fGSu", QStringLiteral("1"));
        row.setValue(u"fTani", QStringLiteral("式"));
        d.lines << row;
    }
    for (int r = levels + 1; d.lines.size() < lines && r <= 999; ++r)
        item(0, r);
    EstimateRow root(LevelSchema());
    root.setValue(u"fMisNo", kKey);
    root.setValue(u"fKouNo", 0);
    root.setValue(u"fOKouNo", 0);
    root.setValue(u"fFLG", 1);
    d.levels << root;
    return d;
}

// The program with its main window shown and the estimate open on its lines page, every
// total computed.
class Program : public bench::RunningProgram {
public:
    explicit Program(int lines) : lines_(lines)
    {
        BackupDir = folders().work + QStringLiteral("BACKUP/");
        QDir().mkpath(BackupDir);
        main().resize(1400, 900);
        main().show();
        const QString file = folders().estimates + QStringLiteral("体育館改修.zk7");
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(WriteEstimateBytes(estimate(lines), Zk7Format(), WriteOptions {}));
        out.close();
        window_ = OpenEstimate(*FrmDbm, file, EstimateOpenMode::Normal);
        window_->Recalculate();
        window_->ui->PgcMis->setCurrentIndex(1);
        QApplication::processEvents();
    }
    ~Program() { window_->Document().ForgetChanges(); }
    TFrmMis &window() { return *window_; }
    int lines() const { return lines_; }

private:
    int lines_;
    TFrmMis *window_ = nullptr;
};

// Made by the first benchmark that needs it (again for another size) and gone before the
// application.
std::unique_ptr<Program> theProgram;

Program &program(int lines)
{
    if (!theProgram || theProgram->lines() != lines) {
        theProgram.reset();
        theProgram = std::make_unique<Program>(lines);
    }
    return *theProgram;
}

// One run of the conversion on a level, as the dialog runs it.
void convertLevel(TFrmMis &w, int level, double percent)
{
    linetools::PriceConversion c;
    c.percent = percent;
    windowAccess(w).RunLineTool(
        [&](const std::function<void()> &snapshot) {
            linetools::ConvertPrices(*FrmDbm, w.Key(), level, {1, 999}, c, snapshot);
        },
        false);
}

// Every level converted in turn, the percentage alternating so that each run rewrites every
// line; the backup the runs leave for the pause is written after, untimed.
void BM_PriceConversion5000Lines(benchmark::State &state)
{
    TFrmMis &w = program(5000).window();
    int n = 0;
    for (auto _ : state) {
        const double percent = ++n % 2 ? 110 : 90;
        for (int level = levelsOf(5000); level >= 0; --level) {
            w.ShowLevel(level);
            convertLevel(w, level, percent);
        }
        QApplication::processEvents();
        state.PauseTiming();
        w.Document().FinishBackup();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PriceConversion5000Lines)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The level each run of the one-level benchmarks converts: another one each time, the
// percentage alternating, so that no run finds the level as a run before left it.
struct LevelRun {
    int level;
    double percent;
};
LevelRun levelRun(int n, int lines)
{
    const int levels = levelsOf(lines);
    return {1 + n % levels, (n / levels) % 2 ? 90.0 : 110.0};
}

// The next run's level (the n-th, counting on), shown as the user shows it before a run.
LevelRun showNextLevel(TFrmMis &w, int &n, int lines)
{
    const LevelRun run = levelRun(n++, lines);
    w.ShowLevel(run.level);
    return run;
}

// A step timed until the window has shown its result; the backup of the user's pause after it
// is written untimed.
template<class Step>
void timedUntilShown(benchmark::State &state, TFrmMis &w, Step step)
{
    state.ResumeTiming();
    step();
    QApplication::processEvents();
    state.PauseTiming();
    w.Document().FinishBackup();
    state.ResumeTiming();
}

// One level of 200 lines converted, in an estimate of state.range(0) lines, the level shown
// beforehand (untimed) as the user shows it before choosing the tool; the run is timed until
// the window has shown its result.
void BM_PriceConversionOneLevel(benchmark::State &state)
{
    const int lines = int(state.range(0));
    TFrmMis &w = program(lines).window();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const LevelRun run = showNextLevel(w, n, lines);
        QApplication::processEvents();
        timedUntilShown(state, w, [&] { convertLevel(w, run.level, run.percent); });
    }
}
BENCHMARK(BM_PriceConversionOneLevel)
    ->Arg(500)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);

// What the pause after a run costs: the automatic backup of the whole estimate, written once
// the user pauses (not part of the run), until it is in place (BM_BackupAfterConversion); of
// that, what holds the window, the estimate read until FlushBackup returns, the rest going on
// behind it and waited for untimed (BM_BackupHoldAfterConversion).
void backupAfterConversion(benchmark::State &state, bool holdOnly)
{
    const int lines = int(state.range(0));
    TFrmMis &w = program(lines).window();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const LevelRun run = showNextLevel(w, n, lines);
        convertLevel(w, run.level, run.percent);
        QApplication::processEvents();
        state.ResumeTiming();
        w.Document().FlushBackup();
        if (holdOnly)
            state.PauseTiming();
        w.Document().FinishBackup();
        if (holdOnly)
            state.ResumeTiming();
    }
}
void BM_BackupAfterConversion(benchmark::State &state)
{
    backupAfterConversion(state, false);
}
BENCHMARK(BM_BackupAfterConversion)
    ->Arg(500)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
void BM_BackupHoldAfterConversion(benchmark::State &state)
{
    backupAfterConversion(state, true);
}
BENCHMARK(BM_BackupHoldAfterConversion)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);

// What of the backup holds the window after 再計算, which rewrites every line (the tax rate changed
// before), and after its undo, which puts every line back from the undo snapshot: the estimate
// read until FlushBackup returns, the step before it and the rest of the backup untimed. The step
// costs seconds at 50,000 lines and the hold milliseconds: a fixed number of iterations.
void backupHoldAfterRecalculation(benchmark::State &state, bool undo)
{
    TFrmMis &w = program(int(state.range(0))).window();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The tax rate changed on the cover first, so that the recalculation gives every line
        // another tax-included price.
        Table &cover = w.Document().TblKen;
        cover.Edit();
        cover.FieldByName(QStringLiteral("fZRitsu")).SetAsInteger(++n % 2 ? 8 : 10);
        cover.Post();
        w.Recalculate();
        if (undo)
            w.Item("Undo1")->trigger();
        QApplication::processEvents();
        state.ResumeTiming();
        w.Document().FlushBackup();
        state.PauseTiming();
        w.Document().FinishBackup();
        state.ResumeTiming();
    }
}
void BM_BackupHoldAfterRecalculation(benchmark::State &state)
{
    backupHoldAfterRecalculation(state, false);
}
BENCHMARK(BM_BackupHoldAfterRecalculation)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->Repetitions(5);
void BM_BackupHoldAfterRecalculationUndone(benchmark::State &state)
{
    backupHoldAfterRecalculation(state, true);
}
BENCHMARK(BM_BackupHoldAfterRecalculationUndone)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->Repetitions(5);

// The undo of one level's run, as the user gives it from the menu on the lines page: the level's
// rows put back, the window's tree and level shown again and the backup taken; the run before it
// untimed. It costs what the run wrote, not the estimate's size: 5,000 and 50,000 lines alike.
// Its baseline is the run's (BM_PriceConversionOneLevelRawSqlite): the same rows of the level,
// its level row and the cover written again with SQLite's own calls, in one transaction.
void BM_UndoOneLevelRun(benchmark::State &state)
{
    const int lines = int(state.range(0));
    TFrmMis &w = program(lines).window();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const LevelRun run = showNextLevel(w, n, lines);
        convertLevel(w, run.level, run.percent);
        w.Document().FinishBackup();
        QApplication::processEvents();
        timedUntilShown(state, w, [&] { w.Item("Undo1")->trigger(); });
    }
}
BENCHMARK(BM_UndoOneLevelRun)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The baseline of both: the same estimate's rows selected and encoded with SQLite's own calls,
// written to a work file of the backup folder, flushed and renamed over the backup, the folder
// flushed.
void BM_BackupRawSqlite(benchmark::State &state)
{
    const Program &p = program(int(state.range(0)));
    sqlite3 *db = bench::openRawLikeProgram(p.folders().work + u'/' + Database::FileName());
    const QByteArray work = QFile::encodeName(BackupDir + QStringLiteral("rawbackup.tmp"));
    const QByteArray target = QFile::encodeName(BackupDir + QStringLiteral("rawbackup.zk7"));
    const QByteArray folder = QFile::encodeName(BackupDir);
    const QByteArray key = kKey.toUtf8();
    for (auto _ : state) {
        if (!bench::rawReplaceFlushed(work, target, folder, bench::rawSelectEncoded(db, key)))
            state.SkipWithError("not written");
    }
    sqlite3_close(db);
}
BENCHMARK(BM_BackupRawSqlite)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The same writes by hand, level by level like the program, each level in one transaction:
// the prices and amounts of its item lines, its level record's totals, its level row in the
// top level and the cover by the change, or for the top level the cover from its lines.
class RawConversion {
public:
    explicit RawConversion(const Program &p)
        : db_(bench::openRawLikeProgram(p.folders().work + u'/' + Database::FileName()))
    {
        ok_ = prepare(select_,
                      "SELECT rowid, fGyoKu, fHinCD, fMSu, fMTan, fKin, fSouKin FROM "
                      "\"Z9MEISAI.DB\" WHERE fMisNo=?1 AND fKouNo=?2 ORDER BY fGyoNo")
            && prepare(update_,
                       "UPDATE \"Z9MEISAI.DB\" SET fMTan=?2, fSouTan=?3, fKin=?4, fSouKin=?5, "
                       "fZai=?6 WHERE rowid=?1")
            && prepare(levelUpdate_,
                       "UPDATE \"Z9KBN.DB\" SET fTKin=?3, fTZai=?3, fTSouKin=?4 "
                       "WHERE fMisNo=?1 AND fKouNo=?2")
            && prepare(rowSelect_,
                       "SELECT rowid, fKin, fSouKin FROM \"Z9MEISAI.DB\" "
                       "WHERE fMisNo=?1 AND fHinCD=?2 LIMIT 1")
            && prepare(coverAdd_,
                       "UPDATE \"Z9KENMEI.DB\" SET fKin=fKin+?2, fZai=fZai+?2, "
                       "fSouKin=fSouKin+?3 WHERE fMisNo=?1")
            && prepare(coverSet_,
                       "UPDATE \"Z9KENMEI.DB\" SET fKin=?2, fZai=?2, fSouKin=?3 WHERE fMisNo=?1");
    }
    ~RawConversion()
    {
        for (sqlite3_stmt *st : {select_, update_, levelUpdate_, rowSelect_, coverAdd_, coverSet_})
            sqlite3_finalize(st);
        sqlite3_close(db_);
    }
    RawConversion(const RawConversion &) = delete;
    RawConversion &operator=(const RawConversion &) = delete;

    // Empty, or what SQLite said when a statement could not be prepared.
    QString error() const { return ok_ ? QString() : QString::fromUtf8(sqlite3_errmsg(db_)); }

    void convertLevel(int level, double percent)
    {
        sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
        double sum = 0;
        double taxedSum = 0;
        bindKey(select_);
        sqlite3_bind_int(select_, 2, level);
        while (sqlite3_step(select_) == SQLITE_ROW) {
            const int kind = sqlite3_column_int(select_, 1);
            const int code = atoi(text(select_, 2));
            if (kind > 1 || code < 1000) {
                sum += atof(text(select_, 5));
                taxedSum += sqlite3_column_double(select_, 6);
                continue;
            }
            const double quantity = atof(text(select_, 3));
            const double price = atof(text(select_, 4));
            const double converted = std::round(price * percent / 100 * 10) / 10;
            const double taxed = std::round(converted * 1.1 * 10) / 10;
            const double amount = std::round(quantity * converted);
            const double taxedAmount = std::round(quantity * taxed);
            writeLine(sqlite3_column_int64(select_, 0), QByteArray::number(converted), taxed,
                      amount, taxedAmount);
            sum += amount;
            taxedSum += taxedAmount;
        }
        sqlite3_reset(select_);
        if (level > 0) {
            bindKey(levelUpdate_);
            sqlite3_bind_int(levelUpdate_, 2, level);
            sqlite3_bind_double(levelUpdate_, 3, sum);
            sqlite3_bind_double(levelUpdate_, 4, taxedSum);
            step(levelUpdate_);
            // The level row in the top level, and the cover by its change.
            const QByteArray code = QByteArray::number(level);
            bindKey(rowSelect_);
            sqlite3_bind_text(rowSelect_, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(rowSelect_) == SQLITE_ROW) {
                const sqlite3_int64 rowid = sqlite3_column_int64(rowSelect_, 0);
                const double was = atof(text(rowSelect_, 1));
                const double taxedWas = sqlite3_column_double(rowSelect_, 2);
                sqlite3_reset(rowSelect_);
                writeLine(rowid, QByteArray::number(sum, 'f', 0), taxedSum, sum, taxedSum);
                bindKey(coverAdd_);
                sqlite3_bind_double(coverAdd_, 2, sum - was);
                sqlite3_bind_double(coverAdd_, 3, taxedSum - taxedWas);
                step(coverAdd_);
            } else {
                sqlite3_reset(rowSelect_);
            }
        } else {
            bindKey(coverSet_);
            sqlite3_bind_double(coverSet_, 2, sum);
            sqlite3_bind_double(coverSet_, 3, taxedSum);
            step(coverSet_);
        }
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    bool prepare(sqlite3_stmt *&st, const char *sql)
    {
        return sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) == SQLITE_OK;
    }
    void bindKey(sqlite3_stmt *st)
    {
        sqlite3_bind_text(st, 1, key_.constData(), int(key_.size()), SQLITE_STATIC);
    }
    static const char *text(sqlite3_stmt *s, int column)
    {
        const unsigned char *t = sqlite3_column_text(s, column);
        return t ? reinterpret_cast<const char *>(t) : "";
    }
    static void step(sqlite3_stmt *s)
    {
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    // A line's price and amounts as the program stores them (texts where it keeps texts).
    void writeLine(sqlite3_int64 rowid, const QByteArray &price2, double taxed, double amount,
                   double taxedAmount)
    {
        const QByteArray kin = QByteArray::number(amount, 'f', 0);
        sqlite3_bind_int64(update_, 1, rowid);
        sqlite3_bind_text(update_, 2, price2.constData(), int(price2.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(update_, 3, taxed);
        sqlite3_bind_text(update_, 4, kin.constData(), int(kin.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(update_, 5, taxedAmount);
        sqlite3_bind_double(update_, 6, amount);
        step(update_);
    }

    sqlite3 *db_;
    const QByteArray key_ = kKey.toUtf8();
    sqlite3_stmt *select_ = nullptr, *update_ = nullptr, *levelUpdate_ = nullptr,
                 *rowSelect_ = nullptr, *coverAdd_ = nullptr, *coverSet_ = nullptr;
    bool ok_ = false;
};

void BM_PriceConversionRawSqlite(benchmark::State &state)
{
    RawConversion raw(program(5000));
    if (!raw.error().isEmpty()) {
        state.SkipWithError(raw.error().toStdString().c_str());
        return;
    }
    int n = 0;
    for (auto _ : state) {
        const double percent = ++n % 2 ? 110 : 90;
        for (int level = levelsOf(5000); level >= 0; --level)
            raw.convertLevel(level, percent);
    }
}
BENCHMARK(BM_PriceConversionRawSqlite)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_PriceConversionOneLevelRawSqlite(benchmark::State &state)
{
    const int lines = int(state.range(0));
    RawConversion raw(program(lines));
    if (!raw.error().isEmpty()) {
        state.SkipWithError(raw.error().toStdString().c_str());
        return;
    }
    int n = 0;
    for (auto _ : state) {
        const LevelRun run = levelRun(n++, lines);
        raw.convertLevel(run.level, run.percent);
    }
}
BENCHMARK(BM_PriceConversionOneLevelRawSqlite)
    ->Arg(500)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);

} // namespace

int main(int argc, char **argv)
{
    const bench::Home home;
    QApplication app(argc, argv);
    bench::runBenchmarks(argc, argv);
    theProgram.reset();
    return 0;
}
