#include "platform/print/PainterCanvas.h"

#include <QGlyphRun>
#include <QPainter>

namespace print {

namespace {

Qt::PenStyle qtPenStyle(PenStyle style)
{
    switch (style) {
    case PenStyle::Dash:
        return Qt::DashLine;
    case PenStyle::Dot:
        return Qt::DotLine;
    case PenStyle::DashDot:
        return Qt::DashDotLine;
    case PenStyle::DashDotDot:
        return Qt::DashDotDotLine;
    case PenStyle::Clear:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

QBrush qtBrush(const Brush &brush)
{
    Qt::BrushStyle style = Qt::SolidPattern;
    switch (brush.style) {
    case BrushStyle::Clear:
        return QBrush(Qt::NoBrush);
    case BrushStyle::Horizontal:
        style = Qt::HorPattern;
        break;
    case BrushStyle::Vertical:
        style = Qt::VerPattern;
        break;
    case BrushStyle::ForwardDiagonal:
        style = Qt::FDiagPattern;
        break;
    case BrushStyle::BackwardDiagonal:
        style = Qt::BDiagPattern;
        break;
    case BrushStyle::Cross:
        style = Qt::CrossPattern;
        break;
    case BrushStyle::DiagonalCross:
        style = Qt::DiagCrossPattern;
        break;
    default:
        break;
    }
    return QBrush(brush.color, style);
}

QRect qtRect(const Rect &r)
{
    return QRect(QPoint(r.left, r.top),
                 QPoint(saturated(qint64(r.right) - 1), saturated(qint64(r.bottom) - 1)));
}

// The outline's rectangle: one pixel less each way, as the window system drew it.
QRect innerRect(const Rect &r)
{
    return QRect(QPoint(r.left, r.top),
                 QPoint(saturated(qint64(r.right) - 2), saturated(qint64(r.bottom) - 2)));
}

bool contains(const Rect &outer, const Rect &inner)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top
        && inner.bottom <= outer.bottom;
}

Rect intersected(const Rect &a, const Rect &b)
{
    return Rect {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

} // namespace

PainterCanvas::PainterCanvas(QPainter *painter, int dpiX, int dpiY, QSize pageSize)
    : Canvas(dpiX, dpiY, pageSize), painter_(painter)
{
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, true);
}

void PainterCanvas::applyPen()
{
    QPen p(pen().color, pen().width <= 1 ? 0 : pen().width, qtPenStyle(pen().style), Qt::FlatCap,
           Qt::MiterJoin);
    if (pen().width <= 1)
        p.setCosmetic(true);
    painter_->setPen(p);
    textColor_.reset();
}

void PainterCanvas::applyBrush()
{
    painter_->setBrush(qtBrush(brush()));
}

void PainterCanvas::clipFor(const Rect &bounds)
{
    const bool needed = clip_ && !contains(*clip_, bounds);
    if (needed && !painterClipped_)
        painter_->setClipRect(qtRect(*clip_));
    else if (!needed && painterClipped_)
        painter_->setClipping(false);
    painterClipped_ = needed;
}

bool PainterCanvas::cutToClip(int x1, int y1, int x2, int y2)
{
    const int width = pen().width;
    const bool level = y1 == y2;
    // Lines drawn rightwards or downwards, of a cosmetic pen or an even width: the painter
    // covers their pixels in a known way.
    if (!clip_ || pen().style != PenStyle::Solid || (x1 != x2 && !level) || x1 > x2 || y1 > y2
        || (x1 == x2 && level) || (width > 1 && width % 2 != 0))
        return false;
    // The area the stroke covers, as the painter fills it: from its start to its end along
    // the line (flat caps), and across it the pixel at the line (a cosmetic pen) or the
    // pen's width about it.
    const int across = level ? y1 : x1;
    const int from = width > 1 ? across - width / 2 : across;
    const int to = width > 1 ? across + width / 2 : across + 1;
    const Rect stroke = level ? Rect {x1, from, x2, to} : Rect {from, y1, to, y2};
    const Rect shown = intersected(*clip_, stroke);
    if (shown.width() <= 0 || shown.height() <= 0)
        return true;
    // Only the ends are cut here: a rule the clip's edge runs along (a box's side on its
    // band's edge) is left to the painter's clip, which takes part of its width away.
    if (level ? shown.top != stroke.top || shown.bottom != stroke.bottom
              : shown.left != stroke.left || shown.right != stroke.right)
        return false;
    applyPen();
    if (level)
        painter_->drawLine(shown.left, y1, shown.right, y1);
    else
        painter_->drawLine(x1, shown.top, x1, shown.bottom);
    return true;
}

void PainterCanvas::line(int x1, int y1, int x2, int y2)
{
    if (pen().style == PenStyle::Clear)
        return;
    // A level or upright line is cut to the clip rectangle by itself, which spares a page
    // file a clip path for every ruled row.
    if (cutToClip(x1, y1, x2, y2))
        return;
    const int half = pen().width / 2 + 1;
    const Rect bounds {std::min(x1, x2) - half, std::min(y1, y2) - half,
                       std::max(x1, x2) + half + 1, std::max(y1, y2) + half + 1};
    // A line within the clip is drawn the same whether the painter is clipped or not: one
    // clipped already stays so, and a row's rules share one clip path instead of one each.
    if (!painterClipped_ || !contains(*clip_, bounds))
        clipFor(bounds);
    applyPen();
    painter_->drawLine(x1, y1, x2, y2);
}

void PainterCanvas::fillRect(const Rect &rect)
{
    if (brush().style == BrushStyle::Clear || rect.width() <= 0 || rect.height() <= 0)
        return;
    clipFor(rect);
    painter_->fillRect(qtRect(rect), qtBrush(brush()));
}

void PainterCanvas::rectangle(const Rect &rect)
{
    fillRect(rect);
    if (pen().style == PenStyle::Clear)
        return;
    clipFor(rect);
    applyPen();
    painter_->setBrush(Qt::NoBrush);
    painter_->drawRect(innerRect(rect));
}

void PainterCanvas::ellipse(const Rect &rect)
{
    clipFor(rect);
    applyPen();
    if (pen().style == PenStyle::Clear) {
        painter_->setPen(Qt::NoPen);
        textColor_.reset();
    }
    applyBrush();
    painter_->drawEllipse(innerRect(rect));
}

void PainterCanvas::image(const Rect &rect, const QImage &picture)
{
    if (picture.isNull())
        return;
    clipFor(rect);
    painter_->drawImage(qtRect(rect), picture);
}

void PainterCanvas::setClip(const Rect &rect)
{
    if (painterClipped_ && !(clip_ && *clip_ == rect)) {
        painter_->setClipping(false);
        painterClipped_ = false;
    }
    clip_ = rect;
}

void PainterCanvas::clearClip()
{
    // The painter lets go of the old rectangle with it: a later clip elsewhere would
    // otherwise leave what reaches beyond it under the old one.
    if (painterClipped_) {
        painter_->setClipping(false);
        painterClipped_ = false;
    }
    clip_.reset();
}

void PainterCanvas::glyphs(int x, int y, const QString &text, const QList<int> &advances,
                           const Rect *clip)
{
    const FontMetrics &m = metrics();
    qint64 width = 0;
    for (int a : advances)
        width += a;
    // The text is clipped to its own rectangle and the canvas's, where it reaches beyond them.
    std::optional<Rect> limit = clip_;
    if (clip)
        limit = limit ? intersected(*limit, *clip) : *clip;
    const bool clipped = limit
        && !contains(*limit, Rect {x, y, saturated(x + width), saturated(qint64(y) + m.height())});
    if (painterClipped_) {
        painter_->setClipping(false);
        painterClipped_ = false;
    }
    if (clipped) {
        painter_->save();
        painter_->setClipRect(qtRect(*limit));
    }
    if (!textFont_ || !(*textFont_ == m.qfont())) {
        painter_->setFont(m.qfont());
        textFont_ = m.qfont();
    }
    if (!textColor_ || *textColor_ != font().color) {
        painter_->setPen(font().color);
        textColor_ = font().color;
    }
    const int baseline = saturated(qint64(y) + m.ascent());
    if (!drawGlyphRun(x, baseline, text, advances)) {
        // Runs whose advances are the font's own go out in one call; the others a character
        // at a time at their given places.
        drawTextRuns(x, baseline, text, advances);
    }
    if (clipped) {
        // The font and pen go back to what they were before the text.
        painter_->restore();
        textFont_.reset();
        textColor_.reset();
    }
}

const QRawFont *PainterCanvas::rawFont(const QFont &font)
{
    if (!rawFontOf_ || !(*rawFontOf_ == font)) {
        rawFontOf_ = font;
        raw_ = QRawFont::fromFont(font);
        // A face the painter would embolden or slant itself, or decorate, is drawn by the
        // text layout.
        rawUsable_ = raw_.isValid() && !font.underline() && !font.strikeOut() && !font.overline()
            && (!font.bold() || raw_.weight() >= QFont::DemiBold)
            && (!font.italic() || raw_.style() != QFont::StyleNormal);
    }
    return rawUsable_ ? &raw_ : nullptr;
}

bool PainterCanvas::drawGlyphRun(int x, int baseline, const QString &text,
                                 const QList<int> &advances)
{
    const FontMetrics &m = metrics();
    const QRawFont *raw = rawFont(m.qfont());
    if (!raw || text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c.isSurrogate())
            return false;
    }
    const QList<quint32> glyphs = raw->glyphIndexesForString(text);
    if (glyphs.size() != text.size() || glyphs.contains(0u))
        return false;
    const QList<QPointF> own = raw->advancesForGlyphIndexes(glyphs);
    // The places the text layout gives: each run of the font's own advances from its start,
    // a run after a character of another advance from that character's given end.
    QList<QPointF> places;
    places.reserve(glyphs.size());
    qint64 runX = x;
    qint64 pos = x;
    qreal inRun = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        places.append(QPointF(qreal(runX - x) + inRun, 0));
        const int natural = m.advance(text[i]);
        const int given = i < advances.size() ? advances[i] : natural;
        pos += given;
        if (given != natural) {
            runX = pos;
            inRun = 0;
        } else {
            inRun += own.value(i).x();
        }
    }
    QGlyphRun run;
    run.setRawFont(*raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(places);
    painter_->drawGlyphRun(QPointF(x, baseline), run);
    return true;
}

void PainterCanvas::drawTextRuns(int x, int baseline, const QString &text,
                                 const QList<int> &advances)
{
    const FontMetrics &m = metrics();
    int runStart = 0;
    qint64 runX = x;
    qint64 pos = x;
    auto flush = [&](int end) {
        if (end > runStart)
            painter_->drawText(QPoint(saturated(runX), baseline),
                               text.mid(runStart, end - runStart));
    };
    for (int i = 0; i < text.size(); ++i) {
        const int natural = text[i].isLowSurrogate() ? 0 : m.advance(text[i]);
        const int given = i < advances.size() ? advances[i] : natural;
        if (given != natural) {
            flush(i + 1);
            runStart = i + 1;
            pos += given;
            runX = pos;
            continue;
        }
        pos += given;
    }
    flush(int(text.size()));
}

} // namespace print
