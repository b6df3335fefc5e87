#include "platform/ui/FormRelease.h"

namespace ui {

void detachChildren(QObject *window)
{
    for (QObject *child : window->findChildren<QObject *>())
        QObject::disconnect(child, nullptr, window, nullptr);
}

} // namespace ui
