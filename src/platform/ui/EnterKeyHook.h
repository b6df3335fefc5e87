#pragma once

#include <QObject>

#include <functional>

class QWidget;

// The main window's message hook: every key press of Enter is offered to a rule that may turn
// it into another key (Tab to go to the next field, Down in the line grid) before it is
// delivered; a left mouse press is reported to the rule's owner. Installed on the
// application for as long as it lives.
namespace ui {

class EnterKeyHook : public QObject {
public:
    // The key Enter becomes for the focused widget: Qt::Key_Return keeps it. Called for
    // every Enter, so the rule may note the key as it now stands.
    using EnterRule = std::function<int(QWidget *focus)>;
    // Notified of a left mouse press, once for every widget the press travels through.
    using MouseNote = std::function<void()>;

    explicit EnterKeyHook(EnterRule rule, MouseNote leftButtonDown = {}, QObject *parent = nullptr);
    ~EnterKeyHook() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    EnterRule m_rule;
    MouseNote m_leftButtonDown;
};

} // namespace ui
