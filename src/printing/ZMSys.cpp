/*
 * Draws the parts of a report form (labels, shapes, pictures, grids and grid backgrounds) on a
 * canvas, turning layout measures in tenths of a millimetre into device pixels. Every drawing
 * function does nothing while the form's Tag is not 0. Positions go through the same conversion
 * and then lose the canvas's physical offset. Text that must shrink is measured on the form's
 * printer canvas, so a preview uses the size that will print. The form's FittedFontSize carries a
 * fitted size from one label to its "B" companion, so the main label has to be drawn first.
 */
#include "printing/ZMSys.h"

#include "printing/QRLineGrid.h"
#include "printing/ZMMeisaiGridEx.h"
#include "printing/ZMQRLabel.h"
#include "printing/ZMQr0.h"

#include <cmath>

using print::Canvas;
using print::Rect;

// The int cast cuts toward zero, so half is added away from zero first: 2.5 gives 3 and -2.5 gives
// -3.
int RoundHalfAway(double v)
{
    return v >= 0 ? int(v + 0.5) : int(v - 0.5);
}

// An inch is 254 tenths of a millimetre, so 100 (10 mm) at 600 dpi is 60000 / 254 = 236.2, which
// gives 236 pixels.
int TenthMmToPixelsX(int dpi, double tenthMm)
{
    return RoundHalfAway(tenthMm * dpi / 254.0);
}

int TenthMmToPixelsY(int dpi, double tenthMm)
{
    return RoundHalfAway(tenthMm * dpi / 254.0);
}

// At least one digit is required, so an empty text or a bare "-" is no figure. Dates and times
// such as "12:30" pass as well, since "/" and ":" are in the list. A line break is not in it, so a
// text of several lines is never a figure.
bool IsFigureText(const QString &text)
{
    bool digit = false;
    for (const QChar c : text) {
        if (c.isDigit())
            digit = true;
        else if (!QStringView(u" ,.-+%/:()\\\u00A5\u3000").contains(c))
            return false;
    }
    return digit;
}

// Works on the pen the canvas holds now, so the pen must be set before the call, and the call made
// once per pen: at 180 dpi width 1 becomes 2, which a second call would turn into 3. `horizontal`
// names the resolution used, not the direction of the line.
void ScalePenWidth(const TFrmQr0 &form, Canvas &canvas, bool horizontal)
{
    const int dpi = horizontal ? canvas.dpiX() : canvas.dpiY();
    if (dpi < 180 || form.Tag != 0)
        return;
    print::Pen pen = canvas.pen();
    // At 600 dpi the widths 1, 2 and 3 become 6, 10 and 15 pixels; other widths stay as they are.
    switch (pen.width) {
    case 1:
        pen.width = dpi / 90;
        break;
    case 2:
        pen.width = dpi / 60;
        break;
    case 3:
        pen.width = dpi / 40;
        break;
    default:
        return;
    }
    canvas.setPen(pen);
}

