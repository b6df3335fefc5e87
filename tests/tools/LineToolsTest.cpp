/*
 * Runs the line tools against tables in a test folder: converting prices, quantities and factors,
 * sorting and merging, supplier entry, sums, and registering a line in the item master. A test
 * writes lines with priced() or line(), calls a tool on a range of rows in one level, and reads
 * the tables back with text(), lineNumber() or value(). The tools that change lines can be given a
 * callback for the moment before the change; the fixture counts its calls, which tells a run that
 * wrote from one that refused or found nothing to do. Several tests end by comparing the cover's
 * totals with a full recalculation.
 */
#include "core/EngineFixture.h"

#include "core/FieldRules.h"

#include "tools/ItemRegistration.h"
#include "tools/LineTools.h"

using namespace linetools;

namespace {

class LineToolsTest : public EngineTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, so that dbm is ready when the global FrmDbm is pointed at
        // it.
        EngineTest::SetUp();
        FrmDbm = dbm.get();
        // The composite price test works from this 20,000.
        cover({{"fRoumu1", "20000"}});
        level(0, 1000);
    }
    void TearDown() override
    {
        // FrmDbm does not own the engine, so it is cleared before the base class tears down and
        // cannot be left pointing at an object that is gone.
        FrmDbm = nullptr;
        EngineTest::TearDown();
    }

    // An item line with quantity, price and cost as texts.
    void priced(int lvl, int row, const char *price, FieldValues more = {},
                const char *code = "1001")
    {
        // Both quantities are 2 and the cost is 50 unless the test says otherwise: the fields in
        // more are written over the row in a second step, so a test names just what differs.
        line(lvl, row, QString::fromLatin1(code), 0,
             {{"fMSu", "2"}, {"fGSu", "2"}, {"fMTan", price}, {"fMGen", "50"}, {"fHinsyu", 100}});
        if (more.size() > 0)
            setRow("Z9MEISAI.DB", {Key, lvl, row}, more);
    }

    // Reads a field as its stored text, so "100" and "100.0" differ and an empty quantity can be
    // told from "0". A row that does not exist reads as "<no row>", which the merge test relies
    // on.
    QString text(int lvl, int row, const char *field)
    {
        return value("Z9MEISAI.DB", {Key, lvl, row}, field).toString();
    }

    // The cover's totals as the tools left them and as a full recalculation gives them.
    void expectCoverAsFullRecalculation()
    {
        const char *fields[] = {"fKin", "fGenka", "fZai", "fBuKin", "fBuGen", "fTeiKin"};
        // The totals are read before RecalcLevel overwrites them. Read afterwards, both sides
        // would be the recalculated figures and the check could not fail.
        std::vector<Fixed> left;
        for (const char *f : fields)
            left.push_back(coverNumber(f));
        dbm->RecalcLevel(Key, 0, 1, 0);
        for (size_t i = 0; i < std::size(fields); ++i)
            EXPECT_EQ(left[i], coverNumber(fields[i])) << fields[i];
    }

    int snapshots = 0;
    // GoogleTest builds a new fixture object for each test, so the count starts at 0 every time;
    // within one test it keeps adding up unless the test resets it.
    BeforeChange snapshot = [this] { ++snapshots; };
};

// ---- Rounding

struct RoundCase {
    const char *name;
    // 1 rounds half up, 2 cuts off, 3 rounds away from zero, so −1234 to hundreds becomes −1300.
    int kind;
    // The power of ten to round to: 2 is hundreds, 0 whole units, 6 millions, which is why
    // rounding up takes 0.0001 to 1,000,000. With no value the price keeps one decimal: 12.35
    // becomes 12.4.
    std::optional<int> digits;
    const char *value;
    const char *expected;
};

TEST(LineToolsRounding, ConvertedPricesLandOnTheDigitOrThePriceDecimals)
{
    const RoundCase cases[] = {
        {"half_up_hundreds", 1, 2, "1234", "1200"},
        {"truncated_hundreds", 2, 2, "1234", "1200"},
        {"rounded_up_hundreds", 3, 2, "1234", "1300"},
        {"half_up_tie", 1, 2, "1250", "1300"},
        {"whole_yen", 1, 0, "1234.5", "1235"},
        {"up_from_tiny_fraction", 3, 6, "0.0001", "1000000"},
        {"negative_keeps_sign", 3, 2, "-1234", "-1300"},
        {"no_digit_price_decimals", 1, std::nullopt, "1234", "1234"},
        {"no_digit_one_decimal", 1, std::nullopt, "12.35", "12.4"},
    };
    for (const RoundCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RoundConvertedPrice(c.kind, c.digits, F(c.value)), F(c.expected));
    }
}

// ---- Prices and costs

