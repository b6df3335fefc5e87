/*
 * Checks the rules behind the estimate sheets without writing a workbook: reading and writing the
 * options text, splitting the cover amounts, turning numbers into text and choosing a print
 * header. The options, amount and number rules are called directly, mostly with rows from case
 * tables that pair inputs with the expected result. The print header test alone needs the
 * fixture's tables, because the outcome it checks is the record on which the call leaves the
 * table.
 */
#include "SheetFixture.h"
#include "core/PrintHeader.h"
#include "platform/text/Cp932.h"
#include "spreadsheet/SheetOptions.h"

#include <gtest/gtest.h>

// ---- The options file ------------------------------------------------------------------------

struct OptionsCase {
    // Becomes the last part of the test's name, so it must be unique within its table and hold
    // only letters, digits or underscores, as GoogleTest requires.
    const char *name;
    const char *file; // UTF-8 text; lines end with CR LF
    SheetOptions expected;
    // Whether a message is expected. The options are compared either way, so an error case also
    // fixes what is kept from the text.
    bool conversionError;
};

// Builds an expected value from the defaults plus the changes a case names, so fields left out of
// a case are checked against their defaults. The parameter is a plain function pointer, so the
// lambdas passed in cannot capture anything.
SheetOptions options(void (*change)(SheetOptions &))
{
    SheetOptions o;
    change(o);
    return o;
}

class OptionsFileTest : public ::testing::TestWithParam<OptionsCase> { };

