#pragma once

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <memory>
#include <utility>

// A case of the running test program run in a process of its own: another user's program on
// the same folders, or a program to be killed at some step. Its homes lie inside the home
// of the case that starts it, so that nothing of it outlives that case, killed or not.
namespace testsupport {

inline std::unique_ptr<QProcess> startChildCase(const QString &caseName,
                                                const QList<std::pair<QString, QString>> &variables)
{
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : variables)
        env.insert(name, value);
    const QString homes = homeDir() + QStringLiteral("/children");
    QDir().mkpath(homes);
    env.insert(QStringLiteral("ZM_TEST_TMPDIR"), homes);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::SeparateChannels);
    child->setWorkingDirectory(homeDir());
    child->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=") + caseName,
                  QStringLiteral("--gtest_also_run_disabled_tests"),
                  QStringLiteral("--gtest_brief=1")});
    child->waitForStarted();
    return child;
}

// Waits for a line of the child's output beginning with the text; false when it ended first.
inline bool waitForChildLine(QProcess &child, const QByteArray &begin, QByteArray *line = nullptr)
{
    for (;;) {
        while (child.canReadLine()) {
            const QByteArray l = child.readLine().trimmed();
            if (l.startsWith(begin)) {
                if (line)
                    *line = l;
                return true;
            }
        }
        if (child.state() == QProcess::NotRunning)
            return false;
        child.waitForReadyRead(100);
    }
}

} // namespace testsupport
