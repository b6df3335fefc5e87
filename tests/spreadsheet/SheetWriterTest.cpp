#include "SheetFixture.h"
#include "core/ZMTbl.h"
#include "spreadsheet/SheetLayouts.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>

using sheet::Line;
using sheet::Range;

// ---- Paging: one page filled and one line more, in every layout ------------------------------

struct PagingCase {
    const char *name;
    int layout; // the dialog's list entry
    int rows; // lines the first block takes
    int caption; // caption row of the first block
    int footer; // its carried-forward row
    const char *pageNumber; // the second page's number cell ("P. 2")
    const char *title; // its title cell
    const char *levelName; // its level-name cell
    int caption2; // its caption row
    int footer2; // the level's total row
};

class PagingTest : public SheetFixture, public ::testing::WithParamInterface<PagingCase> { };

TEST_P(PagingTest, CarriesTheLineThatDoesNotFitToTheNextPage)
{
    const PagingCase c = GetParam();
    addLines(0, c.rows + 1);
    xlsread::File file = write(run(c.layout));
    const sheet::Worksheet &ws = file.book->sheet(0);
    const int amount = sheetlayout::layoutFor(c.layout).layout->amountColumn;

    EXPECT_EQ(shown(ws, qPrintable(QStringLiteral("B%1").arg(c.caption))),
              QStringLiteral("品　　名"));
    EXPECT_EQ(ws.displayText(c.caption + 1, 2), QStringLiteral("品名1"));
    EXPECT_EQ(ws.displayText(c.caption + c.rows, 2), QStringLiteral("品名%1").arg(c.rows));
    EXPECT_EQ(ws.displayText(c.footer, 2), QStringLiteral("次　葉　繰　越"));
    EXPECT_EQ(ws.cell(c.footer, amount)->number, 100.0 * c.rows);
    EXPECT_TRUE(std::count(ws.pageBreaks().begin(), ws.pageBreaks().end(), c.footer + 2));

    EXPECT_EQ(shown(ws, c.pageNumber), QStringLiteral("P. 2"));
    EXPECT_EQ(shown(ws, c.title), QStringLiteral("内訳明細書"));
    const Range title = Range::parse(QString::fromLatin1(c.title));
    EXPECT_EQ(ws.fontSize(ws.mergeAreaOf(title.top, title.left).top,
                          ws.mergeAreaOf(title.top, title.left).left),
              sheetlayout::layoutFor(c.layout).layout->titleSize);
    const Range level = Range::parse(QString::fromLatin1(c.levelName));
    EXPECT_EQ(ws.mergeAreaOf(level.top, level.left).right, 3); // B:C, with no name at level 0
    EXPECT_EQ(shown(ws, qPrintable(QStringLiteral("B%1").arg(c.caption2))),
              QStringLiteral("品　　名"));
    EXPECT_EQ(ws.displayText(c.caption2 + 1, 2), QStringLiteral("品名%1").arg(c.rows + 1));
    EXPECT_EQ(ws.displayText(c.footer2, 2), QStringLiteral("合　　計"));
    EXPECT_EQ(ws.cell(c.footer2, amount)->number, 100.0 * (c.rows + 1));
    EXPECT_EQ(ws.pageBreaks().back(), c.footer2 + 2);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PagingTest,
    ::testing::Values(PagingCase {"A4Landscape", 1, 8, 21, 30, "J32", "D33", "B34", 35, 60},
                      PagingCase {"A4Portrait", 2, 24, 21, 46, "I48", "D49", "B51", 52, 92},
                      PagingCase {"A4PortraitNoRemarks", 3, 24, 21, 46, "H48", "D49", "B51", 52,
                                  92},
                      PagingCase {"B5Portrait", 4, 17, 21, 39, "H41", "D42", "B43", 44, 75},
                      PagingCase {"B5Landscape", 5, 6, 19, 26, "I28", "D29", "B30", 31, 53},
                      PagingCase {"B5LandscapeCover", 6, 20, 32, 53, "K55", "H56", "B57", 58, 79}),
    [](const auto &info) { return std::string(info.param.name); });

