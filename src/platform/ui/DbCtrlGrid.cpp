/*
 * Paints the records of a data set as a screen of equal panels and turns clicks, keys and wheel
 * turns into moves of the current record. Only firstLine_, the first line on the screen, is kept
 * as the scroll position; record index, slot and pixel position are worked out from it with
 * perLine and lines, which swap columns and rows by orientation. Input ends in moveTo, which only
 * sets the record number of the data set. The signals of the source run follow, which brings the
 * current record into view, sets the scroll bar and repaints.
 */
#include "platform/ui/DbCtrlGrid.h"

#include "platform/db/DataSource.h"
#include "platform/ui/DbUiSupport.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

DBCtrlGrid::DBCtrlGrid(QWidget *parent) : QAbstractScrollArea(parent)
{
    color_ = palette().color(QPalette::Window);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

DBCtrlGrid::~DBCtrlGrid() = default;

void DBCtrlGrid::SetDataSource(::DataSource *source)
{
    // The links to the former source go first, or its events would still run follow here.
    for (const QMetaObject::Connection &c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    source_ = source;
    if (source) {
        // When the source is destroyed its QPointer is already null, so follow then finds no data
        // set and the panels are cleared.
        connections_ << connect(source, &::DataSource::dataEvent, this, &DBCtrlGrid::follow)
                     << connect(source, &::DataSource::stateChange, this, &DBCtrlGrid::follow)
                     << connect(source, &QObject::destroyed, this, &DBCtrlGrid::follow);
    }
    firstLine_ = 0;
    follow();
}

::DataSet *DBCtrlGrid::dataSet() const
{
    ::DataSet *ds = source_ ? source_->DataSet() : nullptr;
    // A closed data set or a disabled source counts as no data at all, so callers need to test
    // only for null.
    return ds && ds->Active() && source_->Enabled() ? ds : nullptr;
}

void DBCtrlGrid::SetColCount(int count)
{
    // At least 1, since PanelSize and perLine put the counts into divisors.
    colCount_ = qMax(1, count);
    follow();
}

void DBCtrlGrid::SetRowCount(int count)
{
    rowCount_ = qMax(1, count);
    follow();
}

void DBCtrlGrid::SetOrientation(Orientation orientation)
{
    orientation_ = orientation;
    setVerticalScrollBarPolicy(orientation == Vertical ? Qt::ScrollBarAsNeeded
                                                       : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(orientation == Horizontal ? Qt::ScrollBarAsNeeded
                                                           : Qt::ScrollBarAlwaysOff);
    // firstLine_ counts rows in one orientation and columns in the other, so the old value has no
    // meaning after the change.
    firstLine_ = 0;
    follow();
}

void DBCtrlGrid::SetColor(const QColor &color)
{
    color_ = color;
    viewport()->update();
}

void DBCtrlGrid::SetTextColor(const QColor &color)
{
    textColor_ = color;
    viewport()->update();
}

void DBCtrlGrid::SetSelectedTextColor(const QColor &color)
{
    selectedTextColor_ = color;
    viewport()->update();
}

DBCtrlGridText &DBCtrlGrid::AddText(const QString &name)
{
    // Each text has its own allocation, so the returned reference stays valid when the vector
    // grows. Names are not checked for duplicates; Text finds the first.
    texts_.push_back(std::make_unique<DBCtrlGridText>(name));
    return *texts_.back();
}

DBCtrlGridText *DBCtrlGrid::Text(const QString &name) const
{
    for (const auto &t : texts_) {
        if (t->Name() == name)
            return t.get();
    }
    return nullptr;
}

QSize DBCtrlGrid::PanelSize() const
{
    // Whole pixels only: a viewport 100 wide with 3 columns gives panels of 33 and leaves one
    // pixel of plain background at the right.
    return {viewport()->width() / colCount_, viewport()->height() / rowCount_};
}

int DBCtrlGrid::perLine() const
{
    return orientation_ == Horizontal ? rowCount_ : colCount_;
}

int DBCtrlGrid::lines() const
{
    return orientation_ == Horizontal ? colCount_ : rowCount_;
}

QScrollBar *DBCtrlGrid::lineBar() const
{
    return orientation_ == Horizontal ? horizontalScrollBar() : verticalScrollBar();
}

// Slot s is the s-th panel on the screen in record order.
QRect DBCtrlGrid::panelRect(int slot) const
{
    const QSize size = PanelSize();
    const int line = slot / perLine();
    const int place = slot % perLine();
    const int col = orientation_ == Horizontal ? line : place;
    const int row = orientation_ == Horizontal ? place : line;
    return {col * size.width(), row * size.height(), size.width(), size.height()};
}

int DBCtrlGrid::recordAt(const QPoint &pos) const
{
    const ::DataSet *ds = dataSet();
    const QSize size = PanelSize();
    if (!ds || size.isEmpty())
        return -1;
    const int col = pos.x() / size.width();
    const int row = pos.y() / size.height();
    // The negative test is needed because division rounds towards zero and -5 would fall into
    // column 0. The upper test drops the pixels left over beyond the last panel.
    if (col >= colCount_ || row >= rowCount_ || pos.x() < 0 || pos.y() < 0)
        return -1;
    const int slot = orientation_ == Horizontal ? col * rowCount_ + row : row * colCount_ + col;
    const int index = firstLine_ * perLine() + slot;
    return index < const_cast<::DataSet *>(ds)->RecordCount() ? index : -1;
}

void DBCtrlGrid::moveTo(int index)
{
    ::DataSet *ds = dataSet();
    // An empty data set must leave here, as the upper bound below would be -1.
    if (!ds || ds->IsEmpty())
        return;
    index = qBound(0, index, ds->RecordCount() - 1);
    try {
        ds->SetRecNo(index + 1);
    } catch (...) {
        dbui::showError(std::current_exception());
    }
}

void DBCtrlGrid::moveBy(int distance)
{
    if (::DataSet *ds = dataSet())
        moveTo(ds->RecNo() - 1 + distance);
}

// Keeps the current record's panel on the screen and paints again.
void DBCtrlGrid::follow()
{
    if (::DataSet *ds = dataSet(); ds && ds->RecNo() > 0) {
        const int line = (ds->RecNo() - 1) / perLine();
        if (line < firstLine_)
            firstLine_ = line;
        else if (line >= firstLine_ + lines())
            firstLine_ = line - lines() + 1;
    }
    updateScrollBar();
    viewport()->update();
}

void DBCtrlGrid::updateScrollBar()
{
    ::DataSet *ds = dataSet();
    const int records = ds ? ds->RecordCount() : 0;
    // Rounded up, so a part-filled last line counts: 7 records at 3 per line make 3 lines.
    const int total = (records + perLine() - 1) / perLine();
    firstLine_ = qBound(0, firstLine_, qMax(0, total - lines()));
    QScrollBar *bar = lineBar();
    // Without the block, a value changed by setRange or setValue would come back through
    // scrollContentsBy and overwrite firstLine_.
    const QSignalBlocker block(bar);
    bar->setRange(0, qMax(0, total - lines()));
    bar->setPageStep(lines());
    bar->setValue(firstLine_);
}

void DBCtrlGrid::scrollContentsBy(int, int)
{
    // Scrolling by the bar moves only the view; the current record may leave the screen until
    // follow runs again.
    firstLine_ = lineBar()->value();
    viewport()->update();
}

void DBCtrlGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    follow();
}

void DBCtrlGrid::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), color_);
    ::DataSet *ds = dataSet();
    if (!ds)
        return;
    const int records = ds->RecordCount();
    const int current = ds->RecNo() - 1;
    p.setFont(font());
    for (int slot = 0; slot < colCount_ * rowCount_; ++slot) {
        const int index = firstLine_ * perLine() + slot;
        if (index >= records)
            break;
        const QRect panel = panelRect(slot);
        const auto draw = [&] {
            p.setPen(index == current ? selectedTextColor_ : textColor_);
            for (const auto &t : texts_) {
                const Field *f = ds->FindField(t->DataField());
                if (!f)
                    continue;
                // Geometry is relative to the panel; the part reaching beyond it is cut off so
                // that it cannot run into the neighbour.
                const QRect box = t->Geometry().translated(panel.topLeft()).intersected(panel);
                // A text too wide for its box is cut with the mark, as a grid's cell is.
                p.drawText(
                    box, int(t->Alignment() | Qt::AlignVCenter),
                    p.fontMetrics().elidedText(f->DisplayText(), Qt::ElideRight, box.width()));
            }
        };
        // The current record is read in place. Any other has to be made the one the fields read,
        // through a RecordScope, and is left blank while the data set's controls are disabled.
        if (index == current) {
            draw();
        } else if (!ds->ControlsDisabled()) {
            try {
                DataSet::RecordScope scope(*ds, index + 1);
                draw();
            } catch (...) {
                // a row gone since the grid last heard of the rows
            }
        }
        if (index == current && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = panel.adjusted(1, 1, -1, -1);
            focus.backgroundColor = color_;
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
        }
    }
}

