/*
 * Lays out toolbars as resizable bands in rows and lets the user drag them by their grips. The
 * band list, in order, is the whole arrangement: each band holds a bar, a width, a visibility and
 * a row break, and rows() derives the rows from these. Relayout() places the bars and caches each
 * band's position, shown size and row number, which painting, hit testing and dragging then read.
 * So every change to the list must end in Relayout(). Band numbers are list positions, and a drag
 * to another row can change them.
 */
#include "app/CoolBar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>

TCoolBar::TCoolBar(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TCoolBar::AddBand(QToolBar *bar, bool newRow)
{
    // Reparenting hides a widget, so the bar stays invisible until Relayout() shows it.
    bar->setParent(this);
    bar->setMovable(false);
    bar->setFloatable(false);
    watchButtons(bar);
    Band band;
    band.bar = bar;
    band.newRow = newRow;
    band.width = bar->sizeHint().width() + GripWidth;
    bands_.append(band);
    Relayout();
}

void TCoolBar::SetBandControl(int band, QToolBar *bar)
{
    const int holder = BandOf(bar);
    if (holder < 0 || holder == band)
        return;
    // Swapping keeps each bar in exactly one band. Widths, breaks and visibility stay with the
    // positions, not with the bars.
    std::swap(bands_[holder].bar, bands_[band].bar);
    Relayout();
}

int TCoolBar::BandOf(const QToolBar *bar) const
{
    for (int i = 0; i < bands_.size(); ++i) {
        if (bands_[i].bar == bar)
            return i;
    }
    return -1;
}

void TCoolBar::SetBandWidth(int band, int width)
{
    bands_[band].width = qMax(width, MinBandWidth);
    Relayout();
}

void TCoolBar::SetBandBreak(int band, bool newRow)
{
    bands_[band].newRow = newRow;
    Relayout();
}

void TCoolBar::SetBandVisible(int band, bool visible)
{
    bands_[band].visible = visible;
    Relayout();
}

QList<TCoolBar::Row> TCoolBar::rows() const
{
    QList<Row> result;
    for (int i = 0; i < bands_.size(); ++i) {
        const Band &band = bands_[i];
        // A hidden band is skipped together with its row break, so the visible band after it can
        // join the row above.
        if (!band.visible)
            continue;
        if (result.isEmpty() || band.newRow) {
            Row row;
            row.top = result.isEmpty() ? 0 : result.last().top + result.last().height;
            result.append(row);
        }
        Row &row = result.last();
        // The extra 4 pixels are the margin Relayout() leaves, 2 above and 2 below the bar.
        row.height = qMax(row.height, band.bar->sizeHint().height() + 4);
        row.bands.append(i);
    }
    return result;
}

void TCoolBar::Relayout()
{
    // Bands still at -1 after the layout are the hidden ones, and drawing and hit testing pass
    // over them.
    for (Band &band : bands_)
        band.row = -1;
    const QList<Row> laidOut = rows();
    for (int r = 0; r < laidOut.size(); ++r) {
        const Row &row = laidOut[r];
        int x = 0;
        for (int k = 0; k < row.bands.size(); ++k) {
            Band &band = bands_[row.bands[k]];
            const bool last = k == row.bands.size() - 1;
            band.pos = QPoint(x, row.top);
            // The last band fills the rest of the row, but its own width is kept for when another
            // band follows it. With width 100 at x 300 in a 500 pixel bar it shows 200 wide.
            band.shownWidth = last ? qMax(band.width, width() - x) : band.width;
            band.rowHeight = row.height;
            band.row = r;
            band.bar->setGeometry(x + GripWidth - 2, row.top + 2,
                                  qMax(0, band.shownWidth - GripWidth), row.height - 4);
            band.bar->show();
            x += band.width;
        }
    }
    for (Band &band : bands_) {
        if (band.row < 0)
            band.bar->hide();
    }
    const int height = laidOut.isEmpty() ? 0 : laidOut.last().top + laidOut.last().height;
    if (height != height_) {
        // Stored before the resize, because setFixedHeight() can re-enter through resizeEvent(),
        // and the nested call must find the height unchanged.
        height_ = height;
        setFixedHeight(height);
    }
    update();
}

QSize TCoolBar::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), height_);
}

void TCoolBar::watchButtons(QToolBar *bar)
{
    // Covers only the buttons the bar has at this moment.
    for (QToolButton *button : bar->findChildren<QToolButton *>())
        button->installEventFilter(this);
}

bool TCoolBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip && !showHint_)
        return true;
    return QWidget::eventFilter(watched, event);
}

void TCoolBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void TCoolBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    for (const Band &band : bands_) {
        if (band.row < 0)
            continue;
        const QRect rect(band.pos, QSize(band.shownWidth, band.rowHeight));
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.rect = rect;
        frame.state |= QStyle::State_Raised;
        frame.lineWidth = 1;
        style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
        QStyleOption grip;
        grip.initFrom(this);
        grip.rect = QRect(rect.left() + 2, rect.top() + 3, GripWidth - 5, rect.height() - 6);
        grip.state |= QStyle::State_Horizontal;
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &grip, &painter, this);
    }
}

int TCoolBar::bandAtGrip(const QPoint &pos) const
{
    for (int i = 0; i < bands_.size(); ++i) {
        const Band &band = bands_[i];
        // Matches the strip left of the bar, which starts at GripWidth - 2.
        if (band.row >= 0 && QRect(band.pos, QSize(GripWidth - 2, band.rowHeight)).contains(pos))
            return i;
    }
    return -1;
}

void TCoolBar::mousePressEvent(QMouseEvent *event)
{
    dragBand_ = event->button() == Qt::LeftButton ? bandAtGrip(event->position().toPoint()) : -1;
    if (dragBand_ < 0)
        return QWidget::mousePressEvent(event);
    dragOffset_ = event->position().toPoint().x() - bands_[dragBand_].pos.x();
    setCursor(Qt::SizeAllCursor);
}

void TCoolBar::mouseMoveEvent(QMouseEvent *event)
{
    if (dragBand_ < 0)
        return QWidget::mouseMoveEvent(event);
    const Band &band = bands_[dragBand_];
    const QPoint pos = event->position().toPoint();
    if (pos.y() < band.pos.y() || pos.y() >= band.pos.y() + band.rowHeight)
        return;
    const Row row = rows().at(band.row);
    const int k = int(row.bands.indexOf(dragBand_));
    if (k == 0)
        return;
    Band &before = bands_[row.bands[k - 1]];
    // Dragging sideways sizes the band to the left, so the grip follows the mouse. With that band
    // at 0 and the grip taken 5 pixels in, a mouse at 255 gives width 250.
    const int width = pos.x() - dragOffset_ - before.pos.x();
    if (width != before.width)
        SetBandWidth(row.bands[k - 1], width);
}

void TCoolBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (dragBand_ < 0)
        return QWidget::mouseReleaseEvent(event);
    const int band = dragBand_;
    // Cleared first, since moveBand() can renumber the bands.
    dragBand_ = -1;
    unsetCursor();
    const QPoint pos = event->position().toPoint();
    const Band &dragged = bands_[band];
    if (pos.y() < dragged.pos.y() || pos.y() >= dragged.pos.y() + dragged.rowHeight)
        moveBand(band, pos);
}

void TCoolBar::moveBand(int band, const QPoint &drop)
{
    // A copy taken before any break is changed, so its band numbers hold until the insertion
    // below.
    const QList<Row> laidOut = rows();
    const Row &own = laidOut[bands_[band].row];
    // The band that follows in the row becomes the row's first.
    if (own.bands.first() == band && own.bands.size() > 1)
        bands_[own.bands[1]].newRow = true;

    int at = 0; // the position in the band list the band is put before
    bool firstOfRow = true;
    if (drop.y() < 0) {
        // The old top band needs its own break now, or it would join the moved band's row.
        bands_[laidOut.first().bands.first()].newRow = true;
    } else if (drop.y() >= height_) {
        at = int(bands_.size());
    } else {
        const Row *target = &laidOut.last();
        for (const Row &row : laidOut) {
            if (drop.y() >= row.top && drop.y() < row.top + row.height)
                target = &row;
        }
        int k = 0;
        // Counts the bands starting at or left of the drop point. The first starts at 0, so only a
        // drop left of the window edge gives 0.
        while (k < target->bands.size() && bands_[target->bands[k]].pos.x() <= drop.x())
            ++k;
        firstOfRow = k == 0;
        if (k < target->bands.size()) {
            at = target->bands[k];
            if (firstOfRow)
                bands_[at].newRow = false;
        } else {
            at = target->bands.last() + 1;
        }
    }
    Band moved = bands_[band];
    moved.newRow = firstOfRow;
    bands_.insert(at, moved);
    // The insertion shifts the old copy by one if it lay at or after the new place. Moving 0
    // before 2 removes 0, while moving 3 before 1 removes 4.
    bands_.removeAt(band < at ? band : band + 1);
    Relayout();
}
