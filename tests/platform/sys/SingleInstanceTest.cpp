#include "platform/sys/SingleInstance.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// This test program, started again by the tests below as a second process of the same
// user, tries the lock before the tests run and ends: 0 when it got the lock, 1 when it
// was refused. With ZM_SECOND_INSTANCE_HOLD it keeps the lock until it is killed.
const int kSecondInstance = [] {
    const char *dir = std::getenv("ZM_SECOND_INSTANCE_DIR");
    if (!dir)
        return 0;
    SingleInstance lock(QStringLiteral("zmro7.0"), QString::fromLocal8Bit(dir));
    if (!lock.tryLock())
        std::_Exit(1);
    if (std::getenv("ZM_SECOND_INSTANCE_HOLD")) {
        std::puts("locked");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    std::_Exit(0);
}();

QProcess *startSecond(const QString &dir, bool hold)
{
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZM_SECOND_INSTANCE_DIR", dir);
    if (hold)
        env.insert("ZM_SECOND_INSTANCE_HOLD", "1");
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationFilePath(), {});
    return p;
}

int runSecond(const QString &dir)
{
    std::unique_ptr<QProcess> p(startSecond(dir, false));
    if (!p->waitForFinished(30000))
        return -1;
    return p->exitCode();
}

} // namespace

TEST(SingleInstance, ASecondStartOfTheSameUserIsRefused)
{
    const QString dir = testsupport::freshDir("lock");
    {
        SingleInstance first(QStringLiteral("zmro7.0"), dir);
        ASSERT_TRUE(first.tryLock());
        EXPECT_TRUE(first.tryLock()); // asking again keeps it
        EXPECT_EQ(runSecond(dir), 1);
        EXPECT_EQ(runSecond(dir), 1);
    }
    EXPECT_EQ(runSecond(dir), 0); // the first has ended
}

TEST(SingleInstance, AKilledInstanceLeavesNoLockBehind)
{
    const QString dir = testsupport::freshDir("lock-killed");
    std::unique_ptr<QProcess> holder(startSecond(dir, true));
    ASSERT_TRUE(holder->waitForReadyRead(30000));
    ASSERT_EQ(holder->readLine().trimmed(), QByteArray("locked"));
    {
        SingleInstance me(QStringLiteral("zmro7.0"), dir);
        EXPECT_FALSE(me.tryLock());
    }
    holder->kill();
    holder->waitForFinished(30000);
    SingleInstance me(QStringLiteral("zmro7.0"), dir);
    EXPECT_TRUE(me.tryLock());
}

TEST(SingleInstance, OtherNamesDoNotCollide)
{
    const QString dir = testsupport::freshDir("lock-names");
    SingleInstance a(QStringLiteral("zmro7.0"), dir);
    SingleInstance b(QStringLiteral("other"), dir);
    EXPECT_TRUE(a.tryLock());
    EXPECT_TRUE(b.tryLock());
}
