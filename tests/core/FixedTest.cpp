/*
 * Checks the Fixed number type, which counts ten-thousandths in a signed 64-bit integer, by
 * reading and writing text, converting doubles and calculating. The larger checks are tables: a
 * struct describes one row, a TEST_P body runs it, and the lambda after the rows gives it a test
 * name. Refusals go through errorKindOf, which turns a thrown NumberError into its kind so that it
 * can be compared. The arithmetic test builds its operands and its expected result with
 * Fixed::parse, so a fault in parsing shows up there too.
 */
#include "FixedPrinter.h"

#include "core/Fixed.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The last four digits of a raw value are its decimals, so 9223372036854775807 is written
// 922337203685477.5807.
constexpr std::int64_t MaxRaw = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t MinRaw = std::numeric_limits<std::int64_t>::min();

// Runs the operation and returns the kind of the NumberError it throws. When nothing is thrown,
// ADD_FAILURE has already failed the test and NotANumber only serves as a return value, so a case
// that expects NotANumber cannot pass by accident. Exceptions of other types are not caught here.
NumberError::Kind errorKindOf(auto &&operation)
{
    try {
        operation();
    } catch (const NumberError &e) {
        return e.kind();
    }
    ADD_FAILURE() << "no NumberError";
    return NumberError::Kind::NotANumber;
}

} // namespace

struct ParseCase {
    const char *text;
    // The value times 10000, so "12.3456" is 123456.
    std::int64_t raw;
};
class FixedParse : public ::testing::TestWithParam<ParseCase> { };

// The same text goes in as a plain C string and as a QString, and both must give the same raw
// value.
TEST_P(FixedParse, ReadsDecimalTextToTenThousandths)
{
    const auto c = GetParam();
    EXPECT_EQ(Fixed::parse(c.text).raw(), c.raw) << c.text;
    EXPECT_EQ(Fixed::parse(QString::fromUtf8(c.text)).raw(), c.raw) << c.text;
}

// A tie goes to the even neighbour: "0.00015" is 1.5 ten-thousandths and becomes 2, while
// "0.00005" is 0.5 and becomes 0. Any digit beyond the tie counts, so "0.000050001" becomes 1. The
// last row rounds down to the largest value, which shows that the range is judged after rounding.
INSTANTIATE_TEST_SUITE_P(
    Texts, FixedParse,
    ::testing::Values(
        ParseCase {"0", 0}, ParseCase {"-0", 0}, ParseCase {"12.3456", 123456},
        ParseCase {"-0.0001", -1}, ParseCase {"  12 ", 120000}, ParseCase {"+5", 50000},
        ParseCase {".5", 5000}, ParseCase {"5.", 50000}, ParseCase {"007.50", 75000},
        ParseCase {"1.5E3", 15000000}, ParseCase {"1e-4", 1}, ParseCase {"-2.5e+1", -250000},
        // decimals beyond the fourth: half to even, exactly in decimal
        ParseCase {"0.00005", 0}, ParseCase {"0.00015", 2}, ParseCase {"-0.00025", -2},
        ParseCase {"0.000050001", 1}, ParseCase {"0.00004999", 0}, ParseCase {"0.000009", 0},
        ParseCase {"1234.56789", 12345679}, ParseCase {"0.99995", 10000},
        ParseCase {"922337203685477.5807", MaxRaw}, ParseCase {"-922337203685477.5808", MinRaw},
        ParseCase {"922337203685477.58074", MaxRaw}),
    [](const auto &info) {
        const auto &p = info.param;
        // GoogleTest wants test names that are unique in the suite and made of letters, digits and
        // underscores, and these texts hold signs, dots and spaces.
        return testsupport::caseName(p.text);
    });

struct BadTextCase {
    const char *text;
    NumberError::Kind kind;
};
class FixedParseRefuses : public ::testing::TestWithParam<BadTextCase> { };

TEST_P(FixedParseRefuses, WithTheReason)
{
    const auto c = GetParam();
    EXPECT_EQ(errorKindOf([&] { Fixed::parse(c.text); }), c.kind) << c.text;
}

