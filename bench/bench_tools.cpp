// The bulk price conversion over every line of a 5,000-line estimate (24 levels of 200 item
// lines under a top level with their 24 level rows and 176 items), level by level as the user
// runs it from the shown estimate window: the undo snapshot, the rewrite with each line's
// amounts, the level's roll-up to the cover, the automatic backup into the backup folder a
// user has set and the redisplay. The baseline is raw SQLite rewriting the same prices and
// amounts and carrying each level's sums to its level row and the cover, one transaction per
// level as the program runs it.
#include "BenchSupport.h"

#include "estimate/EstimateRoads.h"
#include "estimate/LineHandlersDetached.h"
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

EstimateData estimate()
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
        l.setValue(u"fHinsyu", 10);
        l.setValue(u"fMei", QStringLiteral("石膏ボード　ｔ１２．５"));
        l.setValue(u"fMSu", QString::number(quantity));
        l.setValue(u"fGSu", QString::number(quantity));
        l.setValue(u"fTani", QStringLiteral("枚"));
        l.setValue(u"fMTan", QString::number(price));
        l.setValue(u"fMGen", QString::number(price * 7 / 10));
        ++i;
        d.lines << l;
    };
    for (int k = 1; k <= 24; ++k) {
        EstimateRow level(LevelSchema());
        level.setValue(u"fMisNo", kKey);
        level.setValue(u"fKouNo", k);
        level.setValue(u"fOKouNo", 0);
        level.setValue(u"fFLG", 1);
        d.levels << level;
        for (int r = 1; r <= 200; ++r)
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
    for (int r = 25; r <= 200; ++r)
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
    Program()
    {
        BackupDir = folders().work + QStringLiteral("BACKUP/");
        QDir().mkpath(BackupDir);
        main().resize(1400, 900);
        main().show();
        const QString file = folders().estimates + QStringLiteral("体育館改修.zk7");
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(WriteEstimateBytes(estimate(), Zk7Format(), WriteOptions {}));
        out.close();
        window_ = OpenEstimate(file, EstimateOpenMode::Normal);
        window_->Recalculate();
        window_->ui->PgcMis->setCurrentIndex(1);
        QApplication::processEvents();
    }
    TFrmMis &window() { return *window_; }

private:
    TFrmMis *window_ = nullptr;
};

// Made before the benchmarks and gone before the application.
std::unique_ptr<Program> theProgram;

Program &program()
{
    if (!theProgram)
        theProgram = std::make_unique<Program>();
    return *theProgram;
}

// Every level converted in turn, the percentage alternating so that each run rewrites every
// line.
void BM_PriceConversion5000Lines(benchmark::State &state)
{
    Program &p = program();
    TFrmMis &w = p.window();
    int n = 0;
    for (auto _ : state) {
        linetools::PriceConversion c;
        c.percent = ++n % 2 ? 110 : 90;
        for (int level = 24; level >= 0; --level) {
            w.ShowLevel(level);
            w.RunLineTool(
                [&](const std::function<void()> &snapshot) {
                    linetools::ConvertPrices(w.Key(), level, {1, 999}, c, snapshot);
                },
                LineHandlersDetached::BeforePost | LineHandlersDetached::AfterPost, true, false);
        }
        QApplication::processEvents();
    }
}
BENCHMARK(BM_PriceConversion5000Lines)->Unit(benchmark::kMillisecond);

