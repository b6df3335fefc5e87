/*
 * Works out where per-user and shipped files live, afresh on each call, with no state kept beyond
 * the program name. The INI path is built on the program folder, so asking for it also creates
 * that folder; looking up a resource creates nothing.
 */
#include "AppFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kProgramName = QStringLiteral("zmro");
}

QString AppFolders::programDir()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/'
        + kProgramName;
    QDir().mkpath(dir);
    return dir + u'/';
}

QString AppFolders::iniFilePath()
{
    return programDir() + kProgramName + QStringLiteral(".ini");
}

void AppFolders::ensureRuntimeDir()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    // With /tmp as the temporary folder and user id 1000 this gives /tmp/runtime-1000.
    const QByteArray dir
        = QFile::encodeName(QDir::tempPath()) + "/runtime-" + QByteArray::number(getuid());
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST)
        return;
    // lstat looks at the entry itself, so a symbolic link fails the S_ISDIR test even when it
    // points to a folder.
    struct stat info { };
    // A folder that another user made, or that others may enter, is not ours to use.
    if (::lstat(dir.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()
        || (info.st_mode & 0077) != 0)
        return;
    qputenv("XDG_RUNTIME_DIR", dir);
}

QString AppFolders::findResource(const QString &relativePath)
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    for (const QString &base : {exeDir, exeDir + QStringLiteral("/../share/") + kProgramName}) {
        const QFileInfo info(base + u'/' + relativePath);
        // The first match wins, and its canonical path has the "/../" resolved.
        if (info.exists())
            return info.canonicalFilePath();
    }
    return {};
}

QString withTrailingSeparator(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}
