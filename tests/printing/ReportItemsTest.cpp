/*
 * Checks what report forms write into single labels: number and price items of a detail row, and
 * header items taken from the cover, company, memo and chosen levels. A typical case stores its
 * values in the work or master tables, turns a small description from itemsLayout into a layout
 * file, loads that into a form and reads the captions back by label name. Detail items need an
 * explicit SetNumberItem or SetPriceItem after LoadLayout, while header items are read as soon as
 * LoadLayout returns, so table rows and form flags must be in place before it. No form is
 * executed, so nothing is printed.
 */
#include "ReportFixture.h"

#include "platform/text/DateFormat.h"
#include "platform/text/NumberFormat.h"
#include "printing/ZMQRLabel.h"
#include "printing/ZMQr1.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

namespace {

// The caption of a label as the page shows it: "" for the single blank, "<none>" when the
// layout has no such label.
QString caption(const TFrmQr0 &form, const QString &name)
{
    const auto *l = form.Find<TZMQRLabel>(name);
    if (!l)
        return QStringLiteral("<none>");
    // A blank and an empty caption both compare equal to "", so a test cannot tell them apart; a
    // missing label stays distinct, which keeps a wrong label name from passing as a blank item.
    return l->Caption == QLatin1String(" ") ? QString() : l->Caption;
}

// Builds the smallest layout these cases need: the given items stacked in the first header band
// and the columns 26, 27 and 29. The tests find the labels as KPr, then 11 for that header or 21
// for the detail row, then the item code in three digits, so header item 4 is KPr11004 and column
// 27 is KPr21027.
QJsonObject itemsLayout(const QList<int> &headerItems, bool split)
{
    QJsonArray header;
    int y = 0;
    for (int code : headerItems) {
        header.append(QJsonObject {{"item", code}, {"x", 100}, {"y", y}, {"w", 400}, {"h", 40}});
        // Items are 40 high and start 45 apart, and the band ends 50 below the last step: four
        // items leave y at 180 and give a band of 230, and an empty list still gives 50.
        y += 45;
    }
    return QJsonObject {
        {"kind", "1"},
        {"paper", 1},
        {"band1", QJsonArray {y + 50, 300}},
        {"band4", 80},
        {"rowHeight", 80},
        {"band3", 100},
        {"rows", QJsonArray {5, 5}},
        {"splitDecimals", split},
        {"header", QJsonArray {header}},
        {"table",
         QJsonObject {
             {"columns",
              QJsonArray {QJsonObject {{"item", 26}, {"width", 500}},
                          QJsonObject {{"item", 27}, {"width", 300}, {"align", "right"}},
                          QJsonObject {{"item", 29}, {"width", 300}, {"align", "right"}}}}}}};
}

// One number and the captions expected for it. With split set, main takes the whole part, b the
// point and decimals, and c the complete number when it has more decimals than the field holds.
struct ItemNumberCase {
    bool split;
    int trim;
    int decimals;
    const char *value;
    const char *main;
    const char *b;
    const char *c;
};

class NumberItemTest : public ReportFixture,
                       public ::testing::WithParamInterface<ItemNumberCase> { };

TEST_P(NumberItemTest, WritesTheNumberAndItsCompanions)
{
    const ItemNumberCase c = GetParam();
    TFrmQr0 form;
    form.LoadLayout(writeLayout(QStringLiteral("numbers"), itemsLayout({}, c.split)), 96);
    // The value is passed as a currency integer in ten-thousandths, so "12.5" arrives as 125000.
    SetNumberItem(form, 21, 27, false, c.trim, c.decimals, c.split,
                  TextToCurrency(QString::fromUtf8(c.value)));
    EXPECT_EQ(caption(form, QStringLiteral("KPr21027")), QString::fromUtf8(c.main));
    // The B and C labels are looked at only for a split layout; the empty b and c of the other
    // cases are not compared.
    if (c.split) {
        EXPECT_EQ(caption(form, QStringLiteral("KPr21027B")), QString::fromUtf8(c.b));
        EXPECT_EQ(caption(form, QStringLiteral("KPr21027C")), QString::fromUtf8(c.c));
    }
}

// A trim of 1 drops trailing zeros: 12.5 at three decimals is "12.500" without it and "12.5" with
// it, and a split 3 loses its ".00". Decimals set a minimum, not a limit, for an unsplit number:
// 12.5 at 0 decimals stays "12.5". In a split one, 3.125 does not fit two decimals and moves whole
// to C, leaving the other two blank. The sign stays with the whole part, so -0.5 gives "-0" and
// ".50".
INSTANTIATE_TEST_SUITE_P(Forms, NumberItemTest,
                         ::testing::Values(ItemNumberCase {false, 0, 3, "12.5", "12.500", "", ""},
                                           ItemNumberCase {false, 1, 3, "12.5", "12.5", "", ""},
                                           ItemNumberCase {false, 0, 0, "12.5", "12.5", "", ""},
                                           ItemNumberCase {false, 0, 0, "12", "12", "", ""},
                                           ItemNumberCase {false, 0, 1, "-1234.5", "-1234.5", "",
                                                           ""},
                                           ItemNumberCase {true, 0, 2, "3.25", "3", ".25", ""},
                                           ItemNumberCase {true, 0, 2, "3", "3", ".00", ""},
                                           ItemNumberCase {true, 1, 2, "3", "3", "", ""},
                                           ItemNumberCase {true, 0, 2, "3.125", "", "", "3.125"},
                                           ItemNumberCase {true, 0, 2, "-0.5", "-0", ".50", ""}),
                         [](const auto &info) {
                             // Test names must differ within a suite, and several cases share
                             // split, trim and decimals, so the value is part of the name.
                             const auto &p = info.param;
                             return testsupport::caseName(p.split ? "Split" : "Whole", "Trim",
                                                          p.trim, "Decimals", p.decimals, p.value);
                         });

TEST_F(ReportFixture, ZeroBlankLeavesTheLabelBlank)
{
    TFrmQr0 form;
    form.LoadLayout(writeLayout(QStringLiteral("zero"), itemsLayout({}, false)), 96);
    SetNumberItem(form, 21, 27, true, 0, 3, false, 0);
    EXPECT_EQ(caption(form, QStringLiteral("KPr21027")), QString());
    // The second call on the same form shows that the label is written anew: with the blank flag
    // off, zero appears with its three decimals.
    SetNumberItem(form, 21, 27, false, 0, 3, false, 0);
    EXPECT_EQ(caption(form, QStringLiteral("KPr21027")), QStringLiteral("0.000"));
}

TEST(TextToCurrency, ReadsNumberTextsAndRefusesOthers)
{
    // The result counts ten-thousandths, so 1,234.5 is 12345000 and 0.00005 is half a unit. A text
    // with a foreign character, even a blank or a currency sign, gives 0, but one made only of
    // number characters in an impossible order throws, so callers have to expect both outcomes.
    EXPECT_EQ(TextToCurrency(QStringLiteral("1,234.5")), 12345000);
    EXPECT_EQ(TextToCurrency(QString()), 0);
    EXPECT_EQ(TextToCurrency(QStringLiteral("-7")), -70000);
    EXPECT_EQ(TextToCurrency(QStringLiteral("0.00005")), 0); // ties to even
    EXPECT_EQ(TextToCurrency(QStringLiteral("12a")), 0);
    EXPECT_EQ(TextToCurrency(QStringLiteral("￥100")), 0);
    EXPECT_EQ(TextToCurrency(QStringLiteral("1 000")), 0);
    EXPECT_THROW(TextToCurrency(QStringLiteral("-")), fmt::ConversionError);
    EXPECT_THROW(TextToCurrency(QStringLiteral("1.2.3")), fmt::ConversionError);
}

// The unit price of a line of quantity 1 and unit "式" is left out in the estimate report
// with omission mode 2, in other reports only when the cost quantity is 1 as well.
TEST_F(ReportFixture, PriceOmissionOfLumpSumLines)
{
    // The unit is stored with a leading blank and still counts as "式". The cost quantity of 2 is
    // what makes FrmQr3 print the price in the last case.
    addLine(0, 1, QStringLiteral("一式工事"), 1, 50000,
            {{"fTani", QStringLiteral(" 式")}, {"fGSu", QStringLiteral("2")}});
    Table line(folders.work, QStringLiteral("Z9MEISAI.DB"));
    line.Open();
    // SetPriceItem gets the table itself and not a value, so the cursor has to stand on the line
    // first.
    line.First();
    struct Case {
        const char *form;
        int mode;
        const char *expected;
    };
    for (const Case &c : {Case {"FrmQr1", 2, ""}, Case {"FrmQr1", 1, ""},
                          Case {"FrmQr1", 0, "50000.0"}, Case {"FrmQr3", 2, "50000.0"}}) {
        TFrmQr0 form;
        // Every round uses the plain base form, so the object name is all that tells SetPriceItem
        // which report it is filling.
        form.setObjectName(QString::fromLatin1(c.form));
        form.LoadLayout(writeLayout(QStringLiteral("omit"), itemsLayout({}, false)), 96);
        form.UnitPriceBlank = c.mode;
        SetPriceItem(form, line, 21, 29, 1);
        EXPECT_EQ(caption(form, QStringLiteral("KPr21029")), QString::fromLatin1(c.expected))
            << c.form << " mode " << c.mode;
    }
}

// Cover values and the three captions expected from them. Amounts are texts, converted to doubles
// for the table; rate is a percentage, and mode and rounding go into the cover as code texts.
struct TaxCase {
    int mode;
    const char *kin;
    const char *souKin;
    const char *zei;
    int rate;
    int rounding;
    const char *net;
    const char *tax;
    const char *total;
};

class HeaderTaxTest : public ReportFixture, public ::testing::WithParamInterface<TaxCase> { };

TEST_P(HeaderTaxTest, AmountBeforeTaxTaxAndTotal)
{
    const TaxCase c = GetParam();
    setCover({{"fZSyori", QString::number(c.mode)},
              {"fKin", QString::fromLatin1(c.kin).toDouble()},
              {"fSouKin", QString::fromLatin1(c.souKin).toDouble()},
              {"fZei", QString::fromLatin1(c.zei).toDouble()},
              {"fZHasu", QString::number(c.rounding)}});
    // A rate outside the field's rule is one a damaged file leaves.
    if (c.rate >= 1 && c.rate <= 100)
        setCover({{"fZRitsu", c.rate}});
    else
        storeCoverBelowRules(QStringLiteral("fZRitsu=%1").arg(c.rate));
    TFrmQr1 form(estimate());
    form.LoadLayout(writeLayout(QStringLiteral("tax"), itemsLayout({11, 12, 13, 14}, false)), 96);
    // Mode 1 adds tax to fKin: 10 % of 1005 is 100.5, which becomes 100 under rounding 2 and 101
    // under rounding 3. Mode 2 takes the stored tax out of fKin, 11000 less 1000. Mode 3 divides
    // fSouKin: 10999 / 1.1 is 9999.09, so the net is 9999 and the tax is the remaining 1000, which
    // keeps net and tax adding up to the total.
    EXPECT_EQ(caption(form, QStringLiteral("KPr11011")), QString::fromLatin1(c.net));
    EXPECT_EQ(caption(form, QStringLiteral("KPr11012")), QString::fromLatin1(c.tax));
    EXPECT_EQ(caption(form, QStringLiteral("KPr11013")), QString::fromLatin1(c.total));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, HeaderTaxTest,
    ::testing::Values(TaxCase {3, "0", "10800", "0", 8, 1, "10000", "800", "10800"},
                      TaxCase {3, "0", "10999", "0", 10, 2, "9999", "1000", "10999"},
                      TaxCase {1, "10000", "0", "0", 10, 1, "10000", "1000", "11000"},
                      TaxCase {1, "1005", "0", "0", 10, 2, "1005", "100", "1105"},
                      TaxCase {1, "1005", "0", "0", 10, 3, "1005", "101", "1106"},
                      TaxCase {2, "11000", "0", "1000", 10, 1, "10000", "1000", "11000"},
                      // At -100 % nothing is left to divide by: the stored tax stands.
                      TaxCase {3, "0", "10800", "500", -100, 1, "10300", "500", "10800"}),
    [](const auto &info) {
        const auto &p = info.param;
        return testsupport::caseName("Mode", p.mode, "Rate", p.rate, "Rounding", p.rounding, p.kin,
                                     p.souKin);
    });

TEST_F(ReportFixture, HeaderItemsOfTheCoverCompanyMemoAndBalance)
{
    setCover({{"fKin", 5000.0},
              {"fZSyori", QStringLiteral("2")}, // no tax
              {"fZenSei", 1000.0},
              {"fNyukin", 300.0},
              {"fYY2", 2026},
              {"fMM2", 4},
              {"fDD2", 0},
              {"fSyaCD", 1},
              {"fKMei", QStringLiteral("倉庫改修工事")},
              {"fTei1", QStringLiteral("山田建設株式会社")}});
    // The company items come from the master row whose fCD equals the cover's fSyaCD.
    addRow(folders.masters, QStringLiteral("Z8SYA.db"),
           {{"fCD", 1},
            {"fMei1", QStringLiteral("株式会社テスト工務店")},
            {"fTel1", QStringLiteral("03-0000-0000")}});
    addRow(folders.work, QStringLiteral("Z9memo.db"),
           {{"fMisNo", key}, {"fPage", 1}, {"fMemo", QStringLiteral("二頁目のメモ")}});
    TFrmQr1 form(estimate());
    form.PrintSubmitDate = true;
    form.LoadLayout(
        writeLayout(QStringLiteral("cover"),
                    itemsLayout({298, 307, 15, 4, 145, 152, 336, 144, 36, 37, 38, 40}, false)),
        96);
    // Item 307 is the open balance, 1000 less the 300 received; item 298 adds the 5000 of this
    // estimate to it.
    EXPECT_EQ(caption(form, QStringLiteral("KPr11298")), QStringLiteral("5700"));
    EXPECT_EQ(caption(form, QStringLiteral("KPr11307")), QStringLiteral("700"));
    EXPECT_EQ(caption(form, QStringLiteral("KPr11015")), QStringLiteral("倉庫改修工事"));
    EXPECT_EQ(caption(form, QStringLiteral("KPr11004")), QStringLiteral("山田建設株式会社"));
    EXPECT_EQ(caption(form, QStringLiteral("KPr11145")), QStringLiteral("株式会社テスト工務店"));
    EXPECT_EQ(caption(form, QStringLiteral("KPr11152")), QStringLiteral("03-0000-0000"));
    EXPECT_EQ(caption(form, QStringLiteral("KPr11336")), QStringLiteral("二頁目のメモ"));
    EXPECT_EQ(caption(form, QStringLiteral("KPr11144")), QString());
    EXPECT_EQ(caption(form, QStringLiteral("KPr11036")), QStringLiteral("2026"));
    EXPECT_EQ(caption(form, QStringLiteral("KPr11037")), QStringLiteral("4"));
    // A stored day of 0 counts as no day and leaves its item blank, while year and month still
    // print.
    EXPECT_EQ(caption(form, QStringLiteral("KPr11038")), QString());
    // Without an era label the year is written in four digits and a blank.
    EXPECT_EQ(caption(form, QStringLiteral("KPr11040")),
              QStringLiteral("%1 ").arg(QDate::currentDate().year()));

    // Without the submission date its items stay blank.
    TFrmQr1 noDate(estimate());
    // The cover still holds 2026 and 4 here, so the blank comes from PrintSubmitDate being left
    // alone and not from missing data.
    noDate.LoadLayout(writeLayout(QStringLiteral("nodate"), itemsLayout({36, 37}, false)), 96);
    EXPECT_EQ(caption(noDate, QStringLiteral("KPr11036")), QString());
}

TEST_F(ReportFixture, SummaryHeaderItemsNameTheChosenLevels)
{
    addLine(0, 1, QStringLiteral("仮設工事"), 1, 0, {{"fHinCD", QStringLiteral("1")}});
    addLine(0, 2, QStringLiteral("基礎工事"), 1, 0, {{"fHinCD", QStringLiteral("2")}});
    ReportEstimate e = estimate();
    e.summaryAmount = QStringLiteral("12,345");
    TFrmQr1 all(e);
    QJsonObject layout = itemsLayout({14, 169}, false);
    // Replaces the kind "1" that itemsLayout has already put in.
    layout.insert(QStringLiteral("kind"), QStringLiteral("2"));
    all.LoadLayout(writeLayout(QStringLiteral("summary"), layout), 96);
    // With no levels chosen the item names the whole work instead, and the amount text loses its
    // grouping comma.
    EXPECT_EQ(caption(all, QStringLiteral("KPr11169")), QStringLiteral("全工事"));
    EXPECT_EQ(caption(all, QStringLiteral("KPr11014")), QStringLiteral("12345"));
    // The chosen levels are given by code and matched to the fHinCD of the two lines above, whose
    // names are then joined in order.
    e.summaryLevels = QStringList {QStringLiteral("1"), QStringLiteral("2")};
    TFrmQr1 chosen(e);
    chosen.LoadLayout(writeLayout(QStringLiteral("summary"), layout), 96);
    EXPECT_EQ(caption(chosen, QStringLiteral("KPr11169")), QStringLiteral("仮設工事 , 基礎工事"));
}

} // namespace
