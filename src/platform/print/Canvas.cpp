/*
 * Measures text in whole pixels and lays it out into lines, leaving the painting to the glyphs and
 * fillRect of the surface at hand. A Canvas fetches the FontMetrics of its current font on first
 * need from a process-wide cache, so surfaces with the same font share the measured advances.
 * drawText wraps, aligns and clips by advances and textWidth, which count each character alike.
 * Sums of coordinates run in 64 bits and are saturated on the way back to int.
 */
#include "platform/print/Canvas.h"

#include "platform/ui/Fonts.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <cmath>

namespace print {

int pointsToPixels(int points, int dpi)
{
    // 9 points at 100 dpi are 12.5 pixels and give 13. The clamp comes before the cast because
    // converting a double beyond int's range is undefined.
    const double pixels = std::floor(double(points) * dpi / 72.0 + 0.5);
    return int(std::clamp(pixels, double(INT_MIN), double(INT_MAX)));
}

QColor colorFromTColor(qint32 value)
{
    // The index sits in the low byte: 0x8000000F is negative as a qint32 and gives 15, the button
    // face.
    if (value < 0) {
        // The window system's colours the layout editor offers, by their index.
        switch (value & 0xFF) {
        case 5: // window
        case 14: // highlight text
            return Qt::white;
        case 15: // button face
            return QColor(0xF0, 0xF0, 0xF0);
        case 16: // button shadow
        case 17: // grey text
            return QColor(0xA0, 0xA0, 0xA0);
        case 13: // highlight
            return QColor(0x00, 0x78, 0xD7);
        default:
            return Qt::black;
        }
    }
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The inverse for plain colours: alpha is dropped, and a system colour comes back as the fixed RGB
// value it was given, not as its index.
qint32 tcolorFromColor(const QColor &color)
{
    return qint32(color.red() | (color.green() << 8) | (color.blue() << 16));
}

// ---- Font metrics ---------------------------------------------------------------------

struct FontMetrics::Data {
    QFont font;
    QFontMetricsF metrics {QFont()};
    // Filled from the const advance(). The lock is needed because of() hands the same object to
    // every canvas with this font, whatever thread it draws on.
    mutable QHash<char16_t, int> advances;
    mutable QMutex lock;
};

FontMetrics::FontMetrics(const Font &font) : d(std::make_shared<Data>())
{
    QFont f(ui::fonts::substitute(font.face));
    f.setPixelSize(std::max(1, font.height));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    // Each character is measured alone and the widths are summed, so spacing that depends on the
    // neighbour would make the sums wrong.
    f.setKerning(false);
    // Unhinted outlines measure alike at every resolution, so the printer and the preview
    // break lines at the same places.
    f.setHintingPreference(QFont::PreferNoHinting);
    d->font = f;
    d->metrics = QFontMetricsF(f);
    // Both parts are rounded up separately so that no row of a glyph is lost: 13.2 and 3.1 give a
    // height of 14 + 4 = 18.
    ascent_ = int(std::ceil(d->metrics.ascent()));
    height_ = ascent_ + int(std::ceil(d->metrics.descent()));
}

const QFont &FontMetrics::qfont() const
{
    return d->font;
}

int FontMetrics::advance(QChar ch) const
{
    QMutexLocker locker(&d->lock);
    auto it = d->advances.constFind(ch.unicode());
    if (it != d->advances.constEnd())
        return *it;
    const int a = int(std::floor(d->metrics.horizontalAdvance(ch) + 0.5));
    d->advances.insert(ch.unicode(), a);
    return a;
}

std::shared_ptr<const FontMetrics> FontMetrics::of(const Font &font)
{
    static QMutex cacheLock;
    static QHash<QString, std::shared_ptr<const FontMetrics>> cache;
    // The colour is left out since it changes no measure. The four flags form one number: bold and
    // underlined is 1 + 4 = 5.
    const QString key = font.face + QLatin1Char('|') + QString::number(font.height)
        + QLatin1Char('|')
        + QString::number(int(font.bold) | int(font.italic) << 1 | int(font.underline) << 2
                          | int(font.strikeOut) << 3);
    // Held while a new entry is built too, so two threads asking for the same font measure it
    // once. Entries stay until the program ends.
    QMutexLocker locker(&cacheLock);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    auto m = std::make_shared<const FontMetrics>(font);
    cache.insert(key, m);
    return m;
}

// ---- Canvas ---------------------------------------------------------------------------

Canvas::Canvas(int dpiX, int dpiY, QSize pageSize) : dpiX_(dpiX), dpiY_(dpiY), pageSize_(pageSize)
{ }

Canvas::~Canvas() = default;

void Canvas::setFont(const Font &font)
{
    if (!(font == font_)) {
        // A change of colour alone keeps the metrics; a change of shape drops them, and metrics()
        // fetches the new ones when text is next measured.
        const bool sameShape = font.face == font_.face && font.height == font_.height
            && font.bold == font_.bold && font.italic == font_.italic
            && font.underline == font_.underline && font.strikeOut == font_.strikeOut;
        font_ = font;
        if (!sameShape)
            metrics_.reset();
    }
}

const FontMetrics &Canvas::metrics() const
{
    if (!metrics_)
        metrics_ = FontMetrics::of(font_);
    return *metrics_;
}

QList<int> Canvas::advances(const QString &text) const
{
    const FontMetrics &m = metrics();
    QList<int> result;
    result.reserve(text.size());
    // The list holds one entry per UTF-16 unit. A surrogate pair takes its width from the high
    // half, and the low half adds neither width nor character extra.
    for (QChar ch : text)
        result.append(ch.isLowSurrogate() ? 0 : saturated(qint64(m.advance(ch)) + charExtra_));
    return result;
}

int Canvas::textWidth(const QString &text) const
{
    const FontMetrics &m = metrics();
    qint64 width = 0;
    for (QChar ch : text)
        width += ch.isLowSurrogate() ? 0 : qint64(m.advance(ch)) + charExtra_;
    return saturated(width);
}

int Canvas::textHeight() const
{
    return metrics().height();
}

void Canvas::textRect(const Rect &rect, int x, int y, const QString &text)
{
    // Before the test for empty text, so that an empty field still gets its background.
    if (brush_.style == BrushStyle::Solid)
        fillRect(rect);
    if (text.isEmpty())
        return;
    glyphs(x, y, text, advances(text), &rect);
}

void Canvas::drawGlyphs(int x, int y, const QString &text, const QList<int> &advances,
                        const Rect *clip)
{
    glyphs(x, y, text, advances, clip);
}

namespace {

// Breaks one paragraph into lines no wider than `width`: after the last blank that fits
// when there is one, else after the last character that fits (Japanese text has no
// blanks); every line holds at least one character.
QStringList wrapParagraph(const QString &text, int width, const Canvas &canvas)
{
    QStringList lines;
    QString rest = text;
    while (!rest.isEmpty()) {
        const QList<int> adv = canvas.advances(rest);
        qint64 used = 0;
        int fit = 0;
        while (fit < rest.size() && used + adv[fit] <= width) {
            used += adv[fit];
            ++fit;
        }
        if (fit >= rest.size()) {
            lines.append(rest);
            break;
        }
        // At least one character is taken even when the width is zero or negative; otherwise the
        // rest would never shrink and the loop would not end.
        int cut = std::max(1, fit);
        // Looks one character past the fit, so a blank just at the edge counts: if "abc" of "abc
        // def" fits, the blank at 3 is found and the line is "abc". A blank at 0 is passed over,
        // as it would give an empty line.
        const int blank = rest.left(fit + 1).lastIndexOf(QLatin1Char(' '));
        if (blank > 0)
            cut = blank;
        lines.append(rest.left(cut));
        rest = rest.mid(cut);
        // The blanks at the break belong to neither line, so the next one starts flush.
        while (rest.startsWith(QLatin1Char(' ')))
            rest.remove(0, 1);
    }
    // An empty paragraph still takes up one line, which keeps blank lines in the text visible.
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

} // namespace

Rect Canvas::drawText(const Rect &rect, const QString &text, unsigned format)
{
    QStringList paragraphs;
    if (format & DtSingleLine)
        paragraphs.append(
            QString(text).remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    else
        paragraphs = QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    QStringList lines;
    for (const QString &p : paragraphs) {
        if (format & DtWordBreak)
            lines += wrapParagraph(p, rect.width(), *this);
        else
            lines.append(p);
    }
    const int lineHeight = textHeight();
    // Keeps the left and top given and ignores alignment: three lines of height 20 from top 100
    // give a bottom of 160.
    if (format & DtCalcRect) {
        int widest = 0;
        for (const QString &l : lines)
            widest = std::max(widest, textWidth(l));
        return Rect {rect.left, rect.top, saturated(qint64(rect.left) + widest),
                     saturated(rect.top + qint64(lineHeight) * lines.size())};
    }
    qint64 y = rect.top;
    for (const QString &l : lines) {
        // A line that starts above the bottom is still drawn and is cut by the clip; from the
        // first one at or below it nothing could show.
        if (y >= rect.bottom)
            break;
        const int w = textWidth(l);
        qint64 x = rect.left;
        // Right wins when both flags are set. Centred text of 40 in a width of 100 starts 30 from
        // the left; text wider than the rectangle gets a negative offset and sticks out on both
        // sides.
        if (format & DtRight)
            x = qint64(rect.right) - w;
        else if (format & DtCenter)
            x = rect.left + (qint64(rect.right) - rect.left - w) / 2;
        if (!l.isEmpty())
            glyphs(saturated(x), int(y), l, advances(l), &rect);
        y += lineHeight;
    }
    return rect;
}

} // namespace print
