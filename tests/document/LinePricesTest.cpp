/*
 * Checks the price arithmetic of an estimate line through plain function calls, with no table
 * opened. One table of cases turns a unit price into its tax-included price, a second goes the
 * other way from a typed tax-included figure to the price, and both set payment lines apart as
 * carrying no tax. The remaining tests cover ExactDecimal, which holds a value as whole units with
 * a count of decimals and rounds it once. Expected values are written as texts and parsed to
 * Fixed, so the comparisons are between decimals and not between binary floating-point numbers.
 */
#include "core/EngineFixture.h"

#include "core/myLib50.h"
#include "document/EstimateDocument.h"
#include "document/LinePrices.h"

#include <gtest/gtest.h>

namespace {

// ---- Tax-included prices -------------------------------------------------------------------

struct TaxCase {
    const char *name;
    LineKind kind;
    // Rounding kind, tax rate in percent and the decimals kept: {Truncate, 8, 1} on 123.4 makes
    // 133.272 and keeps 133.2.
    LineTax tax;
    const char *price; // the unit price typed
    const char *taxIncluded; // fSouTan it gives
};

class TaxIncludedPriceTest : public ::testing::TestWithParam<TaxCase> { };

TEST_P(TaxIncludedPriceTest, FollowsTheCoversTaxExceptOnPaymentLines)
{
    const TaxCase &c = GetParam();
    EXPECT_EQ(TaxIncludedPrice(c.kind, c.tax, Fixed::parse(c.price)), Fixed::parse(c.taxIncluded));
}

// The last argument makes each case's name part of its test's name, so names must be unique within
// the table and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaxIncludedPriceTest,
    ::testing::Values(
        TaxCase {
            "Item10PercentHalfUp", LineKind::Normal, {RoundingKind::HalfUp, 10, 1}, "1000", "1100"},
        TaxCase {"Item8PercentTruncated",
                 LineKind::Normal,
                 {RoundingKind::Truncate, 8, 1},
                 "123.4",
                 "133.2"}, // 133.272
        TaxCase {"Item8PercentUp", LineKind::Normal, {RoundingKind::Up, 8, 1}, "123.4", "133.3"},
        TaxCase {"NegativePriceRoundsItsMagnitude",
                 LineKind::Normal,
                 {RoundingKind::HalfUp, 10, 0},
                 "-12.5",
                 "-14"}, // -13.75
        TaxCase {"CompositeLineTaxed",
                 LineKind::Composite,
                 {RoundingKind::HalfUp, 5, 1},
                 "99",
                 "104"}, // 103.95
        TaxCase {"ZeroRate", LineKind::Normal, {RoundingKind::HalfUp, 0, 1}, "77.7", "77.7"},
        TaxCase {"PaymentLineCarriesNoTax",
                 LineKind::Payment,
                 {RoundingKind::HalfUp, 10, 1},
                 "1000",
                 "1000"},
        TaxCase {"PaymentLineKeepsItsDecimals",
                 LineKind::Payment,
                 {RoundingKind::Truncate, 10, 0},
                 "12.34",
                 "12.34"}),
    [](const auto &info) { return std::string(info.param.name); });

struct FromTaxIncludedCase {
    const char *name;
    LineKind kind;
    LineTax tax;
    const char *typed; // the tax-included price typed
    // The typed figure after its own rounding, which the line keeps: 1100.06 is kept as 1100.1.
    const char *kept; // fSouTan
    const char *price; // fMTan
};

class PricesFromTaxIncludedTest : public ::testing::TestWithParam<FromTaxIncludedCase> { };

