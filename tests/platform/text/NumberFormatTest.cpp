/*
 * Checks the way from numbers to text and back. Tables of cases drive formatFloat with patterns,
 * floatToStr with the general form, and toInt and toFloat with texts they take or refuse. Plain
 * tests cover formatScaled, which takes a decimal number as a scaled integer, and strToInt and
 * strToFloat, which throw a ConversionError where the optional forms return nullopt. The expected
 * texts are literals, so a change in rounding or in the choice of a section shows up as a failed
 * case.
 */
#include "platform/text/NumberFormat.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
QString utf8(const char *s)
{
    return QString::fromUtf8(s);
}
} // namespace

struct FloatCase {
    // Sections split by ';' serve positive, negative and zero values in that order. With the
    // negative one empty or absent, the first is used with a minus: "0.0000;;#.####" turns -1.5
    // into -1.5000.
    const char *pattern;
    // The section is settled after rounding as well: with ",0.#;;#" the value -0.04 rounds to zero
    // and goes to the zero section, which gives an empty text.
    double value;
    const char *text;
};
class FormatFloatTest : public ::testing::TestWithParam<FloatCase> { };

TEST_P(FormatFloatTest, FormatsAsTheSystem)
{
    const auto c = GetParam();
    // toStdString gives UTF-8, so the comparison with the literal is by content and a failure
    // prints readably.
    EXPECT_EQ(fmt::formatFloat(utf8(c.pattern), c.value).toStdString(), c.text)
        << c.pattern << " with " << c.value;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Patterns, FormatFloatTest, ::testing::Values(
    FloatCase{"#,##0.###", 1234.5, "1,234.5"},
    FloatCase{"#,##0.###", -1234.5678, "-1,234.568"},
    FloatCase{"#,##0.###", 0, "0"},
    FloatCase{"#,##0.###", -0.0004, "0.000"},           // rounds to zero: no minus, and the
    FloatCase{"#,##0.###", 0.00004, "0"},               // system's zeros for a small value
    FloatCase{"#,##0.###", 999.9996, "1,000"},            // the carry adds a group
    FloatCase{"#,##0.###", 1234567.0005, "1,234,567.001"},
    FloatCase{"0.00", 1.005, "1.00"},                    // 1.005 is stored below 1.005
    FloatCase{"0.0000;;#.####", 1.5, "1.5000"},
    FloatCase{"0.0000;;#.####", -1.5, "-1.5000"},        // empty negative section
    FloatCase{"0.0000;;#.####", 0, ""},
    FloatCase{"0.0000;;#.####", 0.00004, ".0000"},       // rounds to zero: zero section
    FloatCase{"0.0000;;#.####", 0.000004, ""},
    FloatCase{"0.0000;;#.####", 0.00006, "0.0001"},
    FloatCase{",0.#;;#", 1234.56, "1,234.6"},
    FloatCase{",0.#;;#", -1234.56, "-1,234.6"},
    FloatCase{",0.#;;#", -0.04, ""},
    FloatCase{",0.#;;#", 0.05, "0.1"},
    FloatCase{"#,###", 0, ""},
    FloatCase{"#,###", 1234567, "1,234,567"},
    FloatCase{"#,###", 999.5, "1,000"},
    FloatCase{"#,###", -999.4, "-999"},
    FloatCase{",#.#", 0.5, ".5"},
    FloatCase{"0.00", 0.125, "0.13"},                    // an exact half
    FloatCase{"0.00;(0.00)", -3, "(3.00)"},
    FloatCase{"\"¥\"#,##0", 1500, "¥1,500"},
    FloatCase{"#,##0.#", 999.96, "1,000"},
    FloatCase{"#,###", -0.4, ""},
    FloatCase{"\\#", 1234, "\\1234"},                   // the code page's yen, then digits
    FloatCase{"\\#", 0, "\\"},
    FloatCase{"\\#,##0;\\-#,##0", 1234567, "\\1,234,567"},
    FloatCase{"\\#,##0;\\-#,##0", -1234, "\\-1,234"},   // own negative section: no '-'
    FloatCase{"0", 2.5, "3"},                            // halves away from zero
    FloatCase{"0", -2.5, "-3"},
    FloatCase{"0", 0.5, "1"},
    FloatCase{"0.00", 2.675, "2.67"},                    // 2.675 is stored below 2.675
    FloatCase{"#0", 0, "0"},
    FloatCase{"#", 0, ""},
    FloatCase{",#.###;;#", 1234.5, "1,234.5"},
    FloatCase{"0.0;;#", -2.25, "-2.3"},
    FloatCase{"0.0;;#", 0.04, ""},
    FloatCase{"0.##;;#", 3, "3"},                        // no decimals left: no point
    FloatCase{"#.#", 0.05, ".1"},
    FloatCase{".000", 12.5, "12.500"},
    FloatCase{"0000", 12, "0012"},
    FloatCase{"00/00/00", 50403, "05/04/03"},
    FloatCase{"00/00/00", 1050403, "105/04/03"},         // more digits go on the left
    FloatCase{"00-00-00", 10203, "01-02-03"},
    FloatCase{"#,##0'円'", 1500, "1,500円"},
    FloatCase{"0\"件\"", 5, "5件"},
    FloatCase{"0';'0", 12, "1;2"},                       // a quoted ';' is no section
    FloatCase{"0.0;(0.0);'ゼロ'", -0.04, "ゼロ"},
    FloatCase{"0.0;(0.0)", -1.25, "(1.3)"},
    FloatCase{"0.0;(0.0)", -0.04, "0.0"},                // rounds to zero: first section
    FloatCase{"", 1234.5, "1234.5"},                     // empty pattern: general form
    FloatCase{"#,##0", 1e18, "1E18"}),
    [](const auto &info) {
        const auto &p = info.param;
        // Many patterns occur more than once, so the value goes into the name too; gtest needs
        // distinct names within a suite.
        return testsupport::caseName(p.pattern, p.value);
    });
