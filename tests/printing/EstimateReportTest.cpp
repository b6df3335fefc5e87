#include "ReportFixture.h"

#include "printing/ZMQr1.h"
#include "printing/ZMQr3.h"

#include <gtest/gtest.h>

namespace {

class EstimateReportTest : public ReportFixture {
protected:
    // Level 0 with `count` lines 品名1 … of one piece at 1000 each.
    void linesOfLevel0(int count)
    {
        addLevel(0, 0);
        for (int i = 1; i <= count; ++i)
            addLine(0, i, QStringLiteral("品名%1").arg(i), 1, 1000);
    }

    QList<QStringList> run(const QJsonObject &layout, int firstPage = 0, int lastPage = 0)
    {
        PrepareTables(1);
        TFrmQr1 form(estimate());
        form.Printer.name = print::pdfPrinterName();
        form.Printer.pageSize = QPageSize(QPageSize::A4);
        form.LoadLayout(writeLayout(QStringLiteral("estimate"), layout), 96);
        form.Page.FirstPage = firstPage;
        form.Page.LastPage = lastPage;
        QList<QStringList> out = printPages(form);
        ReleaseTables();
        return out;
    }

    // A cost sheet of the given rows: the name and two figures in columns, two footer figures
    // under the figures, loaded into the form for the PDF printer.
    void loadCostLayout(TFrmQr3 &form, int rows, int second, int third, int footFirst,
                        int footSecond)
    {
        QJsonObject layout = estimateLayout(rows);
        layout.insert(QStringLiteral("kind"), QStringLiteral("3"));
        layout.insert(QStringLiteral("texts"), QJsonObject {});
        const auto column = [](int item, int width, bool right) {
            QJsonObject c {{"item", item}, {"width", width}};
            if (right)
                c.insert(QStringLiteral("align"), QStringLiteral("right"));
            return c;
        };
        layout.insert(
            QStringLiteral("table"),
            QJsonObject {{"columns",
                          QJsonArray {column(26, 500, false), column(second, 300, true),
                                      column(third, 300, true)}},
                         {"footer",
                          QJsonArray {QJsonObject {{"item", footFirst}, {"column", 1}},
                                      QJsonObject {{"item", footSecond}, {"column", 2}}}}});
        PrepareTables(3, false);
        form.Printer.name = print::pdfPrinterName();
        form.LoadLayout(writeLayout(QStringLiteral("cost"), layout), 96);
    }

    static int count(const QList<QStringList> &pages, const QString &text)
    {
        int n = 0;
        for (const QStringList &page : pages)
            n += int(page.count(text));
        return n;
    }
};

// A level of exactly the rows of a page prints one page, which ends with the level total
// (the texts of the level's print header, 99, replace the layout's).
TEST_F(EstimateReportTest, LevelOfExactlyOnePage)
{
    linesOfLevel0(5);
    setCover({{"fKin", 5000.0}});
    const QList<QStringList> pages = run(estimateLayout(5));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("品名5")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("合　　計")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("5000")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("次　葉　繰　越")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("-1-")));
    // Header items of the first page: amount, tax, total with tax.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("500")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("5500")));
}

// One line more: the first page carries its amount forward, the second brings it forward
// in its first row, shows the last line and ends with the level total.
TEST_F(EstimateReportTest, OneLineMoreCarriesForward)
{
    linesOfLevel0(6);
    const QList<QStringList> pages = run(estimateLayout(5));
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("次　葉　繰　越")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("5000")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("合　　計")));
    const QStringList &second = pages[1];
    const qsizetype forward = second.indexOf(QStringLiteral("前頁より繰越"));
    ASSERT_GE(forward, 0);
    EXPECT_EQ(second.value(forward + 1), QStringLiteral("5000"));
    EXPECT_LT(forward, second.indexOf(QStringLiteral("品名6")));
    EXPECT_TRUE(second.contains(QStringLiteral("合　　計")));
    EXPECT_TRUE(second.contains(QStringLiteral("6000")));
    EXPECT_TRUE(second.contains(QStringLiteral("内訳"))); // the title of later pages
    EXPECT_EQ(count(pages, QStringLiteral("品名6")), 1);
    EXPECT_EQ(count(pages, QStringLiteral("1000")), 6);
}

