#pragma once

#include "platform/print/Canvas.h"

namespace print {

// A surface that draws onto another one at a lower resolution: a page laid out for this
// surface's resolution comes out on the other `scale` times its size, in the same proportions
// (fonts, pens and positions alike). A form designed for wider paper fits narrower paper so.
class ScaledCanvas : public Canvas {
public:
    // `scale` up to 1; the resolution is rounded down, so the page comes out no larger.
    ScaledCanvas(Canvas &target, double scale);

    int physicalOffsetX() const override { return target_.physicalOffsetX(); }
    int physicalOffsetY() const override { return target_.physicalOffsetY(); }
    bool isMetafile() const override { return target_.isMetafile(); }

    void line(int x1, int y1, int x2, int y2) override;
    void fillRect(const Rect &rect) override;
    void rectangle(const Rect &rect) override;
    void ellipse(const Rect &rect) override;
    void image(const Rect &rect, const QImage &picture) override;
    void setClip(const Rect &rect) override;
    void clearClip() override;

protected:
    void glyphs(int x, int y, const QString &text, const QList<int> &advances,
                const Rect *clip) override;

private:
    void takeTools();
    Canvas &target_;
};

} // namespace print