// Both results are checked because the price is worked out from the figure kept: -110.05 is kept
// as -110.1, and -110.1 / 1.1 = -100.0909… gives the price -100.1. A payment line has no tax to
// take out, so both results are the same figure.
TEST_P(PricesFromTaxIncludedTest, KeepsTheTypedFigureHalfUpAndTakesThePriceFromIt)
{
    const FromTaxIncludedCase &c = GetParam();
    const PricesOfTaxIncluded prices
        = PricesFromTaxIncluded(c.kind, c.tax, 1, Fixed::parse(c.typed));
    EXPECT_EQ(prices.taxIncluded, Fixed::parse(c.kept));
    EXPECT_EQ(prices.price, Fixed::parse(c.price));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PricesFromTaxIncludedTest,
    ::testing::Values(
        FromTaxIncludedCase {"Item10Percent",
                             LineKind::Normal,
                             {RoundingKind::HalfUp, 10, 1},
                             "1100",
                             "1100",
                             "1000"},
        // The typed figure is taken to one decimal before the price is taken from it.
        FromTaxIncludedCase {"TypedFigureRoundedFirst",
                             LineKind::Normal,
                             {RoundingKind::HalfUp, 10, 1},
                             "1100.06",
                             "1100.1",
                             "1000.1"},
        FromTaxIncludedCase {"PriceTruncated",
                             LineKind::Normal,
                             {RoundingKind::Truncate, 8, 1},
                             "100",
                             "100",
                             "92.5"}, // 92.592…
        FromTaxIncludedCase {
            "PriceRoundedUp", LineKind::Normal, {RoundingKind::Up, 8, 1}, "100", "100", "92.6"},
        FromTaxIncludedCase {"PaymentLineTakesTheFigureAsItsPrice",
                             LineKind::Payment,
                             {RoundingKind::HalfUp, 10, 1},
                             "1234.56",
                             "1234.6",
                             "1234.6"},
        FromTaxIncludedCase {"NegativeFigure",
                             LineKind::Normal,
                             {RoundingKind::HalfUp, 10, 1},
                             "-110.05",
                             "-110.1",
                             "-100.1"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Exact decimals ------------------------------------------------------------------------

struct ExactCase {
    const char *name;
    // The value is units divided by ten to the power of decimals: 4999 with 5 decimals is 0.04999.
    long long units;
    int decimals;
    // A plain int, so that the table can also hold 0 and the unknown kind 7 beside the named
    // kinds.
    int kind;
    int digits;
    const char *rounded;
};

class ExactDecimalTest : public ::testing::TestWithParam<ExactCase> { };

TEST_P(ExactDecimalTest, RoundsOnceFromTheExactValue)
{
    const ExactCase &c = GetParam();
    // The extra parentheses are needed: the preprocessor would take the comma inside the braces as
    // separating two arguments of the macro.
    EXPECT_EQ((ExactDecimal {c.units, c.decimals}.Rounded(c.kind, c.digits)),
              Fixed::parse(c.rounded));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExactDecimalTest,
    ::testing::Values(
        // 0.04999 is below the half of the first decimal: taken to four decimals first
        // (0.0500) it would round up.
        ExactCase {"HalfUpBelowTheHalf", 4999, 5, RoundingKind::HalfUp, 1, "0"},
        ExactCase {"HalfUpAtTheHalf", 5, 2, RoundingKind::HalfUp, 1, "0.1"},
        ExactCase {"KindZeroIsHalfUp", 15, 2, 0, 1, "0.2"},
        ExactCase {"TruncateJustBelowAWhole", 99997, 6, RoundingKind::Truncate, 1, "0"},
        ExactCase {"UpOnAFractionBeyondFourDecimals", 3, 6, RoundingKind::Up, 1, "0.1"},
        ExactCase {"NegativeRoundsItsMagnitude", -2500, 3, RoundingKind::HalfUp, 0, "-3"},
        ExactCase {"NegativeUp", -2100, 3, RoundingKind::Up, 0, "-3"},
        ExactCase {"FewerDecimalsThanAskedForKeptAsTheyAre", 125, 2, RoundingKind::Truncate, 3,
                   "1.25"},
        ExactCase {"FourOrMoreDigitsGiveTheNearestFourDecimals", 123456, 6, RoundingKind::Truncate,
                   5, "0.1235"},
        ExactCase {"UnknownKindNearestFourDecimals", 12344, 5, 7, 1, "0.1234"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ExactDecimal, AddsAWholePercentRateExactly)
{
    // 0.94995 × 1.1 = 1.044945: half up to one decimal 1.0 (to four decimals first: 1.0449).
    const ExactDecimal sum {94995, 5};
    EXPECT_EQ(sum.WithRate(10).Rounded(RoundingKind::HalfUp, 1), Fixed::parse("1"));
    // Rounding up sees the digits beyond the second decimal: 1.044945 becomes 1.05.
    EXPECT_EQ(sum.WithRate(10).Rounded(RoundingKind::Up, 2), Fixed::parse("1.05"));
    // A rate of -100 leaves exactly nothing, and rounding up must not turn that zero into 0.1.
    EXPECT_EQ(sum.WithRate(-100).Rounded(RoundingKind::Up, 1), Fixed());
}

TEST(ExactDecimal, BeyondTheRangeOfFixedIsAnOverflow)
{
    // The cast comes before the multiplication, since ten times the largest 64-bit number would
    // overflow in 64 bits. Read with 4 decimals, the value is far too large for Fixed, and
    // rounding it to one decimal brings it no nearer, so an exception is expected instead of a
    // wrapped number.
    const ExactDecimal huge {__int128(std::numeric_limits<std::int64_t>::max()) * 10, 4};
    EXPECT_THROW(huge.Rounded(RoundingKind::HalfUp, 1), NumberError);
}

} // namespace