// A first page of fewer rows than the pages after it: every page still ends where its own
// rows end.
TEST_F(EstimateReportTest, FirstPageOfFewerRows)
{
    linesOfLevel0(8);
    QJsonObject layout = estimateLayout(5);
    layout.insert(QStringLiteral("rows"), QJsonArray {3, 5});
    const QList<QStringList> pages = run(layout);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("品名3")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("3000")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("品名7")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("7000")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("品名8")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("8000")));
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(count(pages, QStringLiteral("品名%1").arg(i)), 1) << i;
}

// A layout with a brought-forward text but no name item on its rows has no brought-forward
// row: the first row of the next page shows the next line, once, and it is summed once.
TEST_F(EstimateReportTest, BroughtForwardWithoutNameItemShowsEachLineOnce)
{
    linesOfLevel0(6);
    QJsonObject layout = estimateLayout(5);
    QJsonObject table = layout.value(QStringLiteral("table")).toObject();
    QJsonArray columns = table.value(QStringLiteral("columns")).toArray();
    columns.removeFirst();
    table.insert(QStringLiteral("columns"), columns);
    table.insert(QStringLiteral("footer"),
                 QJsonArray {QJsonObject {{"item", 32}, {"column", 0}},
                             QJsonObject {{"item", 33}, {"column", 3}, {"align", "right"}}});
    layout.insert(QStringLiteral("table"), table);
    const QList<QStringList> pages = run(layout);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(count(pages, QStringLiteral("1000")), 6);
    EXPECT_TRUE(pages[1].contains(QStringLiteral("6000")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("7000")));
}

// Pages 2 to 3 of a report of five: two pages reach the printer, the pages before are laid
// out only, and the run stops before page 4.
TEST_F(EstimateReportTest, PrintRangeFeedsOnlyItsPages)
{
    linesOfLevel0(19); // 5 + 4 × 4 rows after the brought-forward rows: five pages
    ASSERT_EQ(run(estimateLayout(5)).size(), 5);
    const QList<QStringList> pages = run(estimateLayout(5), 2, 3);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("-2-")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("品名6")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("-3-")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("品名13")));
    EXPECT_EQ(count(pages, QStringLiteral("品名5")), 0);
    EXPECT_EQ(count(pages, QStringLiteral("品名14")), 0);
}

// Every level after the first begins on a page of its own, named by its level line; a
// level without line 1 is left out; a level marked not to print is left out.
TEST_F(EstimateReportTest, LevelsBeginOnTheirOwnPages)
{
    addLevel(0, 0);
    addLine(0, 1, QStringLiteral("仮設工事"), 1, 3000, {{"fHinCD", QStringLiteral("1")}});
    addLine(0, 2, QStringLiteral("解体工事"), 1, 0, {{"fHinCD", QStringLiteral("2")}});
    addLine(0, 3, QStringLiteral("外構工事"), 1, 0, {{"fHinCD", QStringLiteral("3")}});
    addLevel(1, 0);
    addLine(1, 1, QStringLiteral("足場"), 2, 1500);
    addLevel(2, 0); // no lines
    addLevel(3, 0, {{"fPrtFlg", 1}});
    addLine(3, 1, QStringLiteral("植栽"), 1, 100);
    const QList<QStringList> pages = run(estimateLayout(5));
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("仮設工事")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("足場")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("3000")));
    EXPECT_EQ(count(pages, QStringLiteral("仮設工事")), 2); // the line, and the level's name
    EXPECT_EQ(count(pages, QStringLiteral("植栽")), 0);
}

