/*
 * Checks the arithmetic and text rules behind bulk changes, with no tables involved. Prices and
 * factors are computed as an unrounded percentage first and then rounded by kind and position, so
 * each row covers both steps together. Text replacement is tested separately. The case tables
 * carry a trace message that tells which row failed.
 */
#include "masters/ItemBulk.h"
#include "platform/text/NumberFormat.h"

#include <gtest/gtest.h>

namespace {

Fixed fixedOfText(const char *text)
{
    return Fixed::parse(text);
}

TEST(ItemBulkRules, PercentagesRoundAtTheChosenPosition)
{
    struct Case {
        int percent;
        const char *value;
        int position;
        int rounding;
        const char *expected;
    };
    const Case cases[] = {
        {110, "1234", hin::Whole, 1, "1357"}, // 1357.4
        {110, "1234", hin::Tens + 1, 1, "1400"}, // "100"
        {110, "50", hin::Tens + 1, 1, "55"}, // not above 100: one decimal
        {110, "1234", hin::Tens, 3, "1360"}, // 切り上げ "10"
        {110, "1234", hin::OneDecimal, 1, "1357.4"},
        {-10, "1234", hin::Tens + 2, 1, "-123.4"}, // negative: always one decimal
        {100, "0", hin::Tens, 3, "0"},
        {150, "1000", hin::Tens + 2, 2, "1000"}, // "1,000": 1500 truncated to thousands
        {101, "10000001", hin::LastPricePosition, 1, "10000000"}, // "10,000,000"
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent << "% of " << c.value << " pos " << c.position
                                        << " kind " << c.rounding);
        // The rounding kind comes before the position here, the reverse of the order in Case. Both
        // are plain ints, so a swap would still compile. 150 % of 1000 is 1500, which kind 2 cuts
        // to 1000.
        EXPECT_EQ(hin::RoundPrice(c.rounding, c.position,
                                  hin::PercentOf(c.percent, fixedOfText(c.value))),
                  fixedOfText(c.expected));
    }
    // 歩掛: 50 % of 0.333 to "0.01" truncated.
    EXPECT_EQ(hin::RoundFactor(2, 2, hin::PercentOf(50, fixedOfText("0.333"))),
              fixedOfText("0.16"));
    // 50 % of 3 is 1.5, and kind 1 takes the half up to 2, whereas kind 2 above cut 0.1665 down to
    // 0.16.
    EXPECT_EQ(hin::RoundFactor(1, 4, hin::PercentOf(50, fixedOfText("3"))), fixedOfText("2"));
    EXPECT_FALSE(hin::PercentEntry(QString()).has_value());
    EXPECT_THROW(hin::PercentEntry(QStringLiteral("-")), fmt::ConversionError);
}

// Inserted text is not searched again. That is why "aaa" with "a" replaced by "aa" ends at six
// letters instead of growing without end.
TEST(ItemBulkRules, ReplacementTakesEveryOccurrenceOnce)
{
    struct Case {
        const char *s, *p, *r;
        bool caseSensitive;
        const char *expected;
    };
    const Case cases[] = {
        {"ABCabcAbc", "abc", "X", false, "XXX"},
        {"ABCabcAbc", "abc", "X", true, "ABCXAbc"},
        {"aaa", "a", "aa", false, "aaaaaa"},
        {"", "a", "b", false, ""},
        // Only a to z change case: full-width letters compare as they are.
        {"ａＡa", "ａ", "x", false, "xＡa"},
        {"鉄筋ﾃｽﾄ鉄筋", "鉄筋", "RC", false, "RCﾃｽﾄRC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(hin::ReplaceAll(QString::fromUtf8(c.s), QString::fromUtf8(c.p),
                                  QString::fromUtf8(c.r), c.caseSensitive),
                  QString::fromUtf8(c.expected));
    }
}

} // namespace
