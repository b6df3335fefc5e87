#pragma once

#include <QObject>

namespace ui {

// An event filter a window owns (its child) that calls into the window: the window's
// detachChildren deletes it, so that no event reaches the window through it while the
// window's members go, whatever object it was installed on.
class WindowFilter : public QObject {
public:
    explicit WindowFilter(QObject *window) : QObject(window) { }
};

// Cuts every signal of the window's children to the window's own handlers, takes the
// window's event filter off every child and deletes the window's own filters (WindowFilter).
// Called first in a window's destructor, before any member the handlers use goes.
void detachChildren(QObject *window);

// Frees a window's form (the widgets its layout file made, by name) in the window's
// destructor. The widgets themselves live on into the base destructor, which hides them and
// takes the focus from them (a visible window destroyed): a field that loses the focus then
// ends its editing, and a handler of the window run at that point would find the window, and
// its form, gone.
template<class Form>
void releaseForm(QObject *window, Form *form)
{
    detachChildren(window);
    delete form;
}

} // namespace ui
