/*
 * Filters the application's events to swap Enter for another key. The rule picks a key for the
 * focused widget; a different one is sent there synchronously and the original press is swallowed.
 * The sent press passes through this same filter first.
 */
#include "platform/ui/EnterKeyHook.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace ui {

EnterKeyHook::EnterKeyHook(EnterRule rule, MouseNote leftButtonDown, QObject *parent)
    : QObject(parent), m_rule(std::move(rule)), m_leftButtonDown(std::move(leftButtonDown))
{
    QApplication::instance()->installEventFilter(this);
}

EnterKeyHook::~EnterKeyHook()
{
    QApplication::instance()->removeEventFilter(this);
}

bool EnterKeyHook::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (m_leftButtonDown && watched->isWidgetType()
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_leftButtonDown();
        return false;
    }
    // A key press travels up the parents of the focused widget: it is looked at once, there.
    if (event->type() != QEvent::KeyPress || watched != QApplication::focusWidget())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    auto *focus = static_cast<QWidget *>(watched);
    const int replacement = m_rule(focus);
    // Key_Return leaves even a keypad Enter untouched. The second test stops endless resending
    // when the rule answers Key_Enter for both keys.
    if (replacement == Qt::Key_Return || replacement == key->key())
        return false;
    const QString text = replacement == Qt::Key_Tab ? QStringLiteral("\t") : QString();
    // Held modifiers carry over, so Shift+Enter turned into Tab arrives as Shift+Tab; only the
    // keypad flag is dropped.
    QKeyEvent changed(QEvent::KeyPress, replacement, key->modifiers() & ~Qt::KeypadModifier, text);
    QApplication::sendEvent(focus, &changed);
    return true;
}

} // namespace ui
