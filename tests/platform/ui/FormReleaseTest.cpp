#include "platform/ui/FormRelease.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A dialog that handles its field's end of editing. `Seen` counts the handlers run once its
// destructor has begun (kept outside: the window is gone when they run).
struct Seen {
    bool destroying = false;
    int handled = 0;
};

class Window : public QDialog {
public:
    Window(bool detach, Seen &seen) : detach_(detach), seen_(seen)
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(field);
        layout->addWidget(new QLineEdit);
        connect(field, &QLineEdit::editingFinished, this, [&seen] {
            if (seen.destroying)
                ++seen.handled;
        });
    }
    ~Window() override
    {
        seen_.destroying = true;
        if (detach_)
            ui::detachChildren(this);
    }

    QLineEdit *field = new QLineEdit;

private:
    bool detach_;
    Seen &seen_;
};

// Destroyed while shown with the focus in the field just typed in: the base destructor takes
// the focus from the field, which ends its editing.
TEST(FormReleaseTest, NoHandlerRunsOnceAShownWindowIsBeingDestroyed)
{
    for (const bool detach : {false, true}) {
        Seen seen;
        {
            auto *window = new Window(detach, seen);
            window->show();
            QApplication::setActiveWindow(window);
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            window->field->setFocus();
            QTest::keyClicks(window->field, QStringLiteral("12"));
            delete window;
        }
        // Without the cut the handler runs for a window that is gone.
        EXPECT_EQ(seen.handled, detach ? 0 : 1) << "detach " << detach;
    }
}

// A filter of the window's own that calls into it: installed on the field and on the
// application, it counts the events it got once the window's destructor has begun.
class CallsIn : public ui::WindowFilter {
public:
    CallsIn(QObject *window, Seen &seen) : ui::WindowFilter(window), seen_(seen) { }

protected:
    bool eventFilter(QObject *, QEvent *) override
    {
        if (seen_.destroying)
            ++seen_.handled;
        return false;
    }

private:
    Seen &seen_;
};

// The window's release of its form deletes its own filters, wherever they were installed: the
// focus taken from the field as the window goes reaches none of them.
TEST(FormReleaseTest, NoFilterOfTheWindowsRunsOnceAShownWindowIsBeingDestroyed)
{
    for (const bool detach : {false, true}) {
        Seen seen;
        {
            auto *window = new Window(detach, seen);
            auto *filter = new CallsIn(window, seen);
            window->field->installEventFilter(filter);
            qApp->installEventFilter(filter);
            window->show();
            QApplication::setActiveWindow(window);
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            window->field->setFocus();
            delete window;
        }
        if (detach)
            EXPECT_EQ(seen.handled, 0);
        else
            EXPECT_GT(seen.handled, 0);
    }
}

} // namespace
