// The estimate window: a 5,000-line estimate file opened to a shown window, and the lines
// page switched between two levels of 200 lines each. The baseline of the opening is the
// estimate-file reader alone filling the same work tables (whose own ratio to SQLite is in
// bench_files); the window's share is the difference.
//
// ZM_SAMPLE_OUT=path writes the estimate file there and ends (the screenshots open it).
#include "BenchSupport.h"

#include "core/TableCatalog.h"
#include "estimate/EstimateRoads.h"
#include "estimate/ZM50Mis.h"
#include "files/Zmio7.h"
#include "platform/db/Database.h"
#include "platform/sys/AppFolders.h"

#include "ui_ZM50Mis.h"

#include <QApplication>
#include <QFile>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace zmio;

namespace {

// The built rows carry this key, and the reader benchmark loads and deletes under the same one.
const QString kKey = QStringLiteral("FrmMis");

// Sets the three fields that place a line: estimate, level and row. The caller adds the rest, and
// has to keep the row number unique within its level.
EstimateRow line(int level, int row)
{
    EstimateRow l(LineSchema());
    l.setValue(u"fMisNo", kKey);
    l.setValue(u"fKouNo", level);
    l.setValue(u"fGyoNo", row);
    return l;
}

// 5,000 lines: 24 levels of 200 item lines under the top level, which holds their 24 level
// rows and 176 items of its own.
EstimateData richEstimate()
{
    EstimateData d;
    // A reference into d, so the totals set on it near the end still reach the returned estimate.
    EstimateRow &c = d.cover;
    c.setValue(u"fMisNo", kKey);
    c.setValue(u"fMisNo2", QStringLiteral("2024-0315"));
    c.setValue(u"fKMei", QStringLiteral("市立中央小学校体育館改修工事"));
    c.setValue(u"fKBasyo", QStringLiteral("中央区本町二丁目４番"));
    c.setValue(u"fKigen", QStringLiteral("提出後３０日"));
    c.setValue(u"fBikou", QStringLiteral("夜間作業を含む"));
    c.setValue(u"fGaiyo", QStringLiteral("屋根・外壁改修、床張替"));
    c.setValue(u"fHarai", QStringLiteral("月末締め翌月末払い"));
    c.setValue(u"fTei1", QStringLiteral("中央市教育委員会"));
    c.setValue(u"fTei2", QStringLiteral("施設課"));
    c.setValue(u"fTeiCD", QStringLiteral("12"));
    c.setValue(u"fTMei", QStringLiteral("山田　太郎"));
    c.setValue(u"fTanCD", QStringLiteral("3"));
    c.setValue(u"fKeiCD", QStringLiteral("1"));
    c.setValue(u"fKeisyo", QStringLiteral("御中"));
    c.setValue(u"fPHyo", QStringLiteral("1"));
    c.setValue(u"fHyodai", QStringLiteral("御見積書"));
    c.setValue(u"fNengo2", QStringLiteral("令和"));
    c.setValue(u"fYY2", 2024);
    c.setValue(u"fWa2", 2018);
    c.setValue(u"fMM2", 3);
    c.setValue(u"fDD2", 15);
    c.setValue(u"fTRitsu", 100);
    c.setValue(u"fHasu", 1);
    c.setValue(u"fZSyori", QStringLiteral("1"));
    c.setValue(u"fZRitsu", 10);
    c.setValue(u"fZHasu", QStringLiteral("1"));
    c.setValue(u"fJyuKu", QStringLiteral("1"));
    c.setValue(u"fTanKu", QStringLiteral("1"));
    c.setValue(u"fKinHa", 1);
    c.setValue(u"fTaniPer", 1);
    c.setValue(u"fYusen", QStringLiteral("1"));
    const char *const conditions[]
        = {"工事名", "工事場所", "有効期限", "備  考", "概　要", "支払条件"};
    // The field names count from 1 and the array from 0; the bound must match the six labels.
    for (int n = 1; n <= 6; ++n)
        c.setValue(QStringLiteral("fJyo%1").arg(n), QString::fromUtf8(conditions[n - 1]));
    // Gives 19000, 20000 and so on up to 23000, stored as text.
    for (int n = 1; n <= 5; ++n)
        c.setValue(QStringLiteral("fRoumu%1").arg(n), QString::number(18000 + n * 1000));
    // Fixed times in UTC rather than the current time, so the sample does not depend on the day or
    // the time zone of the run.
    c.setValue(u"fCrDate", QDateTime(QDate(2024, 3, 1), QTime(9, 30), Qt::UTC));
    c.setValue(u"fEdDate", QDateTime(QDate(2024, 3, 14), QTime(17, 5), Qt::UTC));

    static const char *const levelNames[]
        = {"仮設工事", "土工事",   "基礎工事", "鉄骨工事", "屋根工事",   "外壁工事",
           "内装工事", "建具工事", "塗装工事", "電気設備", "給排水設備", "空調設備"};
    static const char *const items[] = {"硬質塩化ビニル管　ＶＰ５０",
                                        "鋼製下地　ＬＧＳ６５",
                                        "石膏ボード　ｔ１２．５",
                                        "長尺塩ビシート",
                                        "アルミサッシ　Ｗ１８００",
                                        "合成樹脂エマルションペイント",
                                        "ケーブルラック",
                                        "ダクト　φ２００"};
    static const char *const units[] = {"ｍ", "㎡", "枚", "㎡", "箇所", "㎡", "ｍ", "ｍ"};
    double total = 0;
    double totalCost = 0;
    // Derives an item from its running number i. For i = 20 the quantity is 5 + 20 = 25, the price
    // 800 + 3 × 150 = 1250 and the cost 875, so the amount is 31250. Quantity, price and name
    // repeat after 40, 17 and 8 items, which keeps neighbouring lines different.
    auto item = [&](int level, int row, int i) {
        EstimateRow l = line(level, row);
        const double quantity = 5 + i % 40;
        const double price = 800 + (i % 17) * 150;
        const double cost = price * 0.7;
        // The running number goes up to 4975, so the codes run from 1001 to 5976 without a repeat
        // and stay clear of the codes 1 to 24 of the level rows.
        l.setValue(u"fHinCD", QString::number(1001 + i % 8000));
        l.setValue(u"fGyoKu", 0);
        l.setValue(u"fHinsyu", 100);
        l.setValue(u"fMei", QString::fromUtf8(items[i % 8]));
        l.setValue(u"fKikaku", QStringLiteral("JIS規格品"));
        l.setValue(u"fMSu", QString::number(quantity));
        l.setValue(u"fGSu", QString::number(quantity));
        l.setValue(u"fTani", QString::fromUtf8(units[i % 8]));
        l.setValue(u"fMTan", QString::number(price));
        l.setValue(u"fMGen", QString::number(cost));
        l.setValue(u"fKin", QString::number(quantity * price));
        l.setValue(u"fGen", quantity * cost);
        l.setValue(u"fZai", quantity * price);
        l.setValue(u"fZGen", quantity * cost);
        l.setValue(u"fSouTan", price * 1.1);
        l.setValue(u"fSouKin", quantity * price * 1.1);
        // Hands back the amount and the cost as numbers beside the row, so the caller can add them
        // up without parsing the text fields.
        return std::pair {l, std::pair {quantity * price, quantity * cost}};
    };
    // Runs on through both loops: the levels use 0 to 4799, the items of the top level 4800 to
    // 4975.
    int i = 0;
    for (int k = 1; k <= 24; ++k) {
        EstimateRow level(LevelSchema());
        level.setValue(u"fMisNo", kKey);
        level.setValue(u"fKouNo", k);
        level.setValue(u"fOKouNo", 0);
        level.setValue(u"fFLG", 1);
        double sum = 0;
        double sumCost = 0;
        for (int r = 1; r <= 200; ++r, ++i) {
            auto [l, amounts] = item(k, r, i);
            sum += amounts.first;
            sumCost += amounts.second;
            d.lines << l;
        }
        level.setValue(u"fTKin", sum);
        level.setValue(u"fTGen", sumCost);
        level.setValue(u"fTZai", sum);
        level.setValue(u"fTZGen", sumCost);
        d.levels << level;
        // The row of level k stands at row k of the top level, and its code is the level's number.
        EstimateRow row = line(0, k);
        row.setValue(u"fHinCD", QString::number(k));
        row.setValue(u"fGyoKu", 0);
        // Twelve names serve 24 levels: level 13 takes the first name again, and the suffix tells
        // it from level 1.
        row.setValue(u"fMei",
                     QString::fromUtf8(levelNames[(k - 1) % 12])
                         + (k > 12 ? QStringLiteral("（別棟）") : QString()));
        row.setValue(u"fMSu", QStringLiteral("1"));
        row.setValue(u"fTani", QStringLiteral("式"));
        row.setValue(u"fMTan", QString::number(sum));
        row.setValue(u"fMGen", QString::number(sumCost));
        row.setValue(u"fKin", QString::number(sum));
        row.setValue(u"fGen", sumCost);
        row.setValue(u"fZai", sum);
        row.setValue(u"fZGen", sumCost);
        d.lines << row;
        total += sum;
        totalCost += sumCost;
    }
    // Rows 1 to 24 are taken by the level rows, so the items start at 25. That gives 4,800 + 24 +
    // 176 = 5,000 lines.
    for (int r = 25; r <= 200; ++r, ++i) {
        auto [l, amounts] = item(0, r, i);
        total += amounts.first;
        totalCost += amounts.second;
        d.lines << l;
    }
    // The top level is its own parent, number 0, and has no row elsewhere. Its total takes in the
    // level rows and its own items.
    EstimateRow root(LevelSchema());
    root.setValue(u"fMisNo", kKey);
    root.setValue(u"fKouNo", 0);
    root.setValue(u"fOKouNo", 0);
    root.setValue(u"fFLG", 1);
    root.setValue(u"fTKin", total);
    root.setValue(u"fTGen", totalCost);
    d.levels << root;
    // Must agree with the top level's record above, as both state the total of the whole estimate.
    c.setValue(u"fKin", total);
    c.setValue(u"fGenka", totalCost);
    c.setValue(u"fZai", total);
    c.setValue(u"fSouKin", total * 1.1);
    EstimateRow memo(MemoSchema());
    memo.setValue(u"fMisNo", kKey);
    memo.setValue(u"fPage", 0);
    memo.setValue(u"fMemo", QStringLiteral("現地調査：３月８日\n体育館使用不可期間を要確認"));
    d.memoPages << memo;
    return d;
}

// The program on a fresh installation with its main window shown, and the estimate file.
class Program : public bench::RunningProgram {
public:
    Program()
    {
        main().resize(1400, 900);
        main().show();
        file_ = folders().estimates + QStringLiteral("体育館改修.zk7");
        QFile file(file_);
        file.open(QIODevice::WriteOnly);
        // The file is complete for the benchmarks because the local QFile closes when the
        // constructor ends.
        file.write(WriteEstimateBytes(richEstimate(), Zk7Format(), WriteOptions {}));
    }
    const QString &file() const { return file_; }

