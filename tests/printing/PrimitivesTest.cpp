/*
 * Checks the drawing primitives of the printed reports and the grid components behind them, mostly
 * by reading the log of a RecordingCanvas, which notes drawing operations as text with their
 * coordinates. A test builds a label or grid, hands it to a Draw function with a form and a
 * canvas, and compares log entries with pixel positions worked out from 0.1 mm units. The form
 * matters in two ways: a Tag of 1 marks a cancelled run and suppresses drawing, and the shrinking
 * of text is measured on the form's own printer canvas. Positions on a default RecordingCanvas are
 * worked out at 600 dpi.
 */
#include "platform/print/PrinterList.h"
#include "platform/print/RecordingCanvas.h"
#include "printing/QRLineGrid.h"
#include "printing/ZMHiroiGrid.h"
#include "printing/ZMMeisaiGridEx.h"
#include "printing/ZMQRLabel.h"
#include "printing/ZMQr0.h"
#include "printing/ZMSys.h"
#include "support/CaseNames.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using print::RecordingCanvas;

// Halves move away from zero on both sides, so a negative offset is the mirror image of the
// positive one: 2.5 gives 3 and -2.5 gives -3, where rounding up would give -2.
TEST(Primitives, RoundHalfAwayAndMeasures)
{
    struct Case {
        double in;
        int out;
    };
    for (const Case c : {Case {2.5, 3}, Case {-2.5, -3}, Case {2.4, 2}, Case {-2.4, -2},
                         Case {0.5, 1}, Case {-0.5, -1}, Case {0, 0}})
        EXPECT_EQ(RoundHalfAway(c.in), c.out) << c.in;
    EXPECT_EQ(TenthMmToPixelsX(600, 100), 236); // 236.22
    // The resolution comes first and the length in 0.1 mm second: 96 * 100 / 254 = 37.8, hence 38.
    EXPECT_EQ(TenthMmToPixelsY(96, 100), 38);
    EXPECT_EQ(TenthMmToPixelsX(600, -100), -236);
    // The components' own conversions round halves to even.
    EXPECT_FLOAT_EQ(PixelsToMm(120, 96), 31.8f); // 31.75
    // 96 dpi over 100 mm is 377.95 pixels and over 80 mm 302.4. The same 378 and 302 are the
    // initial PixelWidth of the two grids in the Components tests below.
    EXPECT_EQ(MmToPixels(96, 100), 378);
    EXPECT_EQ(MmToPixels(96, 80), 302);
}

// One row of the pen table: the device resolution, the width set on the canvas and the width
// expected after ScalePenWidth.
struct PenCase {
    int dpi;
    int width;
    int scaled;
};

class PenScaling : public ::testing::TestWithParam<PenCase> { };

TEST_P(PenScaling, WidensPensOnFineDevices)
{
    const PenCase c = GetParam();
    TFrmQr0 form;
    RecordingCanvas canvas(c.dpi, c.dpi);
    print::Pen pen;
    pen.width = c.width;
    canvas.setPen(pen);
    ScalePenWidth(form, canvas, true);
    EXPECT_EQ(canvas.pen().width, c.scaled);
    // Never while the run is cancelled.
    form.Tag = 1;
    // The first call left a widened pen on the canvas, so the original is set again; otherwise an
    // untouched pen could not be told from one widened earlier.
    canvas.setPen(pen);
    ScalePenWidth(form, canvas, false);
    EXPECT_EQ(canvas.pen().width, c.width);
}

// The widened values agree with whole-number division of the resolution by 90, 60 and 40 for
// widths 1, 2 and 3: 600 gives 6, 10 and 15, 300 gives 3, and 180 at width 3 gives 4. Width 4
// keeps its value even at 600 dpi.
INSTANTIATE_TEST_SUITE_P(Table, PenScaling,
                         ::testing::Values(PenCase {600, 1, 6}, PenCase {600, 2, 10},
                                           PenCase {600, 3, 15}, PenCase {600, 4, 4},
                                           PenCase {300, 1, 3}, PenCase {180, 3, 4},
                                           PenCase {179, 1, 1}, PenCase {96, 1, 1}),
                         [](const auto &info) {
                             const auto &p = info.param;
                             return testsupport::caseName("Dpi", p.dpi, "Width", p.width);
                         });

struct NumberCase {
    const char *in;
    bool thousands;
    bool yen;
    const char *out;
};