// A page filled to its last line ends the level there; the brought-forward row takes a line's
// place on a continued page.
TEST_F(SheetFixture, FullPageEndsTheLevelAndBroughtForwardTakesALine)
{
    addLines(0, 8);
    addLevel(1, 0);
    addLine(0, 9, QStringLiteral("小工事"), QStringLiteral("1"), QStringLiteral("0"),
            {{"fHinCD", QStringLiteral("1")}, {"fKin", QStringLiteral("3100")}});
    addLines(1, 31);
    SheetRun r = run(1);
    r.options.broughtForward = QStringLiteral("前　葉　繰　越");
    xlsread::File file = write(r);
    const sheet::Worksheet &ws = file.book->sheet(0);
    // Level 0: nine lines, the ninth on its own page.
    EXPECT_EQ(ws.displayText(30, 2), QStringLiteral("次　葉　繰　越"));
    EXPECT_EQ(ws.displayText(36, 2), QStringLiteral("前　葉　繰　越"));
    EXPECT_EQ(ws.cell(36, 8)->number, 800);
    EXPECT_EQ(ws.displayText(37, 2), QStringLiteral("小工事"));
    EXPECT_EQ(ws.displayText(60, 2), QStringLiteral("合　　計"));
    // Level 1 on the next page, named by the line that stands for it: 23 lines fit after the
    // brought-forward row of its second page.
    EXPECT_EQ(shown(ws, "J62"), QStringLiteral("P. 3"));
    EXPECT_EQ(shown(ws, "B64"), QStringLiteral("小工事"));
    EXPECT_EQ(ws.displayText(66, 2), QStringLiteral("品名1"));
    EXPECT_EQ(ws.displayText(90, 2), QStringLiteral("次　葉　繰　越"));
    EXPECT_EQ(ws.displayText(96, 2), QStringLiteral("前　葉　繰　越"));
    EXPECT_EQ(ws.cell(96, 8)->number, 2400);
    EXPECT_EQ(ws.displayText(97, 2), QStringLiteral("品名25"));
    EXPECT_EQ(ws.displayText(103, 2), QStringLiteral("品名31"));
    EXPECT_EQ(ws.displayText(120, 2), QStringLiteral("合　　計"));
    EXPECT_EQ(ws.cell(120, 8)->number, 3100);
}

// Without page breaks every level is one block whose total follows its last line; there are no
// page numbers and no breaks, except the one that ends a cover page of its own.
TEST_F(SheetFixture, WithoutPageBreaksALevelIsOneBlock)
{
    addLines(0, 30);
    for (int layout : {1, 6}) {
        SheetRun r = run(layout);
        r.options.pageBreaks = false;
        xlsread::File file = write(r);
        const sheet::Worksheet &ws = file.book->sheet(0);
        const bool cover = layout == 6;
        const int first = cover ? 33 : 22;
        EXPECT_EQ(ws.displayText(first + 29, 2), QStringLiteral("品名30")) << layout;
        EXPECT_EQ(ws.displayText(first + 30, 2), QStringLiteral("合　　計")) << layout;
        EXPECT_EQ(ws.pageBreaks(), cover ? std::vector<int> {29} : std::vector<int> {}) << layout;
        EXPECT_TRUE(ws.displayText(1, 10).isEmpty());
        if (cover) {
            EXPECT_EQ(shown(ws, "H30"), QStringLiteral("内訳明細書"));
            EXPECT_TRUE(ws.displayText(29, 11).isEmpty());
        }
    }
}

// ---- Lines ------------------------------------------------------------------------------------