TEST_F(LineToolsTest, PriceConversionRewritesOnlyPricedItemLines)
{
    priced(0, 1, "1234");
    priced(0, 2, "0"); // a base of 0 stays
    priced(0, 3, "1234", {{"fGyoKu", 2}}); // a formula line
    line(0, 4, QStringLiteral("5"), 0, {{"fMTan", "1234"}}); // a level row
    priced(0, 5, "1234", {{"fGyoKu", 1}}); // a composite line is converted
    priced(0, 6, "abc"); // a price that cannot be read stays
    priced(0, 7, "1234", {{"fGyoKu", 7}});
    PriceConversion c;
    c.digits = 2;
    // Rows 1 and 5 are the two converted. The price text that cannot be read is passed over
    // without an exception, so one such line does not stop the run for the others.
    EXPECT_EQ(ConvertPrices(*FrmDbm, Key, 0, {1, 999}, c, snapshot), 2);
    EXPECT_EQ(snapshots, 1);
    EXPECT_EQ(text(0, 1, "fMTan"), QStringLiteral("1200"));
    EXPECT_EQ(lineNumber(0, 1, "fSouTan"), F("1320")); // 10 % tax, half up
    EXPECT_EQ(lineNumber(0, 1, "fKin"), F("2400"));
    EXPECT_EQ(text(0, 2, "fMTan"), QStringLiteral("0"));
    EXPECT_EQ(text(0, 3, "fMTan"), QStringLiteral("1234"));
    EXPECT_EQ(text(0, 4, "fMTan"), QStringLiteral("1234"));
    EXPECT_EQ(text(0, 5, "fMTan"), QStringLiteral("1200"));
    EXPECT_EQ(text(0, 6, "fMTan"), QStringLiteral("abc"));
    EXPECT_EQ(text(0, 7, "fMTan"), QStringLiteral("1234"));
    // 2,400 from each of the two converted lines.
    EXPECT_EQ(coverNumber("fKin"), F("4800"));
}

struct ConversionCase {
    const char *name;
    bool priceMode;
    PriceBase base;
    int percent;
    const char *price, *cost; // the line's texts after the run
    const char *kind;
};

TEST_F(LineToolsTest, PriceAndCostModesTakeTheirBaseAndWriteTheirField)
{
    // The result is base × percent: 50% of the price 1000 is a cost of 500, 200% of the cost 50 is
    // a price of 100, 90% of the list price 1200 is 1080. With Master the mode also picks the
    // field, fMasTan (800) for a price and fMasGen (300) for a cost.
    const ConversionCase cases[] = {
        {"cost_from_price", false, PriceBase::Price, 50, "1000", "500", "0"},
        {"price_from_cost", true, PriceBase::Cost, 200, "100", "50", "0"},
        {"price_from_master", true, PriceBase::Master, 100, "800", "50", "0"},
        {"cost_from_master_cost", false, PriceBase::Master, 100, "1000", "300", "0"},
        {"price_from_list_price", true, PriceBase::ListPrice, 90, "1080", "50", "0"},
        {"negative_percent", true, PriceBase::Price, -50, "-500", "50", "0"},
        {"zero_percent", false, PriceBase::Price, 0, "1000", "0", "0"},
    };
    int row = 0;
    for (const ConversionCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A row of its own for each case, so the lines converted earlier stay in the table and the
        // closing check of the cover takes in all of them.
        ++row;
        // fSouTan starts at 1, which none of these prices leads to, so a changed value shows that
        // the tax-included price was rewritten.
        priced(0, row, "1000",
               {{"fMasTan", 800}, {"fMasGen", 300}, {"fTeiTan", 1200}, {"fSouTan", 1}});
        PriceConversion conversion {c.priceMode, c.base, c.percent, 0, 0};
        ConvertPrices(*FrmDbm, Key, 0, {row, row}, conversion);
        EXPECT_EQ(text(0, row, "fMTan"), QString::fromLatin1(c.price));
        EXPECT_EQ(text(0, row, "fMGen"), QString::fromLatin1(c.cost));
        // The tax-included price follows the price only in price mode.
        EXPECT_EQ(lineNumber(0, row, "fSouTan") == F("1"), !c.priceMode);
    }
    expectCoverAsFullRecalculation();
}