namespace {

int px(const Canvas &c, double v)
{
    return TenthMmToPixelsX(c.dpiX(), v);
}

int py(const Canvas &c, double v)
{
    return TenthMmToPixelsY(c.dpiY(), v);
}

// Puts the default pen back, so that a scaled pen does not carry over into the next drawing.
void resetPen(Canvas &canvas)
{
    canvas.setPen(print::Pen());
}

// Draws a line in a pen, scaled for the device; a clear pen draws nothing.
void ruled(const TFrmQr0 &form, Canvas &canvas, const print::Pen &pen, bool horizontalRes, int x1,
           int y1, int x2, int y2)
{
    if (pen.style == print::PenStyle::Clear)
        return;
    // The pen is set anew for each line, so scaling starts from the layout's width and not from
    // one already scaled.
    canvas.setPen(pen);
    ScalePenWidth(form, canvas, horizontalRes);
    canvas.line(x1, y1, x2, y2);
}

// Item labels have eight characters ("KPr", two digits, a three-digit code), so a companion's
// letter is the ninth. The size test keeps the index within shorter names.
bool isCompanionB(const TZMQRLabel &label)
{
    return label.Name.size() > 8 && label.Name[8] == QLatin1Char('B');
}

// The size, from `size` down, at which a figure fits the label's width both on the printer
// (where fonts are fitted, so that the preview shows what prints) and on the surface drawn
// on, whose rounded character widths may add a little; 1 point at the least.
int fitFigure(TFrmQr0 &form, Canvas &canvas, const QString &text, const TZMQRLabel &label, int size,
              int width)
{
    Canvas &printer = form.PrinterCanvas();
    const int printerWidth = TenthMmToPixelsX(printer.dpiX(), label.Width);
    // CharSpacing counts screen pixels and is scaled to the printer: 1 at 96 dpi becomes 6 at 600
    // dpi. A ScreenDpi of 0 means no spacing and avoids a division by zero.
    const int printerExtra = form.ScreenDpi == 0
        ? 0
        : RoundHalfAway(double(printer.dpiX()) * label.CharSpacing / form.ScreenDpi);
    // Spacing and font are saved before the trials change them. The canvas spacing is put back
    // after the printer's is cleared, so the order holds even if both are the same canvas.
    const int extra = canvas.charExtra();
    const print::Font drawn = canvas.font();
    printer.setCharExtra(printerExtra);
    const auto fits = [&](int s) {
        printer.setFont(label.Font.at(printer.dpiY(), s));
        canvas.setFont(label.Font.at(canvas.dpiY(), s));
        return printer.textWidth(text) <= printerWidth && canvas.textWidth(text) <= width;
    };
    // Size 1 is returned without a test, so the caller still has to deal with a figure that is too
    // wide at that size.
    while (size > 1 && !fits(size))
        --size;
    printer.setCharExtra(0);
    canvas.setCharExtra(extra);
    canvas.setFont(drawn);
    return size;
}

// Common path of DrawLabel and DrawDetailLabel. For a detail label the last digit of `mode`, if
// not 0, selects the negative colour, and a tens digit of 1 allows shrinking: 10 only shrinks, 11
// does both. Without `detail` the mode has no effect.
void drawLabel(TFrmQr0 &form, Canvas &canvas, const TZMQRLabel &label, bool detail,
               const QColor &negativeColor, int mode, int originMode, double y, double x)
{
    if (form.Tag != 0)
        return;
    const bool negative = detail && mode % 10 != 0;
    const bool shrink = detail && (mode / 10) % 10 == 1 && !label.ZMuto;
    print::Font font = label.Font.at(canvas.dpiY());
    if (negative)
        font.color = negativeColor;
    canvas.setFont(font);

    Rect r;
    // With originMode 1, x and y are already device pixels and are added after the conversion.
    // Otherwise they are tenths of a millimetre and are added to the label's position before it,
    // so the sum is rounded only once.
    if (originMode == 1) {
        r.left = int(x) + px(canvas, label.Left) - canvas.physicalOffsetX();
        r.top = int(y) + py(canvas, label.Top) - canvas.physicalOffsetY();
    } else {
        r.left = px(canvas, label.Left + x) - canvas.physicalOffsetX();
        r.top = py(canvas, label.Top + y) - canvas.physicalOffsetY();
    }
    r.right = r.left + px(canvas, label.Width);
    r.bottom = r.top + py(canvas, label.Height);

    const int spacing = form.ScreenDpi == 0
        ? 0
        : RoundHalfAway(double(canvas.dpiX()) * label.CharSpacing / form.ScreenDpi);
    // Spacing and font must be set before the text is measured below, since both change its width.
    canvas.setCharExtra(spacing);
    print::Brush brush;
    brush.style = label.Transparent ? print::BrushStyle::Clear : print::BrushStyle::Solid;
    canvas.setBrush(brush);

    const QString text = label.numberText();
    // The box takes the size of the text, and the alignment decides which point stays put. For a
    // centred box 100 wide and a text 140 wide, the shift is 20, so it grows by 20 on each side; a
    // narrower text gives a negative shift and moves the box inwards.
    if (label.ZMuto) {
        const int oldRight = r.right;
        r.right = r.left + canvas.textWidth(text);
        r.bottom = r.top + canvas.textHeight();
        if (label.Alignment == 1) {
            const int shift = oldRight - r.right;
            r.left += shift;
            r.right += shift;
        } else if (label.Alignment == 2) {
            const int shift = (r.right - oldRight) / 2;
            r.left -= shift;
            r.right -= shift;
        }
    }
    // Leaves four more pixels below the text for the underline.
    if (font.underline)
        r.bottom += 4;

    // Small fitted Japanese fixed-pitch faces run one pixel tighter in the preview pages.
    auto tighten = [&](int fitted) {
        // Answers whether it changed the spacing, so that the caller can put the label's own
        // spacing back after drawing.
        if (fitted != label.Font.Size && canvas.isMetafile() && fitted <= 8
            && (label.Font.Name == QStringLiteral("ＭＳ 明朝")
                || label.Font.Name == QStringLiteral("ＭＳ ゴシック"))) {
            canvas.setCharExtra(-1);
            return true;
        }
        return false;
    };

    const unsigned align = label.Alignment == 1 ? print::DtRight
        : label.Alignment == 2                  ? print::DtCenter
                                                : print::DtLeft;
    // A figure wider than its box is drawn on one line, made smaller until it fits, whatever
    // the shrink option says: a cut figure would show another amount.
    const bool figure = !label.ZMuto && IsFigureText(text);
    const bool figureTooWide = figure && canvas.textWidth(text) > r.width();
    if ((text.contains(QStringLiteral("\r\n")) || label.WordWrap) && !figureTooWide) {
        if (canvas.charExtra() != 0)
            canvas.setCharExtra(0);
        unsigned format = align | print::DtNoPrefix;
        if (label.WordWrap)
            format |= print::DtWordBreak;
        bool tightened = false;
        // FitMultiLineFontSize sets the fitted font on the canvas itself and keeps the colour, so
        // no font is set here, unlike in the single-line path.
        if (shrink)
            tightened = tighten(FitMultiLineFontSize(form, canvas, text, label));
        canvas.drawText(r, text, format);
        if (tightened)
            canvas.setCharExtra(spacing);
        return;
    }
    bool tightened = false;
    int size = label.Font.Size;
    if (shrink)
        size = FitSingleLineFontSize(form, text, label);
    // Starts from the size the shrink option has reached, so it can only make the figure smaller
    // still.
    if (figure)
        size = fitFigure(form, canvas, text, label, size, r.width());
    if (size != label.Font.Size) {
        print::Font fitted = label.Font.at(canvas.dpiY(), size);
        // The font made from the label has the label's own colour, so the negative colour must be
        // carried over.
        fitted.color = font.color;
        canvas.setFont(fitted);
    }
    if (shrink || figure)
        tightened = tighten(size);
    // Measured after the font and spacing are final, because right and centre alignment place the
    // text by this width.
    const int w = canvas.textWidth(text);
    // Even the smallest size too wide (a box narrower than a few characters): the figure
    // reaches out of its box rather than losing digits.
    if (figure && w > r.width()) {
        // The box grows on the side away from the alignment. A centred figure 27 wide in a box of
        // 20 has 7 too many: 3 go to the left and 4 to the right, so the odd pixel is not lost.
        const int more = w - r.width();
        if (label.Alignment == 1) {
            r.left -= more;
        } else if (label.Alignment == 2) {
            r.left -= more / 2;
            r.right += more - more / 2;
        } else {
            r.right += more;
        }
    }
    int tx = r.left;
    if (label.Alignment == 1)
        tx = r.right - w;
    else if (label.Alignment == 2)
        tx = (r.left + r.right - w) / 2;
    canvas.textRect(r, tx, r.top, text);
    if (tightened)
        canvas.setCharExtra(spacing);
}

} // namespace