// clang-format on

TEST(FormatScaled, TakesTheDecimalNumberExactly)
{
    // The integer carries four decimals unless told otherwise: 26750 is 2.6750. Its half is exact
    // and rounds to 2.68, whereas the double 2.675 in the table above gives 2.67.
    EXPECT_EQ(fmt::formatScaled(u"0.00", 26750), QStringLiteral("2.68"));
    EXPECT_EQ(fmt::formatScaled(u"#,##0.###", 12345670005), QStringLiteral("1,234,567.001"));
    // This is -999.9995: the third decimal rounds up, and the carry runs through to -1,000 and
    // adds a group.
    EXPECT_EQ(fmt::formatScaled(u"#,##0.###", -9999995), QStringLiteral("-1,000"));
    // Zero takes the third section, and its '#' places print nothing for it.
    EXPECT_EQ(fmt::formatScaled(u"0.0000;;#.####", 0), QString());
    // The smallest qint64 has no positive counterpart in the type, so this case fails if the sign
    // is removed by plain negation. It stands for -922337203685477.5808, rounded to a whole
    // number.
    EXPECT_EQ(fmt::formatScaled(u"#,##0", std::numeric_limits<qint64>::min()),
              QStringLiteral("-922,337,203,685,478"));
    // A scale of 2 makes 125 into 1.25, an exact half at the first decimal, which rounds away from
    // zero.
    EXPECT_EQ(fmt::formatScaled(u"0.0", 125, 2), QStringLiteral("1.3"));
}

struct GeneralCase {
    // Fifteen significant digits are kept, so 0.1 + 0.2 reads 0.3. The exponent form begins at
    // 1e15 on the large side; on the small side 0.0001 is still written out and 0.00001 becomes
    // 1E-5.
    double value;
    const char *text;
};
class FloatToStrTest : public ::testing::TestWithParam<GeneralCase> { };

