#include "exchange/SummaryExport.h"
#include "XlsReader.h"
#include "core/EstimateTablesFixture.h"
#include "core/ZMTbl.h"
#include "platform/sheet/Workbook.h"
#include "platform/text/Cp932.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

ExportItem item(const char *label, const char *field)
{
    return {QString::fromUtf8(label), QString::fromLatin1(field)};
}

// A summary row of 20 columns from the texts given, column by column from 0.
QStringList row(std::initializer_list<const char *> cells)
{
    QStringList r;
    for (const char *cell : cells)
        r << QString::fromUtf8(cell);
    while (r.size() < 20)
        r << QString();
    return r;
}

// Keeps a written file for a look in a real client when ZM_SHOTS names a folder.
void keep(const QString &name, const QByteArray &bytes)
{
    if (const QString folder = qEnvironmentVariable("ZM_SHOTS"); !folder.isEmpty()) {
        QFile file(folder + u'/' + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
}

QStringList linesOf(const QByteArray &bytes)
{
    QString all = cp932::toUnicode(bytes);
    EXPECT_TRUE(all.endsWith(QStringLiteral("\r\n")));
    all.chop(2);
    return all.split(QStringLiteral("\r\n"));
}

class SummaryExportTest : public EstimateTablesFixture {
protected:
    void SetUp() override
    {
        EstimateTablesFixture::SetUp();
        addRow(folders.masters, QStringLiteral("Z7HINCD.DB"),
               {{"fCD", 1200}, {"fMei", QStringLiteral("型枠材")}});
        // A kind heading, two items (one with a comma in its name), a lump sum and the
        // subtotal and total rows, as the summary grid shows them.
        grid.rows = {
            row({"1200", "型枠材"}),
            row({"12001", "合板,厚12", "1,234.5", "1,234.5", "枚", "1,200", "1,481,400",
                 "",      "",          "",        "12.0",    "",   "",      "",
                 "P-1",   "",          "",        "",        "",   "1200"}),
            row({"12002", "桟木", "", "", "本", "", "", "", "", "",
                 "",      "",     "", "", "",   "", "", "", "", "1200"}),
            row({"12003", "釘", "", "", "", "", "500", "", "", "",
                 "",      "",   "", "", "", "", "",    "", "", "9999"}),
            row({"", "材　料　費　小　計", "", "", "", "", "1,481,900", "", "1,000,000"}),
        };
        for (int c = 0; c < 20; ++c)
            grid.columnWidths << 40 + c;
        summary.key = key;
        summary.grid = grid;
        summary.levelNumber = QStringLiteral("0");
        summary.levelName = QStringLiteral("<全体>");
        order.key = key;
        order.grid = grid;
        order.submissionDate = QStringLiteral("令和6年4月1日");
    }

    SummaryGrid grid;
    SummaryExportRequest summary;
    OrderExportRequest order;
};

// The summary's items: 19 line items keyed by their item codes, 34 cover items.
TEST_F(SummaryExportTest, OfferedItems)
{
    ASSERT_EQ(SummaryLineItems().size(), 19);
    EXPECT_EQ(SummaryLineItems().first(), item("品ｺｰﾄﾞ", "68"));
    EXPECT_EQ(SummaryLineItems().last(), item("定価金額", "326"));
    EXPECT_EQ(SummaryColumnOf(QStringLiteral("301")), 16);
    EXPECT_EQ(SummaryColumnOf(QStringLiteral("fMei")), -1);
    ASSERT_EQ(SummaryCoverItems().size(), 34);
    EXPECT_EQ(SummaryCoverItems()[8], item("単価率", "fTRitsu"));
    EXPECT_EQ(SummaryCoverItems().last(), item("定価金額", "fTeiKin"));
    EXPECT_EQ(OrderLineItems().size(), 20);
    EXPECT_EQ(OrderCoverItems().size(), 35);
}

// TAB text and CSV: one value per cover line, then every grid row; numbers lose separators and
// trailing zeros, empty cells stay empty, a name with a comma is quoted in the CSV.
TEST_F(SummaryExportTest, TextAndCsv)
{
    setCover({{"fZSyori", QStringLiteral("2")}, {"fKin", 10000.0}, {"fZei", 476.0}});
    summary.coverItems
        = {item("見積No.", "fMisNo2"), item("税抜金額", "fKin"), item("自社名", "fSyaCD")};
    summary.windowTexts.ownCompany = QStringLiteral("田中建設");
    summary.lineItems = {item("品ｺｰﾄﾞ", "68"), item("品名", "26"), item("見積数量", "27"),
                         item("利益率", "49"), item("", "")};
    summary.kind = 1;
    EXPECT_EQ(linesOf(SummaryTextBytes(*FrmDbm, summary)),
              (QStringList {"No-123", "9524", "田中建設", "1200,型枠材,,",
                            "12001,\"合板,厚12\",1234.5,12", "12002,桟木,,", "12003,釘,,",
                            ",材　料　費　小　計,,"}));
    keep(QStringLiteral("summary.csv"), SummaryTextBytes(*FrmDbm, summary));
    summary.kind = 0;
    summary.coverOption = false;
    EXPECT_EQ(linesOf(SummaryTextBytes(*FrmDbm, summary))[1],
              QStringLiteral("12001\t合板,厚12\t1234.5\t12"));
    // Nothing chosen: one empty line per row.
    summary.lineItems = {item("", "")};
    EXPECT_EQ(linesOf(SummaryTextBytes(*FrmDbm, summary)), QStringList(5, QString()));
}

// A cover that is not there writes nothing: the writers refuse with the export's message.
TEST_F(SummaryExportTest, MissingCoverIsRefused)
{
    summary.key = QStringLiteral("NoSuchWindow");
    order.key = summary.key;
    for (const auto &write : std::initializer_list<std::function<void()>> {
             [&] { SummaryTextBytes(*FrmDbm, summary); },
             [&] { SummaryWebPageBytes(*FrmDbm, summary); },
             [&] {
                 sheet::Workbook book;
                 BuildSummaryWorkbook(*FrmDbm, summary, book);
             },
             [&] { OrderTextBytes(*FrmDbm, order); }}) {
        try {
            write();
            ADD_FAILURE() << "written";
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "ファイルの出力に失敗しました。");
        }
    }
}

// The web page: charset declared, the cover table, the shown level, heading widths from the
// grid, alignment by column, the grid texts as shown, a blank for an empty cell, all escaped.
TEST_F(SummaryExportTest, WebPage)
{
    summary.coverItems = {item("税抜金額", "fKin")};
    summary.lineItems = {item("品ｺｰﾄﾞ", "68"), item("品名", "26"), item("金額", "30")};
    const QStringList lines = linesOf(SummaryWebPageBytes(*FrmDbm, summary));
    keep(QStringLiteral("summary.htm"), SummaryWebPageBytes(*FrmDbm, summary));
    ASSERT_EQ(lines.size(), 14);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("charset=Shift_JIS")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("<title>山田邸新築工事</title>")));
    EXPECT_EQ(lines[2], QStringLiteral("<tr><th>税抜金額</th><td>100,000</td></tr>"));
    EXPECT_EQ(lines[4], QStringLiteral("0 &lt;全体&gt;<br>"));
    EXPECT_EQ(lines[6],
              QStringLiteral("<tr><th width=40>品ｺｰﾄﾞ</th><th width=41>品名</th>"
                             "<th width=46>金額</th></tr>"));
    EXPECT_EQ(lines[8],
              QStringLiteral("<tr><td ALIGN=right width=40>12001</td>"
                             "<td ALIGN=left width=41>合板,厚12</td>"
                             "<td ALIGN=right width=46>1,481,400</td></tr>"));
    EXPECT_EQ(lines[9],
              QStringLiteral("<tr><td ALIGN=right width=40>12002</td>"
                             "<td ALIGN=left width=41>桟木</td>"
                             "<td ALIGN=right width=46> </td></tr>"));
    EXPECT_EQ(lines[12], QStringLiteral("</table><br>"));
    EXPECT_EQ(lines[13], QStringLiteral("</body></html>"));
}