// Draws with the label's own colour and without the shrink option; only figures that are too wide
// are made smaller.
void DrawLabel(TFrmQr0 &form, Canvas &canvas, const TZMQRLabel &label, int originMode, double y,
               double x)
{
    drawLabel(form, canvas, label, false, QColor(), 0, originMode, y, x);
}

void DrawDetailLabel(TFrmQr0 &form, Canvas &canvas, const TZMQRLabel &label,
                     const QColor &negativeColor, int mode, int originMode, double y, double x)
{
    drawLabel(form, canvas, label, true, negativeColor, mode, originMode, y, x);
}

// Measures on the printer without extra spacing and leaves the result in FittedFontSize. A "B"
// companion is not measured but takes that size, so both parts of a split number match.
int FitSingleLineFontSize(TFrmQr0 &form, const QString &text, const TZMQRLabel &label)
{
    if (isCompanionB(label))
        return form.FittedFontSize;
    Canvas &printer = form.PrinterCanvas();
    int size = label.Font.Size;
    printer.setCharExtra(0);
    printer.setFont(label.Font.at(printer.dpiY(), size));
    const int width = TenthMmToPixelsX(printer.dpiX(), label.Width);
    // The last size tested is 4, so 3 is the smallest result of shrinking, even if the text is
    // still too wide.
    while (size >= 4 && printer.textWidth(text) > width) {
        --size;
        printer.setFont(label.Font.at(printer.dpiY(), size));
    }
    form.FittedFontSize = size;
    return size;
}

