#include "TestSupport.h"

#include <QDir>

namespace testsupport {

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

} // namespace testsupport
