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

} // namespace