TEST_F(SheetFixture, WritesEachKindOfLine)
{
    const auto line = [&](int row, int kind, const QString &name, const QVariantMap &values = {}) {
        QVariantMap v {{"fGyoKu", kind}};
        v.insert(values);
        addLine(0, row, name, QStringLiteral("2"), QStringLiteral("1500"), v);
    };
    line(1, 0, QStringLiteral("鉄筋_D13"));
    line(2, 0, QStringLiteral("型枠_A_B"),
         {{"fMSu", QStringLiteral("1")},
          {"fTani", QStringLiteral(" 式 ")},
          {"fKin", QStringLiteral("1500")}});
    line(3, 0, QStringLiteral("ダ_ン"),
         {{"fMSu", QStringLiteral("1")},
          {"fTani", QStringLiteral("m")},
          {"fKin", QStringLiteral("1500")}});
    line(4, 4, QStringLiteral("消 費 税"),
         {{"fMSu", QStringLiteral("1")},
          {"fKin", QStringLiteral("300")},
          {"fBikou", QStringLiteral("10%")}});
    line(5, 5, QStringLiteral("小　計"), {{"fKin", QStringLiteral("99999")}});
    line(6, 6, QStringLiteral("注釈"), {{"fKin", QStringLiteral("77")}, {"fMSu", QString()}});
    line(7, 7, QStringLiteral("単価文字"),
         {{"fTanStr", QStringLiteral("別途")}, {"fKinStr", QStringLiteral("-")}});
    line(8, 8, QStringLiteral("工事名の行"));
    line(9, 0, QStringLiteral("値引"),
         {{"fMSu", QStringLiteral("1")},
          {"fMTan", QStringLiteral("-1234.5")},
          {"fKin", QStringLiteral("-1234.5")}});
    line(10, 0, QStringLiteral("数量なし"),
         {{"fMSu", QString()}, {"fMTan", QString()}, {"fKin", QString()}});

    for (const bool split : {true, false}) {
        SheetRun r = run(split ? 0 : 1);
        r.options.blankLumpSumPrice = true;
        r.options.pageBreaks = false;
        xlsread::File file = write(r);
        const sheet::Worksheet &ws = file.book->sheet(0);
        const auto at = [&](int row, int column) { return ws.displayText(21 + row, column); };
        EXPECT_EQ(at(1, 2), split ? QStringLiteral("鉄筋") : QStringLiteral("鉄筋 D13"));
        EXPECT_EQ(at(1, 4), split ? QStringLiteral("D13") : QString());
        EXPECT_EQ(at(2, 2), split ? QStringLiteral("型枠") : QStringLiteral("型枠 A_B"));
        EXPECT_EQ(at(2, 4), split ? QStringLiteral("A_B") : QString());
        EXPECT_EQ(at(3, 2), split ? QStringLiteral("ダ") : QStringLiteral("ダ ン"));
        EXPECT_EQ(ws.displayText(21, 4), split ? QStringLiteral("仕 様") : QString());
        EXPECT_EQ(ws.mergeAreaOf(22, 2).right, split ? 3 : 4);
        // Quantity, unit, price, amount; 1 式 leaves the price empty.
        EXPECT_EQ(at(1, 5), QStringLiteral("2"));
        EXPECT_EQ(at(1, 6), QStringLiteral("個"));
        EXPECT_EQ(at(1, 7), QStringLiteral("1,500"));
        EXPECT_EQ(at(1, 8), QStringLiteral("3,000"));
        EXPECT_EQ(ws.cell(22, 8)->number, 3000);
        EXPECT_TRUE(at(2, 7).isEmpty());
        EXPECT_EQ(at(3, 7), QStringLiteral("1,500"));
        // Tax and subtotal: amount and remarks only.
        EXPECT_EQ(at(4, 8), QStringLiteral("300"));
        EXPECT_EQ(at(4, 9), QStringLiteral("10%"));
        EXPECT_TRUE(at(4, 5).isEmpty());
        EXPECT_TRUE(at(5, 7).isEmpty());
        EXPECT_EQ(at(5, 8), QStringLiteral("99,999"));
        EXPECT_EQ(at(6, 8), QStringLiteral("77"));
        EXPECT_EQ(at(7, 7), QStringLiteral("別途"));
        EXPECT_EQ(at(7, 8), QStringLiteral("-"));
        EXPECT_EQ(at(8, 2), QStringLiteral("工事名の行"));
        EXPECT_TRUE(at(8, 8).isEmpty());
        EXPECT_EQ(at(9, 7), QStringLiteral("-1,234.5"));
        EXPECT_EQ(at(9, 8), QStringLiteral("-1,235"));
        EXPECT_TRUE(at(10, 5).isEmpty());
        EXPECT_TRUE(at(10, 8).isEmpty());
        // The total leaves out subtotals and notes: 3000 + 1500 + 1500 + 300 + 3000 − 1234.5.
        EXPECT_EQ(shown(ws, "B32"), QStringLiteral("合　　計"));
        EXPECT_EQ(ws.displayText(32, 8), QStringLiteral("8,066"));
    }
}

