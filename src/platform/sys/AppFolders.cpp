#include "AppFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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

QString AppFolders::findResource(const QString &relativePath)
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    for (const QString &base : {exeDir, exeDir + QStringLiteral("/../share/") + kProgramName}) {
        const QFileInfo info(base + u'/' + relativePath);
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
