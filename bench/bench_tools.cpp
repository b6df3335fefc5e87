// The bulk price conversion over every line of a 5,000-line estimate (24 levels of 200 item
// lines under a top level with their 24 level rows and 176 items), level by level as the user
// runs it from the shown estimate window: the undo snapshot, the rewrite with each line's
// amounts, the level's roll-up to the cover, the automatic backup and the redisplay. The
// baseline is raw SQLite rewriting the same prices and amounts and summing the levels and the
// cover in one transaction.
#include "BenchSupport.h"

#include "estimate/EstimateRoads.h"
#include "estimate/LineHandlersDetached.h"
#include "estimate/ZM50Mis.h"
#include "files/Zmio7.h"
#include "platform/db/Database.h"
#include "tools/LineTools.h"

#include "ui_ZM50Mis.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cmath>
#include <map>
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

// The same rewrite of prices and amounts and the sums of the levels and the cover, by hand.
void BM_PriceConversionRawSqlite(benchmark::State &state)
{
    Program &p = program();
    sqlite3 *db = bench::openRawLikeProgram(p.folders().work + u'/' + Database::FileName());
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT rowid, fKouNo, fGyoKu, fHinCD, fMSu, fMTan FROM \"Z9MEISAI.DB\" "
                       "WHERE fMisNo=?1 ORDER BY fKouNo, fGyoNo",
                       -1, &select, nullptr);
    sqlite3_stmt *update = nullptr;
    sqlite3_prepare_v2(db,
                       "UPDATE \"Z9MEISAI.DB\" SET fMTan=?2, fSouTan=?3, fKin=?4, fSouKin=?5, "
                       "fZai=?6 WHERE rowid=?1",
                       -1, &update, nullptr);
    sqlite3_stmt *levelUpdate = nullptr;
    sqlite3_prepare_v2(db,
                       "UPDATE \"Z9KBN.DB\" SET fTKin=?3, fTZai=?3, fTSouKin=?4 "
                       "WHERE fMisNo=?1 AND fKouNo=?2",
                       -1, &levelUpdate, nullptr);
    sqlite3_stmt *coverUpdate = nullptr;
    sqlite3_prepare_v2(db, "UPDATE \"Z9KENMEI.DB\" SET fKin=?2, fSouKin=?3 WHERE fMisNo=?1", -1,
                       &coverUpdate, nullptr);
    if (!select || !update || !levelUpdate || !coverUpdate) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    const QByteArray key = kKey.toUtf8();
    int n = 0;
    for (auto _ : state) {
        const double percent = ++n % 2 ? 110 : 90;
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        std::map<int, std::pair<double, double>> sums;
        sqlite3_bind_text(select, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        while (sqlite3_step(select) == SQLITE_ROW) {
            const int level = sqlite3_column_int(select, 1);
            const int kind = sqlite3_column_int(select, 2);
            const int code = atoi(reinterpret_cast<const char *>(sqlite3_column_text(select, 3)));
            const double quantity
                = atof(reinterpret_cast<const char *>(sqlite3_column_text(select, 4)));
            const double price
                = atof(reinterpret_cast<const char *>(sqlite3_column_text(select, 5)));
            if (kind > 1 || code < 1000)
                continue;
            const double converted = std::round(price * percent / 100 * 10) / 10;
            const double taxed = std::round(converted * 1.1 * 10) / 10;
            const double amount = std::round(quantity * converted);
            const double taxedAmount = std::round(quantity * taxed);
            sqlite3_bind_int64(update, 1, sqlite3_column_int64(select, 0));
            const QByteArray text = QByteArray::number(converted);
            const QByteArray kin = QByteArray::number(amount, 'f', 0);
            sqlite3_bind_text(update, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(update, 3, taxed);
            sqlite3_bind_text(update, 4, kin.constData(), int(kin.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(update, 5, taxedAmount);
            sqlite3_bind_double(update, 6, amount);
            sqlite3_step(update);
            sqlite3_reset(update);
            sums[level].first += amount;
            sums[level].second += taxedAmount;
        }
        sqlite3_reset(select);
        std::pair<double, double> total;
        for (const auto &[level, sum] : sums) {
            sqlite3_bind_text(levelUpdate, 1, key.constData(), int(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(levelUpdate, 2, level);
            sqlite3_bind_double(levelUpdate, 3, sum.first);
            sqlite3_bind_double(levelUpdate, 4, sum.second);
            sqlite3_step(levelUpdate);
            sqlite3_reset(levelUpdate);
            total.first += sum.first;
            total.second += sum.second;
        }
        sqlite3_bind_text(coverUpdate, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        sqlite3_bind_double(coverUpdate, 2, total.first);
        sqlite3_bind_double(coverUpdate, 3, total.second);
        sqlite3_step(coverUpdate);
        sqlite3_reset(coverUpdate);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(select);
    sqlite3_finalize(update);
    sqlite3_finalize(levelUpdate);
    sqlite3_finalize(coverUpdate);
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
