#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <algorithm>
#include <climits>
#include <memory>

// The one drawing surface of the report engine. Coordinates are device pixels of the
// surface; rectangles are given as the window system of the layouts gave them: right and
// bottom lie just outside. Three kinds of surface exist: the printer (QPainter on a
// QPrinter, also for PDF files), the enhanced-metafile recorder of the preview pages, and
// a recording surface for tests. Text is measured and laid out here, once for all of
// them, so that each surface receives the same characters at the same advances.
namespace print {

// A sum or difference of coordinates held in int: beyond its range it stops at the end.
constexpr int saturated(qint64 value)
{
    return int(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

// Coordinates read from outside (a recorded page) are held within this distance of the
// page, far beyond any paper but so far inside int that sums of a few stay in range.
constexpr int CoordinateLimit = 1 << 28;
constexpr int boundedCoordinate(qint64 value)
{
    return int(std::clamp<qint64>(value, -CoordinateLimit, CoordinateLimit));
}

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return saturated(qint64(right) - left); }
    int height() const { return saturated(qint64(bottom) - top); }
    bool operator==(const Rect &) const = default;
};

// Pen styles with the numbers the layouts store: solid, dash, dot, dash-dot,
// dash-dot-dot, clear, inside frame.
enum class PenStyle { Solid = 0, Dash, Dot, DashDot, DashDotDot, Clear, InsideFrame };
// Brush styles with the numbers the layouts store.
enum class BrushStyle {
    Solid = 0,
    Clear,
    Horizontal,
    Vertical,
    ForwardDiagonal,
    BackwardDiagonal,
    Cross,
    DiagonalCross
};

struct Pen {
    PenStyle style = PenStyle::Solid;
    int width = 1;
    QColor color = Qt::black;
    bool operator==(const Pen &) const = default;
};

struct Brush {
    BrushStyle style = BrushStyle::Solid;
    QColor color = Qt::white;
    bool operator==(const Brush &) const = default;
};

// A font as the layouts name it. `height` is the character height in device pixels of
// the surface it is set on (the em size).
struct Font {
    QString face = QStringLiteral("ＭＳ Ｐゴシック");
    int height = 16;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color = Qt::black;
    bool operator==(const Font &) const = default;
};

// The pixel height of a font of `points` on a surface of `dpi`: points × dpi / 72, halves up.
int pointsToPixels(int points, int dpi);

// A colour of the layouts (low byte red, then green and blue; negative values name the
// window system's colours) as a QColor.
QColor colorFromTColor(qint32 value);
qint32 tcolorFromColor(const QColor &color);

// DrawText's format flags.
enum TextFormat : unsigned {
    DtLeft = 0x0,
    DtCenter = 0x1,
    DtRight = 0x2,
    DtWordBreak = 0x10,
    DtSingleLine = 0x20,
    DtCalcRect = 0x400,
    DtNoPrefix = 0x800,
};

// Measures of one font, shared by every surface that sets it.
class FontMetrics;

class Canvas {
public:
    Canvas(int dpiX, int dpiY, QSize pageSize);
    virtual ~Canvas();
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    int dpiX() const { return dpiX_; }
    int dpiY() const { return dpiY_; }
    QSize pageSize() const { return pageSize_; }
    // The printable area's offset from the paper's corner; 0 on every surface here (the
    // printer surface draws from the paper's corner).
    virtual int physicalOffsetX() const { return 0; }
    virtual int physicalOffsetY() const { return 0; }
    // True for the recorder of preview pages.
    virtual bool isMetafile() const { return false; }

    void setPen(const Pen &pen) { pen_ = pen; }
    const Pen &pen() const { return pen_; }
    void setBrush(const Brush &brush) { brush_ = brush; }
    const Brush &brush() const { return brush_; }
    void setFont(const Font &font);
    const Font &font() const { return font_; }
    // Extra pixels after every character of the text drawn.
    void setCharExtra(int extra) { charExtra_ = extra; }
    int charExtra() const { return charExtra_; }

    // Measures in the current font and character extra.
    int textWidth(const QString &text) const;
    int textHeight() const;
    QList<int> advances(const QString &text) const;

    // One line of text whose top-left is (x, y), clipped to the rectangle; a solid brush
    // fills the rectangle first.
    void textRect(const Rect &rect, int x, int y, const QString &text);
    // Text in a rectangle: lines at CR LF, word wrap, alignment; with DtCalcRect nothing is
    // drawn and the rectangle the text needs is returned.
    Rect drawText(const Rect &rect, const QString &text, unsigned format);

    // Text with given advances (from the recorder's pages); clip is optional.
    void drawGlyphs(int x, int y, const QString &text, const QList<int> &advances,
                    const Rect *clip);

    // A line from one point to the other in the current pen.
    virtual void line(int x1, int y1, int x2, int y2) = 0;
    // The rectangle filled with the current brush, no outline.
    virtual void fillRect(const Rect &rect) = 0;
    // Outline in the current pen, inside in the current brush.
    virtual void rectangle(const Rect &rect) = 0;
    virtual void ellipse(const Rect &rect) = 0;
    // The picture stretched into the rectangle.
    virtual void image(const Rect &rect, const QImage &picture) = 0;
    virtual void setClip(const Rect &rect) = 0;
    virtual void clearClip() = 0;

protected:
    virtual void glyphs(int x, int y, const QString &text, const QList<int> &advances,
                        const Rect *clip)
        = 0;
    const FontMetrics &metrics() const;

private:
    int dpiX_;
    int dpiY_;
    QSize pageSize_;
    Pen pen_;
    Brush brush_;
    Font font_;
    int charExtra_ = 0;
    mutable std::shared_ptr<const FontMetrics> metrics_;
};

// The installed font that stands for a layout's font, at its pixel height.
class FontMetrics {
public:
    explicit FontMetrics(const Font &font);
    const class QFont &qfont() const;
    int ascent() const { return ascent_; }
    int height() const { return height_; }
    int advance(QChar ch) const;

    static std::shared_ptr<const FontMetrics> of(const Font &font);

private:
    struct Data;
    std::shared_ptr<Data> d;
    int ascent_ = 0;
    int height_ = 0;
};

// A surface that only measures: the printer's resolution while pages go elsewhere.
class MeasureCanvas : public Canvas {
public:
    using Canvas::Canvas;
    void line(int, int, int, int) override { }
    void fillRect(const Rect &) override { }
    void rectangle(const Rect &) override { }
    void ellipse(const Rect &) override { }
    void image(const Rect &, const QImage &) override { }
    void setClip(const Rect &) override { }
    void clearClip() override { }

protected:
    void glyphs(int, int, const QString &, const QList<int> &, const Rect *) override { }
};

} // namespace print
