// The program as a user starts it, in a process of its own, with an estimate file named on
// its command line: the file is opened as the main window first shows.
#include "app/StarterData.h"
#include "files/ZMio.h"
#include "files/Zmio7.h"
#include "platform/sys/SettingsStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The processor time the process has used so far, in clock ticks, while its main thread
// sleeps (not while it runs or waits for a processor or the disk); -1 otherwise.
qint64 ticksAsleep(qint64 pid)
{
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype name = stat.lastIndexOf(')');
    if (name < 0)
        return -1;
    // After the command's name: the state (field 3) … utime (field 14), stime (field 15).
    const QList<QByteArray> fields = stat.mid(name + 2).split(' ');
    if (fields.size() <= 12 || fields[0] != "S")
        return -1;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

// Waits until the program has ended or waits in its event loop (asleep for two seconds
// without using the processor); true when it still runs.
bool runsOnUntilIdle(QProcess &process)
{
    QElapsedTimer clock;
    clock.start();
    qint64 ticks = -1;
    int quiet = 0;
    while (clock.elapsed() < 180000) {
        if (process.waitForFinished(500))
            return false;
        const qint64 now = ticksAsleep(process.processId());
        quiet = now >= 0 && ticks >= 0 && now <= ticks + 1 ? quiet + 1 : 0;
        ticks = now;
        if (quiet >= 4)
            return true;
    }
    return process.state() == QProcess::Running;
}

TEST(ProgramStartTest, ADamagedEstimateOnTheCommandLineIsRefusedAndTheProgramRunsOn)
{
    QProcess install;
    install.start(QStringLiteral(ZM_INSTALL_PROGRAM_PATH), {});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0);

    // The sample estimate with its first level record written twice.
    const QDir estimates(
        SettingsStore(SettingsStore::ReadOnly).readString(QStringLiteral("DatDir")));
    QByteArray bytes = readAll(estimates.filePath(SampleEstimateFileName()));
    ASSERT_EQ(bytes.size() % zmio::Zk7RecordSize, 0);
    qsizetype level = 0;
    while (level < bytes.size() && quint8(bytes[level]) != zmio::rtLevel)
        level += zmio::Zk7RecordSize;
    ASSERT_LT(level, bytes.size());
    bytes.insert(level, bytes.mid(level, zmio::Zk7RecordSize));
    const QString damaged = estimates.filePath(QStringLiteral("工事項目が二重.zk7"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // The refusal's box waits for the user; the program neither ends nor changes the file.
    QProcess program;
    program.setProgram(QStringLiteral(ZM_PROGRAM_PATH));
    program.setArguments({damaged});
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start();
    ASSERT_TRUE(program.waitForStarted());
    EXPECT_TRUE(runsOnUntilIdle(program))
        << "ended: status " << program.exitStatus() << ", code " << program.exitCode();
    EXPECT_EQ(readAll(damaged), bytes);
    program.kill();
    program.waitForFinished();
}

} // namespace
