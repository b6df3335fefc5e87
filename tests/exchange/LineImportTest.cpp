/*
 * Tests the two text steps of the line import with tables of cases: cutting a line into items and
 * turning an item into a plain number text. Both decode their input from UTF-8, and each case's
 * name becomes part of the test name.
 */
#include "exchange/LineImport.h"

#include <gtest/gtest.h>

namespace lineimport_tests {
using namespace lineimport;
namespace {

struct SplitCase {
    const char *name;
    const char *line;
    bool quoted;
    QStringList items;
};
class SplitLineTest : public ::testing::TestWithParam<SplitCase> { };

TEST_P(SplitLineTest, ItemsOfALine)
{
    EXPECT_EQ(SplitLine(QString::fromUtf8(GetParam().line), GetParam().quoted), GetParam().items);
}

// In quoted mode a comma inside quotes stays in the item, text after the closing quote is joined
// on, and an unclosed quote runs to the end of the line. In both modes a comma at the end adds no
// empty item.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitLineTest,
    ::testing::Values(
        SplitCase {"QuotedComma", "1001,\"ab,c\",3", true, {"1001", "ab,c", "3"}},
        SplitCase {"PlainKeepsQuotes", "1001,\"ab,c\",3", false, {"1001", "\"ab", "c\"", "3"}},
        SplitCase {"AfterTheQuote", "\"a\"b,c", true, {"ab", "c"}},
        SplitCase {"Unclosed", "1,\"ab,c", true, {"1", "ab,c"}},
        SplitCase {"DoubledQuotes",
                   "1001,\"VP管 1\"\",2\"\"兼用2\",0",
                   true,
                   {"1001", "VP管 1\",2\"兼用2", "0"}},
        SplitCase {"PlainEndComma", "1,,3,", false, {"1", "", "3"}},
        SplitCase {"EmptyItems", "1,,3,", true, {"1", "", "3"}}, SplitCase {"Empty", "", true, {}}),
    [](const auto &info) { return std::string(info.param.name); });

struct NumberCase {
    const char *name;
    const char *text;
    // An empty string means no digits were found; nullopt means the number is too large to take.
    std::optional<QString> number;
};
class NormalizeNumberTest : public ::testing::TestWithParam<NumberCase> { };

TEST_P(NormalizeNumberTest, AsTheNumericEditTakesIt)
{
    EXPECT_EQ(NormalizeNumber(QString::fromUtf8(GetParam().text)), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NormalizeNumberTest,
    ::testing::Values(NumberCase {"FullWidth", "１，２３４", "1234"},
                      NumberCase {"ThreeDecimals", "12.34567", "12.345"},
                      NumberCase {"LeadingZeros", "007.50", "7.50"},
                      NumberCase {"Minus", "－５", "-5"}, NumberCase {"StopsAtText", "12kg", "12"},
                      NumberCase {"None", "abc", ""}, NumberCase {"Point", ".5", "0.5"},
                      NumberCase {"TenDigits", "1234567890", "1234567890"},
                      NumberCase {"Exponent", "1.5E+03", "1500"},
                      NumberCase {"SmallExponent", "-2.5e-2", "-0.025"},
                      NumberCase {"FullWidthExponent", "１．５Ｅ＋０３", "1500"},
                      NumberCase {"ExponentCut", "1.23456e1", "12.345"},
                      NumberCase {"NoExponentDigits", "1.5E", "1.5"},
                      NumberCase {"BeyondAnyFigure", "1E+100", std::nullopt},
                      NumberCase {"NineDigits", "123,456,789", "123456789"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace lineimport_tests
