/*
 * Checks how text typed into a quantity or price cell becomes a fixed-point value, and what the
 * user is told when it does not. Each table row sends a text and the cell's present value through
 * one of the two entry functions, then compares the outcome and, where there is one, the value.
 * The later tests cover the message built from an outcome and the step from a tax-included price
 * back to the price before tax.
 */
#include "FixedPrinter.h"

#include "core/LineEntry.h"
#include "core/myLib50.h"

#include <gtest/gtest.h>

namespace {

using Outcome = TypedNumber::Outcome;

struct EntryCase {
    const char *name;
    bool price;
    const char *text;
    // The cell's number before typing. A leading operator continues from it, so "-5" on 12 gives
    // 7, while a complete expression such as "2*(3+(4-1))" ignores the 99.
    const char *present;
    Outcome outcome;
    // Parsed only when the outcome is Value; rows that expect a refusal leave it empty.
    const char *value;
};

class TypedNumberTest : public ::testing::TestWithParam<EntryCase> { };

TEST_P(TypedNumberTest, TakesOrRefusesTheText)
{
    const EntryCase c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const Fixed present = Fixed::parse(c.present);
    const TypedNumber entry = c.price ? TypedPrice(text, present) : TypedQuantity(text, present);
    EXPECT_EQ(entry.outcome, c.outcome);
    if (c.outcome == Outcome::Value) {
        EXPECT_EQ(entry.value, Fixed::parse(c.value));
    }
}

// Quantities round to three decimals and prices to one, halves going up: 1.2345 gives 1.235 and
// 123.45 gives 123.5. The limit rows sit on both sides of the largest number accepted.
INSTANTIATE_TEST_SUITE_P(
    Cells, TypedNumberTest,
    ::testing::Values(
        EntryCase {"MinusWorksOnThePresentValue", false, "-5", "12", Outcome::Value, "7"},
        EntryCase {"MinusOnAnEmptyCell", false, "-5", "0", Outcome::Value, "-5"},
        EntryCase {"Triples", false, "*3", "2.5", Outcome::Value, "7.5"},
        EntryCase {"Adds", false, "+2", "-3", Outcome::Value, "-1"},
        EntryCase {"Expression", false, "2*(3+(4-1))", "99", Outcome::Value, "12"},
        EntryCase {"QuantityRoundedHalfUp", false, "1.2345", "0", Outcome::Value, "1.235"},
        EntryCase {"LargestQuantity", false, "999999.999", "0", Outcome::Value, "999999.999"},
        EntryCase {"QuantityTooLarge", false, "1000000", "0", Outcome::OutOfRange, ""},
        EntryCase {"QuantityTooSmall", false, "-1000000", "0", Outcome::OutOfRange, ""},
        EntryCase {"Malformed", false, "1++2", "0", Outcome::Malformed, ""},
        EntryCase {"NoNumber", false, "12a", "0", Outcome::Malformed, ""},
        EntryCase {"Empty", false, "  ", "5", Outcome::Empty, ""},
        EntryCase {"PriceRoundedHalfUp", true, "123.45", "0", Outcome::Value, "123.5"},
        EntryCase {"LargestPrice", true, "9999999999.9", "0", Outcome::Value, "9999999999.9"},
        EntryCase {"PriceTooLarge", true, "10000000000", "0", Outcome::OutOfRange, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Division by zero leaves as an exception, not as a Malformed outcome, so checking the outcome
// alone does not cover it.
TEST(TypedNumber, ADivisionByZeroIsTheCalculatorsOwnRefusal)
{
    EXPECT_THROW(TypedQuantity(QStringLiteral("1/0"), Fixed()), NumberError);
}

TEST(TypedNumber, MessagesNameTheCell)
{
    TypedNumber entry;
    entry.outcome = Outcome::Malformed;
    EXPECT_EQ(TypedNumberMessage(entry, QStringLiteral("見積数"), false),
              QStringLiteral("見積数入力の誤り"));
    entry.outcome = Outcome::OutOfRange;
    EXPECT_EQ(TypedNumberMessage(entry, QStringLiteral("見積数"), false),
              QStringLiteral("項目 '見積数' は6桁以内（少数点以下最大3桁）で入力してください"));
    // The last argument selects the price limits, ten digits with one decimal, in place of the
    // quantity's six and three.
    EXPECT_EQ(TypedNumberMessage(entry, QStringLiteral("単　価"), true),
              QStringLiteral("項目 '単　価' は10桁以内（少数点以下最大1桁）で入力してください"));
    entry.outcome = Outcome::Value;
    EXPECT_TRUE(TypedNumberMessage(entry, QStringLiteral("単　価"), true).isEmpty());
}

TEST(TypedNumber, PriceFromTaxIncludedPrice)
{
    // 1080 at 8 % with whole units gives 1000; 111 at 10 % is 100.909…
    EXPECT_EQ(PriceFromTaxIncluded(RoundingKind::HalfUp, 0, 8, Fixed::parse("1080")),
              Fixed::parse("1000"));
    EXPECT_EQ(PriceFromTaxIncluded(RoundingKind::HalfUp, 1, 10, Fixed::parse("111")),
              Fixed::parse("100.9"));
    EXPECT_EQ(PriceFromTaxIncluded(RoundingKind::Up, 1, 10, Fixed::parse("111")),
              Fixed::parse("101"));
    // Truncation goes toward zero: -111 / 1.1 is -100.909…, which becomes -100 and not -101.
    EXPECT_EQ(PriceFromTaxIncluded(RoundingKind::Truncate, 0, 10, Fixed::parse("-111")),
              Fixed::parse("-100"));
}

} // namespace
