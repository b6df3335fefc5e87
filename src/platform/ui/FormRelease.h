#pragma once

#include <QObject>

namespace ui {

// Cuts every signal of the window's children to the window's own handlers, and takes the
// window's event filter off every child.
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
