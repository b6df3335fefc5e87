/*
 * Pins down the arithmetic behind prices and typed formulas: rounding of fixed-point amounts,
 * surcharges in percent, evaluation of expressions, the quick syntax check and the removal of
 * spaces. Each group is a table of inputs and results run by one parameterized test. Rates build
 * on the same rounding kinds as plain values, and bracketed expressions have a counterpart for
 * flat ones, which takes the values of its groups from a list. Refusals are reported as
 * NumberError with a kind, while the syntax check returns a number.
 */
#include "FixedPrinter.h"

#include "core/myLib50.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <vector>

struct RoundCase {
    int kind;
    int digits;
    const char *in;
    const char *out;
};
class RoundValueTest : public ::testing::TestWithParam<RoundCase> { };

TEST_P(RoundValueTest, RoundsTheMagnitude)
{
    const auto c = GetParam();
    EXPECT_EQ(RoundValue(c.kind, c.digits, Fixed::parse(c.in)), Fixed::parse(c.out))
        << "kind " << c.kind << ", digits " << c.digits << ", " << c.in;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RoundValueTest,
    ::testing::Values(RoundCase {1, 0, "2.5", "3"}, RoundCase {1, 0, "-2.5", "-3"},
                      RoundCase {1, 2, "0.145", "0.15"}, RoundCase {2, 2, "0.29", "0.29"},
                      RoundCase {3, 2, "1234.01", "1234.01"},
                      RoundCase {3, 2, "1234.0101", "1234.02"}, RoundCase {3, 0, "-0.0001", "-1"},
                      RoundCase {9, 0, "12.3456", "12.3456"},
                      RoundCase {1, 4, "12.3456", "12.3456"}, RoundCase {1, -2, "12.5", "13"},
                      RoundCase {2, 0, "-2.7", "-2"}, RoundCase {3, 0, "-2.1", "-3"},
                      RoundCase {0, 0, "2.5", "3"}, RoundCase {0, 1, "-0.05", "-0.1"},
                      RoundCase {1, 0, "2.4999", "2"}, RoundCase {1, 3, "1.2345", "1.235"},
                      RoundCase {1, 1, "0.25", "0.3"}, RoundCase {2, 3, "-1.2349", "-1.234"},
                      RoundCase {3, 1, "0.0001", "0.1"}, RoundCase {3, 3, "5", "5"},
                      RoundCase {2, 9, "1.0001", "1.0001"}, RoundCase {-1, 0, "2.5", "2.5"},
                      RoundCase {4, 0, "2.5", "2.5"}, RoundCase {1, 0, "0", "0"}),
    [](const auto &info) {
        const auto &p = info.param;
        return testsupport::caseName("Kind", p.kind, "Digits", p.digits, p.in);
    });

TEST(RoundValue, ReportsOverflowAtTheEdgeOfTheRange)
{
    // This is the largest signed 64-bit integer divided by 10000. Rounding up would need
    // 922337203685478, which no longer fits, while truncating only drops the .5807.
    const Fixed max = Fixed::parse("922337203685477.5807");
    EXPECT_THROW(RoundValue(RoundingKind::Up, 0, max), NumberError);
    EXPECT_EQ(RoundValue(RoundingKind::Truncate, 0, max), Fixed::parse("922337203685477"));
}

struct RateCase {
    int kind;
    int digits;
    int rate;
    const char *in;
    const char *out;
};
class ApplyRateTest : public ::testing::TestWithParam<RateCase> { };

TEST_P(ApplyRateTest, RoundsThePriceWithTheRate)
{
    const auto c = GetParam();
    EXPECT_EQ(ApplyRate(c.kind, c.digits, c.rate, Fixed::parse(c.in)), Fixed::parse(c.out))
        << "kind " << c.kind << ", digits " << c.digits << ", rate " << c.rate << ", " << c.in;
}

