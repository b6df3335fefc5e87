#include "ReportFixture.h"

#include "printing/ZMQr4.h"

#include <gtest/gtest.h>

namespace {

class ItemListTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        setUpEarlierRun();
        TanSyo = 2;
        addRow(folders.items, QStringLiteral("Z9HIMST.DB"),
               {{"fCD", 1}, {"fHinsyu", 11}, {"fMei", QStringLiteral("分類一")}});
        addRow(folders.items, QStringLiteral("Z9HIMST.DB"),
               {{"fCD", 2}, {"fHinsyu", 12}, {"fMei", QStringLiteral("分類二")}});
    }

    void item(int code, const QString &name, const QVariantMap &values = {})
    {
        QVariantMap v {{"fCD", code}, {"fMei", name}};
        v.insert(values);
        addRow(folders.items, QStringLiteral("Z9HINMEI.DB"), v);
    }

    // A list layout of `rows` rows: the classification, its kind, the counts and the page
    // in the header; row number, code, name, quantity and price on the rows.
    QString layout(int rows, bool blankZeroPrice = false, int firstPageRows = 0)
    {
        const QByteArray json = R"({
          "kind": "4", "paper": 1,
          "margin": {"left": 150, "top": 100, "right": 100, "bottom": 100},
          "band1": [300], "band4": 80, "rowHeight": 70, "band3": 0,
          "pageNo": {"from": 1, "start": 1, "style": 1},
          "header": [[
            {"item": 127, "x": 20, "y": 20, "w": 600, "h": 50},
            {"item": 128, "x": 700, "y": 20, "w": 200, "h": 50},
            {"item": 131, "x": 20, "y": 100, "w": 600, "h": 50},
            {"item": 132, "x": 700, "y": 100, "w": 600, "h": 50},
            {"item": 98, "x": 1400, "y": 100, "w": 200, "h": 50},
            {"item": 2, "x": 1400, "y": 20, "w": 200, "h": 50}
          ]],
          "table": {"columns": [
            {"caption": "No", "item": 24, "width": 100, "align": "right"},
            {"caption": "コード", "item": 68, "width": 200},
            {"caption": "品名", "item": 26, "width": 600},
            {"caption": "数量", "item": 27, "width": 200, "align": "right"},
            {"caption": "単価", "item": 29, "width": 250, "align": "right"},
            {"caption": "区分", "item": 176, "width": 150}
          ]}
        })";
        QJsonObject d = QJsonDocument::fromJson(json).object();
        d.insert(QStringLiteral("rows"),
                 QJsonArray {firstPageRows > 0 ? firstPageRows : rows, rows});
        d.insert(QStringLiteral("blankZeroPrice"), blankZeroPrice);
        return writeLayout(QStringLiteral("items"), d);
    }

    QList<QStringList> run(const QString &layoutFile, int from, int to, int *toAfter = nullptr)
    {
        TFrmQr4 form;
        form.Printer.name = print::pdfPrinterName();
        form.Printer.pageSize = QPageSize(QPageSize::A4);
        form.LoadLayout(layoutFile, 96);
        form.SetCodeRange(from, to);
        if (toAfter)
            *toAfter = to;
        QList<QStringList> out = printPages(form);
        EXPECT_FALSE(form.TblHin.Active());
        return out;
    }
};

// Each classification begins a page of its own; the page of the first is filled with blank
// rows, which keep their row numbers.
TEST_F(ItemListTest, ClassificationsOnPagesOfTheirOwn)
{
    item(1001, QStringLiteral("砂"));
    item(1002, QStringLiteral("砂利"));
    item(2001, QStringLiteral("鉄筋"));
    const QList<QStringList> pages = run(layout(4), 0, 0);
    ASSERT_EQ(pages.size(), 2);
    const QStringList &first = pages[0];
    EXPECT_TRUE(first.contains(QStringLiteral("分類一")));
    EXPECT_TRUE(first.contains(QStringLiteral("11")));
    EXPECT_TRUE(first.contains(QStringLiteral("砂利")));
    EXPECT_FALSE(first.contains(QStringLiteral("鉄筋")));
    for (const char *n : {"1", "2", "3", "4"})
        EXPECT_TRUE(first.contains(QString::fromLatin1(n))) << n;
    EXPECT_TRUE(first.contains(QStringLiteral("(1)")));
    EXPECT_TRUE(first.contains(QStringLiteral("3/3")));
    EXPECT_TRUE(first.contains(QStringLiteral("ﾃﾞﾌｫﾙﾄ")));
    const QStringList &second = pages[1];
    EXPECT_TRUE(second.contains(QStringLiteral("分類二")));
    EXPECT_TRUE(second.contains(QStringLiteral("鉄筋")));
    EXPECT_TRUE(second.contains(QStringLiteral("(2)")));
}

