/*
 * Checks how a typed labour price becomes the text to store, within a limit of six characters. The
 * typed text is evaluated as an expression, and a leading operator applies it to the present
 * price.
 */
#include "document/CoverRules.h"

#include <gtest/gtest.h>

namespace {

using Outcome = TypedLabourPrice::Outcome;

struct LabourCase {
    const char *name;
    const char *typed;
    const char *present;
    Outcome outcome;
    const char *stored; // or the message of a refusal
};

class LabourPriceTest : public ::testing::TestWithParam<LabourCase> { };

TEST_P(LabourPriceTest, KeepsTheMostDecimalsThatFitSixCharacters)
{
    const LabourCase &c = GetParam();
    const TypedLabourPrice typed
        = TypeLabourPrice(QString::fromUtf8(c.typed), QString::fromUtf8(c.present), 6);
    EXPECT_EQ(typed.outcome, c.outcome);
    // The message is compared only for a refusal; a malformed entry is expected to leave the
    // stored text empty.
    EXPECT_EQ(c.outcome == Outcome::Refused ? typed.message : typed.stored,
              QString::fromUtf8(c.stored));
}

// At most three decimals are kept, fewer until the text fits: 123.457 has seven characters, so
// 123.46 is stored. 99999.6 fits only as the whole number 100000, while 999999.6 would round to
// seven digits and is rejected. Empty input stores 0 whatever the present price.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabourPriceTest,
    ::testing::Values(
        LabourCase {"NothingTypedIsZero", "", "1500", Outcome::Empty, "0"},
        LabourCase {"Whole", "15000", "", Outcome::Value, "15000"},
        LabourCase {"ThreeDecimalsFit", "12.3456", "", Outcome::Value, "12.346"},
        LabourCase {"FewerDecimalsWhenThreeDoNotFit", "123.4567", "", Outcome::Value, "123.46"},
        LabourCase {"RoundedToAWholeThatFits", "99999.6", "", Outcome::Value, "100000"},
        LabourCase {"WholePartTooWideRefusedNotCut", "999999.6", "", Outcome::Malformed, ""},
        LabourCase {"Expression", "1200*1.5", "", Outcome::Value, "1800"},
        LabourCase {"PlusAddsToThePresentPrice", "+500", "1000", Outcome::Value, "1500"},
        // A leading minus works on the present price too: it is no negative price.
        LabourCase {"MinusSubtractsFromThePresentPrice", "-300", " 1000 ", Outcome::Value, "700"},
        LabourCase {"TimesAnEmptyPriceIsZero", "*2", "", Outcome::Value, "0"},
        LabourCase {"NoNumber", "12a", "", Outcome::Malformed, ""},
        LabourCase {"DivisionByZero", "1/0", "", Outcome::Refused, "ぜろで割ろうとした"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