class NumberTextTest : public ::testing::TestWithParam<NumberCase> { };

TEST_P(NumberTextTest, AddsSeparatorsAndTheYenMarkToNumbersOnly)
{
    const NumberCase c = GetParam();
    // The strings pass through fromUtf8 in both directions of the comparison because the yen sign
    // takes more than one byte in the table's literals.
    EXPECT_EQ(TZMQRLabel::NumberText(QString::fromUtf8(c.in), c.thousands, c.yen),
              QString::fromUtf8(c.out));
}

// The sign is left out of the grouping, so -123456 gets no comma straight after the minus, and
// digits behind the decimal point are not grouped. Text that is not a number, such as 12a45, a
// date or an empty string, comes back unchanged even with both options on.
INSTANTIATE_TEST_SUITE_P(Table, NumberTextTest,
                         ::testing::Values(NumberCase {"1234567", true, false, "1,234,567"},
                                           NumberCase {"-123456", true, false, "-123,456"},
                                           NumberCase {"1234.5", true, false, "1,234.5"},
                                           NumberCase {"12345.6", true, false, "12,345.6"},
                                           NumberCase {"123.45", true, false, "123.45"},
                                           NumberCase {"-1234", true, false, "-1,234"},
                                           NumberCase {"-123", true, false, "-123"},
                                           NumberCase {"123", true, false, "123"},
                                           NumberCase {"12345", true, true, "¥12,345"},
                                           NumberCase {"12a45", true, true, "12a45"},
                                           NumberCase {"", true, true, ""},
                                           NumberCase {"2026/12/14", true, false, "2026/12/14"}),
                         [](const auto &info) {
                             // Googletest needs unique names: 1234.5 and 123.45 have the same
                             // digits and flags, so the decimal point has to leave a trace in the
                             // name.
                             const auto &p = info.param;
                             return testsupport::caseName(p.in, p.thousands ? "Thousands" : "Plain",
                                                          p.yen ? "Yen" : "NoYen");
                         });

namespace {

// Builds the label the drawing tests start from, 10 mm from the left and 50 mm wide unless told
// otherwise, since the geometry is in 0.1 mm. An align of 0 is left, 1 right and 2 centred. Tests
// change single properties afterwards, and several expectations rest on the 10 point size set
// here.
TZMQRLabel label(const QString &caption, int align, double left = 100, double width = 500)
{
    TZMQRLabel l;
    l.Name = QStringLiteral("KPr21026");
    l.Caption = caption;
    l.Alignment = align;
    l.Left = left;
    l.Top = 0;
    l.Width = width;
    l.Height = 50;
    l.WordWrap = false;
    l.Font.Name = QStringLiteral("ＭＳ 明朝");
    l.Font.Size = 10;
    return l;
}

// The x of the first text drawn.
int textX(const QStringList &log)
{
    // An entry starts like "text 236,": the number begins at index 5 and ends before the first
    // comma, so its length is the comma's index less 5. Without a text entry the result is -1.
    for (const QString &line : log) {
        if (line.startsWith(QStringLiteral("text ")))
            return line.mid(5, line.indexOf(QLatin1Char(',')) - 5).toInt();
    }
    return -1;
}

} // namespace

TEST(DrawLabel, RightAlignedAutoWidthKeepsItsRightEdge)
{
    TFrmQr0 form;
    const int right = TenthMmToPixelsX(600, 100 + 500); // left + width
    // One digit and ten digits give very different text widths; the start moves left with the
    // width while start plus width stays at 1417, which is 600 * 600 / 254 rounded.
    for (const QString &text : {QStringLiteral("1"), QStringLiteral("1234567890")}) {
        RecordingCanvas canvas;
        TZMQRLabel l = label(text, 1);
        l.ZMuto = true;
        DrawLabel(form, canvas, l, 0, 0, 0);
        // textWidth depends on the font set on the canvas, so the label's font at 600 dpi is set
        // again rather than relying on what DrawLabel left there.
        canvas.setFont(l.Font.at(600));
        EXPECT_EQ(textX(canvas.log) + canvas.textWidth(text), right) << text.toStdString();
    }
}

