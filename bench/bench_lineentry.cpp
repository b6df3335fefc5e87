// Posting one line in the estimate window: a 5,000-line estimate whose shown level hangs five
// levels below the top (and the largest level an estimate file holds, 999 lines, the
// …LargestLevel benchmarks); the quantity of a line is typed and the line posted, which runs the
// window's whole sequence after a post (the level's formula and sum lines, its totals carried up
// through the five level rows to the cover, the level's totals shown again). Each post changes
// another line of the level, in the benchmark and in its baseline alike; the engine keeps the
// lines of the level shown (read when the window shows it) and reads again only the rows each
// post writes. The main window is shown, and a post is timed until the events it queues
// (the grid's repaint, the totals shown) are done. The automatic backup is deferred until the
// user pauses; BM_PostLineWithBackup writes it at once, as every post did before. The baseline
// is raw SQLite doing the same work, opened as the program opens its work folder: the line
// rewritten and the difference of its amount carried into the level sums the engine keeps:
// each level record, its level row and the cover.
#include "BenchSupport.h"

#include "core/TableCatalog.h"
#include "estimate/EstimateRoads.h"
#include "estimate/ZM50Mis.h"
#include "files/Zmio7.h"
#include "platform/db/Database.h"
#include "platform/sys/AppFolders.h"

#include "ui_ZM50Mis.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace zmio;

