#include "TypedRun.h"

#include "app/ZMmain.h"
#include "core/TableCatalog.h"
#include "core/links/EstimateWindow.h"
#include "estimate/EstimateCommands.h"
#include "files/ColumnLayoutFile.h"
#include "platform/ui/DbGrid.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

namespace typed {

namespace {

int failures = 0;

// What the run does now, for the watchdog's report (read on its own thread).
std::mutex stepMutex;
QByteArray currentStep = "start";

QWidget *mainWindow = nullptr;

// The next modal dialog's answer.
struct PendingAnswer {
    QByteArray className;
    std::function<void(QWidget *)> answer;
    QElapsedTimer since;
    int deadlineMs = 0;
};
std::optional<PendingAnswer> pending;
bool answered = false;

// A modal dialog nobody answers is grabbed, reported and closed after this long.
constexpr int UnansweredModalMs = 8000;

// Ends the process when the run has not finished by its deadline: a stuck run names the step
// it stood in instead of holding the test runner until the runner's own timeout.
class Watchdog {
public:
    explicit Watchdog(int seconds)
        : thread_([this, seconds] {
              std::unique_lock lock(mutex_);
              if (wake_.wait_for(lock, std::chrono::seconds(seconds), [this] { return stopped_; }))
                  return;
              std::lock_guard stepLock(stepMutex);
              std::fprintf(stdout,
                           "FAIL the run did not end within %d s; it stood in: %s\nFAILED\n",
                           seconds, currentStep.constData());
              std::fflush(stdout);
              _exit(3);
          })
    { }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::thread thread_;
};
std::unique_ptr<Watchdog> watchdog;

// The guard: returns the awaited modal dialog and closes one that nobody answers.
QTimer *modalGuard = nullptr;
QWidget *seenModal = nullptr;
QElapsedTimer seenSince;
// The dialogs whose answers are running: never closed as unanswered meanwhile.
QList<QWidget *> answering;

void guardModals()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (pending && pending->since.elapsed() > pending->deadlineMs) {
        check(false, QStringLiteral("no %1 showed").arg(QString::fromLatin1(pending->className)));
        pending.reset();
    }
    if (!modal) {
        seenModal = nullptr;
        return;
    }
    if (pending && modal->inherits(pending->className.constData())) {
        // Once. The answer may open a dialog of its own (a preview over the dialog), whose
        // modal loop runs inside it; a timer does not fire again while its own handler runs,
        // so a guard of its own watches meanwhile.
        const auto answer = std::move(pending->answer);
        pending.reset();
        seenModal = nullptr;
        answering.append(modal);
        QTimer nested;
        QObject::connect(&nested, &QTimer::timeout, [] { guardModals(); });
        nested.start(100);
        answer(modal);
        nested.stop();
        answering.removeAll(modal);
        seenModal = modal;
        seenSince.start();
        answered = true;
        return;
    }
    if (answering.contains(modal))
        return;
    if (modal != seenModal) {
        seenModal = modal;
        seenSince.start();
        return;
    }
    if (seenSince.elapsed() < UnansweredModalMs)
        return;
    check(false,
          QStringLiteral("a dialog nobody answers, closed: %1 \"%2\"")
              .arg(QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle()));
    shot(modal, QStringLiteral("unanswered-dialog"));
    seenModal = nullptr;
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->reject();
    else
        modal->close();
}

// Gives the top-level widget the keyboard and waits until the program knows it. Without a
// window manager nothing does that: not when a dialog shows, nor when it closes (the server
// hands the keyboard to the root window then). xdotool asks the server at its current time,
// which the program's own request, stamped with the time of the last event it saw, may
// not be.
void giveKeyboard(QWidget *target)
{
    if (QApplication::activeWindow() == target)
        return;
    xdo({QStringLiteral("windowfocus"), QString::number(target->winId())});
    waitFor([target] { return QApplication::activeWindow() == target; }, 3000,
            QStringLiteral("the keyboard for ")
                + QString::fromLatin1(target->metaObject()->className()));
}

// The window the keys are for: the modal dialog, else the main window.
void focusTarget()
{
    QWidget *target = QApplication::activeModalWidget();
    if (!target)
        target = mainWindow;
    if (target)
        giveKeyboard(target);
}

// What the install step makes: the tables and the standard line-grid column layouts.
QString installUnder(const QString &root)
{
    InstallForUser(root);
    ColumnLayoutFile::writeMissingStandardFiles(InstallFolders::under(root).work);
    return root;
}

} // namespace

// ---- Outcome -------------------------------------------------------------------------------

void check(bool ok, const QString &what)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.toUtf8().constData());
    std::fflush(stdout);
    if (!ok)
        ++failures;
}

void step(const QString &what)
{
    {
        std::lock_guard lock(stepMutex);
        currentStep = what.toUtf8();
    }
    std::printf("-- %s\n", what.toUtf8().constData());
    std::fflush(stdout);
}

int finish()
{
    std::printf("%s\n", failures == 0 ? "PASSED" : "FAILED");
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}

// ---- Time ----------------------------------------------------------------------------------

