/*
 * Checks the rows of captions and texts that AmountDisplayRows makes from one AmountFigures. Both
 * tests fill the figures by hand and compare finished display strings, so the thousands
 * separators, the rounding and the percent sign are part of what is checked. Rows are addressed by
 * position, so a row added or moved in the table means new indexes here.
 */
#include "tools/AmountDisplay.h"

#include "support/CaseNames.h"

#include <gtest/gtest.h>

namespace {

Fixed f(const char *text)
{
    return Fixed::parse(text);
}

// Mode 2 shows kin less zei (110,000 − 10,000 = 100,000); in mode 3 the tax is souKin less kin
// (110,000 − 100,000 = 10,000).
struct DisplayCase {
    const char *name;
    int taxMode;
    const char *kin;
    const char *zei;
    const char *genka;
    const char *souKin;
    const char *amount; // row 0
    const char *profit; // row 3
    // Profit over the shown amount: 234,567.9 / 1,000,000 gives 23.457%. It is blank where kin
    // itself is 0, but 0% where kin has a value and the shown amount is 0.
    const char *rate; // row 4
    const char *tax; // row 13
    const char *withTax; // row 14
};

class AmountDisplayTest : public ::testing::TestWithParam<DisplayCase> { };

TEST_P(AmountDisplayTest, ShowsAmountMarginAndTaxByTheTaxHandling)
{
    const DisplayCase c = GetParam();
    AmountFigures figures;
    figures.taxMode = c.taxMode;
    figures.kin = f(c.kin);
    figures.zei = f(c.zei);
    figures.genka = f(c.genka);
    figures.souKin = f(c.souKin);
    figures.taxRate = 10;
    figures.taxRounding = 1;
    const auto rows = AmountDisplayRows(figures);
    // ASSERT ends the test here on a wrong count, before the indexing below could run past the
    // end.
    ASSERT_EQ(rows.size(), 19u);
    EXPECT_EQ(rows[0].value, QString::fromUtf8(c.amount));
    EXPECT_EQ(rows[3].value, QString::fromUtf8(c.profit));
    EXPECT_EQ(rows[4].value, QString::fromUtf8(c.rate));
    EXPECT_EQ(rows[13].value, QString::fromUtf8(c.tax));
    EXPECT_EQ(rows[14].value, QString::fromUtf8(c.withTax));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Covers, AmountDisplayTest, ::testing::Values(
    DisplayCase{"Margin", 1, "1000000", "0", "765432.1", "0",
                "1,000,000", "234,568", "23.457%", "100,000", "1,100,000"},
    DisplayCase{"ZeroAmount", 1, "0", "0", "500", "0", "0", "-500", "", "0", "0"},
    // Tax lines: the amount shown is without the tax, the tax-included one the cover's.
    DisplayCase{"TaxLines", 2, "110000", "10000", "50000", "0",
                "100,000", "50,000", "50%", "10,000", "110,000"},
    // All of the cover's amount is tax: no rate to divide by, 0 % shown.
    DisplayCase{"AllTax", 2, "5000", "5000", "0", "0", "0", "0", "0%", "5,000", "5,000"},
    DisplayCase{"TaxIncluded", 3, "100000", "0", "80000", "110000",
                "100,000", "20,000", "20%", "10,000", "110,000"},
    DisplayCase{"NoTaxMode", 0, "1000", "0", "100", "0", "0", "-100", "0%", "", ""}),
    [](const auto &info) { return testsupport::caseName(info.param.name); });
// clang-format on

TEST(AmountDisplayRowsTest, ABillAddsItsFourRowsAndFactorsShowFourDecimals)
{
    AmountFigures bill;
    bill.taxMode = 3;
    bill.taxRate = 10;
    bill.kin = f("100000");
    bill.souKin = f("110000");
    bill.zenSei = f("300000");
    bill.nyukin = f("250000");
    bill.buKin = f("1.23456");
    bill.buKin2 = f("2.5");
    bill.roumu1 = f("20000");
    bill.categoryNames = {QStringLiteral("運搬費"), QString(), QString(), QString()};
    bill.taKin[1] = f("1234");
    EXPECT_EQ(AmountDisplayRows(bill).size(), 19u);

    // The same figures, now with title 2, give 19 + 4 = 23 rows.
    bill.printTitle = 2;
    const auto rows = AmountDisplayRows(bill);
    ASSERT_EQ(rows.size(), 23u);
    EXPECT_EQ(rows[8].caption, QStringLiteral("運搬費"));
    EXPECT_EQ(rows[9].caption, QString()); // a name left empty: the amount still shows
    EXPECT_EQ(rows[9].value, QStringLiteral("1,234"));
    // The factor is rounded before it is multiplied: unrounded, 1.23456 × 20,000 would show 24,691
    // in row 17 and not 24,692.
    EXPECT_EQ(rows[15].value, QStringLiteral("1.2346"));
    EXPECT_EQ(rows[16].value, QStringLiteral("2.5"));
    EXPECT_EQ(rows[16].caption, QStringLiteral("(複合含む）"));
    EXPECT_EQ(rows[17].value, QStringLiteral("24,692")); // 1.2346 × 20,000
    EXPECT_EQ(rows[18].value, QStringLiteral("50,000"));
    EXPECT_EQ(rows[19].value, QStringLiteral("300,000"));
    EXPECT_EQ(rows[20].value, QStringLiteral("250,000"));
    // zenSei less nyukin: 300,000 − 250,000.
    EXPECT_EQ(rows[21].value, QStringLiteral("50,000"));
    EXPECT_EQ(rows[22].caption, QStringLiteral("当月請求額"));
    EXPECT_EQ(rows[22].value, QStringLiteral("160,000")); // 300,000 − 250,000 + 110,000
}

} // namespace