TEST_P(FloatToStrTest, GivesTheGeneralForm)
{
    EXPECT_EQ(fmt::floatToStr(GetParam().value).toStdString(), GetParam().text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Values, FloatToStrTest, ::testing::Values(
    GeneralCase{0, "0"}, GeneralCase{-0.0, "0"}, GeneralCase{100, "100"},
    GeneralCase{-1.5, "-1.5"}, GeneralCase{0.1 + 0.2, "0.3"},
    GeneralCase{1.0 / 3, "0.333333333333333"}, GeneralCase{2.0 / 3, "0.666666666666667"},
    GeneralCase{0.0001, "0.0001"}, GeneralCase{0.00001, "1E-5"},
    GeneralCase{0.000123, "0.000123"}, GeneralCase{0.0000123, "1.23E-5"}, GeneralCase{123456789012345, "123456789012345"},
    GeneralCase{1e15, "1E15"}, GeneralCase{1234567890123456, "1.23456789012346E15"},
    GeneralCase{1.5e20, "1.5E20"},
    GeneralCase{std::numeric_limits<double>::infinity(), "INF"},
    GeneralCase{-std::numeric_limits<double>::infinity(), "-INF"}),
    [](const auto &info) {
        const auto &p = info.param;
        return testsupport::caseName(p.value);
    });
// clang-format on

struct IntCase {
    const char *text;
    // Holds nullopt for a text that must be refused. Blanks may lead but not follow, and
    // separators and full-width digits are refused. Hexadecimal may fill all 32 bits, so $FFFFFFFF
    // is -1, while decimal 2147483648 is out of range.
    std::optional<int> value;
};
class StrToIntTest : public ::testing::TestWithParam<IntCase> { };

TEST_P(StrToIntTest, ReadsAsTheSystem)
{
    // Comparing the optionals checks both the refusal and the value; a refused text is not the
    // same as a text that reads as 0.
    EXPECT_EQ(fmt::toInt(utf8(GetParam().text)), GetParam().value) << GetParam().text;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, StrToIntTest, ::testing::Values(
    IntCase{"123", 123}, IntCase{"  12", 12}, IntCase{"+7", 7}, IntCase{"-0", 0},
    IntCase{"2147483647", 2147483647}, IntCase{"-2147483648", std::numeric_limits<int>::min()},
    IntCase{"$FF", 255}, IntCase{"0x10", 16}, IntCase{"$FFFFFFFF", -1},
    IntCase{"12 ", std::nullopt}, IntCase{"", std::nullopt}, IntCase{"-", std::nullopt},
    IntCase{"2147483648", std::nullopt}, IntCase{"1.5", std::nullopt},
    IntCase{"1,000", std::nullopt}, IntCase{"１２", std::nullopt}, IntCase{"$", std::nullopt},
    IntCase{"abc", std::nullopt}),
    [](const auto &info) {
        const auto &p = info.param;
        return testsupport::caseName(p.text);
    });
// clang-format on

struct RealCase {
    const char *text;
    // Blanks may stand on both sides here, and the point may lack digits on one side but not on
    // both. An exponent needs digits, and 1e999 is refused rather than read as infinity.
    std::optional<double> value;
};
class StrToFloatTest : public ::testing::TestWithParam<RealCase> { };

TEST_P(StrToFloatTest, ReadsAsTheSystem)
{
    // The doubles are compared exactly: "0.1" must read as the same nearest double that the
    // literal 0.1 has.
    EXPECT_EQ(fmt::toFloat(utf8(GetParam().text)), GetParam().value) << GetParam().text;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, StrToFloatTest, ::testing::Values(
    RealCase{"1.5", 1.5}, RealCase{" -2.25 ", -2.25}, RealCase{"+3", 3.0},
    RealCase{".5", 0.5}, RealCase{"5.", 5.0}, RealCase{"1e3", 1000.0},
    RealCase{"1E-2", 0.01}, RealCase{"0.1", 0.1},
    RealCase{"", std::nullopt}, RealCase{".", std::nullopt}, RealCase{"-", std::nullopt},
    RealCase{"1,000", std::nullopt}, RealCase{"1e", std::nullopt},
    RealCase{"1.2.3", std::nullopt}, RealCase{"abc", std::nullopt},
    RealCase{"１．５", std::nullopt}, RealCase{"1e999", std::nullopt}),
    [](const auto &info) {
        const auto &p = info.param;
        return testsupport::caseName(p.text);
    });
// clang-format on

TEST(ConversionError, CarriesTheSystemMessage)
{
    try {
        fmt::strToInt(u"abc");
        // Without this line the test would pass when nothing is thrown, as the check of the
        // message stands in the handler.
        FAIL() << "no error";
    } catch (const fmt::ConversionError &e) {
        EXPECT_EQ(e.message(), utf8("'abc' は有効な整数値ではありません"));
    }
    EXPECT_THROW(fmt::strToFloat(u"1.2.3"), fmt::ConversionError);
    EXPECT_EQ(fmt::strToFloat(u" 2.5"), 2.5);
    EXPECT_EQ(fmt::strToInt(u"-42"), -42);
}