TEST_F(SheetFixture, TaxIncludedLinesShowTheirTaxIncludedPrices)
{
    setCover({{"fZSyori", QStringLiteral("3")}, {"fSouKin", 11000.0}});
    addLine(0, 1, QStringLiteral("込み"), QStringLiteral("2"), QStringLiteral("5000"),
            {{"fSouTan", 5500.0}, {"fSouKin", 11000.0}});
    SheetRun r = run(1);
    r.underscoreAsBlank = false;
    xlsread::File file = write(r);
    const sheet::Worksheet &ws = file.book->sheet(0);
    EXPECT_EQ(ws.displayText(22, 7), QStringLiteral("5,500"));
    EXPECT_EQ(ws.displayText(22, 8), QStringLiteral("11,000"));
    EXPECT_EQ(ws.displayText(30, 8), QStringLiteral("11,000"));
    EXPECT_EQ(ws.cell(9, 3)->number, 10000);
    EXPECT_EQ(ws.cell(10, 3)->number, 1000);
    EXPECT_EQ(ws.cell(11, 3)->number, 11000);
}

// ---- Cover -------------------------------------------------------------------------------------

TEST_F(SheetFixture, WritesTheCover)
{
    xlsread::File file = write(run(1));
    const sheet::Worksheet &ws = file.book->sheet(0);
    EXPECT_EQ(ws.pageSetup().paperSize, sheet::PaperA4);
    EXPECT_TRUE(ws.pageSetup().landscape);
    EXPECT_NEAR(ws.columnWidth(4), 28, 0.1);
    EXPECT_EQ(ws.rowHeight(2), 30.75);
    EXPECT_EQ(ws.displayText(1, 10), QStringLiteral("P. 1"));
    EXPECT_EQ(shown(ws, "D2"), QStringLiteral("御見積書"));
    EXPECT_EQ(ws.mergeAreaOf(2, 4), Range::parse(u"D2:G2"));
    EXPECT_EQ(ws.displayText(2, 10), QStringLiteral("令和6年4月1日"));
    EXPECT_TRUE(ws.displayText(4, 2).isEmpty());
    EXPECT_EQ(ws.displayText(5, 2), QStringLiteral("株式会社 山田工務店 御中"));
    EXPECT_EQ(ws.fontSize(5, 2), 14);
    EXPECT_EQ(ws.displayText(4, 10), QStringLiteral("No-123"));
    EXPECT_EQ(ws.displayText(6, 2), QStringLiteral("下記の通りお見積り申し上げます。"));
    EXPECT_EQ(ws.displayText(9, 3), QStringLiteral("¥100,000"));
    EXPECT_EQ(ws.displayText(10, 3), QStringLiteral("¥10,000"));
    EXPECT_EQ(ws.displayText(11, 3), QStringLiteral("¥110,000"));
    EXPECT_EQ(ws.fontSize(11, 3), 20);
    EXPECT_EQ(shown(ws, "H9"), QStringLiteral("有限会社 田中建設"));
    EXPECT_EQ(ws.displayText(11, 7), QStringLiteral("〒100-0001"));
    EXPECT_EQ(ws.displayText(13, 10), QStringLiteral("FAX 03-1111-3333"));
    EXPECT_EQ(ws.displayText(14, 9), QStringLiteral("佐藤"));
    EXPECT_EQ(ws.displayText(18, 2), QStringLiteral("工事名"));
    EXPECT_EQ(shown(ws, "D18"), QStringLiteral("山田邸新築工事"));
    EXPECT_EQ(ws.displayText(20, 5), QStringLiteral("支払条件"));
    EXPECT_EQ(shown(ws, "J20"), QStringLiteral("月末締め翌月払い"));
    EXPECT_EQ(style(ws, "C5").bottom, Line::Medium);
    EXPECT_EQ(style(ws, "C11").bottom, Line::Thin);
    EXPECT_EQ(style(ws, "J19").bottom, Line::Dashed);
    EXPECT_EQ(ws.formatCode(5, 2), QStringLiteral("@"));
    ASSERT_EQ(file.shapes[0].size(), 3u);
    EXPECT_EQ(file.shapes[0][0].lineColor, 0u);
    EXPECT_EQ(file.shapes[0][0].fillColor, 0xFFFFFFu);
}