// The workbook: "件名" and "材料集計" with the cover option (an empty "件名" when no cover item
// is chosen), the table alone on "明細1" without it; widths from the grid's pixels.
TEST_F(SummaryExportTest, Workbook)
{
    summary.kind = 3;
    summary.coverItems = {item("税抜金額", "fKin"), item("工事名", "fKMei")};
    summary.lineItems = {item("品名", "26"), item("見積数量", "27")};
    const QString file = testsupport::freshDir(QStringLiteral("out")) + QStringLiteral("/z.xls");
    WriteSummaryExport(*FrmDbm, summary, file);
    if (QFile in(file); in.open(QIODevice::ReadOnly))
        keep(QStringLiteral("summary.xls"), in.readAll());
    xlsread::File read = xlsread::readFile(file);
    ASSERT_TRUE(read.ok()) << read.problems.join(u'\n').toStdString();
    ASSERT_EQ(read.book->sheetCount(), 2);
    const sheet::Worksheet &cover = read.book->sheet(0);
    EXPECT_EQ(cover.name(), QStringLiteral("件名"));
    EXPECT_EQ(cover.displayText(1, 2), QStringLiteral("100,000"));
    EXPECT_EQ(cover.displayText(2, 2), QStringLiteral("山田邸新築工事"));
    EXPECT_EQ(cover.columnWidth(2), 30);
    const sheet::Worksheet &table = read.book->sheet(1);
    EXPECT_EQ(table.name(), QStringLiteral("材料集計"));
    EXPECT_EQ(table.displayText(1, 2), QStringLiteral("見積数量"));
    EXPECT_EQ(table.displayText(3, 1), QStringLiteral("合板,厚12"));
    EXPECT_EQ(table.displayText(3, 2), QStringLiteral("1,234.5"));
    EXPECT_EQ(table.cell(3, 2)->kind, sheet::Cell::Kind::Number);
    EXPECT_EQ(table.columnWidth(1), 41 / 8 + 1);

    summary.coverItems = {item("", "")};
    {
        sheet::Workbook book;
        BuildSummaryWorkbook(*FrmDbm, summary, book);
        ASSERT_EQ(book.sheetCount(), 2);
        EXPECT_EQ(book.sheet(0).lastRow(), 0);
    }
    summary.coverOption = false;
    sheet::Workbook book;
    BuildSummaryWorkbook(*FrmDbm, summary, book);
    ASSERT_EQ(book.sheetCount(), 1);
    EXPECT_EQ(book.sheet(0).name(), QStringLiteral("明細1"));
    EXPECT_EQ(book.sheet(0).displayText(2, 1), QStringLiteral("型枠材"));
}