    static void close(TFrmMis *window)
    {
        // Comes before the close so that the window has no changes pending when it is asked to
        // close.
        window->Document().ForgetChanges();
        QMdiSubWindow *sub = window->SubWindow();
        sub->close();
        // Deleted at once rather than left for later, so the next opening does not run beside a
        // leftover window. Callers must not use the window after this.
        delete sub;
    }

private:
    QString file_;
};

Program &program()
{
    // Built at the first benchmark, when the QApplication exists. The sample output in main()
    // returns earlier and so does not show a main window.
    static Program p;
    return p;
}

void BM_OpenToShownWindow(benchmark::State &state)
{
    Program &p = program();
    for (auto _ : state) {
        TFrmMis *window = OpenEstimate(*FrmDbm, p.file(), EstimateOpenMode::Normal);
        if (!window) {
            state.SkipWithError("not opened");
            break;
        }
        // Stays in the timed part: showing a window queues events, and the opening counts as done
        // when they have been handled.
        QApplication::processEvents();
        state.PauseTiming();
        Program::close(window);
        // Works off what the closing left in the event queue while the clock is stopped, so it
        // does not fall into the next opening.
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenToShownWindow)->Unit(benchmark::kMillisecond);

// The baseline: the reader alone into the same tables.
void BM_ReaderIntoTables(benchmark::State &state)
{
    Program &p = program();
    for (auto _ : state) {
        if (LoadEstimateFile(*FrmDbm, p.file(), kKey) != Zk7Version)
            state.SkipWithError("not read");
        state.PauseTiming();
        // Empties the tables outside the timed part, so each load fills them afresh under the same
        // key.
        FrmDbm->DeleteEstimateRows(kKey);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReaderIntoTables)->Unit(benchmark::kMillisecond);

void BM_ShowLevelOf200Lines(benchmark::State &state)
{
    Program &p = program();
    // Opened once, before the loop, so the measurement covers the switching of levels and not the
    // reading of the file.
    TFrmMis *window = OpenEstimate(*FrmDbm, p.file(), EstimateOpenMode::Normal);
    window->ui->PgcMis->setCurrentIndex(1);
    // Lets the change of page settle before the clock starts.
    QApplication::processEvents();
    int level = 1;
    for (auto _ : state) {
        window->ShowLevel(level);
        QApplication::processEvents();
        // Alternates between levels 1 and 2, so each run has to show a different level from the
        // one before. Both hold 200 item lines, which keeps the runs comparable.
        level = level == 1 ? 2 : 1;
    }
    Program::close(window);
}
BENCHMARK(BM_ShowLevelOf200Lines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const bench::Home home;
    QApplication app(argc, argv);
    // Checked before any benchmark is started. An existing file at that path is overwritten, and a
    // path that cannot be opened ends the program with code 1.
    if (const char *out = std::getenv("ZM_SAMPLE_OUT")) {
        QFile file(QString::fromLocal8Bit(out));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(WriteEstimateBytes(richEstimate(), Zk7Format(), WriteOptions {}));
        return 0;
    }
    bench::runBenchmarks(argc, argv);
    return 0;
}