// Two customer lines, a missing own company, no borders and no merges.
TEST_F(SheetFixture, CoverVariants)
{
    setCover({{"fTei2", QStringLiteral("設計部")}, {"fSyaCD", 9}});
    SheetRun r = run(3);
    r.options.borders = false;
    r.options.noMerges = true;
    xlsread::File file = write(r);
    const sheet::Worksheet &ws = file.book->sheet(0);
    EXPECT_EQ(ws.displayText(4, 2), QStringLiteral("株式会社 山田工務店"));
    EXPECT_EQ(ws.displayText(5, 2), QStringLiteral("設計部 御中"));
    for (int row = 8; row <= 13; ++row) {
        for (int column = 4; column <= 8; ++column)
            EXPECT_TRUE(ws.displayText(row, column).isEmpty()) << row << "," << column;
    }
    EXPECT_EQ(ws.displayText(14, 6), QStringLiteral("担当："));
    EXPECT_TRUE(ws.merges().empty());
    EXPECT_EQ(style(ws, "C5").bottom, Line::None);
    EXPECT_EQ(file.shapes[0].size(), 3u);

    // The B5 landscape cover always writes both customer rows.
    setCover({{"fTei2", QString()}});
    file = write(run(5));
    EXPECT_EQ(file.book->sheet(0).displayText(3, 2), QStringLiteral("株式会社 山田工務店"));
    EXPECT_EQ(file.book->sheet(0).displayText(4, 2), QStringLiteral(" 御中"));
    EXPECT_EQ(file.shapes[0].size(), 2u);

    // The cover page of its own keeps its amount merges whatever the options say.
    r = run(6);
    r.options.noMerges = true;
    file = write(r);
    EXPECT_EQ(file.book->sheet(0).merges().size(), 3u);
    EXPECT_EQ(file.book->sheet(0).mergeAreaOf(9, 7), Range::parse(u"G9:I9"));
}

// The telephone row of the A4 portrait cover without remarks is merged twice over G13; it ends
// as one area.
TEST_F(SheetFixture, OverlappingCoverMergesEndAsOne)
{
    xlsread::File file = write(run(3));
    const sheet::Worksheet &ws = file.book->sheet(0);
    EXPECT_EQ(ws.mergeAreaOf(13, 7), Range::parse(u"E13:H13"));
    EXPECT_EQ(ws.displayText(13, 5), QStringLiteral("TEL 03-1111-2222  FAX 03-1111-3333"));
}