// LibreOffice reads the same sheets and cells (skipped without it).
TEST_F(SummaryExportTest, WorkbookOpensInLibreOffice)
{
    if (xlsread::libreOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    summary.kind = 3;
    summary.coverItems = {item("税抜金額", "fKin"), item("工事名", "fKMei")};
    summary.lineItems = {item("品名", "26"), item("見積数量", "27"), item("金額", "30")};
    const QString file = testsupport::freshDir(QStringLiteral("out")) + QStringLiteral("/z.xls");
    WriteSummaryExport(*FrmDbm, summary, file);
    const auto sheets
        = xlsread::sheetsThroughLibreOffice(file, testsupport::freshDir(QStringLiteral("lo")));
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets.at(QStringLiteral("件名")),
              (QList<QStringList> {{"税抜金額", "100,000"}, {"工事名", "山田邸新築工事"}}));
    const QList<QStringList> &table = sheets.at(QStringLiteral("材料集計"));
    ASSERT_EQ(table.size(), 6);
    EXPECT_EQ(table[0], (QStringList {"品名", "見積数量", "金額"}));
    EXPECT_EQ(table[2], (QStringList {"合板,厚12", "1,234.5", "1,481,400"}));
    EXPECT_EQ(table[5], (QStringList {"材　料　費　小　計", "", "1,481,900"}));
}