namespace {

const QString kKey = QStringLiteral("FrmMis");
constexpr int Depth = 5; // levels 1 … 5, each under the one before
constexpr int LinesPerLevel = 833; // 6 levels: 4,998 lines and the 5 level rows
constexpr int LargestLevelLines = 999; // the file's line numbers end at 999

EstimateRow lineAt(int level, int row)
{
    EstimateRow l(LineSchema());
    l.setValue(u"fMisNo", kKey);
    l.setValue(u"fKouNo", level);
    l.setValue(u"fGyoNo", row);
    l.setValue(u"fGyoKu", 0);
    return l;
}

// The shown level, 5, of shownLines lines; the levels above it of LinesPerLevel lines each
// when it has as many, else of their level row alone.
EstimateData nestedEstimate(int shownLines)
{
    const int above = shownLines == LinesPerLevel ? LinesPerLevel : 0;
    EstimateData d;
    EstimateRow &c = d.cover;
    c.setValue(u"fMisNo", kKey);
    c.setValue(u"fKMei", QStringLiteral("本社ビル改修工事"));
    c.setValue(u"fTRitsu", 100);
    c.setValue(u"fHasu", 1);
    c.setValue(u"fZSyori", QStringLiteral("1"));
    c.setValue(u"fZRitsu", 10);
    c.setValue(u"fZHasu", QStringLiteral("1"));
    c.setValue(u"fTanKu", QStringLiteral("1"));
    c.setValue(u"fKinHa", 1);
    c.setValue(u"fYusen", QStringLiteral("1"));
    c.setValue(u"fPHyo", QStringLiteral("1"));
    for (int level = 0; level <= Depth; ++level) {
        EstimateRow k(LevelSchema());
        k.setValue(u"fMisNo", kKey);
        k.setValue(u"fKouNo", level);
        k.setValue(u"fOKouNo", level == 0 ? 0 : level - 1);
        k.setValue(u"fFLG", 1);
        d.levels << k;
        int row = 0;
        if (level < Depth) {
            EstimateRow r = lineAt(level, ++row);
            r.setValue(u"fHinCD", QString::number(level + 1));
            r.setValue(u"fMei", QStringLiteral("工事項目%1").arg(level + 1));
            r.setValue(u"fMSu", QStringLiteral("1"));
            r.setValue(u"fGSu", QStringLiteral("1"));
            r.setValue(u"fTani", QStringLiteral("式"));
            d.lines << r;
        }
        for (int i = 0; i < (level == Depth ? shownLines : above); ++i) {
            EstimateRow l = lineAt(level, ++row);
            l.setValue(u"fHinCD", QString::number(1001 + i % 50));
            l.setValue(u"fHinsyu", 100);
            l.setValue(u"fMei", QStringLiteral("鋼製下地　ＬＧＳ６５"));
            l.setValue(u"fMSu", QString::number(1 + i % 9));
            l.setValue(u"fGSu", QString::number(1 + i % 9));
            l.setValue(u"fTani", QStringLiteral("ｍ"));
            l.setValue(u"fMTan", QString::number(800 + i % 17 * 50));
            l.setValue(u"fMGen", QString::number(600 + i % 17 * 40));
            d.lines << l;
        }
    }
    return d;
}

class Program : public bench::RunningProgram {
public:
    explicit Program(int shownLines) : shownLines_(shownLines)
    {
        const InstallFolders &folders = this->folders();
        BackupDir = folders.work + QStringLiteral("BACKUP/");
        QDir().mkpath(BackupDir);
        const QString file = folders.estimates + QStringLiteral("本社ビル.zk7");
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(WriteEstimateBytes(nestedEstimate(shownLines), Zk7Format(), WriteOptions {}));
        out.close();
        main().show();
        window_ = OpenEstimate(*FrmDbm, file, EstimateOpenMode::Normal);
        window_->ui->PgcMis->setCurrentWidget(window_->ui->Tbs2);
        window_->ShowLevel(Depth);
        window_->ui->DBGrd1->setFocus();
        QApplication::processEvents();
        folder_ = folders.work;
    }
    ~Program() { window_->Document().ForgetChanges(); }
    TFrmMis *window() { return window_; }
    const QString &folder() const { return folder_; }
    int shownLines() const { return shownLines_; }

private:
    int shownLines_;
    TFrmMis *window_ = nullptr;
    QString folder_;
};

// Made by the first benchmark that needs it (again when the size of the shown level changes)
// and gone before the application.
std::unique_ptr<Program> theProgram;

Program &program(int shownLines = LinesPerLevel)
{
    if (!theProgram || theProgram->shownLines() != shownLines) {
        theProgram.reset();
        theProgram = std::make_unique<Program>(shownLines);
    }
    return *theProgram;
}

// The row of the shown level the n-th post changes: each post another line, so that no post
// finds the line it changes as the one before left it.
int rowOfPost(int n, int shownLines)
{
    return 10 + n % (shownLines - 20);
}

// Types a quantity into a row of the shown level and posts the line.
void postQuantity(TFrmMis *window, int row, int quantity)
{
    Table &lines = window->Document().TblMei;
    lines.FindKey({kKey, Depth, row});
    lines.Edit();
    lines.FieldByName("fMSu").SetText(QString::number(quantity));
    lines.Post();
}

// The measured part of a post, a function of its own so that a profile tells it from the pauses
// around it.
__attribute__((noinline)) void measuredPost(TFrmMis *window, int row, int quantity)
{
    postQuantity(window, row, quantity);
    QApplication::processEvents(); // what the post queued: the repaint of the grid
}

// elsewhere: before each post the engine sums another level and the window shows the level
// again, as when the user comes back from working there; no post finds the level as the post
// before left it.
void postLines(benchmark::State &state, int backupDelay, bool elsewhere = false,
               int shownLines = LinesPerLevel)
{
    TFrmMis *window = program(shownLines).window();
    EstimateDocument::Seam.backupDelayMs = backupDelay;
    int quantity = 10;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        window->Document().TblMei.FindKey({kKey, Depth, rowOfPost(n, shownLines)});
        QApplication::processEvents();
        state.ResumeTiming();
        measuredPost(window, rowOfPost(n++, shownLines), ++quantity);
        state.PauseTiming();
        window->Document().FinishBackup(); // the pause after the line: not part of the post
        QApplication::processEvents();
        if (elsewhere) {
            FrmDbm->RecalcSumLines(kKey, Depth - 1);
            window->ShowLevel(Depth);
        }
        state.ResumeTiming();
    }
    EstimateDocument::Seam.backupDelayMs = 1500;
}

// Line after line in one level, as lines are typed: the engine keeps the level it summed.
void BM_PostLine(benchmark::State &state)
{
    postLines(state, 1500);
}
BENCHMARK(BM_PostLine)->Unit(benchmark::kMicrosecond);
// The same posts, a fixed count of them: for counting instructions beside another build.
BENCHMARK(BM_PostLine)->Name("BM_PostLine/posts:60")->Unit(benchmark::kMicrosecond)->Iterations(60);

void BM_PostLineAfterAnotherLevel(benchmark::State &state)
{
    postLines(state, 1500, true);
}
BENCHMARK(BM_PostLineAfterAnotherLevel)->Unit(benchmark::kMicrosecond);

// Showing the level (its grid, its totals and the reading ahead of its lines), after the
// window showed the level above.
void BM_ShowLevel(benchmark::State &state)
{
    TFrmMis *window = program().window();
    for (auto _ : state) {
        state.PauseTiming();
        window->ShowLevel(Depth - 1);
        state.ResumeTiming();
        window->ShowLevel(Depth);
    }
}
BENCHMARK(BM_ShowLevel)->Unit(benchmark::kMicrosecond);

void BM_PostLineWithBackup(benchmark::State &state)
{
    postLines(state, 0);
}
BENCHMARK(BM_PostLineWithBackup)->Unit(benchmark::kMicrosecond);