// In every layout each row with a text stands at least 4 points higher than its largest text:
// the faces that stand in for the standard font where it is missing reach higher than it, and in
// a lower row the rule above runs through the text (the name's underline through the greeting,
// the dashed condition rules through the conditions). Every number shrinks to fit its cell.
TEST_F(SheetFixture, RowsTakeTheirTextAndNumbersShrinkToFit)
{
    setCover({{"fJyo2", QStringLiteral("工事場所")},
              {"fKBasyo", QStringLiteral("東京都")},
              {"fJyo3", QStringLiteral("有効期限")},
              {"fKigen", QStringLiteral("30日")}});
    addLines(0, 3);
    for (int layout = 0; layout < SheetLayoutCount; ++layout) {
        xlsread::File file = write(run(layout));
        const sheet::Worksheet &ws = file.book->sheet(0);
        int numbers = 0;
        for (int r = 1; r <= ws.lastRow(); ++r) {
            double largest = 0;
            for (int c = 1; c <= ws.lastColumn(); ++c) {
                const sheet::Cell *x = ws.cell(r, c);
                if (!x || x->kind == sheet::Cell::Kind::Empty)
                    continue;
                largest = std::max(largest, ws.fontSize(r, c));
                if (x->kind == sheet::Cell::Kind::Number) {
                    ++numbers;
                    EXPECT_TRUE(x->style.shrinkToFit)
                        << layout << " " << sheet::cellName(r, c).toStdString();
                }
            }
            const double height
                = ws.rowHeight(r) > 0 ? ws.rowHeight(r) : sheet::Workbook::StandardRowHeight;
            if (largest > 0) {
                EXPECT_GE(height, largest + 4) << layout << " row " << r;
            }
        }
        EXPECT_GE(numbers, 3 + 3 * 3 + 1) << layout; // the cover's, the lines', the total
    }
}

// ---- Blocks ----------------------------------------------------------------------------------

TEST_F(SheetFixture, RulesAFinishedBlock)
{
    addLines(0, 2);
    xlsread::File file = write(run(2));
    const sheet::Worksheet &ws = file.book->sheet(0);
    // Caption row 21, lines 22 and 23, footer 46.
    EXPECT_EQ(style(ws, "B21").top, Line::Thin);
    EXPECT_EQ(style(ws, "I21").right, Line::Thin);
    EXPECT_EQ(style(ws, "B22").left, Line::Thin);
    EXPECT_EQ(style(ws, "E30").left, Line::Hair);
    EXPECT_EQ(style(ws, "I30").right, Line::Thin);
    EXPECT_EQ(style(ws, "F44").bottom, Line::Hair);
    EXPECT_EQ(style(ws, "F45").bottom, Line::None);
    EXPECT_EQ(style(ws, "B46").bottom, Line::Thin);
    EXPECT_EQ(style(ws, "H46").left, Line::Hair);
    EXPECT_EQ(ws.mergeAreaOf(46, 2), Range::parse(u"B46:D46"));
    EXPECT_EQ(ws.rowHeight(46), 17.25);
    EXPECT_EQ(ws.rowHeight(47), 0);
    EXPECT_EQ(style(ws, "H40").vAlign, sheet::VAlign::Center);
    EXPECT_EQ(ws.formatCode(30, 6), QStringLiteral("@"));
    EXPECT_EQ(ws.formatCode(30, 5), QStringLiteral("General"));
}

