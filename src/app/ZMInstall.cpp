// zmro-install: prepares a user's installation (data folders with their tables, the default
// aliases, the registry's default folders, the default report layouts, the starter units,
// item kinds and classes and the sample estimate) for the program's first run. Creates only
// what is missing (and brings a default report layout its user never changed up to the
// current default) and writes no row into a table that has rows, so it may run any number of
// times.
//   zmro-install           install under the per-user program folder
//   zmro-install --check   exit 0 when installed, 1 when not; changes nothing
#include "app/StarterData.h"
#include "core/Installation.h"
#include "files/ColumnLayoutFile.h"
#include "platform/db/DbError.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/IoError.h"
#include "printing/DefaultLayouts.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args == QStringList {QStringLiteral("--check")})
        return IsInstalled() ? 0 : 1;
    if (!args.isEmpty()) {
        std::fputs("usage: zmro-install [--check]\n", stderr);
        return 2;
    }
    try {
        const QString root = AppFolders::programDir();
        QStringList created = InstallForUser(root);
        const QString work = InstallFolders::under(root).work;
        for (const QString &file : ColumnLayoutFile::writeMissingStandardFiles(work))
            created.append(QStringLiteral("default column layout ") + work + file);
        const InstallFolders folders = InstallFolders::under(root);
        for (const QString &file : WriteMissingDefaultLayouts(folders.reports)) {
            created.append(QStringLiteral("default report layout ") + folders.reports + file);
            // An installation of before the bill layout finds it in a free report slot.
            const QString base = QFileInfo(file).completeBaseName();
            if (file == QStringLiteral("請求書.rp6") && RegisterDefaultReportSlot(work, base))
                created.append(QStringLiteral("report slot ") + base);
        }
        // A default layout the user never changed becomes the current one.
        for (const QString &file : ReplaceSupersededDefaultLayouts(folders.reports))
            created.append(QStringLiteral("updated default report layout ") + folders.reports
                           + file);
        created += WriteStarterMasters(folders);
        created += WriteSampleEstimate(folders);
        for (const QString &line : created)
            std::printf("zmro-install: %s\n", qPrintable(line));
        if (created.isEmpty())
            std::printf("zmro-install: %s is installed already\n", qPrintable(root));
        return 0;
    } catch (const DbError &e) {
        std::fprintf(stderr, "zmro-install: %s\n", qPrintable(e.Message()));
    } catch (const IoError &e) {
        std::fprintf(stderr, "zmro-install: %s\n", qPrintable(e.message()));
    }
    return 1;
}
