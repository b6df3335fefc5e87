#pragma once

#include "platform/print/Canvas.h"

#include <QColor>
#include <QFont>
#include <QRawFont>

#include <optional>

class QPainter;

namespace print {

// The surface over a QPainter: the printer's pages (CUPS printers and PDF files) and the
// preview's page images. The painter may carry a scale (the preview's zoom); the canvas
// draws in the device pixels of the page it was given.
class PainterCanvas : public Canvas {
public:
    PainterCanvas(QPainter *painter, int dpiX, int dpiY, QSize pageSize);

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
    void applyPen();
    void applyBrush();
    // Clips the painter to the clip rectangle only when what is drawn next reaches beyond it:
    // the result is the same, and a page file does not grow by a clip path at every change.
    void clipFor(const Rect &bounds);
    // Draws a solid level or upright line cut at its ends to the clip rectangle, without
    // clipping the painter; false when the line is not such a line (or no clip is set).
    bool cutToClip(int x1, int y1, int x2, int y2);
    // Draws the text as one run of the font's glyphs at the places the text layout would
    // give them, without laying it out again; false when the face lacks a glyph of it or
    // the painter would change the face (synthetic bold or slant, decorations).
    bool drawGlyphRun(int x, int baseline, const QString &text, const QList<int> &advances);
    void drawTextRuns(int x, int baseline, const QString &text, const QList<int> &advances);
    const QRawFont *rawFont(const QFont &font);
    QPainter *painter_;
    std::optional<Rect> clip_; // the clip rectangle set
    bool painterClipped_ = false; // the painter is clipped to clip_
    // The painter's font and pen as the last text left them: a report sets them for every
    // label, and a painter given a font builds it afresh each time.
    std::optional<QFont> textFont_;
    std::optional<QColor> textColor_;
    // The glyphs of the font last drawn with.
    std::optional<QFont> rawFontOf_;
    QRawFont raw_;
    bool rawUsable_ = false;
};

} // namespace print