// With a sheet for every construction item, each level from 1 gets a new sheet, also when it
// has no lines; page numbers go on across sheets.
TEST_F(SheetFixture, SheetPerLevel)
{
    addLevel(1, 0);
    addLevel(2, 0);
    addLine(0, 1, QStringLiteral("A工事"), QStringLiteral("1"), QStringLiteral("0"),
            {{"fHinCD", QStringLiteral("1")}});
    addLine(0, 2, QStringLiteral("B工事"), QStringLiteral("1"), QStringLiteral("0"),
            {{"fHinCD", QStringLiteral("2")}});
    addLines(1, 3);
    SheetRun r = run(4);
    r.options.sheetPerLevel = true;
    xlsread::File file = write(r);
    ASSERT_EQ(file.book->sheetCount(), 3);
    const sheet::Worksheet &one = file.book->sheet(1);
    EXPECT_EQ(one.displayText(1, 8), QStringLiteral("P. 2"));
    EXPECT_EQ(shown(one, "D2"), QStringLiteral("内訳明細書"));
    EXPECT_EQ(shown(one, "B3"), QStringLiteral("A工事"));
    EXPECT_EQ(one.displayText(5, 2), QStringLiteral("品名1"));
    EXPECT_EQ(one.displayText(35, 2), QStringLiteral("合　　計"));
    EXPECT_EQ(one.pageSetup().paperSize, sheet::PaperB5);
    EXPECT_EQ(file.book->sheet(2).lastRow(), 0);
    EXPECT_TRUE(file.shapes[1].empty());
}

// A run that fails leaves no file and the tables as the rest of the program opens them.
TEST_F(SheetFixture, FailureLeavesNoFileAndResetsTheTables)
{
    addLine(0, 1, QStringLiteral("壊れた数量"), QStringLiteral("1"), QStringLiteral("100"),
            {{"fMSu", QStringLiteral("1a")}});
    const SheetRun r = run(1);
    EXPECT_THROW(WriteEstimateSheets(*FrmDbm, r), NumberError);
    EXPECT_FALSE(QFileInfo::exists(r.fileName));
    EXPECT_FALSE(dbm->TblKbn.Active());
    EXPECT_TRUE(dbm->TblKbn.IndexName().isEmpty());
    EXPECT_TRUE(dbm->TblKbn.Filter().isEmpty());
    EXPECT_FALSE(dbm->TblKbn.Filtered());
    EXPECT_FALSE(dbm->TblMei.Active());
}

// ---- LibreOffice -----------------------------------------------------------------------------

