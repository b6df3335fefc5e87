// CP932 conversion and number formatting: the work every estimate file, export and grid
// repaint does per field.
#include "platform/text/Cp932.h"
#include "platform/text/NumberFormat.h"

#include <benchmark/benchmark.h>

namespace {

// A typical line-table text: item names, units and remarks, kana and ASCII mixed.
QString sampleText()
{
    // Half-width kana and ASCII take one byte in CP932, the other characters here two, so the
    // converters keep switching between both widths.
    const QString line
        = QString::fromUtf8("配管工事 ＶＰ管 φ100 ｻﾔ管 ①～⑤ 数量 12.5m 単価 1,250円\r\n");
    QString text;
    // Whole lines are added until the text has at least 65,536 UTF-16 units.
    while (text.size() < 64 * 1024)
        text += line;
    return text;
}

void BM_Cp932FromUnicode(benchmark::State &state)
{
    const QString text = sampleText();
    for (auto _ : state)
        benchmark::DoNotOptimize(cp932::fromUnicode(text));
    state.SetItemsProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_Cp932FromUnicode);

void BM_Cp932ToUnicode(benchmark::State &state)
{
    // Encoded once, outside the timed loop; the rate below counts these CP932 bytes, not
    // characters.
    const QByteArray bytes = cp932::fromUnicode(sampleText());
    for (auto _ : state)
        benchmark::DoNotOptimize(cp932::toUnicode(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_Cp932ToUnicode);

void BM_Cp932ByteLength(benchmark::State &state)
{
    const QString text = sampleText();
    for (auto _ : state)
        benchmark::DoNotOptimize(cp932::byteLength(text));
    state.SetItemsProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_Cp932ByteLength);

void BM_Cp932FixedField(benchmark::State &state)
{
    // 21 bytes in CP932, well within 64, so the cutting of a name that is too long is not
    // measured.
    const QString name = QString::fromUtf8("配管工事 ＶＰ管 φ100");
    for (auto _ : state)
        benchmark::DoNotOptimize(cp932::fixedField(name, 64));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Cp932FixedField);

void BM_FormatFloat(benchmark::State &state)
{
    // Zero, a fraction to round, a negative number, one that rounds to zero at three decimals, and
    // one with several thousands groups.
    const double values[] = {0, 1234.5678, -98765.4321, 0.0004, 12345678.9};
    for (auto _ : state) {
        for (double v : values)
            benchmark::DoNotOptimize(fmt::formatFloat(u",#.###;;#", v));
    }
    // One item is one number formatted, five per iteration.
    state.SetItemsProcessed(state.iterations() * std::size(values));
}
BENCHMARK(BM_FormatFloat);

} // namespace

BENCHMARK_MAIN();