// The same work in raw SQLite: the line rewritten, and the difference of its amount carried
// into the sums the engine keeps (the level record, and above it each level row, level record
// and the cover), without reading the level again.
void postLinesRaw(benchmark::State &state, int shownLines)
{
    Program &p = program(shownLines);
    sqlite3 *db = bench::openRawLikeProgram(p.folder() + Database::FileName());
    const QByteArray key = kKey.toUtf8();
    auto prepare = [db](const char *sql) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        return st;
    };
    sqlite3_stmt *read = prepare("SELECT fMTan, fKin FROM \"Z9MEISAI.DB\" WHERE fMisNo=?1 AND "
                                 "fKouNo=?2 AND fGyoNo=?3");
    sqlite3_stmt *line = prepare("UPDATE \"Z9MEISAI.DB\" SET fMSu=?1, fKin=?2 WHERE fMisNo=?3 AND "
                                 "fKouNo=?4 AND fGyoNo=?5");
    sqlite3_stmt *level
        = prepare("UPDATE \"Z9KBN.DB\" SET fTKin=fTKin+?1 WHERE fMisNo=?2 AND fKouNo=?3");
    sqlite3_stmt *levelRow = prepare("UPDATE \"Z9MEISAI.DB\" SET fMTan=fMTan+?1, fKin=fKin+?1 "
                                     "WHERE fMisNo=?2 AND fKouNo=?3 AND fHinCD=?4");
    sqlite3_stmt *cover = prepare("UPDATE \"Z9KENMEI.DB\" SET fKin=fKin+?1 WHERE fMisNo=?2");
    int quantity = 1000;
    int n = 0;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        ++quantity;
        const int row = rowOfPost(n++, shownLines);
        sqlite3_bind_text(read, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(read, 2, Depth);
        sqlite3_bind_int(read, 3, row);
        double price = 0, before = 0;
        if (sqlite3_step(read) == SQLITE_ROW) {
            price = sqlite3_column_double(read, 0);
            before = sqlite3_column_double(read, 1);
        }
        sqlite3_reset(read);
        const double amount = quantity * price;
        const QByteArray q = QByteArray::number(quantity);
        const QByteArray kin = QByteArray::number(amount, 'f', 0);
        sqlite3_bind_text(line, 1, q.constData(), int(q.size()), SQLITE_STATIC);
        sqlite3_bind_text(line, 2, kin.constData(), int(kin.size()), SQLITE_STATIC);
        sqlite3_bind_text(line, 3, key.constData(), int(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(line, 4, Depth);
        sqlite3_bind_int(line, 5, row);
        sqlite3_step(line);
        sqlite3_reset(line);
        const double delta = amount - before;
        for (int l = Depth; l >= 0; --l) {
            sqlite3_bind_double(level, 1, delta);
            sqlite3_bind_text(level, 2, key.constData(), int(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(level, 3, l);
            sqlite3_step(level);
            sqlite3_reset(level);
            if (l == 0)
                break;
            const QByteArray code = QByteArray::number(l);
            sqlite3_bind_double(levelRow, 1, delta);
            sqlite3_bind_text(levelRow, 2, key.constData(), int(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(levelRow, 3, l - 1);
            sqlite3_bind_text(levelRow, 4, code.constData(), int(code.size()), SQLITE_STATIC);
            sqlite3_step(levelRow);
            sqlite3_reset(levelRow);
        }
        sqlite3_bind_double(cover, 1, delta);
        sqlite3_bind_text(cover, 2, key.constData(), int(key.size()), SQLITE_STATIC);
        sqlite3_step(cover);
        sqlite3_reset(cover);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    for (sqlite3_stmt *s : {read, line, level, levelRow, cover})
        sqlite3_finalize(s);
    sqlite3_close(db);
}

void BM_PostLineRawSqlite(benchmark::State &state)
{
    postLinesRaw(state, LinesPerLevel);
}
BENCHMARK(BM_PostLineRawSqlite)->Unit(benchmark::kMicrosecond);

void BM_PostLineLargestLevel(benchmark::State &state)
{
    postLines(state, 1500, false, LargestLevelLines);
}
BENCHMARK(BM_PostLineLargestLevel)->Unit(benchmark::kMicrosecond);

void BM_PostLineLargestLevelRawSqlite(benchmark::State &state)
{
    postLinesRaw(state, LargestLevelLines);
}
BENCHMARK(BM_PostLineLargestLevelRawSqlite)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    const bench::Home home;
    QApplication app(argc, argv);
    bench::runBenchmarks(argc, argv);
    theProgram.reset();
    return 0;
}
