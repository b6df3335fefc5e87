/*
 * Times rounding, applying a rate and evaluating an expression, one call per iteration. The first
 * two take four fixed values in turn, and results go to DoNotOptimize so that the compiler cannot
 * drop the calls.
 */
#include "core/myLib50.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

// The count must stay a power of two, since the index is masked with 3: i = 5 picks the second
// value.
const std::array<Fixed, 4> Values = {Fixed::parse("1234.5678"), Fixed::parse("-0.145"),
                                     Fixed::parse("98765432.1"), Fixed::parse("2.5")};

void BM_RoundValue(benchmark::State &state)
{
    const int kind = int(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RoundValue(kind, 2, Values[i++ & 3]));
    }
}
BENCHMARK(BM_RoundValue)->Arg(1)->Arg(2)->Arg(3);

void BM_ApplyRate(benchmark::State &state)
{
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ApplyRate(RoundingKind::HalfUp, 1, 10, Values[i++ & 3]));
    }
}
BENCHMARK(BM_ApplyRate);

void BM_EvalExpression(benchmark::State &state, const char *text)
{
    const QString expression = QString::fromLatin1(text);
    for (auto _ : state) {
        benchmark::DoNotOptimize(EvalExpression(expression));
    }
}
BENCHMARK_CAPTURE(BM_EvalExpression, number, "1234.5");
BENCHMARK_CAPTURE(BM_EvalExpression, flat, "1234.5*1.08+12/4");
BENCHMARK_CAPTURE(BM_EvalExpression, nested, "2*(3+(4-1))*(1.5+2.25)");

} // namespace

BENCHMARK_MAIN();