TEST(DrawLabel, CharacterSpacingScalesFromTheScreenAndLinesBreakWithout)
{
    TFrmQr0 form;
    RecordingCanvas canvas;
    TZMQRLabel l = label(QStringLiteral("ab"), 0);
    // The conversion is 2 * 600 / 96 = 12.5, and the half is rounded away from zero.
    l.CharSpacing = 2; // 2 screen pixels: 12.5 at 600 dpi, 13
    DrawLabel(form, canvas, l, 0, 0, 0);
    canvas.setFont(l.Font.at(600));
    // The advances are measured without extra spacing, so that the 13 pixels added below are the
    // only difference from the log. The last character gets them too.
    canvas.setCharExtra(0);
    const QList<int> plain = canvas.advances(QStringLiteral("ab"));
    EXPECT_TRUE(
        canvas.log.last().contains(QStringLiteral("[%1 %2]").arg(plain[0] + 13).arg(plain[1] + 13)))
        << canvas.log.last().toStdString();

    RecordingCanvas lines;
    TZMQRLabel two = label(QStringLiteral("上段\r\n下段"), 0);
    two.CharSpacing = 2;
    // 20 mm leaves room for two lines of 10 point text; the 5 mm of the helper would hold just
    // one.
    two.Height = 200;
    DrawLabel(form, lines, two, 0, 0, 0);
    ASSERT_EQ(lines.log.size(), 2);
    EXPECT_TRUE(lines.log[0].contains(QStringLiteral("\"上段\"")));
    EXPECT_TRUE(lines.log[1].contains(QStringLiteral("\"下段\"")));
    lines.setFont(two.Font.at(600));
    lines.setCharExtra(0);
    // With a line break in the caption the logged advances equal the plain ones, although
    // CharSpacing is still 2.
    const QList<int> a = lines.advances(QStringLiteral("上段"));
    EXPECT_TRUE(lines.log[0].contains(QStringLiteral("[%1 %2]").arg(a[0]).arg(a[1])));
}

TEST(DrawLabel, ASolidLabelFillsItsRectangleUnderTheText)
{
    TFrmQr0 form;
    RecordingCanvas canvas;
    TZMQRLabel l = label(QStringLiteral("x"), 2);
    l.Transparent = false;
    DrawLabel(form, canvas, l, 0, 0, 0);
    ASSERT_EQ(canvas.log.size(), 2);
    // The four numbers are left, top, right and bottom, not width and height: 100, 0, 600 and 50
    // units at 600 dpi. Being the first of two entries, the fill lies under the text drawn after
    // it.
    EXPECT_TRUE(canvas.log[0].startsWith(QStringLiteral("fill 236,0,1417,118 brush(0,")));
}

TEST(DrawDetailLabel, ShrinksAnOverlongLineToTheFirstSizeThatFits)
{
    TFrmQr0 form;
    // The fit is measured on the form's printer canvas, so the printer is chosen before that
    // canvas is requested.
    form.Printer.name = print::pdfPrinterName();
    print::Canvas &printer = form.PrinterCanvas();
    TZMQRLabel l = label(QStringLiteral("工事名称が長すぎる品名"), 0);
    printer.setFont(l.Font.at(printer.dpiY()));
    // A label 30 % too narrow for the text at 10 points.
    l.Width = printer.textWidth(l.Caption) / 1.3 * 254.0 / printer.dpiX();
    const int fitted = FitSingleLineFontSize(form, l.Caption, l);
    EXPECT_LT(fitted, 10);
    EXPECT_GE(fitted, 3);
    printer.setFont(l.Font.at(printer.dpiY(), fitted));
    EXPECT_LE(printer.textWidth(l.Caption), TenthMmToPixelsX(printer.dpiX(), l.Width));
    // One point more must overflow. Together with the check before it this shows that the result
    // is the largest whole size that fits, not merely a small enough one.
    printer.setFont(l.Font.at(printer.dpiY(), fitted + 1));
    EXPECT_GT(printer.textWidth(l.Caption), TenthMmToPixelsX(printer.dpiX(), l.Width));

    // Never below 3 points.
    l.Width = 1;
    EXPECT_EQ(FitSingleLineFontSize(form, l.Caption, l), 3);

    // Drawn in the negative colour at the fitted size.
    printer.setFont(l.Font.at(printer.dpiY()));
    // The width was reduced to 1 above, so it is derived again from the text at 10 points: 1300
    // pixels at 254 dpi give 1300 / 1.3 * 254 / 254 = 1000 units.
    l.Width = printer.textWidth(l.Caption) / 1.3 * 254.0 / printer.dpiX();
    RecordingCanvas canvas;
    // Mode 11 shrinks like mode 10 and also uses the colour passed in: the caption is no number,
    // yet its font is expected in #ff0000.
    DrawDetailLabel(form, canvas, l, Qt::red, 11, 0, 0, 0);
    EXPECT_TRUE(canvas.log.last().contains(
        QStringLiteral("font(ＭＳ 明朝,%1,,#ff0000)").arg(print::pointsToPixels(fitted, 600))))
        << canvas.log.last().toStdString();
}

