/*
 * Checks how engine::intOf and engine::fixedOf turn a loosely typed QVariant into a whole number
 * and a Fixed. One parameterised test runs both readers over a table of cases, so each value
 * states its two results side by side.
 */
#include "FixedPrinter.h"

#include "core/FieldNumbers.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

namespace {

// The lenient readers take what a row read straight from a table holds.
struct LenientCase {
    const char *name;
    QVariant value;
    // Not simply the whole part of fixed: 2.6 rounds to 3, and the grouped text 1,234.5 falls back
    // to 7 although fixedOf reads it as 1234.5.
    int whole; // intOf with the fallback 7
    const char *fixed;
};

void PrintTo(const LenientCase &c, std::ostream *os)
{
    *os << c.name;
}

class LenientValueTest : public ::testing::TestWithParam<LenientCase> { };

TEST_P(LenientValueTest, ReadsWhatTheRowHoldsOrFallsBack)
{
    const LenientCase &c = GetParam();
    // No case holds a 7, so a 7 here can be nothing but the fallback.
    EXPECT_EQ(engine::intOf(c.value, 7), c.whole);
    EXPECT_EQ(engine::fixedOf(c.value), Fixed::parse(QString::fromLatin1(c.fixed)));
}

INSTANTIATE_TEST_SUITE_P(
    Values, LenientValueTest,
    ::testing::Values(LenientCase {"Null", QVariant(), 7, "0"},
                      LenientCase {"NullText", QVariant(QString()), 7, "0"},
                      LenientCase {"Blanks", QVariant(QStringLiteral("  ")), 7, "0"},
                      LenientCase {"TextWithBlanks", QVariant(QStringLiteral(" 12 ")), 12, "12"},
                      LenientCase {"Grouped", QVariant(QStringLiteral("1,234.5")), 7, "1234.5"},
                      LenientCase {"NoNumber", QVariant(QStringLiteral("abc")), 7, "0"},
                      LenientCase {"Integer", QVariant(qlonglong(-3)), -3, "-3"},
                      LenientCase {"Real", QVariant(2.6), 3, "2.6"},
                      LenientCase {"RealTooLarge", QVariant(1e300), 7, "0"}),
    [](const auto &info) { return testsupport::caseName(info.param.name); });

} // namespace