// The same writes by hand, level by level like the program, each level in one transaction:
// the prices and amounts of its item lines, its level record's totals, its level row in the
// top level and the cover by the change, or for the top level the cover from its lines.
void BM_PriceConversionRawSqlite(benchmark::State &state)
{
    Program &p = program();
    sqlite3 *db = bench::openRawLikeProgram(p.folders().work + u'/' + Database::FileName());
    struct Statement {
        sqlite3_stmt *s = nullptr;
        ~Statement() { sqlite3_finalize(s); }
    };
    Statement select, update, levelUpdate, rowSelect, rowUpdate, coverAdd, coverSet;
    const auto prepare = [&](Statement &st, const char *sql) {
        return sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr) == SQLITE_OK;
    };
    const bool prepared = prepare(select,
                                  "SELECT rowid, fGyoKu, fHinCD, fMSu, fMTan, fKin, fSouKin FROM "
                                  "\"Z9MEISAI.DB\" WHERE fMisNo=?1 AND fKouNo=?2 ORDER BY fGyoNo")
        && prepare(update,
                   "UPDATE \"Z9MEISAI.DB\" SET fMTan=?2, fSouTan=?3, fKin=?4, fSouKin=?5, "
                   "fZai=?6 WHERE rowid=?1")
        && prepare(levelUpdate,
                   "UPDATE \"Z9KBN.DB\" SET fTKin=?3, fTZai=?3, fTSouKin=?4 "
                   "WHERE fMisNo=?1 AND fKouNo=?2")
        && prepare(rowSelect,
                   "SELECT rowid, fKin, fSouKin FROM \"Z9MEISAI.DB\" "
                   "WHERE fMisNo=?1 AND fHinCD=?2 LIMIT 1")
        && prepare(rowUpdate,
                   "UPDATE \"Z9MEISAI.DB\" SET fMTan=?2, fSouTan=?3, fKin=?4, fSouKin=?5, "
                   "fZai=?6 WHERE rowid=?1")
        && prepare(coverAdd,
                   "UPDATE \"Z9KENMEI.DB\" SET fKin=fKin+?2, fZai=fZai+?2, fSouKin=fSouKin+?3 "
                   "WHERE fMisNo=?1")
        && prepare(coverSet,
                   "UPDATE \"Z9KENMEI.DB\" SET fKin=?2, fZai=?2, fSouKin=?3 WHERE fMisNo=?1");
    if (!prepared) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    const QByteArray key = kKey.toUtf8();
    const auto text = [](sqlite3_stmt *s, int column) {
        const unsigned char *t = sqlite3_column_text(s, column);
        return t ? reinterpret_cast<const char *>(t) : "";
    };
    const auto step = [](sqlite3_stmt *s) {
        sqlite3_step(s);
        sqlite3_reset(s);
    };
    int n = 0;
    for (auto _ : state) {
        const double percent = ++n % 2 ? 110 : 90;
        for (int level = 24; level >= 0; --level) {
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            double sum = 0;
            double taxedSum = 0;
            sqlite3_bind_text(select.s, 1, key.constData(), int(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(select.s, 2, level);
            while (sqlite3_step(select.s) == SQLITE_ROW) {
                const int kind = sqlite3_column_int(select.s, 1);
                const int code = atoi(text(select.s, 2));
                if (kind > 1 || code < 1000) {
                    sum += atof(text(select.s, 5));
                    taxedSum += sqlite3_column_double(select.s, 6);
                    continue;
                }
                const double quantity = atof(text(select.s, 3));
                const double price = atof(text(select.s, 4));
                const double converted = std::round(price * percent / 100 * 10) / 10;
                const double taxed = std::round(converted * 1.1 * 10) / 10;
                const double amount = std::round(quantity * converted);
                const double taxedAmount = std::round(quantity * taxed);
                const QByteArray price2 = QByteArray::number(converted);
                const QByteArray kin = QByteArray::number(amount, 'f', 0);
                sqlite3_bind_int64(update.s, 1, sqlite3_column_int64(select.s, 0));
                sqlite3_bind_text(update.s, 2, price2.constData(), int(price2.size()),
                                  SQLITE_TRANSIENT);
                sqlite3_bind_double(update.s, 3, taxed);
                sqlite3_bind_text(update.s, 4, kin.constData(), int(kin.size()), SQLITE_TRANSIENT);
                sqlite3_bind_double(update.s, 5, taxedAmount);
                sqlite3_bind_double(update.s, 6, amount);
                step(update.s);
                sum += amount;
                taxedSum += taxedAmount;
            }
            sqlite3_reset(select.s);
            if (level > 0) {
                sqlite3_bind_text(levelUpdate.s, 1, key.constData(), int(key.size()),
                                  SQLITE_STATIC);
                sqlite3_bind_int(levelUpdate.s, 2, level);
                sqlite3_bind_double(levelUpdate.s, 3, sum);
                sqlite3_bind_double(levelUpdate.s, 4, taxedSum);
                step(levelUpdate.s);
                // The level row in the top level, and the cover by its change.
                const QByteArray code = QByteArray::number(level);
                sqlite3_bind_text(rowSelect.s, 1, key.constData(), int(key.size()), SQLITE_STATIC);
                sqlite3_bind_text(rowSelect.s, 2, code.constData(), int(code.size()),
                                  SQLITE_TRANSIENT);
                if (sqlite3_step(rowSelect.s) == SQLITE_ROW) {
                    const sqlite3_int64 rowid = sqlite3_column_int64(rowSelect.s, 0);
                    const double was = atof(text(rowSelect.s, 1));
                    const double taxedWas = sqlite3_column_double(rowSelect.s, 2);
                    sqlite3_reset(rowSelect.s);
                    const QByteArray kin = QByteArray::number(sum, 'f', 0);
                    sqlite3_bind_int64(rowUpdate.s, 1, rowid);
                    sqlite3_bind_text(rowUpdate.s, 2, kin.constData(), int(kin.size()),
                                      SQLITE_TRANSIENT);
                    sqlite3_bind_double(rowUpdate.s, 3, taxedSum);
                    sqlite3_bind_text(rowUpdate.s, 4, kin.constData(), int(kin.size()),
                                      SQLITE_TRANSIENT);
                    sqlite3_bind_double(rowUpdate.s, 5, taxedSum);
                    sqlite3_bind_double(rowUpdate.s, 6, sum);
                    step(rowUpdate.s);
                    sqlite3_bind_text(coverAdd.s, 1, key.constData(), int(key.size()),
                                      SQLITE_STATIC);
                    sqlite3_bind_double(coverAdd.s, 2, sum - was);
                    sqlite3_bind_double(coverAdd.s, 3, taxedSum - taxedWas);
                    step(coverAdd.s);
                } else {
                    sqlite3_reset(rowSelect.s);
                }
            } else {
                sqlite3_bind_text(coverSet.s, 1, key.constData(), int(key.size()), SQLITE_STATIC);
                sqlite3_bind_double(coverSet.s, 2, sum);
                sqlite3_bind_double(coverSet.s, 3, taxedSum);
                step(coverSet.s);
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
    }
    sqlite3_close(db);
}
BENCHMARK(BM_PriceConversionRawSqlite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const bench::Home home;
    QApplication app(argc, argv);
    program();
    bench::runBenchmarks(argc, argv);
    theProgram.reset();
    return 0;
}