// A figure wider than its box is made smaller until it fits, on a header label as on a row
// label, with or without the shrink option, wrapped or not; a name too wide is still cut as
// the option says, and a figure that fits keeps its size.
struct FittingCase {
    const char *name;
    const char *caption;
    // Chooses the function under test: DrawDetailLabel for a row label, DrawLabel for a header
    // label. The mode has no effect on the latter.
    bool detail;
    int mode; // DrawDetailLabel's mode: 10 shrinks
    bool wrap;
    double width; // 0.1 mm
    int align;
    bool fits; // drawn whole inside the box it is drawn in
    bool smaller; // at a size below the label's
};

class FittingTest : public ::testing::TestWithParam<FittingCase> { };

TEST_P(FittingTest, AFigureIsNeverCutByItsBox)
{
    const FittingCase c = GetParam();
    TFrmQr0 form;
    form.Printer.name = print::pdfPrinterName();
    RecordingCanvas canvas;
    TZMQRLabel l = label(QString::fromUtf8(c.caption), c.align, 100, c.width);
    l.WordWrap = c.wrap;
    // Both options are on for names too, which pass through unchanged because they are not
    // numbers. The 13-digit figure grows to 18 characters with its yen mark and four commas, and
    // it is this longer text that has to fit.
    l.ThousandsSeparator = true;
    l.YenMark = true;
    if (c.detail)
        DrawDetailLabel(form, canvas, l, Qt::red, c.mode, 0, 0, 0);
    else
        DrawLabel(form, canvas, l, 0, 0, 0);
    // Captures, in order, the x of the text, the text itself, its list of advances, the font
    // height in pixels, and the left and right edges of the clip rectangle. The tests depend on
    // this layout of the log entry.
    static const QRegularExpression text(QStringLiteral(
        "^text ([-0-9]+),[-0-9]+ \"(.*)\" \\[([-0-9 ]*)\\] font\\([^,]*,([0-9]+),.* clip "
        "([-0-9]+),[-0-9]+,([-0-9]+),"));
    QString drawn;
    int left = 0, right = 0, boxLeft = 0, boxRight = 0, height = 0;
    for (const QString &line : canvas.log) {
        const QRegularExpressionMatch m = text.match(line);
        if (!m.hasMatch())
            continue;
        // A wrapped text may be logged in several pieces, so the pieces are joined, while
        // position, height and box keep the values of the last one.
        drawn += m.captured(2);
        left = m.captured(1).toInt();
        right = left;
        // The right edge is the start plus the sum of the advances: a start of 100 with [20 30]
        // ends at 150.
        for (const QString &a : m.captured(3).split(u' ', Qt::SkipEmptyParts))
            right += a.toInt();
        height = m.captured(4).toInt();
        boxLeft = m.captured(5).toInt();
        boxRight = m.captured(6).toInt();
    }
    // A text cut by its box is still logged whole, as the clip does the cutting. This check also
    // covers a log without a matching entry, where the zeros left in the variables would satisfy
    // the box comparison.
    EXPECT_EQ(drawn, l.numberText()) << canvas.log.join(u'\n').toStdString();
    EXPECT_EQ(left >= boxLeft && right <= boxRight, c.fits) << left << " " << right;
    EXPECT_EQ(height < print::pointsToPixels(10, 600), c.smaller) << height;
}