TEST_F(LineToolsTest, CompositeBaseMakesACompositeLineWithTheFormulasFactor)
{
    // The formula is found in two steps: the line's fHinsyu 100 picks this row, whose fFTanCD 4
    // picks the formula with fCD 4. Without either row there would be no composite price to work
    // out.
    addRow("Z7HINCD.DB", {{"fCD", 100}, {"fMei", "電気"}, {"fFTanCD", 4}});
    addRow("Z9FUK.DB", {{"fCD", 4}, {"fSiki1", "T*E"}, {"fMaru1", "0"}});
    priced(
        0, 1, "1000",
        {{"fMKake1", 0.5}, {"fMKake2", 0.7}, {"fKake", 0.2}, {"fKaMei1", "熟練"}, {"fKake1", 0}});
    PriceConversion c;
    c.base = PriceBase::Composite;
    ConvertPrices(*FrmDbm, Key, 0, {1, 1}, c);
    EXPECT_EQ(text(0, 1, "fMTan"), QStringLiteral("10000")); // 0.5 × 20000
    EXPECT_EQ(value("Z9MEISAI.DB", {Key, 0, 1}, "fGyoKu").toInt(), 1);
    // The line now uses its first factor: fKake goes from 0.2 to fMKake1's 0.5, the name in
    // fKaMei1 is taken into fKaMei0, and fBuKin becomes 0.5 × quantity 2 = 1.
    EXPECT_EQ(value("Z9MEISAI.DB", {Key, 0, 1}, "fKake1").toInt(), 1);
    EXPECT_EQ(text(0, 1, "fKaMei0"), QStringLiteral("熟練"));
    EXPECT_EQ(lineNumber(0, 1, "fKake"), F("0.5"));
    EXPECT_EQ(lineNumber(0, 1, "fBuKin"), F("1"));
}

TEST_F(LineToolsTest, AValueTooLargeForItsFieldLeavesEveryLineAsItWas)
{
    priced(0, 1, "1000");
    priced(0, 2, "9999999999");
    PriceConversion c;
    // Row 1 would become 5,000 and fit; row 2 would become 49,999,999,995, beyond the price limit
    // of 9,999,999,999.9. Row 1 comes first in the range, so its unchanged price shows that no
    // half-done run is left behind.
    c.percent = 500;
    EXPECT_THROW(ConvertPrices(*FrmDbm, Key, 0, {1, 2}, c), NumberError);
    EXPECT_EQ(text(0, 1, "fMTan"), QStringLiteral("1000"));
    EXPECT_EQ(text(0, 2, "fMTan"), QStringLiteral("9999999999"));
}

// ---- Quantities and factors

TEST_F(LineToolsTest, QuantityConversionScalesAndRoundsTheQuantities)
{
    priced(0, 1, "100", {{"fMSu", "12"}, {"fGSu", "10"}});
    priced(0, 2, "100", {{"fMSu", "0"}, {"fGSu", ""}}); // both 0: stays
    priced(0, 3, "100", {{"fMSu", "3"}, {"fGSu", ""}}); // an empty one becomes "0"
    QuantityConversion c;
    c.percent = 110;
    // Rows 1 and 3 count. Row 2 is not rewritten at all, so its empty fGSu stays empty where row
    // 3's becomes "0".
    EXPECT_EQ(ConvertQuantities(*FrmDbm, Key, 0, {1, 3}, c), 2);
    EXPECT_EQ(text(0, 1, "fMSu") + u'|' + text(0, 1, "fGSu"), QStringLiteral("13.2|11"));
    EXPECT_EQ(text(0, 2, "fMSu") + u'|' + text(0, 2, "fGSu"), QStringLiteral("0|"));
    EXPECT_EQ(text(0, 3, "fMSu") + u'|' + text(0, 3, "fGSu"), QStringLiteral("3.3|0"));
    // The amount follows the new quantity: 13.2 × 100.
    EXPECT_EQ(lineNumber(0, 1, "fKin"), F("1320"));
    expectCoverAsFullRecalculation();

    for (const auto &[rounding, expected] :
         {std::pair {1, "13"}, std::pair {2, "13"}, std::pair {3, "14"}}) {
        // The quantities are put back in each pass because the last one overwrote them. 107% of
        // 12.3 is 13.161: half up and cutting off both give 13, rounding up gives 14.
        setRow("Z9MEISAI.DB", {Key, 0, 1}, {{"fMSu", "12.3"}, {"fGSu", "12.5"}});
        ConvertQuantities(*FrmDbm, Key, 0, {1, 1}, {QuantityTarget::Both, {}, 107, 0, rounding});
        EXPECT_EQ(text(0, 1, "fMSu"), QString::fromLatin1(expected)) << rounding; // 13.161
    }
}

TEST_F(LineToolsTest, OneQuantityIsTakenFromTheChosenOne)
{
    priced(0, 1, "100", {{"fMSu", "4"}, {"fGSu", "6"}});
    priced(0, 2, "100", {{"fMSu", "4"}, {"fGSu", ""}});
    // fMSu is written from fGSu at 100%, with three decimals. Row 2 has nothing in fGSu to take,
    // so its fMSu stays 4 and is not set to 0.
    ConvertQuantities(*FrmDbm, Key, 0, {1, 2},
                      {QuantityTarget::Estimate, QuantitySource::Cost, 100, 3, 1});
    EXPECT_EQ(text(0, 1, "fMSu"), QStringLiteral("6"));
    EXPECT_EQ(text(0, 2, "fMSu"), QStringLiteral("4"));
}

