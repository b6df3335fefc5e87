#include "FixedPrinter.h"

#include "core/CoverTax.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char *name;
    int mode;
    const char *amount; // fKin
    const char *taxIncluded; // fSouKin
    const char *storedTax; // fZei
    int rate;
    int rounding; // 1 half up, 2 down, 3 up
    const char *exclusive; // expected; nullptr: no split
    const char *tax;
    const char *total;
};

class CoverTaxTest : public ::testing::TestWithParam<SplitCase> { };

TEST_P(CoverTaxTest, SplitsTheAmountByTheTaxMode)
{
    const SplitCase c = GetParam();
    const std::optional<TaxSplit> split
        = SplitCoverTax(c.mode, Fixed::parse(c.amount), Fixed::parse(c.taxIncluded),
                        Fixed::parse(c.storedTax), c.rate, c.rounding);
    if (!c.exclusive) {
        EXPECT_FALSE(split.has_value());
        return;
    }
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(split->exclusive, Fixed::parse(c.exclusive));
    EXPECT_EQ(split->tax, Fixed::parse(c.tax));
    EXPECT_EQ(split->total, Fixed::parse(c.total));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CoverTaxTest,
    ::testing::Values(
        // Automatic: the tax on the amount (12,345 × 10 % = 1,234.5), rounded to whole units.
        SplitCase {"AddedHalfUp", 1, "12345", "0", "0", 10, 1, "12345", "1235", "13580"},
        SplitCase {"AddedDown", 1, "12345", "0", "0", 10, 2, "12345", "1234", "13579"},
        SplitCase {"AddedUp", 1, "12341", "0", "0", 10, 3, "12341", "1235", "13576"},
        SplitCase {"AddedToACredit", 1, "-12345", "0", "0", 10, 1, "-12345", "-1235", "-13580"},
        SplitCase {"AddedIgnoresTheStoredTax", 1, "1000", "0", "999", 8, 1, "1000", "80", "1080"},
        SplitCase {"AddedAtMinus100", 1, "1000", "0", "0", -100, 1, "1000", "-1000", "0"},
        // Manual: the tax lines' stored tax is within the amount.
        SplitCase {"TaxLines", 2, "11000", "0", "1000", 10, 1, "10000", "1000", "11000"},
        SplitCase {"TaxLinesAtMinus100", 2, "11000", "0", "1000", -100, 1, "10000", "1000",
                   "11000"},
        // Included: the exclusive part of the tax-included amount (10,000 × 100 / 108 =
        // 9,259.26), rounded to whole units; the tax is the rest.
        SplitCase {"IncludedExact", 3, "0", "10800", "0", 8, 1, "10000", "800", "10800"},
        SplitCase {"IncludedHalfUp", 3, "0", "10000", "0", 8, 1, "9259", "741", "10000"},
        SplitCase {"IncludedDown", 3, "0", "10000", "0", 8, 2, "9259", "741", "10000"},
        SplitCase {"IncludedUp", 3, "0", "10000", "0", 8, 3, "9260", "740", "10000"},
        SplitCase {"IncludedIgnoresTheAmount", 3, "5", "110", "0", 10, 1, "100", "10", "110"},
        // At -100 % nothing is left to divide by: the stored tax stands.
        SplitCase {"IncludedAtMinus100", 3, "0", "10800", "500", -100, 1, "10300", "500", "10800"},
        // Covers without a mode (a file that left it empty) have no split.
        SplitCase {"NoMode", 0, "5000", "0", "70", 10, 1, nullptr, nullptr, nullptr},
        SplitCase {"UnknownMode", 4, "5000", "5400", "70", 10, 1, nullptr, nullptr, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
