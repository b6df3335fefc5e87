#pragma once

#include <QObject>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

class QListWidget;

// The reordering of a list whose chosen entries move together (the column lists of the
// column dialogs): up and down by one place, and dragging onto another entry. The chosen
// entries keep their order and stay chosen.
namespace chosenlist {

// The order after taking the chosen entries out and putting them back together before the
// entry that stood at `before` (the end when past the last).
QStringList moved(const QStringList &entries, const std::vector<bool> &chosen, int before);
// Where up, down and a drop onto `target` put the chosen entries (the `before` of moved);
// -1 when nothing moves.
int upTarget(const std::vector<bool> &chosen);
int downTarget(const std::vector<bool> &chosen);
int dropTarget(const std::vector<bool> &chosen, int target);

} // namespace chosenlist

// Draws a list's entries and frames the one whose row `mark` names (the entry a drag is
// over; -1: none). The mark is read at every paint.
class DropMarkDelegate : public QStyledItemDelegate {
public:
    DropMarkDelegate(const int &mark, QObject *parent);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    const int &mark_;
};

// Drives a multi-selection list widget by these rules: MoveUp and MoveDown, and dragging
// inside the list with the entry under the mouse framed as the drop target. `changed` runs
// after every move.
class ChosenListMover : public QObject {
public:
    ChosenListMover(QListWidget *list, std::function<void()> changed);

    void MoveUp();
    void MoveDown();
    int Mark() const { return mark_; } // the framed entry, -1 when none

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::vector<bool> chosen() const;
    void moveTo(int before);
    void setMark(int row);

    QListWidget *list_;
    QWidget *viewport_;
    std::function<void()> changed_;
    int mark_ = -1;
};
