#pragma once

#include "platform/print/Canvas.h"

#include <QColor>

class TFrmQr0;
class TZMQRLabel;
class TQRShape;
class TQRImage;
class TQRLineGrid;
class TZMMeisaiGridEx;

// The drawing primitives of the report engine: layout measures (0.1 mm) into device pixels
// of the output surface, one component per call. While the report's run state (its Tag)
// is not 0, no primitive touches the surface.

// The nearest integer, halves away from zero.
int RoundHalfAway(double v);
// A measure in 0.1 mm as pixels at a resolution.
int TenthMmToPixelsX(int dpi, double tenthMm);
int TenthMmToPixelsY(int dpi, double tenthMm);

// Widens the surface's pen on devices of 180 dpi or more: widths 1, 2, 3 become the
// resolution div 90, 60, 40 (the horizontal resolution for vertical lines).
void ScalePenWidth(const TFrmQr0 &form, print::Canvas &canvas, bool horizontal);

// A figure: digits with the separators, sign, point and marks around them (an amount, a
// quantity, a date, a page number). A figure wider than its label's box is made smaller until
// it fits, whatever the shrink option says, so that no digit is ever cut off.
bool IsFigureText(const QString &text);

// Origin mode 1: x and y are pixels; otherwise 0.1 mm.
void DrawLabel(TFrmQr0 &form, print::Canvas &canvas, const TZMQRLabel &label, int originMode,
               double y, double x);
// Mode: units digit non-zero draws in the negative colour, tens digit 1 shrinks the font
// until the text fits.
void DrawDetailLabel(TFrmQr0 &form, print::Canvas &canvas, const TZMQRLabel &label,
                     const QColor &negativeColor, int mode, int originMode, double y, double x);
// Font sizes at which the text fits the label, measured at the printer's resolution.
int FitSingleLineFontSize(TFrmQr0 &form, const QString &text, const TZMQRLabel &label);
int FitMultiLineFontSize(TFrmQr0 &form, print::Canvas &canvas, const QString &text,
                         const TZMQRLabel &label);

void DrawShape(const TFrmQr0 &form, print::Canvas &canvas, const TQRShape &shape, double y,
               double x);
void DrawImage(const TFrmQr0 &form, print::Canvas &canvas, const TQRImage &image, double y,
               double x);
void DrawLineGrid(const TFrmQr0 &form, print::Canvas &canvas, const TQRLineGrid &grid, bool fill,
                  double y, double x);
// A detail grid on the page (rows spread evenly) and in a band (rows at exact fractions).
void DrawPageDetailGrid(const TFrmQr0 &form, print::Canvas &canvas, const TZMMeisaiGridEx &grid,
                        bool fill, double y, double x);
void DrawDetailGrid(const TFrmQr0 &form, print::Canvas &canvas, const TZMMeisaiGridEx &grid,
                    bool fill, double y, double x);
// Paints a grid's brush from `from` (0.1 mm from the page top) down.
void FillLineGridBackground(const TFrmQr0 &form, print::Canvas &canvas, const TQRLineGrid &grid,
                            double from, double y, double x);
void FillDetailGridBackground(const TFrmQr0 &form, print::Canvas &canvas,
                              const TZMMeisaiGridEx &grid, double from, double y, double x);