// The rate is a percentage added to the price: 100.01 at 8 is 108.0108, which kind 3 takes up to
// 108.02 at two digits. A rate of -100 leaves 0. Kind 9 does no rounding of its own and so exposes
// the first step: 0.0001 at 50 is 0.00015, which becomes 0.0002. In the last case 0.000945 first
// becomes 0.0009 and only then 0.001.
INSTANTIATE_TEST_SUITE_P(
    Rates, ApplyRateTest,
    ::testing::Values(RateCase {1, 0, 10, "1234", "1357"}, RateCase {2, 0, 10, "1239", "1362"},
                      RateCase {1, 0, 0, "1234.5", "1235"}, RateCase {2, 1, 0, "1234.56", "1234.5"},
                      RateCase {1, 0, 10, "-1234", "-1357"}, RateCase {3, 2, 8, "100.01", "108.02"},
                      RateCase {1, 0, -10, "1000", "900"}, RateCase {1, 0, -100, "1234", "0"},
                      // the product is first taken to four decimals, a tie to the even neighbour
                      RateCase {9, 0, 50, "0.0001", "0.0002"}, RateCase {9, 0, -50, "0.0001", "0"},
                      RateCase {9, 0, -50, "0.0003", "0.0002"},
                      RateCase {1, 3, 5, "0.0009", "0.001"}),
    [](const auto &info) {
        const auto &p = info.param;
        return testsupport::caseName("Kind", p.kind, "Digits", p.digits, "Rate", p.rate, p.in);
    });

struct ExpressionCase {
    const char *text;
    double value;
};
class EvalExpressionTest : public ::testing::TestWithParam<ExpressionCase> { };

TEST_P(EvalExpressionTest, EvaluatesGroupsInnermostFirst)
{
    const auto c = GetParam();
    // The doubles are compared exactly, so a group value that lost digits on its way into the
    // outer expression would fail here.
    EXPECT_EQ(EvalExpression(QString::fromUtf8(c.text)), c.value) << c.text;
}

// Operators of equal rank run from left to right: 8/2*4 is 16, not 1. Spaces around numbers are
// ignored, and exponents and a bare leading point are accepted.
INSTANTIATE_TEST_SUITE_P(
    Texts, EvalExpressionTest,
    ::testing::Values(ExpressionCase {"2*(3+(4-1))", 12}, ExpressionCase {"(1+2)*(3+4)", 21},
                      ExpressionCase {"10-(1+2)", 7}, ExpressionCase {"-5+3", -2},
                      ExpressionCase {"8/2*4", 16}, ExpressionCase {"1+2*3-4/2", 5},
                      ExpressionCase {"7", 7}, ExpressionCase {"10/4", 2.5},
                      ExpressionCase {"1.5e3/3", 500}, ExpressionCase {" 1 + 2 ", 3},
                      ExpressionCase {".5*4", 2},
                      // group values keep double precision
                      ExpressionCase {"(999999.999)", 999999.999},
                      ExpressionCase {"(1234567.891)*1", 1234567.891},
                      // a sign before a group at the start, and a sign after an operator
                      ExpressionCase {"-(1+2)*2", -6}, ExpressionCase {"2*-3", -6},
                      // more than ten groups
                      ExpressionCase {"(1)+(2)+(3)+(4)+(5)+(6)+(7)+(8)+(9)+(10)+(11)+(12)", 78},
                      ExpressionCase {"((((((((((((1+1))))))))))))*2", 4}),
    [](const auto &info) {
        const auto &p = info.param;
        return testsupport::caseName(p.text);
    });

struct RefusedCase {
    const char *text;
    NumberError::Kind kind;
};
class EvalExpressionRefuses : public ::testing::TestWithParam<RefusedCase> { };

TEST_P(EvalExpressionRefuses, WithTheReason)
{
    const auto c = GetParam();
    try {
        EvalExpression(QString::fromUtf8(c.text));
        // Reached only when nothing was thrown; without it an accepted text would pass unnoticed.
        ADD_FAILURE() << c.text << " evaluated";
    } catch (const NumberError &e) {
        EXPECT_EQ(e.kind(), c.kind) << c.text;
    }
}

// 0/(1-1) counts as a division by zero although its numerator is zero too. In the last case both
// groups overflow, and their difference must still be reported as an overflow rather than as no
// number. A0 is refused here although the flat evaluator reads it as a group reference, so typed
// text can't reach the group list.
INSTANTIATE_TEST_SUITE_P(
    Texts, EvalExpressionRefuses,
    ::testing::Values(RefusedCase {"1/0", NumberError::Kind::DivisionByZero},
                      RefusedCase {"1+(4/0)+2", NumberError::Kind::DivisionByZero},
                      RefusedCase {"0/(1-1)", NumberError::Kind::DivisionByZero},
                      RefusedCase {"12a", NumberError::Kind::NotANumber},
                      RefusedCase {"1,000", NumberError::Kind::NotANumber},
                      RefusedCase {")1+2(", NumberError::Kind::NotANumber},
                      RefusedCase {"2*()", NumberError::Kind::NotANumber},
                      RefusedCase {"1+", NumberError::Kind::NotANumber},
                      RefusedCase {"2(3)", NumberError::Kind::NotANumber},
                      RefusedCase {"(3)2", NumberError::Kind::NotANumber},
                      RefusedCase {"A0", NumberError::Kind::NotANumber},
                      RefusedCase {"1e", NumberError::Kind::NotANumber},
                      RefusedCase {"inf", NumberError::Kind::NotANumber},
                      RefusedCase {"1e308*10", NumberError::Kind::Overflow},
                      RefusedCase {"1e400", NumberError::Kind::Overflow},
                      RefusedCase {"(1e308*10)-(1e308*10)", NumberError::Kind::Overflow}),
    [](const auto &info) {
        const auto &p = info.param;
        return testsupport::caseName(p.text);
    });

