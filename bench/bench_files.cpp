// Reading and writing a large current-format estimate file (the codec's share of
// opening and saving: bytes to rows and back, without the work tables).
#include "files/Zmio7.h"

#include <benchmark/benchmark.h>

using namespace zmio;

namespace {

// 5,000 lines over 200 levels, 50 of them with a 12 KB picture and some with links.
EstimateData largeEstimate()
{
    EstimateData d;
    d.cover.setValue(u"fMisNo", QStringLiteral("FrmMis"));
    d.cover.setValue(u"fKMei", QStringLiteral("市立中央小学校体育館改修工事"));
    d.cover.setValue(u"fTei1", QStringLiteral("株式会社　山田建設"));
    d.cover.setValue(u"fCrDate", QDateTime(QDate(2024, 4, 1), QTime(9, 30), Qt::UTC));
    for (int k = 0; k < 200; ++k) {
        EstimateRow l(LevelSchema());
        l.setValue(u"fMisNo", QStringLiteral("FrmMis"));
        l.setValue(u"fKouNo", k);
        l.setValue(u"fOKouNo", k == 0 ? 0 : (k - 1) / 5);
        l.setValue(u"fFLG", 1);
        l.setValue(u"fTKin", 1234567.0 + k);
        l.setValue(u"fTGen", 987654.0 + k);
        d.levels << l;
    }
    const QByteArray picture(12 * 1024, '\x5a');
    for (int i = 0; i < 5000; ++i) {
        EstimateRow l(LineSchema());
        l.setValue(u"fMisNo", QStringLiteral("FrmMis"));
        l.setValue(u"fKouNo", i / 25);
        l.setValue(u"fGyoNo", i % 25 + 1);
        l.setValue(u"fHinCD", QString::number(1001 + i % 8000));
        l.setValue(u"fSHin", 1001 + i % 8000);
        l.setValue(u"fGyoKu", 0);
        l.setValue(u"fHinsyu", 10);
        l.setValue(u"fHinban", QStringLiteral("VP-%1A").arg(i));
        l.setValue(u"fMei", QStringLiteral("硬質塩化ビニル管　ＶＰ%1ｍｍ").arg(i % 200));
        l.setValue(u"fMSu", QStringLiteral("12.5"));
        l.setValue(u"fGSu", QStringLiteral("12.5"));
        l.setValue(u"fTani", QStringLiteral("ｍ"));
        l.setValue(u"fKake", 0.12);
        l.setValue(u"fMTan", QStringLiteral("1850"));
        l.setValue(u"fMGen", QStringLiteral("1200"));
        l.setValue(u"fKin", QStringLiteral("23125"));
        l.setValue(u"fGen", 15000.0);
        l.setValue(u"fZai", 23125.0);
        l.setValue(u"fBikou", QStringLiteral("既設撤去含む"));
        l.setValue(u"fSouTan", 2035.0);
        l.setValue(u"fSouKin", 25437.5);
        l.setValue(u"fDate", QDateTime(QDate(2024, 4, 2), QTime(0, 0), Qt::UTC));
        if (i % 100 == 0)
            l.setValue(u"fImage", picture);
        if (i % 250 == 0)
            l.setValue(u"fURL", QStringLiteral("https://example.jp/catalog/%1").arg(i));
        d.lines << l;
    }
    return d;
}

void BM_WriteZk7(benchmark::State &state)
{
    const EstimateData d = largeEstimate();
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteEstimateBytes(d, Zk7Format(), WriteOptions {}));
}
BENCHMARK(BM_WriteZk7)->Unit(benchmark::kMillisecond);

void BM_ReadZk7(benchmark::State &state)
{
    const QByteArray bytes = WriteEstimateBytes(largeEstimate(), Zk7Format(), WriteOptions {});
    state.counters["bytes"] = double(bytes.size());
    for (auto _ : state) {
        const ReadResult r
            = ReadEstimateBytes(bytes, Zk7Format(), ReadOptions {QStringLiteral("FrmMis"), {}, {}});
        if (r.status != ReadResult::Read)
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ReadZk7)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
