#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QRect>
#include <QString>
#include <QTextItem>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <vector>

namespace testsupport {

// A text a widget drew and the rectangle it takes, in the widget's coordinates.
struct DrawnText {
    QRectF rect;
    QString text;
};

namespace detail {

// Keeps the texts drawn and draws nothing.
class TextKeeper : public QPaintEngine {
public:
    TextKeeper() : QPaintEngine(QPaintEngine::AllFeatures) { }
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & DirtyTransform)
            transform_ = state.transform();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
    void drawImage(const QRectF &, const QImage &, const QRectF &,
                   Qt::ImageConversionFlags) override
    { }
    void drawPath(const QPainterPath &) override { }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        const QRectF box(at.x(), at.y() - item.ascent(), item.width(),
                         item.ascent() + item.descent());
        drawn.push_back({transform_.mapRect(box), item.text()});
    }
    Type type() const override { return User; }

    std::vector<DrawnText> drawn;

private:
    QTransform transform_;
};

class TextKeepingDevice : public QPaintDevice {
public:
    explicit TextKeepingDevice(const QSize &size) : size_(size) { }
    QPaintEngine *paintEngine() const override { return &keeper; }
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            return size_.width() * 254 / 960;
        case PdmHeightMM:
            return size_.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

    mutable TextKeeper keeper;

private:
    QSize size_;
};

} // namespace detail

// What the widget paints, read as its texts: it is rendered onto a device that keeps each text
// drawn and where. A text cut at a cell's edge, or wrapped onto a line the cell has no room
// for, is seen whole where it was drawn.
inline std::vector<DrawnText> drawnTexts(QWidget *widget)
{
    detail::TextKeepingDevice device(widget->size());
    widget->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    return std::move(device.keeper.drawn);
}

// The texts drawn as the runs a reader sees: pieces drawn one after another on a line (a text
// is drawn in pieces where its characters take different fonts) joined.
inline std::vector<DrawnText> textRuns(std::vector<DrawnText> drawn)
{
    std::sort(drawn.begin(), drawn.end(), [](const DrawnText &a, const DrawnText &b) {
        return qRound(a.rect.top()) != qRound(b.rect.top()) ? a.rect.top() < b.rect.top()
                                                            : a.rect.left() < b.rect.left();
    });
    std::vector<DrawnText> runs;
    for (const DrawnText &d : drawn) {
        if (!runs.empty() && qAbs(runs.back().rect.top() - d.rect.top()) < 1
            && qAbs(runs.back().rect.right() - d.rect.left()) < 2) {
            runs.back().text += d.text;
            runs.back().rect |= d.rect;
        } else {
            runs.push_back(d);
        }
    }
    return runs;
}

// What a cell shows of the texts drawn: those whose middle lies in the cell, left to right.
// `fits` is false when one of them runs over the cell's edges (and is cut there) or they stand
// on more than one line.
struct CellShown {
    QString text;
    bool fits = true;
};

inline CellShown cellShown(const std::vector<DrawnText> &drawn, const QRect &cell)
{
    std::vector<const DrawnText *> inside;
    for (const DrawnText &d : drawn) {
        if (cell.contains(d.rect.center().toPoint()))
            inside.push_back(&d);
    }
    std::sort(inside.begin(), inside.end(), [](const DrawnText *a, const DrawnText *b) {
        return a->rect.left() < b->rect.left();
    });
    CellShown shown;
    const QRectF room = QRectF(cell).adjusted(-0.5, -0.5, 1.5, 1.5);
    for (const DrawnText *d : inside) {
        shown.text += d->text;
        shown.fits = shown.fits && d->rect.left() >= room.left() && d->rect.right() <= room.right()
            && qAbs(d->rect.top() - inside.front()->rect.top()) < 1;
    }
    return shown;
}

// A text shown for another is honest when it is that text whole, or its beginning followed by
// the mark "…".
inline bool honestlyShown(const QString &shown, const QString &whole)
{
    return shown == whole || (shown.endsWith(QChar(0x2026)) && whole.startsWith(shown.chopped(1)));
}

} // namespace testsupport