// Text that is not a well-formed number gives NotANumber; a well-formed one outside the range
// gives Overflow, even when the exponent itself is huge. The two limits differ by one step:
// 922337203685477.5808 is refused here, while its negative is the smallest value and is accepted
// in FixedParse.
INSTANTIATE_TEST_SUITE_P(
    Texts, FixedParseRefuses,
    ::testing::Values(BadTextCase {"", NumberError::Kind::NotANumber},
                      BadTextCase {"  ", NumberError::Kind::NotANumber},
                      BadTextCase {"12a", NumberError::Kind::NotANumber},
                      BadTextCase {"1,000", NumberError::Kind::NotANumber},
                      BadTextCase {"1.2.3", NumberError::Kind::NotANumber},
                      BadTextCase {"1e", NumberError::Kind::NotANumber},
                      BadTextCase {"--1", NumberError::Kind::NotANumber},
                      BadTextCase {".", NumberError::Kind::NotANumber},
                      BadTextCase {"inf", NumberError::Kind::NotANumber},
                      BadTextCase {"0x10", NumberError::Kind::NotANumber},
                      BadTextCase {"１２", NumberError::Kind::NotANumber}, // full-width digits
                      BadTextCase {"922337203685477.5808", NumberError::Kind::Overflow},
                      BadTextCase {"-922337203685477.5809", NumberError::Kind::Overflow},
                      BadTextCase {"1e20", NumberError::Kind::Overflow},
                      BadTextCase {"1e999999999999", NumberError::Kind::Overflow}),
    [](const auto &info) {
        const auto &p = info.param;
        return testsupport::caseName(p.text);
    });

TEST(Fixed, NotANumberMessageNamesTheText)
{
    try {
        Fixed::parse("12a");
        // Reached only when parse accepts the text; FAIL ends the test there.
        FAIL();
    } catch (const NumberError &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("'12a' は数値ではありません"));
    }
}

struct TextCase {
    std::int64_t raw;
    const char *text;
};
class FixedToString : public ::testing::TestWithParam<TextCase> { };

// Trailing zeros are dropped, and the point with them when no decimals are left: raw 125000 gives
// "12.5" and -10000 gives "-1". Reading the text back must give the same value, which for MinRaw
// means a magnitude that has no positive 64-bit counterpart.
TEST_P(FixedToString, WritesTheShortestDecimalTextAndReadsItBack)
{
    const auto c = GetParam();
    const Fixed value = Fixed::fromRaw(c.raw);
    EXPECT_EQ(value.toString(), QString::fromLatin1(c.text));
    EXPECT_EQ(Fixed::parse(value.toString()), value);
}

INSTANTIATE_TEST_SUITE_P(Values, FixedToString,
                         ::testing::Values(TextCase {0, "0"}, TextCase {123456, "12.3456"},
                                           TextCase {-1, "-0.0001"}, TextCase {125000, "12.5"},
                                           TextCase {-10000, "-1"}, TextCase {10100, "1.01"},
                                           TextCase {MaxRaw, "922337203685477.5807"},
                                           TextCase {MinRaw, "-922337203685477.5808"}),
                         [](const auto &info) {
                             const auto &p = info.param;
                             return testsupport::caseName(p.text);
                         });

struct DoubleCase {
    double in;
    std::int64_t raw;
};
class FixedFromDouble : public ::testing::TestWithParam<DoubleCase> { };

TEST_P(FixedFromDouble, RoundsTiesToEven)
{
    const auto c = GetParam();
    EXPECT_EQ(Fixed::fromDouble(c.in).raw(), c.raw) << c.in;
}

INSTANTIATE_TEST_SUITE_P(
    Reals, FixedFromDouble,
    ::testing::Values(DoubleCase {0.00005, 0}, DoubleCase {0.00025, 2}, DoubleCase {0.00035, 4},
                      DoubleCase {-0.00035, -4}, DoubleCase {2.00015, 20002},
                      DoubleCase {2.5, 25000},
                      DoubleCase {0.00015, 1}, // the product is 1.4999999999999998 in binary: no
                                               // tie DoubleCase{0.1 + 0.2, 3000},
                      DoubleCase {8.0 / 3.0, 26667}, DoubleCase {-1234.5678, -12345678},
                      DoubleCase {999999.999, 9999999990}),
    [](const auto &info) {
        const auto &p = info.param;
        return testsupport::caseName(p.in);
    });

TEST(Fixed, FromDoubleRefusesWhatDoesNotFit)
{
    constexpr double Inf = std::numeric_limits<double>::infinity();
    // The limit lies near 9.22e14, so 1e15 is just too large. NaN also has to come out as
    // Overflow; it compares false with every number, so a check that only looks for values beyond
    // the limits would let it through.
    for (double v : {std::nan(""), Inf, -Inf, 1e15, -1e15})
        EXPECT_EQ(errorKindOf([&] { Fixed::fromDouble(v); }), NumberError::Kind::Overflow) << v;
}