TEST_F(LineToolsTest, FactorConversionRoundsToThreeDecimalsByTheChosenKind)
{
    for (const auto &[rounding, expected] :
         {std::pair {1, "0.062"}, std::pair {2, "0.061"}, std::pair {3, "0.062"}}) {
        // 50% of 0.1235 is 0.06175, which is 0.062 half up or rounded up and 0.061 when cut off.
        priced(0, 1, "100", {{"fKake", 0.1235}});
        priced(0, 2, "100");
        EXPECT_EQ(ConvertFactors(*FrmDbm, Key, 0, {1, 2}, 50, rounding, snapshot), 1);
        EXPECT_EQ(lineNumber(0, 1, "fKake"), F(expected)) << rounding;
        // A line with no factor stays null; it is neither given a 0 nor counted.
        EXPECT_TRUE(value("Z9MEISAI.DB", {Key, 0, 2}, "fKake").isNull());
        EXPECT_EQ(lineNumber(0, 1, "fBuKin"), F(expected) * F("2"));
        // The lines are deleted so that the next pass can write rows 1 and 2 afresh. The snapshot
        // count is not reset and ends at one for each pass.
        Table lines(folder, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        lines.DeleteRange({Key, 0}, {Key, 0});
    }
    EXPECT_EQ(snapshots, 3);
}

TEST_F(LineToolsTest, ARunThatChangesNothingTakesNoSnapshot)
{
    // Nothing here can change: the price is 0, the quantities are empty, there is no factor, and a
    // range of one line has no order to alter.
    priced(0, 1, "0", {{"fMSu", ""}, {"fGSu", ""}});
    EXPECT_EQ(ConvertPrices(*FrmDbm, Key, 0, {1, 1}, {}, snapshot), 0);
    EXPECT_EQ(ConvertQuantities(*FrmDbm, Key, 0, {1, 1}, {}, snapshot), 0);
    EXPECT_EQ(ConvertFactors(*FrmDbm, Key, 0, {1, 1}, 50, 1, snapshot), 0);
    EXPECT_EQ(SortLines(*FrmDbm, Key, 0, {1, 1}, true, snapshot).moved, 0);
    EXPECT_EQ(snapshots, 0);
}

// ---- Sort and merge

TEST_F(LineToolsTest, SortOrdersOnlyTheRangeByClassAndCode)
{
    // Kinds and codes of lines 1..10; 3..7 are sorted.
    const int classes[] = {900, 900, 500, 200, 500, 200, 100, 0, 0, 0};
    const int codes[] = {1, 1, 7, 8, 3, 8, 9, 0, 0, 0};
    for (int row = 1; row <= 10; ++row)
        priced(0, row, "100",
               {{"fHinsyu", classes[row - 1]},
                {"fSHin", codes[row - 1]},
                {"fMei", QStringLiteral("L%1").arg(row)}});
    // Rows 1 and 2 have the highest class and rows 8 to 10 the lowest, so they would change places
    // if the sort went beyond 3 to 7. Inside the range class goes before code: L7 (100), L4 and L6
    // (200), then L5 before L3 (500, with codes 3 and 7).
    const SortResult result = SortLines(*FrmDbm, Key, 0, {3, 7}, false, snapshot);
    EXPECT_EQ(result.merged, 0);
    QStringList names;
    for (int row = 1; row <= 10; ++row)
        names << text(0, row, "fMei");
    // Class 2 code 8 twice: lines 4 and 6 keep their order.
    EXPECT_EQ(names.join(u' '), QStringLiteral("L1 L2 L7 L4 L6 L5 L3 L8 L9 L10"));
    EXPECT_EQ(snapshots, 1);
}

TEST_F(LineToolsTest, MergeAddsEqualLinesAndClosesUp)
{
    // Code and unit are the same in these lines, so the price text and the position decide what
    // merges. The differing names do not keep lines apart; the merged line keeps the first one's
    // name.
    const auto add = [&](int row, const char *price, const char *su, const char *name) {
        priced(0, row, price,
               {{"fSHin", 1001}, {"fMSu", su}, {"fGSu", su}, {"fMei", name}, {"fTani", "m"}});
    };
    add(1, "100", "2", "A1");
    add(2, "100", "3", "A2");
    add(3, "100.0", "1", "B"); // another price text
    add(4, "200", "1", "C");
    // The subtotal's two quantity fields hold the first and last row it sums, here 1 to 4, so a
    // merge above it has to rewrite them.
    line(0, 5, QStringLiteral("91001"), 5, {{"fMSu", "1"}, {"fGSu", "4"}, {"fMei", "計"}});
    add(6, "100", "1", "A3");
    add(7, "300", "1", "after");
    // Gives the subtotal its sum before the merge: 200 + 300 + 100 + 200 = 800.
    dbm->RecalcLevel(Key, 0, 1, 0);
    const SortResult result = SortLines(*FrmDbm, Key, 0, {1, 6}, true, snapshot);
    EXPECT_EQ(result.merged, 1);
    QStringList rows;
    for (int row = 1; row <= 7; ++row)
        rows << text(0, row, "fMei") + u':' + text(0, row, "fMSu");
    // The subtotal keeps its place among the lines: A2 joins A1 above it, "100.0" and "200"
    // stay apart, A3 below it is not merged across it; the lines after the merge close up.
    EXPECT_EQ(rows.join(u' '), QStringLiteral("A1:5 B:1 C:1 計:1 A3:1 after:1 <no row>:<no row>"));
    // The merged line's amount is worked out again: 100 × 5.
    EXPECT_EQ(lineNumber(0, 1, "fKin"), F("500"));
    // The subtotal's rows 1..4 are now lines 1..3, its sum the same.
    EXPECT_EQ(text(0, 4, "fGSu"), QStringLiteral("3"));
    // 500 + 100 + 200, the same 800 as before the merge.
    EXPECT_EQ(lineNumber(0, 4, "fKin"), F("800"));
    expectCoverAsFullRecalculation();
}

// A merge whose added figure its field does not hold (quantities beyond 999,999.999, a 式
// group's price beyond 9,999,999,999.9) refuses the run before anything is written, naming the
// field and the line merged into; added figures that fit are merged.
TEST_F(LineToolsTest, AMergedFigureBeyondItsFieldRefusesTheRun)
{
    // Two equal lines are merged in each case. 499,999.999 twice is 999,999.998 and just fits;
    // 600,000 twice is 1,200,000 and does not. With 式 and quantity 1 the prices are added instead,
    // and 6,000,000,000 twice is 12,000,000,000.
    const struct {
        const char *quantity, *price, *unit;
        const char *refused; // "": merged
    } cases[] = {
        {"499999.999", "1", "m", ""},
        {"600000", "1", "m",
         "工事項目 0, 行 1 : 項目 '見積数' は -999999.999 から 999999.999 の範囲が許されます"},
        {"1", "6000000000", "式",
         "工事項目 0, 行 1 : 項目 '単価' は -9999999999.9 から 9999999999.9 の範囲が許されます"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.quantity);
        Table lines(folder, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        // Clears what the last case left, one row or two depending on whether it merged.
        lines.DeleteRange({Key, 0}, {Key, 0});
        for (int row : {1, 2})
            priced(0, row, c.price,
                   {{"fSHin", 1001},
                    {"fMSu", c.quantity},
                    {"fGSu", c.quantity},
                    {"fTani", QString::fromUtf8(c.unit)}});
        dbm->RecalcLevel(Key, 0, 1, 0);
        snapshots = 0;
        // Stays empty when nothing is thrown, so the one comparison after the handler catches a
        // missing refusal as well as an unexpected one.
        QString refused;
        try {
            EXPECT_EQ(SortLines(*FrmDbm, Key, 0, {1, 999}, true, snapshot).merged, 1);
        } catch (const NumberError &e) {
            refused = e.message();
        }
        EXPECT_EQ(refused, QString::fromUtf8(c.refused));
        EXPECT_EQ(rowCount("Z9MEISAI.DB", {Key, 0}), *c.refused ? 2 : 1);
        // A refused run ends before the snapshot, so whatever was kept for undo is still there.
        EXPECT_EQ(snapshots, *c.refused ? 0 : 1);
        if (*c.refused)
            EXPECT_EQ(text(0, 1, "fMSu"), QString::fromLatin1(c.quantity));
        else
            EXPECT_EQ(text(0, 1, "fMSu"), QStringLiteral("999999.998"));
    }
}

TEST_F(LineToolsTest, MergeKeepsRunsBrokenByAnotherPriceAndOneShikiGroups)
{
    const auto add = [&](int row, const char *price, const char *su, const char *unit) {
        priced(0, row, price, {{"fSHin", 1001}, {"fMSu", su}, {"fTani", unit}});
    };
    add(1, "100", "1", "m");
    add(2, "200", "1", "m");
    add(3, "100", "1", "m");
    // Lines of equal class and code keep their order in the sort, so the 200 line stays between
    // the two at 100. Merging joins neighbours, and these two are not.
    EXPECT_EQ(SortLines(*FrmDbm, Key, 0, {1, 999}, true).merged, 0); // 100, 200, 100 stay three
    EXPECT_EQ(rowCount("Z9MEISAI.DB", {Key, 0}), 3);

    Table lines(folder, QStringLiteral("Z9MEISAI.DB"));
    lines.Open();
    lines.DeleteRange({Key, 0}, {Key, 0});
    // The space before 式 does not matter: this line and the next are treated as having the same
    // unit.
    add(1, "500", "1", " 式");
    add(2, "500", "1", "式"); // joins the one-式 group: its price becomes the sum
    add(3, "500", "2", "式"); // another quantity starts a group
    add(4, "500", "1", "式"); // joins that one by quantity
    dbm->RecalcLevel(Key, 0, 1, 0);
    // Row 2 goes into row 1 (500 + 500 = 1000, quantity still 1) and row 4 into row 3 (2 + 1 = 3
    // at 500). The rows then close up, so the second group is read at row 2.
    EXPECT_EQ(SortLines(*FrmDbm, Key, 0, {1, 999}, true).merged, 2);
    EXPECT_EQ(text(0, 1, "fMTan") + u'|' + text(0, 1, "fMSu"), QStringLiteral("1000|1"));
    EXPECT_EQ(text(0, 2, "fMTan") + u'|' + text(0, 2, "fMSu"), QStringLiteral("500|3"));
    EXPECT_EQ(text(0, 2, "fKin"), QStringLiteral("1500"));
    EXPECT_FALSE(exists("Z9MEISAI.DB", {Key, 0, 3}));
    expectCoverAsFullRecalculation();
}

// ---- Supplier

TEST_F(LineToolsTest, SupplierEntryFillsItemLinesAndOnRequestTheLevelsBelow)
{
    // Level 3 lies under level 0 and level 5 under level 3. The rows whose code is 3 or 5 are what
    // lead down to them.
    level(3, 0);
    level(5, 3);
    priced(0, 1, "100");
    line(0, 2, QStringLiteral("3"), 0);
    line(0, 3, QStringLiteral("91001"), 5);
    line(0, 4, QStringLiteral("91003"), 6);
    priced(0, 5, "100", {{"fGyoKu", 7}});
    priced(3, 1, "100");
    line(3, 2, QStringLiteral("5"), 0);
    priced(5, 1, "100");
    line(5, 2, QStringLiteral("3"), 0); // a damaged tree: level 5 names level 3 again

    // With the flag false the run stays in level 0. Rows 1 and 5 are filled: a line with fGyoKu 7
    // takes a supplier, although price conversion leaves it out.
    EXPECT_EQ(ApplySupplier(Key, 0, {1, 5}, 12, false, snapshot), 2);
    EXPECT_EQ(value("Z9MEISAI.DB", {Key, 0, 1}, "fHatCD").toInt(), 12);
    EXPECT_EQ(value("Z9MEISAI.DB", {Key, 0, 5}, "fHatCD").toInt(), 12);
    // The level row and the two special rows take no supplier.
    for (int row : {2, 3, 4})
        EXPECT_TRUE(value("Z9MEISAI.DB", {Key, 0, row}, "fHatCD").isNull()) << row;
    EXPECT_TRUE(value("Z9MEISAI.DB", {Key, 3, 1}, "fHatCD").isNull());

    // Level 0 already holds 12, so the 2 counted are row 1 of level 3 and row 1 of level 5. The
    // row in level 5 that names level 3 again must not send the walk round in circles.
    EXPECT_EQ(ApplySupplier(Key, 0, {1, 5}, 12, true, snapshot), 2);
    EXPECT_EQ(value("Z9MEISAI.DB", {Key, 3, 1}, "fHatCD").toInt(), 12);
    EXPECT_EQ(value("Z9MEISAI.DB", {Key, 5, 1}, "fHatCD").toInt(), 12);
    EXPECT_EQ(snapshots, 2);
    // Nothing left to change: no snapshot over the previous undo.
    EXPECT_EQ(ApplySupplier(Key, 0, {1, 5}, 12, true, snapshot), 0);
    // A range that starts after its end holds no rows, so the new code 7 is written nowhere.
    EXPECT_EQ(ApplySupplier(Key, 0, {4, 2}, 7, true, snapshot), 0);
    EXPECT_EQ(snapshots, 2);
}

// A supplier code the lines do not hold (an older supplier master's 1000) refuses the entry
// naming the field and the supplier, before anything is written or a snapshot taken.
TEST_F(LineToolsTest, ASupplierCodeBeyondTheLinesIsRefused)
{
    priced(0, 1, "100");
    try {
        ApplySupplier(Key, 0, {1, 1}, 1000, false, snapshot);
        // Reached when nothing was thrown; the message check sits in the handler and would
        // otherwise be skipped without a word.
        ADD_FAILURE() << "written";
    } catch (const NumberError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("発注先ｺｰﾄﾞ 1000 : 項目 '%1' は 0 から 999 の範囲が許されます")
                      .arg(FieldRuleOf(fieldrule::Lines, "fHatCD").caption));
    }
    EXPECT_TRUE(value("Z9MEISAI.DB", {Key, 0, 1}, "fHatCD").isNull());
    EXPECT_EQ(snapshots, 0);
    // 999 is the upper end of the range and is still accepted.
    EXPECT_EQ(ApplySupplier(Key, 0, {1, 1}, 999, false, snapshot), 1);
}

// ---- Calculator sums

TEST_F(LineToolsTest, RangeSumsCountPriceTextQuantitiesButNotTheirAmounts)
{
    priced(0, 1, "100", {{"fKake", 0.5}, {"fTeiKin", 300}});
    priced(0, 2, "100", {{"fGyoKu", 7}, {"fKin", "70"}, {"fMSu", "3"}});
    line(0, 3, QStringLiteral("91001"), 5, {{"fKin", "999"}, {"fMSu", "1"}});
    setRow("Z9MEISAI.DB", {Key, 0, 1}, {{"fKin", "200"}, {"fGen", 100}});
    const RangeTotals t = SumRange(Key, 0, {1, 999});
    // Row 1's amount alone: the 70 of the fGyoKu 7 line and the subtotal's 999 are left out.
    EXPECT_EQ(t[0], F("200"));
    // 2 + 3: the fGyoKu 7 line does count with its quantity, the subtotal's 1 does not.
    EXPECT_EQ(t[1], F("5"));
    // Factor 0.5 × quantity 2, not the bare factor.
    EXPECT_EQ(t[2], F("1"));
    EXPECT_EQ(t[3], F("100"));
    EXPECT_EQ(t[6], F("300"));
    // A quantity total is multiplied, not taken as a percentage.
    EXPECT_EQ(CalcResult(1, F("1500"), t[1], RangeItemIsPercent(1)), F("7500"));
    // An amount does count as a percentage: 15 × 200 / 100 = 30.
    EXPECT_EQ(CalcResult(1, F("15"), t[0], RangeItemIsPercent(0)), F("30"));
}

TEST_F(LineToolsTest, LevelAndFactorSumsLeaveOutWhatTheyMust)
{
    priced(0, 1, "100", {{"fKin", "200"}, {"fKake", 0.5}});
    priced(0, 2, "100", {{"fKin", "300"}, {"fKake", 0.25}, {"fGyoKu", 1}});
    priced(0, 3, "100", {{"fKin", "400"}}); // no factor
    // Row 2 is the line left out, so the amounts are 200 + 400.
    const LevelTotals others = SumOtherLines(Key, 0, 2);
    EXPECT_EQ(others[0], F("600"));
    const FactorTotals factors = SumLabourFactors(Key, 0);
    // 0.5 × 2 + 0.25 × 2; row 3 has no factor and adds nothing. The total after it drops the
    // composite line in row 2 and keeps 0.5 × 2 = 1.
    EXPECT_EQ(factors[0], F("1.5")); // with the composite line
    EXPECT_EQ(factors[1], F("1"));
    EXPECT_EQ(factors[2], F("1.5"));
    EXPECT_EQ(factors[3], F("1"));
}

// ---- Registering a line as an item

TEST_F(LineToolsTest, RegisteringALineIsCheckedInOrder)
{
    // Class 1 is the one class added here, and an item code's thousands give its class: 1999
    // belongs to class 1 and passes, 5000 would need class 5 and is refused.
    addRow("Z9HIMST.DB", {{"fCD", 1}, {"fHinsyu", 1}});
    priced(0, 1, "1500");
    line(0, 2, QStringLiteral("3"), 0);
    line(0, 3, QStringLiteral("91001"), 5);
    const QString lines = QStringLiteral("\r\n行番号は 1 から 3 までの値が許されます");
    const QString codes = QStringLiteral("\r\n品ｺｰﾄﾞは 1001 から 90999 までの値が許されます");
    const QString rows = QStringLiteral("\r\n工事項目及び特殊行の明細は品名ﾏｽﾀに登録できません");
    const struct {
        int lineNo, code;
        QString text;
        itemreg::Refusal::Focus focus;
    } cases[] = {
        {0, 1001, lines, itemreg::Refusal::LineNumber},
        {4, 1001, lines, itemreg::Refusal::LineNumber},
        {1, 1000, codes, itemreg::Refusal::ItemCode},
        {1, 91000, codes, itemreg::Refusal::ItemCode},
        {1, 5000,
         QStringLiteral("このコードが属する分類 '5' がありません。分類 '5' を先に登録してください"),
         itemreg::Refusal::ItemCode},
        {2, 1001, rows, itemreg::Refusal::LineNumber},
        {3, 1001, rows, itemreg::Refusal::LineNumber},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.lineNo).arg(c.code).toStdString());
        // The 3 is the last line number allowed, and it also appears in the refusal's text.
        const auto refusal = itemreg::CheckRegistration(Key, 0, c.lineNo, 3, c.code);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->text, c.text);
        // The focus tells which entry to correct: the item code for a bad code or a class that
        // does not exist, the line number for a bad number or a row that cannot be registered.
        EXPECT_EQ(refusal->focus, c.focus);
    }
    // An empty result means that the line may be registered.
    EXPECT_FALSE(itemreg::CheckRegistration(Key, 0, 1, 3, 1999));
}

