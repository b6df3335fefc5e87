/*
 * Turns a layout's font into a drawing font, with the point size converted to pixels at the
 * surface's vertical resolution.
 */
#include "printing/QRComponents.h"

print::Font ReportFont::at(int dpiY, int points) const
{
    print::Font f;
    f.face = Name;
    f.height = print::pointsToPixels(points, dpiY);
    f.bold = bold();
    f.italic = italic();
    f.underline = underline();
    f.strikeOut = strikeOut();
    f.color = Color;
    return f;
}
