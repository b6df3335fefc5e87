#include "platform/sys/AppFolders.h"
#include "platform/sys/IniFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

namespace {

// Starts the program of this test's user (its own HOME and XDG folders), offscreen.
void start(QProcess &process)
{
    process.setProgram(QStringLiteral(ZM_PROGRAM_PATH));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    ASSERT_TRUE(process.waitForStarted());
}

// The first run has run through once the INI file names the work folder.
bool waitForFirstRun(QProcess &process)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000 && process.state() == QProcess::Running) {
        if (!IniFile(AppFolders::iniFilePath())
                 .readString(QStringLiteral("Path"), QStringLiteral("AliasIni"))
                 .isEmpty())
            return true;
        QThread::msleep(50);
    }
    return false;
}

void stop(QProcess &process)
{
    process.kill();
    process.waitForFinished();
}

TEST(SingleInstanceTest, ASecondStartOfTheUserEndsAtOnce)
{
    QProcess install;
    install.start(QStringLiteral(ZM_INSTALL_PROGRAM_PATH), {});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0);

    QProcess first;
    start(first);
    ASSERT_TRUE(waitForFirstRun(first));

    QProcess second;
    start(second);
    EXPECT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    // Once the first has ended, even killed, a new start runs.
    stop(first);
    QProcess third;
    start(third);
    // Past the rule, a start keeps its journal of work files in the program folder.
    const QString journal = QStringLiteral(".~journal-%1-*").arg(third.processId());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !QDir(AppFolders::programDir())
                        .entryList({journal}, QDir::Files | QDir::Hidden)
                        .isEmpty()
                || third.state() != QProcess::Running;
        },
        120000));
    // The third runs as the user's one program: a fourth start ends at once for it.
    QProcess fourth;
    start(fourth);
    EXPECT_TRUE(fourth.waitForFinished(120000));
    EXPECT_EQ(fourth.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(fourth.exitCode(), 0);
    EXPECT_EQ(third.state(), QProcess::Running);
    stop(third);
}

} // namespace