namespace {

// Handles the events that are there, then sleeps until the next one comes or `wake` fires:
// a loop of processEvents alone returns at once when nothing is pending and keeps a core busy
// for the whole wait.
void handleOrSleep(QTimer &wake, qint64 atMostMs)
{
    if (!wake.isActive())
        wake.start(int(qMax<qint64>(1, atMostMs)));
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    while (t.elapsed() < ms)
        handleOrSleep(wake, ms - t.elapsed());
}

bool waitFor(const std::function<bool()> &done, int deadlineMs, const QString &what)
{
    QElapsedTimer t;
    t.start();
    // Looks again at least every 20 ms: what it waits for need not come with an event.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    while (!done()) {
        if (t.elapsed() > deadlineMs) {
            check(false, QStringLiteral("waited %1 ms in vain for %2").arg(deadlineMs).arg(what));
            return false;
        }
        handleOrSleep(wake, 20);
    }
    return true;
}

// ---- xdotool -------------------------------------------------------------------------------

bool xdo(const QStringList &arguments, int deadlineMs)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    QElapsedTimer t;
    t.start();
    // The events handled meanwhile may take in the process's end, after which waitForFinished
    // returns false at once: the state tells.
    while (p.state() != QProcess::NotRunning) {
        if (t.elapsed() > deadlineMs) {
            p.kill();
            p.waitForFinished(1000);
            check(false,
                  QStringLiteral("xdotool %1 outlived %2 ms")
                      .arg(arguments.join(u' '))
                      .arg(deadlineMs));
            return false;
        }
        p.waitForFinished(10);
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const bool ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        check(false,
              QStringLiteral("xdotool %1: %2")
                  .arg(arguments.join(u' '), QString::fromLocal8Bit(p.readAllStandardError())));
    settle(250);
    return ok;
}

void key(const QString &keys)
{
    focusTarget();
    xdo(QStringList {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")}
        + keys.split(u' ', Qt::SkipEmptyParts));
}

void type(const QString &text)
{
    focusTarget();
    xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
}

void clickAt(QPoint at)
{
    focusTarget();
    xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
         QStringLiteral("click"), QStringLiteral("1")});
}

void clickCell(DBGrid *grid, int row, const QString &field)
{
    const int column = grid->Columns().IndexOf(field);
    if (column < 0) {
        check(false, QStringLiteral("no column ") + field);
        return;
    }
    grid->scrollTo(grid->model()->index(qMax(row, 0), column));
    settle(50);
    const QRect cell = grid->visualRect(grid->model()->index(qMax(row, 0), column));
    clickAt(grid->viewport()->mapToGlobal(cell.center()));
}

// ---- Modal dialogs -------------------------------------------------------------------------

void whenModal(const char *className, std::function<void(QWidget *)> answer, int deadlineMs)
{
    pending = PendingAnswer {className, std::move(answer), {}, deadlineMs};
    pending->since.start();
    answered = false;
}

void answerWithKeys(QWidget *dialog, const QString &keys, const QString &shotName)
{
    settle(200);
    giveKeyboard(dialog);
    if (!shotName.isEmpty())
        shot(dialog, shotName);
    xdo(QStringList {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")}
        + keys.split(u' ', Qt::SkipEmptyParts));
}

bool modalAnswered()
{
    return answered;
}

// ---- Pictures ------------------------------------------------------------------------------

void shot(QWidget *widget, const QString &name)
{
    const QByteArray folder = qgetenv("ZM_SHOTS");
    if (folder.isEmpty() || !widget)
        return;
    widget->grab().save(QString::fromLocal8Bit(folder) + u'/' + name + QStringLiteral(".png"));
}

// ---- The program ---------------------------------------------------------------------------

Home::Home()
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const QByteArray home = dir_.path().toLocal8Bit();
    setenv("HOME", home.constData(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").constData(), 1);
    const QByteArray runtime = home + "/runtime";
    QDir().mkpath(QString::fromLocal8Bit(runtime));
    QFile::setPermissions(QString::fromLocal8Bit(runtime),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
}

Program::Program(int watchdogSeconds) : folders(InstallFolders::under(installUnder(data_.path())))
{
    watchdog = std::make_unique<Watchdog>(watchdogSeconds);
    FrmDbm = &dbm;
    dbm.PointAtFolders(folders.work, folders.masters, folders.items);
    dbm.TblDrv.Open();
    dbm.TblHsy.Open();

    modalGuard = new QTimer;
    QObject::connect(modalGuard, &QTimer::timeout, [] { guardModals(); });
    modalGuard->start(100);

    step(QStringLiteral("the main window"));
    InstallEstimateCommands(*FrmDbm); // as the program wires it
    main = std::make_unique<TFrmMain>();
    setMainWindowHost(main.get());
    mainWindow = main.get();
    main->resize(1400, 900);
    main->show();
    waitFor([this] { return main->windowHandle() && main->windowHandle()->isExposed(); }, 10000,
            QStringLiteral("the main window on the display"));
    focusTarget();
    settle(300);
}

Program::~Program()
{
    mainWindow = nullptr;
    main.reset();
    setMainWindowHost(nullptr);
    FrmMis = nullptr;
    FrmDbm = nullptr;
    delete modalGuard;
    modalGuard = nullptr;
    watchdog.reset();
}

} // namespace typed