// The purchase order's CSV numbers.
TEST_F(SummaryExportTest, OrderNumbers)
{
    const std::pair<const char *, const char *> cases[] = {{"1,234.5", "1234.5"},
                                                           {"", "0"},
                                                           {"12%", "0"},
                                                           {"-12.50", "-12.5"},
                                                           {"1,481,400", "1481400"}};
    for (const auto &[text, number] : cases)
        EXPECT_EQ(OrderNumberText(QString::fromUtf8(text)), QString::fromLatin1(number)) << text;
    EXPECT_THROW(OrderNumberText(QStringLiteral("1.2.3")), std::exception);
}

// Rows with a code and a quantity, price or amount are written, numbered by written rows; the
// kind's name comes from the kind table (empty when it has none); the cover items read the
// cover, the own company and the summary's last row; the CSV converts the amounts, the TAB
// text writes the grid texts.
TEST_F(SummaryExportTest, OrderText)
{
    order.coverItems = {item("自社名１", "145"), item("自社住所２", "149"), item("提出日付", "3"),
                        item("見積金額", "14"),  item("見積原価", "44"),    item("メモ", "23")};
    order.lineItems
        = {item("行番号", "24"),   item("品種名", "128"), item("品ｺｰﾄﾞ", "68"), item("品名", "26"),
           item("見積数量", "27"), item("金額", "30"),    item("利益率", "49")};
    order.kind = 1;
    keep(QStringLiteral("order.csv"), OrderTextBytes(*FrmDbm, order));
    EXPECT_EQ(
        linesOf(OrderTextBytes(*FrmDbm, order)),
        (QStringList {"有限会社 田中建設", "", "令和6年4月1日", "1481900", "1000000", "",
                      "1,型枠材,12001,\"合板,厚12\",1234.5,1481400,12.0", "2,,12003,釘,0,500,"}));
    order.kind = 0;
    const QStringList tab = linesOf(OrderTextBytes(*FrmDbm, order));
    EXPECT_EQ(tab[3], QStringLiteral("1,481,900"));
    EXPECT_EQ(tab[6], QStringLiteral("1\t型枠材\t12001\t合板,厚12\t1,234.5\t1,481,400\t12.0"));
    // Nothing chosen: an empty line per written row.
    order.coverItems = {item("", "")};
    order.lineItems = {item("", "")};
    EXPECT_EQ(linesOf(OrderTextBytes(*FrmDbm, order)), QStringList(2, QString()));
}

TEST_F(SummaryExportTest, OrderWebPage)
{
    order.coverItems = {item("自社名１", "145")};
    order.lineItems = {item("行番号", "24"), item("品名", "26"), item("単価", "29")};
    const QStringList lines = linesOf(OrderWebPageBytes(*FrmDbm, order));
    keep(QStringLiteral("order.htm"), OrderWebPageBytes(*FrmDbm, order));
    ASSERT_EQ(lines.size(), 9);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("charset=Shift_JIS")));
    EXPECT_EQ(lines[2], QStringLiteral("<tr><th>自社名１</th><td>有限会社 田中建設</td></tr>"));
    EXPECT_EQ(lines[5],
              QStringLiteral("<tr><th width=30>行番号</th><th width=300>品名</th>"
                             "<th width=80>単価</th></tr>"));
    EXPECT_EQ(lines[6],
              QStringLiteral("<tr><td ALIGN=right width=30>1</td>"
                             "<td ALIGN=left width=300>合板,厚12</td>"
                             "<td ALIGN=right width=80>1,200</td></tr>"));
    EXPECT_EQ(lines[8], QStringLiteral("</table></body></html>"));
}

} // namespace
