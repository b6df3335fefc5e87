#include "platform/ui/FormRelease.h"

#include <QList>

namespace ui {

void detachChildren(QObject *window)
{
    QList<WindowFilter *> filters;
    for (QObject *child : window->findChildren<QObject *>()) {
        QObject::disconnect(child, nullptr, window, nullptr);
        // An event a child still gets while the window's members go (a grid laid out again as
        // its data source is destroyed) reaches no filter of the window's.
        child->removeEventFilter(window);
        if (auto *filter = dynamic_cast<WindowFilter *>(child);
            filter && filter->parent() == window)
            filters.append(filter);
    }
    // Wherever they were installed (a control, the application), deleted filters get no event.
    qDeleteAll(filters);
}

} // namespace ui