// Finds the largest size, from the label's own down to 1, at which the whole text fits the box in
// width and height on the printer. It then sets that font on the drawing canvas and stores the
// size for a "B" companion, which takes it over unmeasured.
int FitMultiLineFontSize(TFrmQr0 &form, Canvas &canvas, const QString &text,
                         const TZMQRLabel &label)
{
    auto applyToCanvas = [&](int size) {
        print::Font f = label.Font.at(canvas.dpiY(), size);
        // The canvas font may carry the negative colour, which the label's font does not know.
        f.color = canvas.font().color;
        canvas.setFont(f);
    };
    if (isCompanionB(label)) {
        applyToCanvas(form.FittedFontSize);
        return form.FittedFontSize;
    }
    Canvas &printer = form.PrinterCanvas();
    const Rect box {0, 0, TenthMmToPixelsX(printer.dpiX(), label.Width),
                    TenthMmToPixelsY(printer.dpiY(), label.Height)};
    // DtCalcRect makes drawText only work out the rectangle the text needs. The other flags must
    // match the way the text is drawn, or the lines would break differently.
    unsigned format = print::DtNoPrefix | print::DtCalcRect
        | (label.Alignment == 1       ? print::DtRight
               : label.Alignment == 2 ? print::DtCenter
                                      : print::DtLeft);
    if (label.WordWrap)
        format |= print::DtWordBreak;
    else if (!text.contains(QStringLiteral("\r\n")))
        format |= print::DtSingleLine;
    printer.setCharExtra(0);
    auto measure = [&](int s) {
        print::Font f = label.Font.at(printer.dpiY(), s);
        // The height is worked out from the horizontal resolution and cut to whole pixels: size 10
        // at 600 dpi gives 83.
        f.height = int(double(printer.dpiX()) * s / 72.0);
        printer.setFont(f);
        return printer.drawText(box, text, format);
    };
    int s = label.Font.Size;
    Rect need = measure(s);
    while (s > 1 && (need.width() > box.width() || need.height() > box.height())) {
        need = measure(s - 1);
        --s;
    }
    form.FittedFontSize = s;
    applyToCanvas(s);
    return s;
}

// Shape selects the form: 0 a rectangle, 1 an ellipse, 2 a line on the left, 3 on the top, 4 on
// top and bottom, 5 on left and right. Other values draw nothing.
void DrawShape(const TFrmQr0 &form, Canvas &canvas, const TQRShape &shape, double y, double x)
{
    if (form.Tag != 0)
        return;
    Rect r;
    r.left = px(canvas, shape.Left + x) - canvas.physicalOffsetX();
    r.top = py(canvas, shape.Top + y) - canvas.physicalOffsetY();
    r.right = r.left + px(canvas, shape.Width);
    r.bottom = r.top + py(canvas, shape.Height);
    canvas.setPen(shape.Pen);
    canvas.setBrush(shape.Brush);
    ScalePenWidth(form, canvas, true);
    const bool pen = shape.Pen.style != print::PenStyle::Clear;
    switch (shape.Shape) {
    case 1:
        canvas.ellipse(r);
        break;
    case 0:
        // The area is filled first so that the outline lies on top of it. With a clear pen the
        // fill remains and the four lines are left out.
        canvas.fillRect(r);
        if (pen) {
            canvas.line(r.left, r.top, r.right, r.top);
            canvas.line(r.right, r.top, r.right, r.bottom);
            canvas.line(r.right, r.bottom, r.left, r.bottom);
            canvas.line(r.left, r.bottom, r.left, r.top);
        }
        break;
    default:
        if (!pen)
            break;
        if (shape.Shape == 2 || shape.Shape == 5)
            canvas.line(r.left, r.top, r.left, r.bottom);
        if (shape.Shape == 3 || shape.Shape == 4)
            canvas.line(r.left, r.top, r.right, r.top);
        if (shape.Shape == 4)
            canvas.line(r.left, r.bottom, r.right, r.bottom);
        if (shape.Shape == 5)
            canvas.line(r.right, r.top, r.right, r.bottom);
        break;
    }
    resetPen(canvas);
}

