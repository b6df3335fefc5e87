#pragma once

#include "platform/print/Canvas.h"

#include <QStringList>

namespace print {

// A surface that writes every primitive it receives as one line of text, with the pen,
// brush or font it is drawn in: what tests compare.
class RecordingCanvas : public Canvas {
public:
    RecordingCanvas(int dpiX = 600, int dpiY = 600, QSize pageSize = QSize(4961, 7016));

    QStringList log;

    void line(int x1, int y1, int x2, int y2) override;
    void fillRect(const Rect &rect) override;
    void rectangle(const Rect &rect) override;
    void ellipse(const Rect &rect) override;
    void image(const Rect &rect, const QImage &picture) override;
    void setClip(const Rect &rect) override;
    void clearClip() override;

    // Pens, brushes and fonts as the log writes them.
    static QString describe(const Pen &pen);
    static QString describe(const Brush &brush);
    static QString describe(const Font &font);
    static QString describe(const Rect &rect);

protected:
    void glyphs(int x, int y, const QString &text, const QList<int> &advances,
                const Rect *clip) override;
};

} // namespace print
