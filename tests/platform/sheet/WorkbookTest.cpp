/*
 * Builds workbooks in memory through the Workbook and Worksheet calls, turns them into .xls bytes
 * and checks what xlsread gets back from those bytes. The usual path is to fill a sheet, pass the
 * book to roundTrip and ask the sheet that comes back for values, styles, sizes or areas. The
 * scaling tests and the lineFor cases check results directly, with no file between. The save and
 * LibreOffice tests write real files into a folder from testsupport::freshDir. Rows and columns
 * count from 1 and sheets from 0; row heights, margins and rectangles are in points.
 */
#include "platform/sheet/Workbook.h"
#include "XlsReader.h"
#include "platform/sheet/CompoundFile.h"
#include "platform/sys/IoError.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace sheet;

namespace {

// Writes the book to bytes and parses them again without touching the disk. Problems the reader
// finds are reported with EXPECT, so they fail the calling test but do not stop it; the file is
// returned even then, and a caller that needs a book must check for it.
xlsread::File roundTrip(const Workbook &book)
{
    xlsread::File file = xlsread::read(book.toXls());
    EXPECT_TRUE(file.ok()) << file.problems.join(u'\n').toStdString();
    return file;
}

// Gives the shown text as UTF-8, so it can be compared with plain string literals.
std::string text(const Worksheet &ws, int row, int column)
{
    return ws.displayText(row, column).toStdString();
}

} // namespace

// Values, formats, sizes and sheets come back from the file as they were written.
TEST(WorkbookFile, KeepsCellsFormatsAndSheets)
{
    Workbook book(QStringLiteral("件名"));
    Worksheet &a = book.sheet(0);
    a.setText(1, 1, QStringLiteral("Plain"));
    a.setText(2, 2, QStringLiteral("次　葉　繰　越"));
    a.setNumber(3, 3, -1234.5);
    a.setNumberFormat(Range::cell(3, 3), QStringLiteral("#,##0.0"));
    // B2:C3 leaves A1 out on purpose: the read-back expects 14 in B2 and still the default 11 in
    // A1.
    a.setFontSize(Range::parse(u"B2:C3"), 14);
    a.setHorizontalAlignment(Range::cell(2, 2), HAlign::Center);
    a.setVerticalAlignment(Range::parse(u"A1:C3"), VAlign::Center);
    // The format covers D1 and D2, but only D1 gets a value. D2 is read back below to prove that
    // an empty cell keeps its format.
    a.setNumberFormat(Range::parse(u"D1:D2"), QStringLiteral("@"));
    // As text, the leading zeros must survive; read as a number this would show as 12.
    a.setText(1, 4, QStringLiteral("0012"));
    a.setColumnWidth(1, 1.13);
    a.setColumnWidth(2, 23);
    a.setRowHeight(2, 3, 30.75);
    Worksheet &b = book.addSheet(QStringLiteral("明細1"));
    b.setText(5, 1, QStringLiteral("second"));

    const xlsread::File file = roundTrip(book);
    ASSERT_TRUE(file.book);
    ASSERT_EQ(file.book->sheetCount(), 2);
    const Worksheet &ra = file.book->sheet(0);
    EXPECT_EQ(ra.name(), QStringLiteral("件名"));
    EXPECT_EQ(file.book->sheet(1).name(), QStringLiteral("明細1"));
    EXPECT_EQ(text(ra, 1, 1), "Plain");
    EXPECT_EQ(ra.displayText(2, 2), QStringLiteral("次　葉　繰　越"));
    EXPECT_EQ(ra.cell(3, 3)->number, -1234.5);
    EXPECT_EQ(text(ra, 3, 3), "-1,234.5");
    EXPECT_EQ(ra.fontSize(2, 2), 14);
    EXPECT_EQ(ra.fontSize(1, 1), 11);
    EXPECT_EQ(ra.cell(2, 2)->style.hAlign, HAlign::Center);
    EXPECT_EQ(ra.cell(1, 3)->style.vAlign, VAlign::Center);
    EXPECT_EQ(ra.formatCode(2, 4), QStringLiteral("@"));
    EXPECT_EQ(text(ra, 1, 4), "0012");
    // Widths may differ by up to 0.1 after the trip through the file, while the row heights below
    // must come back exactly.
    EXPECT_NEAR(ra.columnWidth(1), 1.13, 0.1);
    EXPECT_NEAR(ra.columnWidth(2), 23, 0.1);
    EXPECT_EQ(ra.rowHeight(2), 30.75);
    EXPECT_EQ(ra.rowHeight(3), 30.75);
    // Row 4 was given no height, and that reads as 0, not as the standard height in points.
    EXPECT_EQ(ra.rowHeight(4), 0);
    EXPECT_EQ(text(file.book->sheet(1), 5, 1), "second");
}

