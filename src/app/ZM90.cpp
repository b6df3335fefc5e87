// The program: one instance per user, the splash, the data module's start-up preparation,
// then the main window and the message loop.
#include "app/ZMSpr.h"
#include "app/ZMmain.h"
#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "core/links/GuideLink.h"
#include "core/links/MainWindowHost.h"
#include "estimate/EstimateCommands.h"
#include "files/LeftBehind.h"
#include "masters/ItemLogs.h"
#include "masters/ui/ZM50Gid.h"
#include "masters/ui/ZM50Gid2.h"
#include "platform/db/DbError.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/Heap.h"
#include "platform/sys/IoError.h"
#include "platform/sys/SingleInstance.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"

#include <QApplication>
#include <QScreen>

#include <memory>

namespace {

// Runs the start-up sequence to the end of the message loop; the stop code ends it early.
int runProgram(QApplication &app)
{
    std::unique_ptr<TFrmSpr> splash;
    std::unique_ptr<TFrmDbm> dataModule;
    std::unique_ptr<TFrmMain> mainWindow;
    struct Globals {
        ~Globals()
        {
            setMainWindowHost(nullptr);
            FrmDbm = nullptr;
            FrmSpr = nullptr;
        }
    } clearGlobals;

    installTableVocabulary();
    splash = std::make_unique<TFrmSpr>();
    FrmSpr = splash.get();
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    // No application display name ("ｻﾞﾑﾘｵ7"): on X11 it would be appended to every window
    // title ("… — ｻﾞﾑﾘｵ7"); the task bar shows the main window's own title.

    dataModule = std::make_unique<TFrmDbm>();
    FrmDbm = dataModule.get();
    TSplashStartupHost startupHost;
    dataModule->DataModuleCreate(startupHost);
    if (dataModule->Tag != 0)
        return dataModule->Tag;
    // What an earlier run that was ended (killed, crashed) left behind, before anything
    // opens an estimate: first the logs of an item-master change cut short in its commit
    // take their names or go, then the files its journal names are tidied.
    hin::SettleLogs();
    zmio::TidyLeftByEndedProcesses(
        *dataModule,
        {[](const QString &text) {
             return ui::alert(ui::Beep::Information, text, ui::BoxKind::Confirmation,
                              ui::Buttons::YesNo)
                 == ui::Answer::Yes;
         },
         [](const QString &text) {
             ui::alert(ui::Beep::Information, text, ui::BoxKind::Information);
         }});

    // The program wires its libraries: the guide makers of the masters and the estimate
    // commands of the main window, before the main window binds its commands.
    guide::CodeGuideMaker = CreateCodeGuide;
    InstallMaterialGuideMaker();
    InstallEstimateCommands(*dataModule);
    mainWindow = std::make_unique<TFrmMain>();
    setMainWindowHost(mainWindow.get());

    // The splash goes before the main window shows. Its first show opens the file of the
    // command line, whose boxes (a damaged file refused) take the active window for their
    // owner: still the splash, a deferred deletion would run inside such a box's loop and
    // take the box with it.
    FrmSpr = nullptr;
    splash.reset();

    // Without a window manager a maximised window keeps its normal size: make it the screen's.
    if (const QScreen *screen = mainWindow->screen())
        mainWindow->setGeometry(screen->availableGeometry());
    mainWindow->showMaximized();
    const int result = app.exec();
    // The main window goes before the data module whose tables it may still reach.
    setMainWindowHost(nullptr);
    mainWindow.reset();
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    // Rows the tables cache and drop by the thousand stay in the heap for the next read.
    keepFreedMemoryInHeap();
    AppFolders::ensureRuntimeDir();
    SingleInstance instance(QStringLiteral("zmro7.0"), AppFolders::programDir());
    if (!instance.tryLock())
        return 0;

    // Every work file this run makes is noted from here on, for a start after a kill; a
    // clean end takes the note away.
    zmio::KeepWorkJournal();
    struct Journal {
        ~Journal() { zmio::EndWorkJournal(); }
    } journal;

    // Errors escaping an event handler reach the error box the main window sets up.
    ui::Application app(argc, argv);
    try {
        return runProgram(app);
    } catch (const SilentAbort &) {
    } catch (const DbError &e) {
        ui::messageDlg(e.Message(), ui::BoxKind::Error);
    } catch (const IoError &e) {
        ui::messageDlg(e.message(), ui::BoxKind::Error);
    } catch (const std::exception &) {
        ui::messageDlg(ui::ErrorHandler::messageFor(std::current_exception()), ui::BoxKind::Error);
    }
    return 1;
}