void DBCtrlGrid::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    // A click beside the panels or past the last record only takes the focus.
    const int index = recordAt(event->position().toPoint());
    if (index >= 0)
        moveTo(index);
}

void DBCtrlGrid::mouseDoubleClickEvent(QMouseEvent *)
{
    emit dblClick();
}

void DBCtrlGrid::keyPressEvent(QKeyEvent *event)
{
    const bool horizontal = orientation_ == Horizontal;
    // In horizontal orientation with 3 rows, Right moves 3 records and Down 1; in vertical with 3
    // columns, Right moves 1 and Down 3. Steps beyond either end are clamped by moveTo.
    const int across = horizontal ? rowCount_ : 1; // a step to the side
    const int down = horizontal ? 1 : colCount_; // a step up or down
    switch (event->key()) {
    case Qt::Key_Left:
        moveBy(-across);
        break;
    case Qt::Key_Right:
        moveBy(across);
        break;
    case Qt::Key_Up:
        moveBy(-down);
        break;
    case Qt::Key_Down:
        moveBy(down);
        break;
    case Qt::Key_PageUp:
        moveBy(-colCount_ * rowCount_);
        break;
    case Qt::Key_PageDown:
        moveBy(colCount_ * rowCount_);
        break;
    case Qt::Key_Home:
        moveTo(0);
        break;
    case Qt::Key_End:
        // moveTo cuts this down to the last record.
        moveTo(INT_MAX);
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void DBCtrlGrid::wheelEvent(QWheelEvent *event)
{
    // The remainder is kept in the grid between events. The sign is turned, so a positive count
    // moves towards the first record.
    if (const int notches = dbui::wheelNotches(wheelRemainder_, event))
        moveBy(-notches);
    event->accept();
}
