#include "platform/print/ScaledCanvas.h"

#include <algorithm>
#include <cmath>

namespace print {
namespace {

// Rounded down, so that what fits the lower resolution never reaches past the target's paper.
int reduced(int dpi, double scale)
{
    return std::max(1, int(std::floor(dpi * std::clamp(scale, 0.01, 1.0))));
}

} // namespace

ScaledCanvas::ScaledCanvas(Canvas &target, double scale)
    : Canvas(reduced(target.dpiX(), scale), reduced(target.dpiY(), scale), target.pageSize()),
      target_(target)
{ }

void ScaledCanvas::takeTools()
{
    target_.setPen(pen());
    target_.setBrush(brush());
}

void ScaledCanvas::line(int x1, int y1, int x2, int y2)
{
    takeTools();
    target_.line(x1, y1, x2, y2);
}

void ScaledCanvas::fillRect(const Rect &rect)
{
    takeTools();
    target_.fillRect(rect);
}

void ScaledCanvas::rectangle(const Rect &rect)
{
    takeTools();
    target_.rectangle(rect);
}

void ScaledCanvas::ellipse(const Rect &rect)
{
    takeTools();
    target_.ellipse(rect);
}

void ScaledCanvas::image(const Rect &rect, const QImage &picture)
{
    target_.image(rect, picture);
}

void ScaledCanvas::setClip(const Rect &rect)
{
    target_.setClip(rect);
}

void ScaledCanvas::clearClip()
{
    target_.clearClip();
}

void ScaledCanvas::glyphs(int x, int y, const QString &text, const QList<int> &advances,
                          const Rect *clip)
{
    // The font's height is in pixels of this resolution, which are the target's pixels.
    takeTools();
    target_.setFont(font());
    target_.setCharExtra(charExtra());
    target_.drawGlyphs(x, y, text, advances, clip);
}

} // namespace print