// Two levels of two pages each print on the pages the breaks make, also with a sheet for the
// second level: blocks taller than the paper takes, or a column grid wider, would print extra
// pages.
TEST_F(SheetFixture, EveryLayoutPrintsOnItsPagesInLibreOffice)
{
    if (xlsread::libreOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QStringList files;
    for (int layout = 0; layout < SheetLayoutCount; ++layout) {
        const sheetlayout::Layout &l = *sheetlayout::layoutFor(layout).layout;
        for (const char *table : {"Z9MEISAI.DB", "Z9KBN.DB"}) {
            Table t(folders.work, QString::fromLatin1(table));
            t.EmptyTable();
        }
        addLevel(0, 0);
        addLevel(1, 0);
        addLine(0, 1, QStringLiteral("基礎工事_一式"), QStringLiteral("1"), QStringLiteral("0"),
                {{"fHinCD", QStringLiteral("1")},
                 {"fTani", QStringLiteral("式")},
                 {"fKin", QStringLiteral("1234567")},
                 {"fBikou", QStringLiteral("別紙")}});
        addLines(0, (l.titleUnderCover ? l.rowsOnPage : l.rowsUnderCover) + 2, 2);
        addLines(1, l.rowsOnPage + 3);
        for (const bool sheets : {false, true}) {
            SheetRun r = run(layout);
            r.options.broughtForward = QStringLiteral("前　葉　繰　越");
            r.options.sheetPerLevel = sheets;
            r.fileName = out + QStringLiteral("/layout%1%2.xls").arg(layout).arg(sheets ? "s" : "");
            WriteEstimateSheets(*FrmDbm, r);
            files.append(r.fileName);
        }
    }
    const QStringList pdfs = xlsread::convertWithLibreOffice(files, QStringLiteral("pdf"), out);
    // ZM_SHOTS keeps the printed pages for the eye.
    if (const QByteArray folder = qgetenv("ZM_SHOTS"); !folder.isEmpty()) {
        for (const QString &file : files + pdfs)
            QFile::copy(file, QString::fromLocal8Bit(folder) + u'/' + QFileInfo(file).fileName());
    }
    for (int i = 0; i < files.size(); ++i) {
        ASSERT_FALSE(pdfs[i].isEmpty()) << files[i].toStdString();
        // The cover page of its own prints before the four pages of the two levels.
        EXPECT_EQ(xlsread::pdfPageCount(pdfs[i]),
                  sheetlayout::layoutFor(i / 2).layout->coverPageBreak ? 5 : 4)
            << files[i].toStdString();
    }
}

// The largest amounts an estimate holds (a level total of 13 digits; the cover's amounts with the
// yen mark and separators) print whole on every layout in LibreOffice as installed, whose faces
// standing in for the standard font are wider than it: no cell prints "###".
TEST_F(SheetFixture, LargestAmountsPrintWholeInLibreOffice)
{
    if (xlsread::libreOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    setCover({{"fKin", 8765432109876.0}}); // tax 876,543,210,988; total 9,641,975,320,864
    // An amount of 13 digits at a price an item line holds.
    addLine(0, 1, QStringLiteral("基礎工事"), QStringLiteral("1000"), QStringLiteral("9876543210"));
    addLine(0, 2, QStringLiteral("鉄筋工事"), QStringLiteral("12345.678"), QStringLiteral("0"));
    QStringList files;
    for (int layout = 0; layout < SheetLayoutCount; ++layout) {
        const SheetRun r = run(layout);
        WriteEstimateSheets(*FrmDbm, r);
        files.append(r.fileName);
    }
    const QStringList pdfs = xlsread::convertWithLibreOffice(files, QStringLiteral("pdf"), out);
    if (const QByteArray folder = qgetenv("ZM_SHOTS"); !folder.isEmpty()) {
        for (const QString &file : files + pdfs)
            QFile::copy(file, QString::fromLocal8Bit(folder) + u'/' + QFileInfo(file).fileName());
    }
    for (int layout = 0; layout < SheetLayoutCount; ++layout) {
        ASSERT_FALSE(pdfs[layout].isEmpty()) << layout;
        QString text = xlsread::pdfText(pdfs[layout]);
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        EXPECT_FALSE(text.contains(u'#')) << layout;
        for (const char *amount : {"¥8,765,432,109,876", "¥876,543,210,988", "¥9,641,975,320,864",
                                   "9,876,543,210,000", "12,345.678"})
            EXPECT_EQ(text.count(QString::fromUtf8(amount)),
                      QString::fromUtf8(amount) == u"9,876,543,210,000" ? 2 : 1)
                << layout << " " << amount;
    }
}

// Every layout's workbook opens in a real spreadsheet program (skipped without LibreOffice).
TEST_F(SheetFixture, EveryLayoutOpensInLibreOffice)
{
    if (xlsread::libreOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    addLines(0, 3);
    QStringList files;
    for (int layout = 0; layout < SheetLayoutCount; ++layout) {
        const SheetRun r = run(layout);
        WriteEstimateSheets(*FrmDbm, r);
        files.append(r.fileName);
    }
    const QStringList csvs = xlsread::convertWithLibreOffice(
        files, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), out);
    for (int layout = 0; layout < SheetLayoutCount; ++layout) {
        ASSERT_FALSE(csvs[layout].isEmpty()) << layout;
        QFile f(csvs[layout]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("御見積書"))) << layout;
        EXPECT_TRUE(text.contains(QStringLiteral("品名3"))) << layout;
        EXPECT_TRUE(text.contains(QStringLiteral("¥110,000"))) << layout;
    }
}
