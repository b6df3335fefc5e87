/*
 * Guards Qt's stack of override cursors with one flag, so a repeated request for the same state
 * pushes or pops nothing.
 */
#include "platform/ui/BusyCursor.h"

#include <QApplication>
#include <QCursor>

namespace ui {

namespace {
bool g_busy = false;
}

void setBusyCursor(bool busy)
{
    if (busy == g_busy)
        return;
    g_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::restoreOverrideCursor();
}

bool busyCursor()
{
    return g_busy;
}

} // namespace ui
