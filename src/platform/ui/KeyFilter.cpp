#include "platform/ui/KeyFilter.h"

#include "platform/text/SystemText.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace ui {

bool plainKey(const QKeyEvent &key)
{
    return (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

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
    closeInputMethod(box);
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

// The input method of a box: refused (what it commits all the same comes as the keys, what it
// composes is not shown) or only folded (what it commits is read as the keys where it is keys
// alone, words kept).
class InputMethodCloser : public QObject {
public:
    InputMethodCloser(QWidget *box, bool refused) : QObject(box), box_(box), refused_(refused)
    {
        box->installEventFilter(this);
    }

    void refuse() { refused_ = true; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != box_)
            return false;
        if (event->type() == QEvent::InputMethodQuery && refused_)
            return answer(static_cast<QInputMethodQueryEvent *>(event));
        if (event->type() != QEvent::InputMethod)
            return false;
        auto *im = static_cast<QInputMethodEvent *>(event);
        const QString committed = im->commitString();
        if (!refused_) {
            if (!committed.isEmpty())
                im->setCommitString(systext::plainKeys(committed), im->replacementStart(),
                                    im->replacementLength());
            return false;
        }
        im->accept();
        if (!committed.isEmpty())
            sendKeys(box_, systext::plainKeys(committed));
        return true;
    }

private:
    // The platform's input method asks whether the box takes it: a line edit answers from its
    // own state (enabled and writable), whatever its attribute says, so the box says no here
    // and answers the rest of the question as it would.
    bool answer(QInputMethodQueryEvent *query) const
    {
        const Qt::InputMethodQueries asked = query->queries();
        if (!(asked & Qt::ImEnabled))
            return false;
        for (int bit = 0; bit < 32; ++bit) {
            const auto one = Qt::InputMethodQuery(int(asked & (1u << bit)));
            if (one)
                query->setValue(
                    one, one == Qt::ImEnabled ? QVariant(false) : box_->inputMethodQuery(one));
        }
        query->accept();
        return true;
    }

    QWidget *box_;
    bool refused_;
};

InputMethodCloser *closerOf(QWidget *box)
{
    for (QObject *child : box->children()) {
        if (auto *closer = dynamic_cast<InputMethodCloser *>(child))
            return closer;
    }
    return nullptr;
}

} // namespace

void sendKeys(QWidget *widget, QStringView keys)
{
    const QPointer<QWidget> target(widget);
    for (qsizetype i = 0; i < keys.size() && target; ++i) {
        // A character beyond the first plane is one key of two halves.
        const qsizetype width = keys.at(i).isHighSurrogate() && i + 1 < keys.size() ? 2 : 1;
        const QString text = keys.sliced(i, width).toString();
        i += width - 1;
        const char16_t c = text.at(0).unicode();
        const int key = c >= u'a' && c <= u'z' ? int(c - u'a' + Qt::Key_A)
            : c >= 0x20 && c < 0x7F            ? int(c)
                                               : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &press);
        if (!target)
            return;
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &release);
    }
}

void closeInputMethod(QWidget *box)
{
    if (box->testAttribute(Qt::WA_InputMethodEnabled))
        box->setAttribute(Qt::WA_InputMethodEnabled, false);
    if (InputMethodCloser *closer = closerOf(box))
        closer->refuse();
    else
        new InputMethodCloser(box, true);
    if (box->hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImEnabled);
}

void foldInputMethod(QWidget *box)
{
    if (!closerOf(box))
        new InputMethodCloser(box, false);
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
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || !plainKey(*key))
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