TEST_P(OptionsFileTest, ReadsOverTheDefaults)
{
    const OptionsCase c = GetParam();
    QString error;
    // The case text is UTF-8 in the source but the reader takes CP932 bytes, so it is encoded
    // first; otherwise the Japanese cases would test the wrong bytes.
    const SheetOptions read
        = ReadSheetOptions(cp932::fromUnicode(QString::fromUtf8(c.file)), &error);
    EXPECT_EQ(read, c.expected);
    // Compares only the presence of a message, not its wording.
    EXPECT_EQ(!error.isEmpty(), c.conversionError) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Files, OptionsFileTest,
    ::testing::Values(
        OptionsCase {"Empty", "", SheetOptions {}, false},
        OptionsCase {"AllLines", "510111\r\nA\r\nB\r\nC\r\nJ\r\nK\r\nZ\r\n1T\r\n",
                     options([](SheetOptions &o) {
                         // The first line is read by position: in "510111" the 5 is the layout,
                         // then 1, 0, 1, 1, 1 set borders, page breaks, sheet per level, blank
                         // lump-sum price and no merges.
                         o.layout = 5;
                         o.borders = true;
                         o.pageBreaks = false;
                         o.sheetPerLevel = true;
                         o.blankLumpSumPrice = true;
                         o.noMerges = true;
                         o.sentences[0] = QStringLiteral("A");
                         o.sentences[1] = QStringLiteral("B");
                         o.sentences[2] = QStringLiteral("C");
                         o.carriedForward = QStringLiteral("J");
                         o.total = QStringLiteral("K");
                         o.broughtForward = QStringLiteral("Z");
                         // The last line holds two values: in "1T" the leading digit is the title
                         // source and the rest is the title.
                         o.titleSource = 1;
                         o.title = QStringLiteral("T");
                     }),
                     false},
        // A single digit is too short for the first line: layout and boxes keep their
        // defaults, the later lines are taken.
        OptionsCase {"ShortFirstLine", "3\r\nA\r\n\r\n\r\nJ\r\nK\r\n前葉\r\n2\r\n",
                     options([](SheetOptions &o) {
                         // The title line "2" needs no entry here, since source 2 with an empty
                         // title is already the default.
                         o.sentences[0] = QStringLiteral("A");
                         o.carriedForward = QStringLiteral("J");
                         o.total = QStringLiteral("K");
                         o.broughtForward = QStringLiteral("前葉");
                     }),
                     false},
        OptionsCase {"FiveLines", "200000\r\nA\r\nB\r\nC\r\nJ\r\n", options([](SheetOptions &o) {
                         o.layout = 2;
                         o.borders = false;
                         o.pageBreaks = false;
                         o.sentences[0] = QStringLiteral("A");
                         o.sentences[1] = QStringLiteral("B");
                         o.sentences[2] = QStringLiteral("C");
                         // The text stops after its fifth line, so total, brought-forward and
                         // title keep their defaults.
                         o.carriedForward = QStringLiteral("J");
                     }),
                     false},
        OptionsCase {"TypedTitle", "011000\r\nA\r\n\r\n\r\nJ\r\nK\r\n\r\n0見積\r\n",
                     options([](SheetOptions &o) {
                         o.sentences[0] = QStringLiteral("A");
                         o.carriedForward = QStringLiteral("J");
                         o.total = QStringLiteral("K");
                         o.titleSource = 0;
                         o.title = QStringLiteral("見積");
                     }),
                     false},
        // A first line shorter than its six characters: the missing ones are not "1".
        OptionsCase {"FiveCharacters", "71111", options([](SheetOptions &o) {
                         o.layout = 7;
                         o.noMerges = false;
                         o.sheetPerLevel = true;
                         o.blankLumpSumPrice = true;
                     }),
                     false},
        OptionsCase {"LetterForLayout", "x11000\r\nA\r\n", SheetOptions {}, true},
        OptionsCase {"LetterForTitle", "111000\r\nA\r\nB\r\nC\r\nJ\r\nK\r\nZ\r\nx見積\r\n",
                     options([](SheetOptions &o) {
                         // A bad title digit loses only the title line; what came before it stays.
                         // In the case above, the bad layout letter comes first, and even the
                         // sentence "A" after it is not taken.
                         o.layout = 1;
                         o.sentences[0] = QStringLiteral("A");
                         o.sentences[1] = QStringLiteral("B");
                         o.sentences[2] = QStringLiteral("C");
                         o.carriedForward = QStringLiteral("J");
                         o.total = QStringLiteral("K");
                         o.broughtForward = QStringLiteral("Z");
                     }),
                     true},
        // A digit beyond the lists keeps the list's default.
        OptionsCase {"DigitBeyondTheLists", "900000\r\nA\r\nB\r\nC\r\nJ\r\nK\r\nZ\r\n9題\r\n",
                     options([](SheetOptions &o) {
                         o.borders = false;
                         o.pageBreaks = false;
                         o.sentences[0] = QStringLiteral("A");
                         o.sentences[1] = QStringLiteral("B");
                         o.sentences[2] = QStringLiteral("C");
                         o.carriedForward = QStringLiteral("J");
                         o.total = QStringLiteral("K");
                         o.broughtForward = QStringLiteral("Z");
                         // The title text is taken although its digit 9 is refused and the title
                         // source stays at its default.
                         o.title = QStringLiteral("題");
                     }),
                     false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(OptionsFile, WritesEightLinesThatReadBack)
{
    SheetOptions o;
    EXPECT_EQ(
        SheetOptionsText(o),
        cp932::fromUnicode(QStringLiteral("011000\r\n下記の通りお見積り申し上げます。\r\n\r\n\r\n"
                                          "次　葉　繰　越\r\n合　　計\r\n\r\n2\r\n")));
    // Moves fields off their defaults, because a field that was not written or read would
    // otherwise still compare equal.
    o.layout = 6;
    o.noMerges = true;
    o.titleSource = 0;
    o.title = QStringLiteral("内訳書");
    o.broughtForward = QStringLiteral("前　葉　繰　越");
    EXPECT_EQ(ReadSheetOptions(SheetOptionsText(o)), o);
}

// ---- The cover's amount block ----------------------------------------------------------------

struct AmountCase {
    const char *name;
    int taxMode;
    // Taken as the amount before tax in mode 1 and as the total in mode 2.
    const char *kin;
    int rate;
    // 1 rounds half up and 2 drops the fraction: 5 percent of 10010 is 500.5, giving 501 or 500.
    int rounding;
    // The tax as entered, used by mode 2 and by mode 3 when the rate is -100.
    const char *zei;
    const char *souKin;
    const char *amount, *tax, *total;
};

class AmountBlockTest : public ::testing::TestWithParam<AmountCase> { };

TEST_P(AmountBlockTest, SplitsByTaxHandling)
{
    const AmountCase c = GetParam();
    const SheetAmounts a = SheetCoverAmounts(c.taxMode, Fixed::parse(c.kin), c.rate, c.rounding,
                                             Fixed::parse(c.zei), Fixed::parse(c.souKin));
    EXPECT_EQ(a.amount, Fixed::parse(c.amount));
    EXPECT_EQ(a.tax, Fixed::parse(c.tax));
    EXPECT_EQ(a.total, Fixed::parse(c.total));
}

// In mode 3 the amount is rounded and the tax is the remainder: 10000 / 1.08 = 9259.26 becomes
// 9259, leaving 741, whereas rounding the tax itself down would give 740. A rate of -100 would
// make the divisor zero, so the entered tax is subtracted instead: 1000 - 30 = 970. Mode 0 gives
// zeros even with inputs filled in.
INSTANTIATE_TEST_SUITE_P(
    Modes, AmountBlockTest,
    ::testing::Values(
        AmountCase {"Added", 1, "10000", 5, 1, "0", "0", "10000", "500", "10500"},
        AmountCase {"AddedTowardZero", 1, "10010", 5, 2, "0", "0", "10010", "500", "10510"},
        AmountCase {"AddedHalfUp", 1, "10010", 5, 1, "0", "0", "10010", "501", "10511"},
        AmountCase {"ByHand", 2, "10000", 5, 1, "476", "0", "9524", "476", "10000"},
        AmountCase {"Included", 3, "0", 5, 1, "0", "10500", "10000", "500", "10500"},
        AmountCase {"IncludedRounded", 3, "0", 8, 2, "0", "10000", "9259", "741", "10000"},
        AmountCase {"IncludedMinusHundred", 3, "0", -100, 1, "30", "1000", "970", "30", "1000"},
        AmountCase {"Other", 0, "10000", 5, 1, "476", "10500", "0", "0", "0"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Number texts ----------------------------------------------------------------------------

struct NumberCase {
    const char *name;
    // The number of # signs after the point is the most decimals shown, not a fixed count.
    const char *pattern;
    const char *value;
    const char *text;
};

class SheetNumberTextTest : public ::testing::TestWithParam<NumberCase> { };

TEST_P(SheetNumberTextTest, FormatsAsTheSheetsShow)
{
    const NumberCase c = GetParam();
    EXPECT_EQ(SheetNumberText(QString::fromLatin1(c.pattern), Fixed::parse(c.value)),
              QString::fromLatin1(c.text));
}

// Rounding comes before the test for zero, so 0.04 at one decimal and -0.4 at none give an empty
// text, not "0" or "-0". Halves round away from zero: -1234.5 becomes -1,235. Below one there is
// no leading zero, so 0.0005 shows as .001.
INSTANTIATE_TEST_SUITE_P(
    Patterns, SheetNumberTextTest,
    ::testing::Values(NumberCase {"ZeroIsEmpty", ",#", "0", ""},
                      NumberCase {"NegativeRounded", ",#", "-1234.5", "-1,235"},
                      NumberCase {"Millions", ",#", "1234567", "1,234,567"},
                      NumberCase {"OneDecimal", ",#.#", "12.35", "12.4"},
                      NumberCase {"NoTrailingZero", ",#.#", "12.0", "12"},
                      NumberCase {"RoundsToZero", ",#.#", "0.04", ""},
                      NumberCase {"ThreeDecimals", ",#.###", "1234.5", "1,234.5"},
                      NumberCase {"NoLeadingZero", ",#.###", "0.0005", ".001"},
                      NumberCase {"WholeRoundsToZero", ",#", "-0.4", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- The print header of a level -------------------------------------------------------------

class PrintHeaderTest : public SheetFixture { };

TEST_F(PrintHeaderTest, FollowsTheLevelAndItsFirstLine)
{
    addRow(folders.masters, QStringLiteral("Z8PRH.db"),
           {{"fCD", 5}, {"fHyoM", QStringLiteral("第五")}});
    Table &prh = dbm->TblPrh;
    prh.Open();
    // Reads the current record, so each check sees where the preceding call left the table.
    const auto code = [&] { return prh.FieldByName("fCD").AsInteger(); };
    // An existing header code wins over the first line's value, which alone would lead to 99.
    EXPECT_TRUE(LocatePrintHeader(prh, 5, 1001, 3, false));
    EXPECT_EQ(code(), 5);
    // 999 and 1000 are the two sides of the limit: below 1000 gives header 98, from 1000 on 99.
    EXPECT_TRUE(LocatePrintHeader(prh, 0, 999, 3, false));
    EXPECT_EQ(code(), 98);
    EXPECT_TRUE(LocatePrintHeader(prh, 0, 1000, 3, false));
    EXPECT_EQ(code(), 99);
    // A header that does not exist falls back to the rule of the first line.
    EXPECT_TRUE(LocatePrintHeader(prh, 7, 12, 3, false));
    EXPECT_EQ(code(), 98);
    // Without a first line the last two arguments decide: 0 with true gives 98, while 0 with false
    // or 4 with true gives 99.
    EXPECT_TRUE(LocatePrintHeader(prh, 0, std::nullopt, 0, true));
    EXPECT_EQ(code(), 98);
    EXPECT_TRUE(LocatePrintHeader(prh, 0, std::nullopt, 0, false));
    EXPECT_EQ(code(), 99);
    EXPECT_TRUE(LocatePrintHeader(prh, 0, std::nullopt, 4, true));
    EXPECT_EQ(code(), 99);
    // Delete removes the current record, so the key search must come first. With 99 gone, a first
    // line of 5000 finds no header, and the call reports false instead of settling for 98.
    prh.FindKey({99});
    prh.Delete();
    EXPECT_FALSE(LocatePrintHeader(prh, 0, 5000, 1, false));
    prh.Close();
}
