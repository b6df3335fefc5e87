#include "ReportFixture.h"

#include "printing/ZMQr2.h"
#include "printing/ZMQr6.h"

#include <gtest/gtest.h>

namespace {

// The rows of a material summary as the estimate window's grid shows them.
QStringList gridRow(const char *code, const char *name, const char *quantity = "",
                    const char *price = "", const char *amount = "", const char *costAmount = "",
                    const char *hours = "")
{
    QStringList cells(20, QString());
    cells[0] = QString::fromUtf8(code);
    cells[1] = QString::fromUtf8(name);
    cells[2] = QString::fromUtf8(quantity);
    cells[5] = QString::fromUtf8(price);
    cells[6] = QString::fromUtf8(amount);
    cells[8] = QString::fromUtf8(costAmount);
    cells[11] = QString::fromUtf8(hours);
    return cells;
}

class SummaryReportTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        addRow(folders.masters, QStringLiteral("Z6HAT.db"),
               {{"fCD", 7}, {"fMei", QStringLiteral("山田資材")}});
        rows = {gridRow("1200", "電線"),
                gridRow("12001", "VVF_2.0", "2", "100", "200", "150", "1.0000"),
                gridRow("12002", "CV", "3", "100", "300", "200", "0.5000"),
                gridRow("", "小　分　類  計", "", "", "500", "350"),
                gridRow("1300", "器具"),
                gridRow("", "", "1", "5", "5"), // a figure without a code: passed over
                gridRow("13001", "照明", "1", "500", "500", "100", "2.0000"),
                gridRow("", "合　  　    計", "", "", "1,000", "450")};
    }

    // Two rows a page: row number, kind, code and name, quantity and amount; the supplier
    // and the page in the header; the running totals in the footer.
    QString layout(const char *kind)
    {
        const QByteArray json = R"({
          "paper": 1,
          "margin": {"left": 150, "top": 100, "right": 100, "bottom": 100},
          "band1": [300], "band4": 80, "rowHeight": 70, "band3": 150,
          "texts": {"carryForward": "次頁へ", "levelTotal": "合計"},
          "pageNo": {"from": 1, "start": 1, "style": 1},
          "header": [[
            {"item": 142, "x": 20, "y": 20, "w": 200, "h": 50},
            {"item": 143, "x": 300, "y": 20, "w": 600, "h": 50},
            {"item": 2, "x": 1400, "y": 20, "w": 200, "h": 50}
          ]],
          "table": {"columns": [
            {"caption": "No", "item": 24, "width": 100, "align": "right"},
            {"caption": "品種", "item": 67, "width": 150},
            {"caption": "コード", "item": 68, "width": 200},
            {"caption": "品名", "item": 26, "width": 400},
            {"caption": "規格", "item": 150, "width": 200},
            {"caption": "数量", "item": 27, "width": 150, "align": "right"},
            {"caption": "金額", "item": 30, "width": 250, "align": "right"}
          ],
          "footer": [{"item": 32, "column": 3}, {"item": 103, "column": 6, "align": "right"},
                     {"item": 106, "column": 5, "align": "right"},
                     {"item": 107, "column": 4}]}
        })";
        QJsonObject d = QJsonDocument::fromJson(json).object();
        d.insert(QStringLiteral("kind"), QString::fromLatin1(kind));
        d.insert(QStringLiteral("rows"), QJsonArray {2, 2});
        return writeLayout(QString::fromLatin1(kind), d);
    }

    ReportEstimate summaryEstimate() const
    {
        ReportEstimate e = estimate();
        e.summaryRows = rows;
        e.supplierCode = 7;
        return e;
    }

    template<class Form>
    QList<QStringList> run(const char *kind)
    {
        PrepareTables(kind[0] == '2' ? 2 : 5);
        Form form(summaryEstimate());
        form.Printer.name = print::pdfPrinterName();
        form.Printer.pageSize = QPageSize(QPageSize::A4);
        form.LoadLayout(layout(kind), 96);
        return printPages(form);
    }

    std::vector<QStringList> rows;
};

// Only item rows print, numbered on across pages, each with the kind of the heading above
// it; the supplier heads every page and each footer carries the totals of every item
// printed so far; the blank row that fills the last page shows no number.
TEST_F(SummaryReportTest, ThePurchaseOrderNumbersItsItemsAndCarriesItsTotals)
{
    const QList<QStringList> pages = run<TFrmQr6>("5");
    ASSERT_EQ(pages.size(), 2);
    const QStringList &first = pages[0];
    for (const char *text : {"7", "山田資材", "1", "2", "1200", "12001", "VVF", "2.0", "12002",
                             "500", "30.0", "1.5000", "次頁へ"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(text))) << text;
    for (const char *text : {"電線", "小　分　類  計", "13001", "1300"})
        EXPECT_FALSE(first.contains(QString::fromUtf8(text))) << text;
    const QStringList &second = pages[1];
    for (const char *text :
         {"山田資材", "3", "1300", "13001", "照明", "1000", "55.0", "3.5000", "合計"})
        EXPECT_TRUE(second.contains(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(second.contains(QStringLiteral("4"))); // the blank row
    EXPECT_FALSE(second.contains(QStringLiteral("合　  　    計")));
}

// The material summary prints every row of the grid, headings by code and name only, and
// fills its last page with blank rows.
TEST_F(SummaryReportTest, TheMaterialSummaryPrintsEveryRow)
{
    const QList<QStringList> pages = run<TFrmQr2>("2");
    ASSERT_EQ(pages.size(), 4);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("電線")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("1200")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("0"))); // a heading prints no figures
    EXPECT_TRUE(pages[1].contains(QStringLiteral("小　分　類  計")));
    EXPECT_TRUE(pages[3].contains(QStringLiteral("合　  　    計")));
    EXPECT_TRUE(pages[3].contains(QStringLiteral("1000")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("山田資材"))); // no supplier on this report
}

// A summary without rows gives one blank page.
TEST_F(SummaryReportTest, AnEmptySummaryPrintsOneBlankPage)
{
    rows.clear();
    EXPECT_EQ(run<TFrmQr2>("2").size(), 1);
    EXPECT_EQ(run<TFrmQr6>("5").size(), 1);
}

} // namespace
