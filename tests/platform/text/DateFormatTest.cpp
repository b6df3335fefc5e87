/*
 * Checks how dates and times become text, against literal expected results. Two tables of cases
 * run through formatDateTime, one for the Japanese era and its year on both sides of each era
 * change, one for the pattern letters; a plain test covers the short forms that take no pattern.
 * The cases build their own values, so the tests share no state.
 */
#include "platform/text/DateFormat.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

namespace {
// Reads narrow literals as UTF-8. With the parentheses this is a function call, not the u8 literal
// prefix.
QString u8(const char *s)
{
    return QString::fromUtf8(s);
}
} // namespace

struct EraCase {
    int y, m, d;
    const char *text;
};
class EraTest : public ::testing::TestWithParam<EraCase> { };

TEST_P(EraTest, NamesTheEraAndItsYear)
{
    const auto c = GetParam();
    // The era turns on the date: 1989-01-07 is still 昭和64, and the next day is 平成1.
    const QDateTime dt(QDate(c.y, c.m, c.d), QTime(12, 0));
    EXPECT_EQ(fmt::formatDateTime(u"ggge", dt).toStdString(), c.text)
        << c.y << "-" << c.m << "-" << c.d;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Boundaries, EraTest, ::testing::Values(
    EraCase{1867, 12, 31, "1867"},          // before the first era: the Western year
    EraCase{1868, 1, 1, "明治1"},
    EraCase{1912, 7, 29, "明治45"}, EraCase{1912, 7, 30, "大正1"},
    EraCase{1926, 12, 24, "大正15"}, EraCase{1926, 12, 25, "昭和1"},
    EraCase{1989, 1, 7, "昭和64"}, EraCase{1989, 1, 8, "平成1"},
    EraCase{2019, 4, 30, "平成31"}, EraCase{2019, 5, 1, "令和1"},
    EraCase{2024, 3, 5, "令和6"}),
    [](const auto &info) {
        const auto &p = info.param;
        return testsupport::caseName(p.y, p.m, p.d);
    });
// clang-format on

struct PatternCase {
    const char *pattern;
    const char *text;
};
class FormatDateTimeTest : public ::testing::TestWithParam<PatternCase> { };

TEST_P(FormatDateTimeTest, FormatsAsTheSystem)
{
    // One-digit parts tell padded from bare forms: hh gives 09 and h gives 9, while 42
    // milliseconds come out as 042.
    const QDateTime dt(QDate(2024, 3, 5), QTime(9, 7, 5, 42));
    EXPECT_EQ(fmt::formatDateTime(u8(GetParam().pattern), dt).toStdString(), GetParam().text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Patterns, FormatDateTimeTest, ::testing::Values(
    PatternCase{"mmdd_hhnnss", "0305_090705"},
    PatternCase{"yyyymmdd_hhnnss", "20240305_090705"},
    PatternCase{"yyyy/mm/dd", "2024/03/05"},
    PatternCase{"yy/mm/dd", "24/03/05"},
    PatternCase{"YYYY.M.D", "2024.3.5"},
    PatternCase{"ee/mm/dd", "06/03/05"},
    PatternCase{"g e", "令 6"},
    PatternCase{"gg", "令和"},
    PatternCase{"hh:mm", "09:07"},          // m right after an hour is the minute
    PatternCase{"h:n:s.zzz", "9:7:5.042"},
    PatternCase{"yyyy'年'm'月'd'日'", "2024年3月5日"},
    PatternCase{"yyyy年m月d日", "2024年3月5日"},
    PatternCase{"ddd dddd mmm", "火 火曜日 3月"},
    PatternCase{"c", "2024/03/05 9:07:05"},
    PatternCase{"\"mm\"mm", "mm03"}),
    [](const auto &info) {
        const auto &p = info.param;
        return testsupport::caseName(p.pattern);
    });
// clang-format on

TEST(FormatDateTime, ShortDateAndTime)
{
    EXPECT_EQ(fmt::dateToStr(QDate(2024, 3, 5)), u8("2024/03/05"));
    // Midnight drops the time part altogether, while 13:04:00 keeps its zero seconds.
    EXPECT_EQ(fmt::dateTimeToStr(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), u8("2024/03/05"));
    EXPECT_EQ(fmt::dateTimeToStr(QDateTime(QDate(2024, 3, 5), QTime(13, 4, 0))),
              u8("2024/03/05 13:04:00"));
}
