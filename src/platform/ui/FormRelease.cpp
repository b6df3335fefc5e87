#include "platform/ui/FormRelease.h"

namespace ui {

void detachChildren(QObject *window)
{
    for (QObject *child : window->findChildren<QObject *>()) {
        QObject::disconnect(child, nullptr, window, nullptr);
        // An event a child still gets while the window's members go (a grid laid out again as
        // its data source is destroyed) reaches no filter of the window's.
        child->removeEventFilter(window);
    }
}

} // namespace ui
