#pragma once

#include "core/Installation.h"
#include "core/ZMTbl.h"
#include "platform/ui/Dialogs.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class DBGrid;
class QWidget;
class TFrmMain;

// The harness of the typed runs: the program's own windows on a real X display (Xvfb,
// started by support/on_virtual_display.sh), every key and click sent by xdotool as a
// user's would be. Every wait has a deadline, a dialog nobody answers is reported and
// closed, and a watchdog ends a run that stops moving, so a run never hangs.
namespace typed {

// ---- Outcome -------------------------------------------------------------------------------

// Prints "ok" or "FAIL" with what was checked; a failure counts.
void check(bool ok, const QString &what);
// Names what the run does now: printed, and named by the watchdog when the run stops there.
void step(const QString &what);
// "PASSED" or "FAILED"; the exit status of the run.
int finish();

// ---- Time ----------------------------------------------------------------------------------

// Handles events for the time given.
void settle(int ms);
// Handles events until done returns true or the deadline passes; false (and a failure
// naming what) on the deadline.
bool waitFor(const std::function<bool()> &done, int deadlineMs, const QString &what);

// ---- xdotool -------------------------------------------------------------------------------

// Runs xdotool and handles events meanwhile (the keys it sends may open a modal dialog whose
// own loop runs inside this call). False when it failed or outlived its deadline (then it is
// killed); a short pause follows so that the program has handled what was sent.
bool xdo(const QStringList &arguments, int deadlineMs = 15000);
// Keys as xdotool names them, separated by spaces ("Tab Down", "ctrl+c").
void key(const QString &keys);
// Text typed character by character.
void type(const QString &text);
void clickAt(QPoint global);
// A click on the cell of the grid's row (0 the first) in the column of the field.
void clickCell(DBGrid *grid, int row, const QString &field);

// ---- Modal dialogs -------------------------------------------------------------------------

// The answer to the next modal dialog whose class is className, run as soon as it shows
// (inside its own loop). A dialog of another class is left to the guard below. The answer
// usually types keys into it (answerWithKeys).
void whenModal(const char *className, std::function<void(QWidget *)> answer,
               int deadlineMs = 15000);
// Gives the dialog the keyboard (no window manager does), takes its picture when shotName
// is given (see shot) and types the keys into it.
void answerWithKeys(QWidget *dialog, const QString &keys, const QString &shotName = {});
// True once the answer of the last whenModal has run.
bool modalAnswered();

// ---- Pictures ------------------------------------------------------------------------------

// Saves a picture of the widget as NAME.png into the folder named by ZM_SHOTS, if set.
void shot(QWidget *widget, const QString &name);

// ---- The program ---------------------------------------------------------------------------

// A home of its own for the run (HOME and the XDG folders in a temporary folder); made before
// the application object, so that nothing of the developer's own configuration is read.
class Home {
public:
    Home();

private:
    QTemporaryDir dir_;
};

// The installed data folders, the data module on them, every box recorded instead of shown,
// the main window shown and active, the watchdog and the modal guard running.
class Program {
    QTemporaryDir data_;

public:
    explicit Program(int watchdogSeconds = 150);
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    InstallFolders folders;
    TFrmDbm dbm;
    ui::ScriptedDialogs dialogs;
    std::unique_ptr<TFrmMain> main;
};

} // namespace typed