// An image component without a picture leaves the canvas untouched.
void DrawImage(const TFrmQr0 &form, Canvas &canvas, const TQRImage &image, double y, double x)
{
    if (form.Tag != 0 || image.Picture.isNull())
        return;
    Rect r;
    r.left = px(canvas, image.Left + x) - canvas.physicalOffsetX();
    r.top = py(canvas, image.Top + y) - canvas.physicalOffsetY();
    r.right = r.left + px(canvas, image.Width);
    r.bottom = r.top + py(canvas, image.Height);
    canvas.image(r, image.Picture);
}

namespace {

// Draws the four borders only, no row lines. Callers run it last, so the borders cover the ends of
// the inner lines. Horizontal lines take their thickness from the vertical resolution and vertical
// lines from the horizontal one. The pen is reset for whatever is drawn next.
void drawRowsAndBorders(const TFrmQr0 &form, Canvas &canvas, const Rect &r, const print::Pen &top,
                        const print::Pen &left, const print::Pen &right, const print::Pen &bottom)
{
    ruled(form, canvas, top, false, r.left, r.top, r.right, r.top);
    ruled(form, canvas, left, true, r.left, r.top, r.left, r.bottom);
    ruled(form, canvas, right, true, r.right, r.top, r.right, r.bottom);
    ruled(form, canvas, bottom, false, r.left, r.bottom, r.right, r.bottom);
    resetPen(canvas);
}

// The brush is set on the canvas even when it is clear and nothing is filled.
void fillBox(Canvas &canvas, const print::Brush &brush, const Rect &r)
{
    canvas.setBrush(brush);
    if (brush.style != print::BrushStyle::Clear)
        canvas.fillRect(r);
}

// Each row line divides the height still left by the rows still to come, so rounding
// never accumulates; `halfAway` chooses the rounding of each step.
void evenRows(const TFrmQr0 &form, Canvas &canvas, const print::Pen &pen, const Rect &r, int rows,
              bool halfAway)
{
    if (rows < 2)
        return;
    int y = r.top;
    for (int i = 1; i <= rows - 1; ++i) {
        const double step = double(r.bottom - y) / (rows - i + 1);
        // The two roundings differ only at exact halves: a height of 5 in two rows has a step of
        // 2.5, which puts the line at 3 with halfAway and at 2 with nearbyint in its default mode.
        y += halfAway ? RoundHalfAway(step) : int(std::nearbyint(step));
        if (y > r.bottom)
            break;
        ruled(form, canvas, pen, false, r.left, y, r.right, y);
    }
}

// Adds up the widths in tenths of a millimetre and converts the sum, so rounding errors do not
// build up from column to column. The last column gets no line here, because the right border
// closes it.
void detailColumns(const TFrmQr0 &form, Canvas &canvas, const TZMMeisaiGridEx &grid, const Rect &r)
{
    double sum = 0;
    for (int i = 0; i <= grid.ColCount() - 2; ++i) {
        sum += grid.GetColumnWidth(i);
        const int x = r.left + px(canvas, sum);
        if (x > r.right)
            break;
        ruled(form, canvas, grid.VerPen, true, x, r.top, x, r.bottom);
    }
}

} // namespace

// Draws in the order fill, rows, columns, borders, so that lines stay visible over the fill.
void DrawLineGrid(const TFrmQr0 &form, Canvas &canvas, const TQRLineGrid &grid, bool fill, double y,
                  double x)
{
    if (form.Tag != 0)
        return;
    Rect r;
    r.left = px(canvas, x + grid.Left) - canvas.physicalOffsetX();
    r.top = py(canvas, y + std::max(grid.Top, grid.ClipTop)) - canvas.physicalOffsetY();
    r.right = r.left + px(canvas, grid.Width) - 1;
    // A ClipBottom of 0 means no limit. A clipped grid keeps its number of rows, which then share
    // the smaller height.
    if (grid.ClipBottom != 0 && grid.ClipBottom < grid.Top + grid.Height)
        r.bottom = py(canvas, grid.ClipBottom) - canvas.physicalOffsetY();
    else
        r.bottom = r.top + py(canvas, grid.Height);
    if (fill)
        fillBox(canvas, grid.Brush, r);
    else
        canvas.setBrush(grid.Brush);
    evenRows(form, canvas, grid.HorPen, r, grid.RowCount(), false);
    for (int i = 0; i <= grid.ColCount() - 2; ++i) {
        // GetColTenthMm(i) is used directly as the distance from the left edge, while
        // detailColumns adds up single widths.
        const int cx = r.left + px(canvas, grid.GetColTenthMm(i));
        if (cx > r.right)
            break;
        ruled(form, canvas, grid.VerPen, true, cx, r.top, cx, r.bottom);
    }
    drawRowsAndBorders(form, canvas, r, grid.TopPen, grid.LeftPen, grid.RightPen, grid.BottomPen);
}

