/*
 * Checks where the program keeps its own files, how it finds resources beside its executable, and
 * how it provides a runtime folder. The tests work on the real environment and file system, so
 * what they change there, a resource file and XDG_RUNTIME_DIR, they put back at the end.
 */
#include "platform/sys/AppFolders.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

TEST(AppFolders, ProgramFolderIsPerUserAndWritable)
{
    const QString dir = AppFolders::programDir();
    // Expects the test run to have set XDG_DATA_HOME; the path ends in a separator, so file names
    // can be appended directly.
    EXPECT_EQ(dir, qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/zmro/"));
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_TRUE(QFileInfo(dir).isWritable());
    EXPECT_EQ(AppFolders::iniFilePath(), dir + QStringLiteral("zmro.ini"));
}

TEST(AppFolders, ResourcesAreFoundBesideTheProgram)
{
    // The process id keeps test runs going on at the same time from using each other's file.
    const QString name
        = QStringLiteral("zm-resource-%1.rp6").arg(QCoreApplication::applicationPid());
    QFile file(QCoreApplication::applicationDirPath() + u'/' + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Must be compared before the removal, as canonicalFilePath is empty for a file that does not
    // exist.
    EXPECT_EQ(AppFolders::findResource(name), QFileInfo(file).canonicalFilePath());
    file.remove();
    EXPECT_TRUE(AppFolders::findResource(name).isEmpty());
}

TEST(AppFolders, TrailingSeparator)
{
    // An empty path stays empty; a separator added to it would turn it into the root folder.
    EXPECT_EQ(withTrailingSeparator(QString()), QString());
    EXPECT_EQ(withTrailingSeparator(QStringLiteral("/data")), QStringLiteral("/data/"));
    EXPECT_EQ(withTrailingSeparator(QStringLiteral("/data/")), QStringLiteral("/data/"));
}

// Without XDG_RUNTIME_DIR the program gets a private folder of its user; a variable that is
// set stays as it is.
TEST(AppFolders, ARuntimeFolderIsMadeOnlyWhenTheSessionHasNone)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    AppFolders::ensureRuntimeDir();
    const QByteArray made = qgetenv("XDG_RUNTIME_DIR");
    ASSERT_FALSE(made.isEmpty());
    const QFileInfo info(QFile::decodeName(made));
    EXPECT_TRUE(info.isDir());
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
    qputenv("XDG_RUNTIME_DIR", "/somewhere/else");
    AppFolders::ensureRuntimeDir();
    EXPECT_EQ(qgetenv("XDG_RUNTIME_DIR"), QByteArray("/somewhere/else"));
    // qgetenv gives an empty array for an unset variable, so empty is restored as unset.
    if (saved.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);
}