// A number the program formatted for the eye becomes a number shown the same way.
struct NumberTextCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char *name;
    const char *in;
    // Whether the text must be stored as a number; false means it has to stay text or leave the
    // cell empty.
    bool number;
    // Compared only where number is true; the other rows hold 0 as a filler.
    double value;
    // The text expected from the cell after reading. An empty string here means that no value at
    // all is expected.
    const char *shown;
};

class NumberTextTest : public ::testing::TestWithParam<NumberTextCase> { };

TEST_P(NumberTextTest, ShowsWhatWasWritten)
{
    const NumberTextCase c = GetParam();
    Workbook book;
    book.sheet(0).setNumberText(1, 1, QString::fromUtf8(c.in));
    const xlsread::File file = roundTrip(book);
    const Worksheet &ws = file.book->sheet(0);
    const Cell *x = ws.cell(1, 1);
    // For empty input the reader may return no cell or a cell of kind Empty, and both are right.
    // This must come before the ASSERT below, which would fail on a null cell.
    if (*c.shown == 0) {
        EXPECT_TRUE(!x || x->kind == Cell::Kind::Empty);
        return;
    }
    ASSERT_TRUE(x);
    // Compares two booleans, so the check works both ways: "1,234" must become a number, and "-"
    // must not.
    EXPECT_EQ(x->kind == Cell::Kind::Number, c.number);
    if (c.number) {
        EXPECT_DOUBLE_EQ(x->number, c.value);
    }
    // The value alone is not enough: 1000.125 must show again as "1,000.125", so the chosen number
    // format has to carry the grouping and the three decimals.
    EXPECT_EQ(text(ws, 1, 1), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NumberTextTest,
    ::testing::Values(NumberTextCase {"Grouped", "1,234", true, 1234, "1,234"},
                      NumberTextCase {"Negative", "-1,235", true, -1235, "-1,235"},
                      NumberTextCase {"Decimals", "12.4", true, 12.4, "12.4"},
                      NumberTextCase {"ThreeDecimals", "1,000.125", true, 1000.125, "1,000.125"},
                      NumberTextCase {"Small", "7", true, 7, "7"},
                      NumberTextCase {"Empty", "", false, 0, ""},
                      NumberTextCase {"Words", "一式", false, 0, "一式"},
                      NumberTextCase {"Dash", "-", false, 0, "-"}),
    [](const auto &info) { return std::string(info.param.name); });

// Merging a range that overlaps a merged area makes one area of both; the file never holds
// overlapping areas.
TEST(WorkbookFile, OverlappingMergesBecomeOneArea)
{
    Workbook book;
    Worksheet &ws = book.sheet(0);
    ws.setText(13, 5, QStringLiteral("TEL 03-1234  FAX 03-5678"));
    // The first two ranges share G13 and become E13:H13.
    ws.merge(Range::parse(u"E13:G13"));
    ws.merge(Range::parse(u"G13:H13"));
    ws.merge(Range::parse(u"B4:D4"));
    // The same range a second time must not add a second area.
    ws.merge(Range::parse(u"B4:D4"));
    ws.merge(Range::parse(u"A20:B21"));
    // Shares only B21 with the range before. The result is the rectangle around both, A20:C22,
    // which also takes in cells neither range covered, such as C20 and A22.
    ws.merge(Range::parse(u"B21:C22"));
    ws.merge(Range::parse(u"C9:C9")); // a single cell is no merged area
    // Seven calls leave three areas: E13:H13, B4:D4 and A20:C22.
    EXPECT_EQ(ws.merges().size(), 3u);

    const xlsread::File file = roundTrip(book);
    const Worksheet &r = file.book->sheet(0);
    EXPECT_EQ(r.mergeAreaOf(13, 7), Range::parse(u"E13:H13"));
    EXPECT_EQ(r.mergeAreaOf(4, 2), Range::parse(u"B4:D4"));
    // Row 22, column 3 is C22, the far corner of the joined area, and it must lead back to the
    // whole of it.
    EXPECT_EQ(r.mergeAreaOf(22, 3), Range::parse(u"A20:C22"));
    EXPECT_EQ(r.merges().size(), 3u);
    EXPECT_EQ(r.displayText(13, 5), QStringLiteral("TEL 03-1234  FAX 03-5678"));
}

// A value written into the middle of the area it is merged over shows as the merged cell's,
// with its own size and alignment; without the merge it stays where it was written.
TEST(WorkbookFile, MergedAreaShowsItsOnlyValue)
{
    // Both rounds write the same cells, and only the merging differs. The loop value is added to
    // the messages so that a failure tells which round it came from.
    for (const bool merged : {true, false}) {
        Workbook book;
        Worksheet &ws = book.sheet(0);
        ws.setText(1, 8, QStringLiteral("御見積書"));
        ws.setFontSize(Range::cell(1, 8), 26);
        if (merged)
            ws.merge(Range::parse(u"E1:J1"));
        // Set after the merge and on H1, inside the area; it still has to reach the cell that
        // shows the value, E1.
        ws.setHorizontalAlignment(Range::cell(1, 8), HAlign::Center);
        // This alignment goes to D24, while the text and its size go to E24. After merging D24:E24
        // the shown cell must have the text and size of E24 and the alignment of D24.
        ws.setHorizontalAlignment(Range::cell(24, 4), HAlign::Right);
        ws.setText(24, 5, QStringLiteral("〒100-0001"));
        ws.setFontSize(Range::cell(24, 5), 10);
        if (merged)
            ws.merge(Range::parse(u"D24:E24"));

        const xlsread::File file = roundTrip(book);
        const Worksheet &r = file.book->sheet(0);
        // A merged area shows its value in its first cell, so the title is looked for in E1
        // (column 5) instead of H1 (column 8), and the postal code in D24 instead of E24.
        const int titleColumn = merged ? 5 : 8;
        const int postColumn = merged ? 4 : 5;
        EXPECT_EQ(r.displayText(1, titleColumn), QStringLiteral("御見積書")) << merged;
        EXPECT_EQ(r.fontSize(1, titleColumn), 26) << merged;
        EXPECT_EQ(r.cell(1, titleColumn)->style.hAlign, HAlign::Center) << merged;
        EXPECT_EQ(r.displayText(24, postColumn), QStringLiteral("〒100-0001")) << merged;
        EXPECT_EQ(r.fontSize(24, postColumn), 10) << merged;
        EXPECT_EQ(r.cell(24, 4)->style.hAlign, HAlign::Right) << merged;
        // The value has moved to E1, not been copied: nothing may be left in H1.
        if (merged) {
            EXPECT_TRUE(r.displayText(1, 8).isEmpty());
        }
    }
}

// Edges of every cell of a range, outlines, and the lines the spreadsheet's styles ask for.
TEST(WorkbookFile, KeepsBordersOfEveryCell)
{
    Workbook book;
    Worksheet &ws = book.sheet(0);
    ws.borderAround(Range::parse(u"B30:J30"), lineFor(1, 2));
    // Drawn after the outline, and on each cell of the range: both H30 and I30 get a hair line on
    // the left, while the outline around B30:J30 must stay.
    ws.setBorder(Range::parse(u"H30:I30"), Edge::Left, lineFor(1, 1));
    // Applies to the bottom of all seven rows, not just the last one, which is why F25 in the
    // middle is checked below.
    ws.setBorder(Range::parse(u"B22:J28"), Edge::Bottom, lineFor(1, 1));
    ws.setBorder(Range::parse(u"B5:D5"), Edge::Bottom, lineFor(0, 3));
    ws.setBorder(Range::parse(u"B18:J18"), Edge::Bottom, lineFor(2, 2));

    const xlsread::File file = roundTrip(book);
    const Worksheet &r = file.book->sheet(0);
    // Looks up a cell by its address. A cell that is absent from the file gives a default style,
    // so the expectation fails with a readable value instead of following a null pointer.
    const auto style = [&](const char *cell) {
        const Range at = Range::parse(QString::fromLatin1(cell));
        const Cell *x = r.cell(at.top, at.left);
        return x ? x->style : CellStyle {};
    };
    EXPECT_EQ(style("B30").left, Line::Thin);
    EXPECT_EQ(style("B30").top, Line::Thin);
    EXPECT_EQ(style("E30").bottom, Line::Thin);
    // The outline gives sides only to the end cells: E30 has a top and a bottom line but no left
    // one.
    EXPECT_EQ(style("E30").left, Line::None);
    EXPECT_EQ(style("J30").right, Line::Thin);
    EXPECT_EQ(style("H30").left, Line::Hair);
    EXPECT_EQ(style("I30").left, Line::Hair);
    EXPECT_EQ(style("F25").bottom, Line::Hair);
    EXPECT_EQ(style("C5").bottom, Line::Medium);
    EXPECT_EQ(style("J18").bottom, Line::Dashed);
}

// One pair of style and weight numbers, with the line that lineFor must make of them.
struct LineCase {
    const char *name;
    int style;
    int weight;
    Line line;
};

class LineForTest : public ::testing::TestWithParam<LineCase> { };

TEST_P(LineForTest, MapsStyleAndWeight)
{
    EXPECT_EQ(lineFor(GetParam().style, GetParam().weight), GetParam().line);
}

// Style 0 follows the weight just as style 1 does: weight 2 gives Thin for both. For -4142 the
// weight is of no account here, since even weight 2 gives no line.
INSTANTIATE_TEST_SUITE_P(Lines, LineForTest,
                         ::testing::Values(LineCase {"ContinuousThin", 1, 2, Line::Thin},
                                           LineCase {"ContinuousHair", 1, 1, Line::Hair},
                                           LineCase {"ContinuousMedium", 1, -4138, Line::Medium},
                                           LineCase {"ContinuousThick", 1, 4, Line::Thick},
                                           LineCase {"PlainWeightThree", 0, 3, Line::Medium},
                                           LineCase {"PlainThin", 0, 2, Line::Thin},
                                           LineCase {"DashedThin", 2, 2, Line::Dashed},
                                           LineCase {"Dot", -4118, 2, Line::Dotted},
                                           LineCase {"None", -4142, 2, Line::None}),
                         [](const auto &info) { return std::string(info.param.name); });

// Paper, orientation, margins, manual page breaks and the drawn rectangles.
TEST(WorkbookFile, KeepsPageSetupBreaksAndRectangles)
{
    Workbook book;
    Worksheet &ws = book.sheet(0);
    PageSetup &p = ws.pageSetup();
    p.paperSize = PaperB5;
    p.landscape = true;
    p.headerMargin = 0;
    p.topMargin = 34;
    p.leftMargin = 40;
    p.rightMargin = 40;
    p.footerMargin = 0;
    p.bottomMargin = 28;
    p.scale = 94;
    // Out of order, with 29 twice and a break before the first row. The list read back is sorted,
    // holds 29 once and has no 1, as no page can end before row 1.
    for (int row : {55, 29, 81, 29, 1})
        ws.addPageBreak(row);
    // The rectangles start 36 points apart but are 37 wide, so each overlaps the next by one
    // point.
    for (double left : {500.0, 536.0, 572.0})
        ws.addRectangle({left, 375, 37, 37, 1.0, 0x000000, 0xFFFFFF});
    book.addSheet(QStringLiteral("other")).addPageBreak(5);

    const xlsread::File file = roundTrip(book);
    const Worksheet &r = file.book->sheet(0);
    EXPECT_EQ(r.pageSetup(), p);
    EXPECT_EQ(r.pageBreaks(), (std::vector<int> {29, 55, 81}));
    EXPECT_EQ(file.book->sheet(1).pageBreaks(), std::vector<int> {5});
    // Must stop the test if it fails, because the comparison at the end indexes the shapes
    // directly.
    ASSERT_EQ(file.shapes[0].size(), 3u);
    EXPECT_TRUE(file.shapes[1].empty());
    for (const xlsread::Shape &s : file.shapes[0]) {
        EXPECT_EQ(s.shapeType, 1);
        EXPECT_EQ(s.objectType, 2);
        EXPECT_EQ(s.fillColor, 0xFFFFFFu);
        EXPECT_EQ(s.lineColor, 0x000000u);
        EXPECT_DOUBLE_EQ(s.lineWeight, 1.0);
        // Standard rows of 13.5 points: 375 points down is row 28 (from 0) and 10.5 in.
        EXPECT_EQ(s.row1, 27);
        // The offset counts in 256ths of the row's height: 27 rows take 364.5 points, 10.5 remain,
        // and 10.5 / 13.5 * 256 is 199 after cutting the fraction.
        EXPECT_EQ(s.dy1, int(10.5 / 13.5 * 256));
    }
    // The horizontal offset counts in 1024ths of a column, so column * 1024 + offset gives one
    // number that grows from left to right.
    EXPECT_LT(file.shapes[0][0].column1 * 1024 + file.shapes[0][0].dx1,
              file.shapes[0][1].column1 * 1024 + file.shapes[0][1].dx1);
}

// The print scale shrinks until the tallest page of the manual breaks fits between the margins;
// empty rows at the foot of a page do not count.
TEST(WorkbookFile, ScalesPagesToThePaper)
{
    Workbook book;
    Worksheet &ws = book.sheet(0);
    // A reference into the sheet: later changes through p count at the next call without being set
    // again.
    PageSetup &p = ws.pageSetup();
    p.paperSize = PaperA4;
    p.landscape = true;
    p.topMargin = 40;
    p.bottomMargin = 55.28; // 500 points of room
    ws.setText(30, 2, QStringLiteral("x")); // 30 standard rows: 405 points
    EXPECT_EQ(ws.scaleToFitPages(), 100);
    ws.setRowHeight(1, 10, 23.1); // 501 points
    // 500 / 501 is 99.8 percent. The scale is rounded down, since 100 would push the last row off
    // the page.
    EXPECT_EQ(ws.scaleToFitPages(), 99);
    ws.addPageBreak(31);
    ws.setRowHeight(31, 60, 20);
    ws.setText(59, 2, QStringLiteral("y")); // 580 points to the last written row
    // The break starts a second page at row 31. Its rows 31 to 59 take 29 * 20 = 580 points, and
    // 500 / 580 gives 86; the taller page decides.
    EXPECT_EQ(ws.scaleToFitPages(), 86);
    ws.setText(61, 2, QStringLiteral("z")); // and a short page after the next break
    // Row 60 now ends the second page but is empty. If it counted, the page would be 600 points
    // tall and the scale 83.
    ws.addPageBreak(61);
    EXPECT_EQ(ws.scaleToFitPages(), 86);
    p.paperSize = 1; // a paper of unknown size
    EXPECT_EQ(ws.scaleToFitPages(), 100);
}

// The columns that print fit the paper's width in the widest font that may stand for the
// standard one (7.15 points a digit); a rectangle right of the last cell prints too.
TEST(WorkbookFile, ScalesColumnsToThePaperWidth)
{
    Workbook book;
    Worksheet &ws = book.sheet(0);
    PageSetup &p = ws.pageSetup();
    p.paperSize = PaperA4;
    p.landscape = true;
    p.leftMargin = 40;
    p.rightMargin = 40; // 761.89 points of room
    for (int c = 1; c <= 8; ++c)
        ws.setColumnWidth(c, 11); // 93 pixels: 11.625 digits each
    ws.setText(1, 8, QStringLiteral("x")); // 93 digits: 665 points
    EXPECT_EQ(ws.scaleToFitWidth(), 100);
    ws.setText(2, 10, QStringLiteral("y")); // two standard columns more: 111 digits, 794 points
    // 761.89 / 793.65 is just under 96 percent, so rounding down gives 95.
    EXPECT_EQ(ws.scaleToFitWidth(), 95);
    EXPECT_EQ(ws.scaleToFitPages(), 95);
    ws.addRectangle({.left = 700, .top = 10, .width = 37, .height = 37}); // into column 12
    // The rectangle ends at 737 points, which brings in two more standard columns: 129 digits or
    // 922 points, and 761.89 / 922.35 gives 82.
    EXPECT_EQ(ws.scaleToFitWidth(), 82);
    p.landscape = false;
    // Upright, the paper leaves 595.28 - 80 = 515.28 points, and 515.28 / 922.35 gives 55.
    EXPECT_EQ(ws.scaleToFitWidth(), 55);
    ws.setRowHeight(1, 5, 400); // a page that the height limits more: rows are at most 409 points
    ws.setText(5, 1, QStringLiteral("z"));
    // The width alone would allow 55; five rows of 400 points need 36, and the smaller scale wins.
    EXPECT_EQ(ws.scaleToFitPages(), 36);
}

// Many and long texts run over into continuing records, and a large stream needs further
// lists of allocation sectors; both read back whole.
TEST(WorkbookFile, LongTextsAndLargeFiles)
{
    Workbook book;
    Worksheet &ws = book.sheet(0);
    const QString longText = QString(9000, QChar(u'明'));
    ws.setText(1, 1, longText);
    // Longer than a cell can hold: the text is cut without an error.
    ws.setText(2, 1, QString(40000, u'x'));
    for (int row = 3; row < 3003; ++row)
        ws.setText(row, 2, QStringLiteral("名称%1 ").arg(row).repeated(8));
    const xlsread::File file = roundTrip(book);
    const Worksheet &r = file.book->sheet(0);
    EXPECT_EQ(r.displayText(1, 1), longText);
    EXPECT_EQ(r.displayText(2, 1).size(), 32767); // the most a cell holds
    for (int row : {3, 1500, 3002})
        EXPECT_EQ(r.displayText(row, 2), QStringLiteral("名称%1 ").arg(row).repeated(8));

    // With 512-byte sectors the header's own list of 109 allocation sectors reaches 109 * 128 *
    // 512 = 7,143,424 bytes, which this stream exceeds. The odd 17 bytes leave the last sector
    // partly filled, so the exact length must be kept as well.
    QByteArray big(8 * 1024 * 1024 + 17, '\0');
    // The pattern repeats every 251 bytes, which does not divide a sector's size, so neighbouring
    // sectors differ and a swapped pair would show.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 % 251);
    EXPECT_EQ(xlsread::streamOf(compoundFile(QStringLiteral("Workbook"), big),
                                QStringLiteral("Workbook")),
              big);
}

TEST(WorkbookFile, RefusesCellsOutsideTheGrid)
{
    Workbook book;
    Worksheet &ws = book.sheet(0);
    EXPECT_THROW(ws.setText(MaxRows + 1, 1, QStringLiteral("x")), SheetError);
    // IW is column 9 * 26 + 23 = 257, one past the last column, IV.
    EXPECT_THROW(ws.setFontSize(Range::parse(u"A1:IW1"), 10), SheetError);
    EXPECT_THROW(Range::parse(u"1A"), SheetError);
    // The limits are inclusive: the very last cell is valid and must survive the file too.
    EXPECT_NO_THROW(ws.setText(MaxRows, MaxColumns, QStringLiteral("last")));
    const xlsread::File file = roundTrip(book);
    EXPECT_EQ(file.book->sheet(0).displayText(MaxRows, MaxColumns), QStringLiteral("last"));
}

// A save that cannot be made leaves nothing behind; a save over a file replaces it whole.
TEST(WorkbookFile, SavesThroughAWorkFile)
{
    const QString dir = testsupport::freshDir(QStringLiteral("out"));
    Workbook book;
    book.sheet(0).setText(1, 1, QStringLiteral("new"));
    EXPECT_THROW(book.save(dir + QStringLiteral("/missing/a.xls")), IoError);
    // The failed save must not have created the missing folder either.
    EXPECT_EQ(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
    const QString path = dir + QStringLiteral("/a.xls");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    book.save(path);
    EXPECT_EQ(xlsread::readFile(path).book->sheet(0).displayText(1, 1), QStringLiteral("new"));
    // Only the target may remain, with no work file beside it.
    EXPECT_EQ(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList {QStringLiteral("a.xls")});
}

// A real spreadsheet program opens the file and reads the values (skipped where LibreOffice is
// not installed).
TEST(WorkbookFile, OpensInLibreOffice)
{
    if (xlsread::libreOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString dir = testsupport::freshDir(QStringLiteral("lo"));
    Workbook book(QStringLiteral("件名"));
    Worksheet &ws = book.sheet(0);
    ws.setText(1, 1, QStringLiteral("工事名"));
    ws.setNumberText(1, 2, QStringLiteral("1,234"));
    ws.setNumber(2, 2, 10500);
    ws.setNumberFormat(Range::cell(2, 2), QStringLiteral("\"¥\"#,##0;\"¥\"\\-#,##0"));
    ws.setText(3, 3, QStringLiteral("合　　計"));
    ws.merge(Range::parse(u"C3:D3"));
    ws.addRectangle({100, 10, 37, 37, 1.0, 0, 0xFFFFFF});
    book.addSheet(QStringLiteral("明細1")).setText(1, 1, QStringLiteral("x"));
    const QString path = dir + QStringLiteral("/book.xls");
    book.save(path);

    // The options ask for a comma (44) between fields, double quotes (34) around them and UTF-8
    // (76), which is how the output is decoded below.
    const QString csv = xlsread::convertWithLibreOffice(
        path, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), dir);
    ASSERT_FALSE(csv.isEmpty());
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    ASSERT_GE(lines.size(), 3);
    // Fields come as shown, so "1,234" is quoted for its comma. The closing comma is the empty
    // third column, needed because row 3 reaches column C.
    EXPECT_EQ(lines[0].trimmed(), QStringLiteral("工事名,\"1,234\","));
    EXPECT_EQ(lines[1].trimmed(), QStringLiteral(",\"¥10,500\","));
    EXPECT_EQ(lines[2].trimmed(), QStringLiteral(",,合　　計"));
}