// Spaces its rows with evenRows, rounding halves away from zero, and ends one pixel short of the
// full width; DrawDetailGrid does neither.
void DrawPageDetailGrid(const TFrmQr0 &form, Canvas &canvas, const TZMMeisaiGridEx &grid, bool fill,
                        double y, double x)
{
    if (form.Tag != 0)
        return;
    Rect r;
    r.left = px(canvas, x + grid.Size.Left) - canvas.physicalOffsetX();
    r.top = py(canvas, y + grid.Size.Top) - canvas.physicalOffsetY();
    r.right = r.left + px(canvas, grid.Size.Width) - 1;
    r.bottom = r.top + py(canvas, grid.Size.Height);
    if (fill)
        fillBox(canvas, grid.Brush, r);
    evenRows(form, canvas, grid.HorPen, r, grid.RowCount(), true);
    detailColumns(form, canvas, grid, r);
    drawRowsAndBorders(form, canvas, r, grid.TopPen, grid.LeftPen, grid.RightPen, grid.BottomPen);
}

void DrawDetailGrid(const TFrmQr0 &form, Canvas &canvas, const TZMMeisaiGridEx &grid, bool fill,
                    double y, double x)
{
    if (form.Tag != 0)
        return;
    Rect r;
    r.left = px(canvas, x + grid.Size.Left) - canvas.physicalOffsetX();
    r.top = py(canvas, y + grid.Size.Top) - canvas.physicalOffsetY();
    r.right = r.left + px(canvas, grid.Size.Width);
    r.bottom = r.top + py(canvas, grid.Size.Height);
    if (fill)
        fillBox(canvas, grid.Brush, r);
    const int rows = grid.RowCount();
    for (int i = 1; i <= rows - 1; ++i) {
        const int ly = r.top + py(canvas, double(i) / rows * grid.Size.Height);
        ruled(form, canvas, grid.HorPen, false, r.left, ly, r.right, ly);
    }
    detailColumns(form, canvas, grid, r);
    drawRowsAndBorders(form, canvas, r, grid.TopPen, grid.LeftPen, grid.RightPen, grid.BottomPen);
}

namespace {

void fillBackground(const TFrmQr0 &form, Canvas &canvas, const print::Brush &brush, double left,
                    double top, double width, double height, double from, double y, double x)
{
    if (form.Tag != 0)
        return;
    Rect r;
    r.left = px(canvas, left + x) - canvas.physicalOffsetX();
    r.right = r.left + px(canvas, width) - 1;
    // The fill starts at the lower of the grid's top and `from`: with y + top at 500 and `from` at
    // 600 it begins at 600.
    r.top = std::max(py(canvas, top + y) - canvas.physicalOffsetY(),
                     py(canvas, from) - canvas.physicalOffsetY());
    r.bottom = r.top + py(canvas, height);
    fillBox(canvas, brush, r);
}

} // namespace

// Fills the ground without any lines. It uses the grid's own frame and `from`; ClipTop and
// ClipBottom play no part.
void FillLineGridBackground(const TFrmQr0 &form, Canvas &canvas, const TQRLineGrid &grid,
                            double from, double y, double x)
{
    fillBackground(form, canvas, grid.Brush, grid.Left, grid.Top, grid.Width, grid.Height, from, y,
                   x);
}

void FillDetailGridBackground(const TFrmQr0 &form, Canvas &canvas, const TZMMeisaiGridEx &grid,
                              double from, double y, double x)
{
    fillBackground(form, canvas, grid.Brush, grid.Size.Left, grid.Size.Top, grid.Size.Width,
                   grid.Size.Height, from, y, x);
}