// The division sits inside a group, which shows that the text survives the way out of the nested
// evaluation.
TEST(EvalExpression, DivisionByZeroCarriesTheWarningText)
{
    try {
        EvalExpression(QStringLiteral("1+(4/0)+2"));
        FAIL();
    } catch (const NumberError &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("ぜろで割ろうとした"));
    }
}

TEST(EvalFlatExpression, ReadsGroupReferences)
{
    // A0 and A1 stand for the entries at index 0 and 1, so the first expression is 2*3.5+1 = 8 and
    // the second -3.5+1 = -2.5.
    const std::vector<double> groups {2, 3.5};
    EXPECT_EQ(EvalFlatExpression(u"A0*A1+1", groups), 8);
    EXPECT_EQ(EvalFlatExpression(u"-A1+1", groups), -2.5);
    EXPECT_THROW(EvalFlatExpression(u"A2", groups), NumberError); // no such group
    EXPECT_THROW(EvalFlatExpression(u"A01", groups), NumberError); // not the group's name
    EXPECT_THROW(EvalFlatExpression(u"", groups), NumberError);
}

struct CheckCase {
    const char *text;
    int result;
};
class CheckExpressionTest : public ::testing::TestWithParam<CheckCase> { };

TEST_P(CheckExpressionTest, FindsUnbalancedParenthesesAndDoubledOperators)
{
    const auto c = GetParam();
    EXPECT_EQ(CheckExpression(QString::fromUtf8(c.text)), c.result) << c.text;
}

// A result of 1 reports a fault, 0 none. The check is no substitute for evaluating: )1+2( passes
// because its parentheses are equal in number, yet EvalExpression refuses it. It is also stricter
// in places, since 3*-2 is faulted while the evaluator accepts 2*-3. A sign inside its own group,
// as in 1+(-2), passes.
INSTANTIATE_TEST_SUITE_P(Texts, CheckExpressionTest,
                         ::testing::Values(CheckCase {"(1+2", 1}, CheckCase {"1+)", 1},
                                           CheckCase {"3*-2", 1}, CheckCase {"1++2", 1},
                                           CheckCase {"1/-2", 1}, CheckCase {")1+2(", 0},
                                           CheckCase {"12", 0}, CheckCase {"-5+3", 0},
                                           CheckCase {"2*(3+(4-1))", 0}, CheckCase {"1+(-2)", 0},
                                           CheckCase {"()", 0}),
                         [](const auto &info) {
                             const auto &p = info.param;
                             return testsupport::caseName(p.text);
                         });

struct StripCase {
    const char *in;
    const char *out;
};
class StripSpacesTest : public ::testing::TestWithParam<StripCase> { };

TEST_P(StripSpacesTest, RemovesFullAndHalfWidthSpaces)
{
    const auto c = GetParam();
    QString text = QString::fromUtf8(c.in);
    // Works on the caller's string in place, hence the copy that is not const.
    StripSpaces(text);
    EXPECT_EQ(text, QString::fromUtf8(c.out));
}

// Only the spaces go; the remaining characters keep their width, so a full-width １ stays
// full-width and ｱ stays half-width.
INSTANTIATE_TEST_SUITE_P(Texts, StripSpacesTest,
                         ::testing::Values(StripCase {"１　２ 3", "１２3"},
                                           StripCase {"単　価", "単価"}, StripCase {" 　 ", ""},
                                           StripCase {"", ""}, StripCase {"ｱ ｲ", "ｱｲ"}),
                         [](const auto &info) {
                             const auto &p = info.param;
                             return testsupport::caseName(p.in);
                         });