// A level of sub-level lines takes print header 98, a level of items 99.
TEST_F(EstimateReportTest, PrintHeaderByTheFirstLine)
{
    addLevel(0, 0);
    addLine(0, 1, QStringLiteral("仮設工事"), 1, 0, {{"fHinCD", QStringLiteral("1")}});
    addLevel(1, 0);
    addLine(1, 1, QStringLiteral("足場"), 1, 0);
    PrepareTables(1);
    TFrmQr1 form(estimate());
    form.LoadLayout(writeLayout(QStringLiteral("prh"), estimateLayout(5)), 96);
    FrmDbm->TblKbn.First();
    ASSERT_TRUE(form.StartLevel());
    EXPECT_TRUE(form.PrintHeaderFound);
    EXPECT_EQ(FrmDbm->TblPrh.FieldByName("fCD").AsInteger(), 98);
    FrmDbm->TblKbn.Next();
    ASSERT_TRUE(form.StartLevel());
    EXPECT_EQ(FrmDbm->TblPrh.FieldByName("fCD").AsInteger(), 99);
}

// The cost sheet's footer shows the level's sums so far on every page.
TEST_F(EstimateReportTest, CostFootersAccumulate)
{
    addLevel(0, 0);
    for (int i = 1; i <= 5; ++i)
        addLine(0, i, QStringLiteral("資材%1").arg(i), 1, 1000,
                {{"fMGen", QStringLiteral("600")}, {"fGen", 600.0}});
    TFrmQr3 form(estimate());
    loadCostLayout(form, 2, 30, 47, 103, 105);
    const QList<QStringList> pages = printPages(form);
    ASSERT_EQ(pages.size(), 3);
    const char *expected[3][3]
        = {{"2000", "800", "-1-"}, {"4000", "1600", "-2-"}, {"5000", "2000", "-3-"}};
    for (int p = 0; p < 3; ++p) {
        for (const char *text : expected[p])
            EXPECT_TRUE(pages[p].contains(QString::fromLatin1(text)))
                << "page " << p + 1 << ": " << text;
    }
}

// A subtotal's profit and margin leave out the tax it holds, as the footer's do: the tax
// lines of its range and the tax a level row among them carries.
TEST_F(EstimateReportTest, SubtotalProfitLeavesTaxOut)
{
    addLevel(0, 0);
    const auto line = [&](int row, const char *name, const char *code, int kind, double kin,
                          double gen, QVariantMap more = {}) {
        more.insert({{"fHinCD", QString::fromLatin1(code)},
                     {"fGyoKu", kind},
                     {"fKin", QString::number(kin)},
                     {"fGen", gen}});
        addLine(0, row, QString::fromUtf8(name), 1, 0, more);
    };
    const auto range = [](int first, int last) {
        return QVariantMap {{"fMSu", QString::number(first)}, {"fGSu", QString::number(last)}};
    };
    line(1, "資材", "1001", 0, 1000, 600);
    line(2, "下地工事", "1", 0, 2200, 800, {{"fMKake1", QStringLiteral("200")}});
    line(3, "小計", "91001", 5, 3200, 1400, range(1, 2));
    line(4, "消費税", "91002", 4, 300, 0, range(1, 3));
    line(5, "合計", "91001", 5, 3500, 1400, range(1, 4));
    TFrmQr3 form(estimate());
    loadCostLayout(form, 10, 48, 49, 105, 106);
    const QList<QStringList> pages = printPages(form);
    ASSERT_EQ(pages.size(), 1);
    const QStringList &p = pages[0];
    const auto after = [&](const char *name) {
        const qsizetype at = p.indexOf(QString::fromUtf8(name));
        return at < 0 ? QStringList() : p.mid(at + 1, 2);
    };
    EXPECT_EQ(after("資材"), (QStringList {QStringLiteral("400"), QStringLiteral("40.0")}));
    EXPECT_EQ(after("下地工事"), (QStringList {QStringLiteral("1200"), QStringLiteral("60.0")}));
    for (const char *sum : {"小計", "合計"})
        EXPECT_EQ(after(sum), (QStringList {QStringLiteral("1600"), QStringLiteral("53.3")}))
            << sum;
    // The footer: the level's profit, its tax left out as well.
    EXPECT_EQ(p.count(QStringLiteral("1600")), 3);
    EXPECT_TRUE(p.contains(QStringLiteral("53.3")));
}

} // namespace
