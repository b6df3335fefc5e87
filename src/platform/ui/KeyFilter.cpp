#include "platform/ui/KeyFilter.h"

#include "platform/ui/Dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace ui {

bool typesCharacter(const QKeyEvent &key)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key.text();
    if (text.isEmpty())
        return false;
    const QChar ch = text.front();
    return ch.isPrint() || ch.isSurrogate();
}

CharacterFilter::CharacterFilter(QWidget *box, Rule takes) : QObject(box), takes_(std::move(takes))
{
    box->installEventFilter(this);
}

CharacterFilter *CharacterFilter::install(QWidget *box, Rule takes)
{
    return new CharacterFilter(box, std::move(takes));
}

CharacterFilter *CharacterFilter::digits(QWidget *box, std::function<bool()> when)
{
    return install(box, [when = std::move(when)](QChar ch) {
        return ch >= u'0' && ch <= u'9' && (!when || when());
    });
}

bool CharacterFilter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto &key = static_cast<const QKeyEvent &>(*event);
    if (!typesCharacter(key))
        return false;
    const QString text = key.text();
    for (const QChar ch : text) {
        if (!takes_(ch)) {
            beep();
            return true;
        }
    }
    return false;
}

namespace {

class GridEnter : public QObject {
public:
    explicit GridEnter(QAbstractItemView *grid) : QObject(grid), grid_(grid)
    {
        grid->installEventFilter(this);
    }

protected:
    // The key reaches the grid itself, or comes up from its cell editor, which passes Enter on
    // once it has asked to be closed.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != grid_ || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if (QApplication::focusWidget() == grid_ && grid_->currentIndex().isValid())
            grid_->edit(grid_->currentIndex());
        return true;
    }

private:
    QAbstractItemView *grid_;
};

} // namespace

void keepEnterInGrid(QAbstractItemView *grid)
{
    new GridEnter(grid);
}

} // namespace ui
