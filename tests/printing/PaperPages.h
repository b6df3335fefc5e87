#pragma once

#include "platform/print/PainterCanvas.h"
#include "printing/ZMSys.h"

#include <QImage>
#include <QList>
#include <QPainter>

#include <algorithm>

// The pages of a print run as the printer's painter draws them, each on an image of the
// paper at `dpi` (install it with TFrmQr0::setPrintSurface): a page begins with the white
// fill of the whole page, as the report engine starts one.
namespace paper {

struct Sheet {
    explicit Sheet(QSize pixels) : paper(pixels, QImage::Format_RGB32)
    {
        paper.fill(Qt::white);
        painter.begin(&paper);
    }
    QImage paper;
    QPainter painter;
};

class Pages : private Sheet, public print::PainterCanvas {
public:
    // Paper of `widthMm` × `heightMm` at `dpi`.
    Pages(double widthMm, double heightMm, int dpi = 100)
        : Sheet(QSize(int(widthMm / 25.4 * dpi), int(heightMm / 25.4 * dpi))),
          PainterCanvas(&painter, dpi, dpi, paper.size())
    { }

    void fillRect(const print::Rect &rect) override
    {
        if (rect.left <= 0 && rect.top <= 0 && rect.right >= paper.width()
            && rect.bottom >= paper.height() && brush().style == print::BrushStyle::Solid
            && brush().color == Qt::white) {
            if (started_)
                done_.append(paper.copy());
            started_ = true;
        }
        PainterCanvas::fillRect(rect);
    }

    // Every page drawn, the last one included; call once the run is over.
    QList<QImage> finish()
    {
        painter.end();
        if (started_)
            done_.append(paper);
        return done_;
    }

    // A pixel of 0.1 mm from the paper's corner.
    int px(double tenthMm) const { return TenthMmToPixelsX(dpiX(), tenthMm); }

private:
    QList<QImage> done_;
    bool started_ = false;
};

inline bool inked(const QImage &page, int x, int y)
{
    return x >= 0 && y >= 0 && x < page.width() && y < page.height()
        && qGray(page.pixel(x, y)) < 160;
}

// Whether a vertical rule crosses the band of rows from top to bottom (pixels) within two
// pixels of x: every row of the band has ink there.
inline bool verticalRule(const QImage &page, int x, int top, int bottom)
{
    for (int y = top; y < bottom; ++y) {
        bool any = false;
        for (int dx = -2; dx <= 2 && !any; ++dx)
            any = inked(page, x + dx, y);
        if (!any)
            return false;
    }
    return top < bottom;
}

// Whether a horizontal rule runs from left to right (pixels) within two pixels of y.
inline bool horizontalRule(const QImage &page, int y, int left, int right)
{
    for (int x = left; x < right; ++x) {
        bool any = false;
        for (int dy = -2; dy <= 2 && !any; ++dy)
            any = inked(page, x, y + dy);
        if (!any)
            return false;
    }
    return left < right;
}

} // namespace paper