// A classification longer than a page goes on with its own header; a classification without
// a row shows blank name and kind, not those of the classification before.
TEST_F(ItemListTest, LongAndMissingClassifications)
{
    for (int i = 1; i <= 5; ++i)
        item(1000 + i, QStringLiteral("品%1").arg(i));
    item(3001, QStringLiteral("分類なし"));
    const QList<QStringList> pages = run(layout(3), 0, 0);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[1].contains(QStringLiteral("分類一")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("品5")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("分類なし")));
    EXPECT_FALSE(pages[2].contains(QStringLiteral("分類一")));
    EXPECT_FALSE(pages[2].contains(QStringLiteral("11")));
}

// A first page of fewer rows than the pages after it is full after its own rows: the
// classification goes on on a page of its own.
TEST_F(ItemListTest, AShorterFirstPageIsFollowedByAPageOfItsOwn)
{
    for (int i = 1; i <= 7; ++i)
        item(1000 + i, QStringLiteral("品%1").arg(i));
    const QList<QStringList> pages = run(layout(3, false, 2), 0, 0);
    ASSERT_EQ(pages.size(), 3);
    const char *const expected[3][3]
        = {{"品1", "品2", nullptr}, {"品3", "品4", "品5"}, {"品6", "品7", nullptr}};
    for (int p = 0; p < 3; ++p) {
        int names = 0;
        for (const QString &text : pages[p])
            names += text.size() == 2 && text.startsWith(u'品') && text[1].isDigit();
        for (const char *name : expected[p]) {
            if (name) {
                EXPECT_TRUE(pages[p].contains(QString::fromUtf8(name))) << p << name;
            }
        }
        EXPECT_EQ(names, p == 1 ? 3 : 2) << p;
    }
}

// The range: an upper bound of 0 lists from the lower bound on; item 131 counts the range
// against the whole master.
TEST_F(ItemListTest, CodeRangeAndCounts)
{
    item(1001, QStringLiteral("砂"));
    item(1002, QStringLiteral("砂利"));
    item(2001, QStringLiteral("鉄筋"));
    int to = -1;
    QList<QStringList> pages = run(layout(4), 1002, 0, &to);
    EXPECT_EQ(to, 99999);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_FALSE(pages[0].contains(QStringLiteral("砂")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("2/3")));

    pages = run(layout(4), 1001, 1999);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("2/3")));

    // An empty range prints one blank page.
    pages = run(layout(4), 5000, 6000);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_FALSE(pages[0].contains(QStringLiteral("砂")));
}

// Quantities print with the price decimals and, with BlankZeroPrice, a zero quantity or price
// prints nothing; the set flag prints by name.
TEST_F(ItemListTest, NumbersFollowThePriceRules)
{
    item(1001, QStringLiteral("セット品"),
         {{"fHinSu1", 0}, {"fTanka", 1500.5}, {"fSetFlg", QStringLiteral("1")}});
    item(1002, QStringLiteral("子品"),
         {{"fHinSu1", 2.5}, {"fTanka", 0}, {"fSetFlg", QStringLiteral("2")}});
    QList<QStringList> pages = run(layout(4, true), 0, 0);
    ASSERT_EQ(pages.size(), 1);
    const QStringList &blank = pages[0];
    EXPECT_TRUE(blank.contains(QStringLiteral("1500.50")));
    EXPECT_TRUE(blank.contains(QStringLiteral("2.50")));
    EXPECT_FALSE(blank.contains(QStringLiteral("0.00")));
    EXPECT_TRUE(blank.contains(QStringLiteral("ｾｯﾄ")));
    EXPECT_TRUE(blank.contains(QStringLiteral("子品番")));

    pages = run(layout(4, false), 0, 0);
    EXPECT_EQ(pages[0].count(QStringLiteral("0.00")), 2);
}

} // namespace