TEST_F(LineToolsTest, RegisteringWritesTheItemAndOverwritesOnlyWhenAllowed)
{
    addRow("Z9HIMST.DB", {{"fCD", 1}, {"fHinsyu", 1}});
    priced(0, 1, "1500",
           {{"fMei", "ケーブル"},
            {"fMKake1", 0.1},
            {"fMKake2", 0.2},
            {"fMKake3", 0.3},
            {"fKake1", 3},
            {"fKake", 0.35},
            {"fImage", QByteArray("JPEG")},
            {"fRitsu1", 5}});
    QStringList questions;
    bool allow = false;
    // Answers in place of the user. It captures by reference, so the test can switch allow between
    // calls and see which questions were asked.
    const auto confirm = [&](const QString &q) {
        questions << q;
        return allow;
    };
    // Item 1002 does not exist yet, so it is written without a question.
    EXPECT_EQ(itemreg::RegisterLine(Key, 0, 1, 1, 1002, confirm).outcome,
              itemreg::Outcome::Registered);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(value("Z9HINMEI.DB", {1002}, "fMei").toString(), QStringLiteral("ケーブル"));
    EXPECT_EQ(number("Z9HINMEI.DB", {1002}, "fTanka"), F("1500"));
    EXPECT_EQ(number("Z9HINMEI.DB", {1002}, "fKake1"), F("0.1"));
    // fKake1 is 3 on the line, so its current factor 0.35 is stored as the item's third in place
    // of fMKake3's 0.3.
    EXPECT_EQ(number("Z9HINMEI.DB", {1002}, "fKake3"), F("0.35"));
    EXPECT_EQ(number("Z9HINMEI.DB", {1002}, "fRi1"), F("5"));
    EXPECT_EQ(value("Z9HINMEI.DB", {1002}, "fHinSu1").toInt(), 0); // an empty number is 0
    EXPECT_TRUE(value("Z9HINMEI.DB", {1002}, "fColor").isNull());

    // The item already there has a name that the line replaces and two fields the line has no
    // value for. After the overwrite fColor is emptied, while fSymbol keeps its "S".
    addRow("Z9HINMEI.DB", {{"fCD", 1001}, {"fMei", "旧"}, {"fColor", 5}, {"fSymbol", "S"}});
    // allow is still false, so the question is asked and the old item stays as it was.
    EXPECT_EQ(itemreg::RegisterLine(Key, 0, 1, 1, 1001, confirm).outcome,
              itemreg::Outcome::Cancelled);
    EXPECT_EQ(questions.value(0),
              QStringLiteral("品ｺｰﾄﾞ 1001 の品名ﾏｽﾀがすでに存在します。上書きしますか？"));
    EXPECT_EQ(value("Z9HINMEI.DB", {1001}, "fMei").toString(), QStringLiteral("旧"));
    allow = true;
    itemreg::RegisterLine(Key, 0, 1, 1, 1001, confirm);
    EXPECT_EQ(value("Z9HINMEI.DB", {1001}, "fMei").toString(), QStringLiteral("ケーブル"));
    EXPECT_TRUE(value("Z9HINMEI.DB", {1001}, "fColor").isNull());
    EXPECT_EQ(value("Z9HINMEI.DB", {1001}, "fImage").toByteArray(), QByteArray("JPEG"));
    EXPECT_EQ(value("Z9HINMEI.DB", {1001}, "fSymbol").toString(), QStringLiteral("S"));

    // A price that is no number stops the registration with an exception even though overwriting
    // is allowed; price conversion passes over such a line instead.
    setRow("Z9MEISAI.DB", {Key, 0, 1}, {{"fMTan", "1.2.3"}});
    EXPECT_THROW(itemreg::RegisterLine(Key, 0, 1, 1, 1001, confirm), NumberError);
}

} // namespace
