#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {
namespace {

std::vector<std::function<void()>> &resets()
{
    static std::vector<std::function<void()>> list;
    return list;
}

std::unique_ptr<QTemporaryDir> &processRoot()
{
    static std::unique_ptr<QTemporaryDir> root;
    return root;
}

// Points HOME, the XDG folders and QSettings' user scope at `home` (made, private).
void enterHome(const QString &home)
{
    QDir().mkpath(home);
    QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray h = QFile::encodeName(home);
    setenv("HOME", h.constData(), 1);
    setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (h + "/.cache").constData(), 1);
    setenv("XDG_RUNTIME_DIR", h.constData(), 1);
    // QSettings reads the user's config folder once per process.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, home + QStringLiteral("/.config"));
}

// The case running, for the reports below (the brief output names passing cases nowhere).
char runningCase[512];

// A case that crashes the process is named before the process ends.
void reportCrash(int sig)
{
    const char *lead = "[  CRASHED ] ";
    (void)!write(STDERR_FILENO, lead, strlen(lead));
    (void)!write(STDERR_FILENO, runningCase, strlen(runningCase));
    (void)!write(STDERR_FILENO, "\n", 1);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// A case that runs far longer than any should is named while it runs, so that a hanging
// case is known when the whole program is stopped for its time.
class Watchdog {
public:
    static constexpr std::chrono::seconds kPatience {60};

    Watchdog()
        : thread_([this] {
              std::unique_lock lock(mutex_);
              while (!stop_) {
                  const int seen = started_;
                  if (wake_.wait_for(lock, kPatience, [&] { return stop_ || started_ != seen; }))
                      continue;
                  if (running_)
                      fprintf(stderr, "[  SLOW    ] %s has run for over %lld s\n", runningCase,
                              static_cast<long long>(kPatience.count()));
              }
          })
    { }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void caseStarted(const char *name)
    {
        std::lock_guard lock(mutex_);
        snprintf(runningCase, sizeof runningCase, "%s", name);
        running_ = true;
        ++started_;
        wake_.notify_all();
    }
    void caseEnded()
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        ++started_;
        wake_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    int started_ = 0;
    bool running_ = false;
    bool stop_ = false;
    std::thread thread_;
};

class IsolationListener : public ::testing::EmptyTestEventListener {
public:
    explicit IsolationListener(std::function<void()> cleanUp) : cleanUp_(std::move(cleanUp))
    {
        for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
            std::signal(sig, reportCrash);
    }

    void OnTestStart(const ::testing::TestInfo &info) override
    {
        watchdog_.caseStarted((std::string(info.test_suite_name()) + '.' + info.name()).c_str());
        home_ = processRoot()->filePath(QStringLiteral("case-%1").arg(++count_));
        enterHome(home_);
    }

    void OnTestEnd(const ::testing::TestInfo &) override
    {
        for (const auto &reset : resets())
            reset();
        if (cleanUp_)
            cleanUp_();
        QDir(home_).removeRecursively();
        watchdog_.caseEnded();
    }

private:
    std::function<void()> cleanUp_;
    QString home_;
    int count_ = 0;
    Watchdog watchdog_;
};

} // namespace

QString homeDir()
{
    return QString::fromLocal8Bit(qgetenv("HOME"));
}

QString freshDir(const QString &name)
{
    QDir dir(homeDir() + QStringLiteral("/") + name);
    dir.removeRecursively();
    QDir().mkpath(dir.path());
    return dir.path();
}

bool setModifiedAgo(const QString &path, qint64 seconds)
{
    struct timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    ::clock_gettime(CLOCK_REALTIME, &times[1]);
    times[1].tv_sec -= seconds;
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

void addCaseReset(std::function<void()> reset)
{
    resets().push_back(std::move(reset));
}

// Where the homes go: ZM_TEST_TMPDIR when set, else the memory file system when it has
// room (the cases write many small databases, and a flush to a disk costs more than the
// rest of a case), else the temporary folder.
static QString homesBase()
{
    if (const QString chosen = qEnvironmentVariable("ZM_TEST_TMPDIR"); !chosen.isEmpty())
        return chosen;
    const QString shm = QStringLiteral("/dev/shm");
    const QStorageInfo storage(shm);
    if (QFileInfo(shm).isWritable() && storage.isValid()
        && storage.bytesAvailable() > qint64(1) << 30)
        return shm;
    return QDir::tempPath();
}

bool CaseIsolation::prepareProcess()
{
    auto root = std::make_unique<QTemporaryDir>(homesBase() + QStringLiteral("/zm-test-XXXXXX"));
    if (!root->isValid())
        return false;
    processRoot() = std::move(root);
    // What runs before the first case (Qt's start, static test data) sees a home too.
    enterHome(processRoot()->filePath(QStringLiteral("process")));
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
}

int CaseIsolation::runAllTests(std::function<void()> cleanUp)
{
    ::testing::UnitTest::GetInstance()->listeners().Append(
        new IsolationListener(std::move(cleanUp)));
    const int rc = RUN_ALL_TESTS();
    processRoot().reset();
    return rc;
}

} // namespace testsupport