// Widths are in 0.1 mm, so 200 is a 20 mm box. The figures shrink whatever the mode, whereas the
// long name shrinks in mode 10 and is cut in mode 0. The hairline box of 0.3 mm is about 7 pixels
// wide.
INSTANTIATE_TEST_SUITE_P(
    Cases, FittingTest,
    ::testing::Values(
        FittingCase {"FigureInAHeader", "9876543210987", false, 0, false, 200, 1, true, true},
        FittingCase {"FigureInARow", "9876543210987", true, 0, false, 200, 1, true, true},
        FittingCase {"FigureWithTheOption", "9876543210987", true, 10, false, 200, 1, true, true},
        FittingCase {"WrappedFigure", "9876543210987", false, 0, true, 200, 1, true, true},
        FittingCase {"LeftAlignedFigure", "-9876543210987", true, 0, false, 200, 0, true, true},
        FittingCase {"CentredFigure", "1234567890", false, 0, false, 150, 2, true, true},
        FittingCase {"FigureThatFits", "1234567890", false, 0, false, 500, 1, true, false},
        FittingCase {"NameWithoutTheOption", "工事名称が長すぎる品名", true, 0, false, 200, 1,
                     false, false},
        FittingCase {"NameWithTheOption", "工事名称が長すぎる品名", true, 10, false, 200, 1, true,
                     true},
        // Too narrow at any size: whole, the box drawn in widened to hold it.
        FittingCase {"FigureInAHairlineBox", "9876543210987", false, 0, false, 3, 1, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DrawLineGrid, SpreadsRowsWithoutAccumulatingRounding)
{
    TFrmQr0 form;
    RecordingCanvas canvas(254, 254); // one pixel per 0.1 mm
    TQRLineGrid grid;
    grid.SetColCount(1);
    grid.SetRowCount(3);
    grid.Left = 0;
    grid.Top = 0;
    grid.Width = 200;
    grid.Height = 100;
    // With no fill and the four outer pens cleared, just the two rules between the three rows
    // reach the log, which is why its size can be checked exactly.
    grid.Brush.style = print::BrushStyle::Clear;
    for (print::Pen *p : {&grid.TopPen, &grid.LeftPen, &grid.RightPen, &grid.BottomPen})
        p->style = print::PenStyle::Clear;
    DrawLineGrid(form, canvas, grid, true, 0, 0);
    ASSERT_EQ(canvas.log.size(), 2);
    // The rules lie at 100 / 3 = 33.3 and 200 / 3 = 66.7, rounded separately to 33 and 67; adding
    // a rounded row height of 33 twice would give 66. The x range ends at 199, the width less one.
    EXPECT_TRUE(canvas.log[0].startsWith(QStringLiteral("line 0,33-199,33")));
    EXPECT_TRUE(canvas.log[1].startsWith(QStringLiteral("line 0,67-199,67")));
    // At 254 dpi a width-1 pen is widened to 254 div 90.
    EXPECT_TRUE(canvas.log[0].contains(QStringLiteral("pen(0,2,")));
}

TEST(DrawLineGrid, ClipBottomCutsTheGridAndClipTopAboveChangesNothing)
{
    TFrmQr0 form;
    RecordingCanvas canvas(254, 254);
    TQRLineGrid grid;
    grid.SetColCount(1);
    grid.SetRowCount(1);
    grid.Top = 100;
    grid.Width = 50;
    grid.Height = 100;
    // The grid spans 100 to 200. A ClipTop of 50 lies above it and leaves the top rule at 100,
    // while a ClipBottom of 150 falls inside and moves the bottom rule up to 150.
    grid.ClipTop = 50;
    grid.ClipBottom = 150;
    DrawLineGrid(form, canvas, grid, false, 0, 0);
    EXPECT_TRUE(canvas.log.contains(QStringLiteral("line 0,150-49,150 pen(0,2,#000000)")))
        << canvas.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(canvas.log.contains(QStringLiteral("line 0,100-49,100 pen(0,2,#000000)")));
}

TEST(DrawDetailGrid, BandGridsPlaceRowsAtExactFractionsAndColumnsByWidth)
{
    TFrmQr0 form;
    RecordingCanvas canvas(254, 254);
    TZMMeisaiGridEx grid;
    grid.SetColCount(3);
    grid.SetColumnWidth(0, 30);
    grid.SetColumnWidth(1, 50);
    grid.SetRowCount(3);
    grid.Size.Width = 200;
    grid.Size.Height = 100;
    grid.Brush.style = print::BrushStyle::Clear;
    DrawDetailGrid(form, canvas, grid, true, 0, 0);
    // Row rules come first in the log, then column rules at the running sum of the widths, 30 and
    // 30 + 50 = 80. Unlike in DrawLineGrid, the rules run to the full 200 and 100, not one pixel
    // short.
    EXPECT_TRUE(canvas.log[0].startsWith(QStringLiteral("line 0,33-200,33")));
    EXPECT_TRUE(canvas.log[1].startsWith(QStringLiteral("line 0,67-200,67")));
    EXPECT_TRUE(canvas.log[2].startsWith(QStringLiteral("line 30,0-30,100")));
    EXPECT_TRUE(canvas.log[3].startsWith(QStringLiteral("line 80,0-80,100")));
}

TEST(Primitives, ACancelledRunLeavesTheCanvasAlone)
{
    TFrmQr0 form;
    form.Tag = 1;
    RecordingCanvas canvas;
    TZMQRLabel l = label(QStringLiteral("x"), 0);
    DrawLabel(form, canvas, l, 0, 0, 0);
    DrawDetailLabel(form, canvas, l, Qt::red, 11, 0, 0, 0);
    TQRShape shape;
    DrawShape(form, canvas, shape, 0, 0);
    TQRLineGrid grid;
    DrawLineGrid(form, canvas, grid, true, 0, 0);
    TZMMeisaiGridEx detail;
    DrawPageDetailGrid(form, canvas, detail, true, 0, 0);
    DrawDetailGrid(form, canvas, detail, true, 0, 0);
    FillLineGridBackground(form, canvas, grid, 0, 0, 0);
    EXPECT_TRUE(canvas.log.isEmpty());
    // An empty log is not enough: a primitive that set its font before checking the cancelled
    // state would draw nothing and still change the canvas.
    EXPECT_EQ(canvas.font(), print::Font());
}

TEST(Components, GridColumnCountsAndWidths)
{
    TQRLineGrid ruled;
    // Column counts are held between 1 and 20, and row counts are raised to at least 1, so zero
    // and negative input still leave a usable grid.
    ruled.SetColCount(25);
    EXPECT_EQ(ruled.ColCount(), 20);
    ruled.SetColCount(0);
    EXPECT_EQ(ruled.ColCount(), 1);
    EXPECT_TRUE(ruled.ColPixels().isEmpty());
    ruled.SetRowCount(-3);
    EXPECT_EQ(ruled.RowCount(), 1);

    TZMMeisaiGridEx detail;
    EXPECT_EQ(detail.PixelWidth, 378);
    // An index outside the columns reads as width 0 instead of failing, below zero as well as past
    // the end.
    EXPECT_DOUBLE_EQ(detail.GetColumnWidth(5), 0);
    EXPECT_DOUBLE_EQ(detail.GetColumnWidth(-1), 0);
    detail.SetColumnWidth(7, 99); // past the records: nothing
    EXPECT_EQ(detail.PixelWidth, 378);
    detail.SetColumnWidth(0, 33);
    detail.SetColCount(0);
    EXPECT_EQ(detail.ColCount(), 1);
    // Column 0 keeps its 33 through the drop to one column and back, while the columns added again
    // have the width 20.
    detail.SetColCount(3);
    EXPECT_DOUBLE_EQ(detail.GetColumnWidth(0), 33);
    EXPECT_DOUBLE_EQ(detail.GetColumnWidth(2), 20);
    EXPECT_DOUBLE_EQ(detail.GetColumnWidth(1), 20);
    const int before = detail.PixelWidth;
    detail.SetColCount(2);
    EXPECT_EQ(detail.PixelWidth, before); // lowering keeps the width
}

TEST(Components, TakeOffGridColumnsComeInPairs)
{
    TZMHiroiGrid grid;
    EXPECT_EQ(grid.ColCount(), 4);
    EXPECT_EQ(grid.PixelWidth, 302);
    grid.SetColCount(6);
    // Setting one odd column sets its counterparts 1, 3 and 5 together; the even columns keep
    // their own width.
    grid.SetColumnWidth(3, 15.0);
    for (int i : {1, 3, 5})
        EXPECT_DOUBLE_EQ(grid.GetColumnWidth(i), 15.0) << i;
    EXPECT_DOUBLE_EQ(grid.GetColumnWidth(2), 20.0);
    TZMHiroiGrid pairs;
    // Here the width is set before the grid grows: three pairs make six columns, and the new
    // column 5 takes the 7.0 from the odd ones, the new column 4 the 20.0 from the even ones.
    pairs.SetColumnWidth(1, 7.0);
    pairs.SetHColCount(3);
    EXPECT_EQ(pairs.ColCount(), 6);
    EXPECT_DOUBLE_EQ(pairs.GetColumnWidth(5), 7.0);
    EXPECT_DOUBLE_EQ(pairs.GetColumnWidth(4), 20.0);
}
