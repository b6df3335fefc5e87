/*
 * Checks the conversions that estimate files rest on: numbers to text, day numbers to and from
 * date and time, and the lists of grid columns that earlier formats don't know. The day tests go
 * through DateTimeFromDays and back through DaysFromDateTime, then hold the direct rounding of
 * DaysToTheMillisecond against that round trip. Tables of cases put the values at the edges, where
 * rounding, sign or range decides the result.
 */
#include "files/ZMio.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zmio;

namespace {

struct NumberCase {
    double value;
    const char *text;
};

class NumberTexts : public ::testing::TestWithParam<NumberCase> { };

// Fifteen digits decide the form: 123456789012345 is still written out, while 1e15 would need
// sixteen and turns to an exponent. On the small side 0.0001 stays plain and 0.00001 becomes 1E-5.
// Zero loses its sign.
TEST_P(NumberTexts, AreTheShortestGeneralFormOfFifteenDigits)
{
    EXPECT_EQ(NumberText(GetParam().value).toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, NumberTexts,
    ::testing::Values(NumberCase {12.5, "12.5"}, NumberCase {0.0, "0"}, NumberCase {-0.0, "0"},
                      NumberCase {-2.5, "-2.5"}, NumberCase {100, "100"},
                      NumberCase {0.1 + 0.2, "0.3"}, NumberCase {1.0 / 3, "0.333333333333333"},
                      NumberCase {123456789012345.0, "123456789012345"}, NumberCase {1e15, "1E15"},
                      NumberCase {0.0001, "0.0001"}, NumberCase {0.00001, "1E-5"},
                      NumberCase {-1.5e-7, "-1.5E-7"},
                      NumberCase {8.0301294107664e-307, "8.0301294107664E-307"},
                      NumberCase {-2.5e300, "-2.5E300"}, NumberCase {-0.05, "-0.05"},
                      NumberCase {1234567.8901, "1234567.8901"},
                      NumberCase {99999999999.9999, "99999999999.9999"},
                      NumberCase {0.12345, "0.12345"}, NumberCase {2.675, "2.675"},
                      // A half of the fifteenth digit rounds away from zero, as the system
                      // writes numbers as text.
                      NumberCase {223608289293762.5, "223608289293763"},
                      NumberCase {-0.0001221315197005465, "-0.000122131519700547"}),
    [](const auto &info) {
        // gtest allows no points or minus signs in a test name and wants each name once, so the
        // number can't be used as it stands.
        const auto &p = info.param;
        return testsupport::caseName(p.value);
    });

struct DayCase {
    double days;
    QDateTime time;
};

class DayNumbers : public ::testing::TestWithParam<DayCase> { };

TEST_P(DayNumbers, CountFrom30December1899)
{
    const DayCase c = GetParam();
    const std::optional<QDateTime> t = DateTimeFromDays(c.days);
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, c.time);
    // The way back must give exactly the same double, so the cases are values that come through
    // without loss.
    EXPECT_EQ(DaysFromDateTime(*t), c.days);
}

// Seconds are passed within ms: 59999 stands for 59.999 seconds.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min).addMSecs(ms), Qt::UTC);
}

INSTANTIATE_TEST_SUITE_P(
    Days, DayNumbers,
    ::testing::Values(DayCase {0, at(1899, 12, 30)}, DayCase {45383.5, at(2024, 4, 1, 12)},
                      DayCase {-1.25, at(1899, 12, 29, 6)}, // the time counts away from zero
                      DayCase {2.75, at(1900, 1, 1, 18)}, DayCase {-693593, at(1, 1, 1)},
                      DayCase {2958465 + 86399999 / 86400000.0, at(9999, 12, 31, 23, 59, 59999)}),
    [](const auto &info) {
        const auto &p = info.param;
        return testsupport::caseName(p.days);
    });

TEST(DayNumbers, RoundToTheMillisecondAndRefuseTheImpossible)
{
    // A fraction a hair below midnight carries into the next day, away from zero.
    EXPECT_EQ(*DateTimeFromDays(1.99999999999), at(1900, 1, 1));
    EXPECT_EQ(*DateTimeFromDays(-1.99999999999), at(1899, 12, 28));
    // 2958466 is the day after 31 December 9999 and -693594 the day before 1 January of year 1, so
    // both lie just outside the range.
    for (double bad : {1e300, -1e300, 2958466.0, -693594.0, double(NAN), double(INFINITY)})
        EXPECT_FALSE(DateTimeFromDays(bad)) << bad;
    EXPECT_EQ(DaysFromDateTime(QDateTime()), 0.0);
}

// The reader takes a time to the millisecond without making it: the same day number as the
// way through the time, at the day's edges and on both sides of day zero.
TEST(DayNumbers, ToTheMillisecondAsThroughTheTime)
{
    // -0.0000000001 days is less than a hundredth of a millisecond and rounds to zero; the
    // fraction in 45383.0000000058 is about 0.501 ms and rounds up to one.
    for (double days : {0.0, -0.0, 0.5, -0.5, -0.0000000001, 1.99999999999, -1.99999999999, 2.75,
                        -1.25, 45383.123456789, -45383.987654321, 45383.0000000058, -693593.5,
                        2958465.99999, 1.0 / 3, -2.0 / 3}) {
        const double through = DaysFromDateTime(*DateTimeFromDays(days));
        EXPECT_EQ(DaysToTheMillisecond(days), through) << days;
        // -0.0 equals 0.0 in the comparison above, so a lost sign shows up only here.
        EXPECT_EQ(std::signbit(DaysToTheMillisecond(days)), std::signbit(through)) << days;
    }
}

TEST(GridColumns, UnknownToEarlierFormats)
{
    for (const char *f : {"fEKei3", "fEGen4", "fBuKin", "fHinSu"})
        EXPECT_TRUE(IsColumnUnknownToV6(QString::fromLatin1(f))) << f;
    // The names are compared with their case: fekei3 is not fEKei3.
    for (const char *f : {"fEKei2", "fKin", "fekei3"})
        EXPECT_FALSE(IsColumnUnknownToV6(QString::fromLatin1(f))) << f;
    // xfMKake counts as unknown although it doesn't begin with fMKake, so the match is not tied to
    // the start of the name.
    for (const char *f : {"fBikou2", "fFTanCD", "fKaMei3", "fMKake1", "xfMKake"})
        EXPECT_TRUE(IsColumnUnknownToV5(QString::fromLatin1(f))) << f;
    // fEKei3 is reported by the V6 check but not by this one. The two lists are separate, and one
    // answer doesn't stand for the other.
    for (const char *f : {"fBikou", "fKake", "fEKei3"})
        EXPECT_FALSE(IsColumnUnknownToV5(QString::fromLatin1(f))) << f;
}

} // namespace