TEST(Fixed, ToDoubleIsTheNearestReal)
{
    // EXPECT_EQ compares without tolerance, so the result has to be the very double the literal
    // stands for. Dividing the raw value by 10000 gives that; multiplying by the inexact 0.0001
    // could land on a neighbour.
    EXPECT_EQ(Fixed::parse("12.3456").toDouble(), 12.3456);
    EXPECT_EQ(Fixed::parse("-0.0001").toDouble(), -0.0001);
}

struct ArithCase {
    const char *a;
    char op;
    const char *b;
    const char *result;
};
class FixedArithmetic : public ::testing::TestWithParam<ArithCase> { };

TEST_P(FixedArithmetic, IsExactOrRoundsHalfToEven)
{
    const auto c = GetParam();
    const Fixed a = Fixed::parse(c.a);
    const Fixed b = Fixed::parse(c.b);
    // An operator other than +, - or * is taken as division.
    const Fixed r = c.op == '+' ? a + b : c.op == '-' ? a - b : c.op == '*' ? a * b : a / b;
    EXPECT_EQ(r, Fixed::parse(c.result)) << c.a << c.op << c.b;
}

INSTANTIATE_TEST_SUITE_P(
    Operations, FixedArithmetic,
    ::testing::Values(
        ArithCase {"0.1", '+', "0.2", "0.3"}, ArithCase {"-0.0001", '-', "0.0001", "-0.0002"},
        ArithCase {"15", '*', "1234", "18510"}, ArithCase {"1234", '*', "1.1", "1357.4"},
        ArithCase {"0.0001", '*', "0.5", "0"}, ArithCase {"0.0003", '*', "0.5", "0.0002"},
        ArithCase {"-0.0003", '*', "0.5", "-0.0002"}, ArithCase {"0.0005", '*', "0.5", "0.0002"},
        ArithCase {"1", '/', "3", "0.3333"}, ArithCase {"2", '/', "3", "0.6667"},
        ArithCase {"-2", '/', "3", "-0.6667"}, ArithCase {"0.0001", '/', "2", "0"},
        ArithCase {"0.0003", '/', "-2", "-0.0002"}, ArithCase {"3051", '/', "100", "30.51"}),
    [](const auto &info) {
        const auto &p = info.param;
        return testsupport::caseName(p.a, std::string(1, p.op), p.b);
    });

TEST(Fixed, OverflowIsReportedNeverWrapped)
{
    const Fixed max = Fixed::fromRaw(MaxRaw);
    const Fixed min = Fixed::fromRaw(MinRaw);
    const Fixed tiny = Fixed::fromRaw(1);
    const Fixed big = Fixed::parse("1000000000");
    using K = NumberError::Kind;
    EXPECT_EQ(errorKindOf([&] { max + tiny; }), K::Overflow);
    EXPECT_EQ(errorKindOf([&] { min - tiny; }), K::Overflow);
    EXPECT_EQ(errorKindOf([&] { max - -tiny; }), K::Overflow);
    EXPECT_EQ(errorKindOf([&] { min + -tiny; }), K::Overflow);
    // These two stay in range although their operands lie at the limits, so they must not be
    // refused: the smallest value plus the largest is raw -1.
    EXPECT_EQ(max + -max, Fixed());
    EXPECT_EQ(min - -max, Fixed::fromRaw(-1));
    // The negative range is one step longer, so the smallest value has no positive counterpart.
    // Dividing it by -1 below meets the same limit.
    EXPECT_EQ(errorKindOf([&] { -min; }), K::Overflow);
    EXPECT_EQ(errorKindOf([&] { big *big; }), K::Overflow);
    EXPECT_EQ(errorKindOf([&] { min / Fixed::fromInt(-1); }), K::Overflow);
    EXPECT_EQ(errorKindOf([&] { max / tiny; }), K::Overflow);
    EXPECT_EQ(errorKindOf([&] { big / Fixed(); }), K::DivisionByZero);
    Fixed sum = max;
    EXPECT_THROW(sum += tiny, NumberError);
    EXPECT_EQ(sum, max); // a refused operation leaves the value as it was
}
