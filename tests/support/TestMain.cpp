// The main of every test program. Built twice: with ZM_TEST_WIDGETS for programs that
// drive widgets (a QApplication on the offscreen platform), and without it for programs
// of the engine and the layers below it (a QCoreApplication, no widget library linked).
#include "TestSupport.h"

#ifdef ZM_TEST_WIDGETS
#include <QApplication>
#include <QClipboard>
#include <QWidget>
#else
#include <QCoreApplication>
#endif

#include <gtest/gtest.h>

namespace {

#ifdef ZM_TEST_WIDGETS
// What a case may leave in the application: windows it did not close (deleted), a busy
// cursor, the clipboard's text and events still queued.
void cleanUpApplication()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->parent())
            delete w;
    }
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    QApplication::clipboard()->clear();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
#else
void cleanUpApplication()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
#endif

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Homes are set before Qt reads any of them.
    if (!testsupport::CaseIsolation::prepareProcess())
        return 2;
#ifdef ZM_TEST_WIDGETS
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    QCoreApplication::setOrganizationName(QStringLiteral("zmro-tests"));
    return testsupport::CaseIsolation::runAllTests(cleanUpApplication);
}
