/*
 * Moves the selected entries of a list as one block, by step or by mouse. The chosenlist functions
 * work on plain values: a target function turns the selection flags into a `before` index, or -1
 * for no move, and moved builds the new order from it. ChosenListMover reads the flags off the
 * widget, applies the result in moveTo and filters the viewport's drag events; the row it marks
 * there is shared by reference with DropMarkDelegate, which frames it.
 */
#include "platform/ui/ChosenList.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QPainter>

namespace chosenlist {

QStringList moved(const QStringList &entries, const std::vector<bool> &chosen, int before)
{
    QStringList taken;
    QStringList kept;
    qsizetype insertAt = -1;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // `before` counts in the old order, so it is turned into a place among the kept entries:
        // for A B C D with B and D chosen and before 3, two entries (A, C) are kept by then and
        // the result is A C B D.
        if (i == before)
            insertAt = kept.size();
        (i < qsizetype(chosen.size()) && chosen[size_t(i)] ? taken : kept).append(entries[i]);
    }
    if (insertAt < 0)
        insertAt = kept.size();
    QStringList order = kept;
    for (qsizetype i = 0; i < taken.size(); ++i)
        order.insert(insertAt + i, taken[i]);
    return order;
}

namespace {
int topChosen(const std::vector<bool> &chosen)
{
    for (size_t i = 0; i < chosen.size(); ++i) {
        if (chosen[i])
            return int(i);
    }
    return -1;
}
} // namespace

int upTarget(const std::vector<bool> &chosen)
{
    const int top = topChosen(chosen);
    return top <= 0 ? -1 : top - 1;
}

int downTarget(const std::vector<bool> &chosen)
{
    const int top = topChosen(chosen);
    if (top < 0 || chosen.back())
        return -1;
    size_t below = size_t(top) + 1;
    // The block goes behind the first unchosen entry below its top: with only row 1 of four
    // chosen, below is 2 and the result 3.
    while (below < chosen.size() && chosen[below])
        ++below;
    return below < chosen.size() ? int(below) + 1 : -1;
}

int dropTarget(const std::vector<bool> &chosen, int target)
{
    const int top = topChosen(chosen);
    if (top < 0 || target < 0 || target >= int(chosen.size()) || chosen[size_t(target)])
        return -1;
    // Dragged down, the block lands after the target, dragged up before it: with row 1 chosen,
    // target 3 gives 4 and target 0 gives 0.
    return top < target ? target + 1 : target;
}

} // namespace chosenlist

// Keeps a reference, so the int must live as long as the delegate paints.
DropMarkDelegate::DropMarkDelegate(const int &mark, QObject *parent)
    : QStyledItemDelegate(parent), mark_(mark)
{ }

void DropMarkDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (index.row() != mark_)
        return;
    QStyleOptionFocusRect frame;
    frame.rect = option.rect;
    // Some styles draw the focus frame only with this state set.
    frame.state = option.state | QStyle::State_KeyboardFocusChange;
    frame.backgroundColor = option.palette.color(QPalette::Base);
    const QWidget *view = option.widget;
    (view ? view->style() : QApplication::style())
        ->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter, view);
}

ChosenListMover::ChosenListMover(QListWidget *list, std::function<void()> changed)
    : QObject(list), list_(list), viewport_(list->viewport()), changed_(std::move(changed))
{
    list->setItemDelegate(new DropMarkDelegate(mark_, list));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setDragEnabled(true);
    list->setDragDropMode(QAbstractItemView::DragDrop);
    list->setDropIndicatorShown(false);
    viewport_->setAcceptDrops(true);
    viewport_->installEventFilter(this);
}

std::vector<bool> ChosenListMover::chosen() const
{
    std::vector<bool> flags(size_t(list_->count()));
    for (int i = 0; i < list_->count(); ++i)
        flags[size_t(i)] = list_->item(i)->isSelected();
    return flags;
}

void ChosenListMover::moveTo(int before)
{
    if (before < 0)
        return;
    const std::vector<bool> flags = chosen();
    QStringList entries;
    for (int i = 0; i < list_->count(); ++i)
        entries.append(list_->item(i)->text());
    int count = 0;
    for (bool f : flags)
        count += f ? 1 : 0;
    // Counts the kept entries as moved does, so the block is found again after the refill.
    int insertAt = 0;
    for (int i = 0; i < before && i < int(flags.size()); ++i)
        insertAt += flags[size_t(i)] ? 0 : 1;
    // Only the texts are carried over and the old items are deleted, so flags and entries have to
    // be read before this.
    list_->clear();
    list_->addItems(chosenlist::moved(entries, flags, before));
    for (int i = 0; i < count; ++i)
        list_->item(insertAt + i)->setSelected(true);
    // NoUpdate keeps the selection just set; the default would reduce it to the current row.
    list_->setCurrentRow(insertAt, QItemSelectionModel::NoUpdate);
    if (changed_)
        changed_();
}

void ChosenListMover::MoveUp()
{
    moveTo(chosenlist::upTarget(chosen()));
}

void ChosenListMover::MoveDown()
{
    const std::vector<bool> flags = chosen();
    if (!flags.empty())
        moveTo(chosenlist::downTarget(flags));
}

void ChosenListMover::setMark(int row)
{
    if (row == mark_)
        return;
    mark_ = row;
    // The delegate gets no notice of the new value, so the repaint is what shows it.
    viewport_->update();
}

bool ChosenListMover::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport as it was taken: while the list is destroyed, its viewport gets events
    // from the list's own destructor, when the list must no longer be asked for anything.
    if (watched != viewport_)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        const QListWidgetItem *item = list_->itemAt(drag->position().toPoint());
        if (drag->source() != list_ || !item) {
            setMark(-1);
            drag->ignore();
            return true;
        }
        setMark(list_->row(item));
        drag->setDropAction(Qt::MoveAction);
        drag->accept();
        return true;
    }
    case QEvent::DragLeave:
        setMark(-1);
        return false;
    case QEvent::Drop: {
        auto *dropped = static_cast<QDropEvent *>(event);
        setMark(-1);
        QListWidgetItem *target = list_->itemAt(dropped->position().toPoint());
        // A drag that ends as a move makes the source view remove its selected rows; reported as
        // ignored, it leaves the entries to moveTo.
        dropped->setDropAction(Qt::IgnoreAction);
        dropped->accept();
        if (dropped->source() == list_ && target)
            moveTo(chosenlist::dropTarget(chosen(), list_->row(target)));
        return true;
    }
    default:
        return false;
    }
}
