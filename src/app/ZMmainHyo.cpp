/*
 * Shows a list dialog for each of two commands and opens in the main window what the user accepts
 * there. Open2Click works on the current folder and may return several files; B1Click works on
 * BackupDir, fills the list before showing it and returns one. Both end in openEach; a cancelled
 * dialog changes nothing.
 */
#include "app/ZMmainHyo.h"

#include "app/ZMmain.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "files/ui/DirSel3.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/SettingsStore.h"
#include "platform/ui/ErrorHandler.h"

#include <QDir>

namespace {

void openEach(TFrmMain &main, const QStringList &files)
{
    for (const QString &file : files) {
        // OpenEstimateFile is given no name, so the path is handed over through OpenDialog1 and
        // must be set before each call.
        main.OpenDialog1.fileName = file;
        ui::guarded([&] { main.OpenEstimateFile(EstimateOpenMode::Normal); });
    }
}

} // namespace

void Open2Click(TFrmMain &main)
{
    TFrmHyo3 list(*FrmDbm, &main);
    list.BackupMode = false;
    const QString maxCount = SettingsStore(SettingsStore::ReadOnly)
                                 .readString(QStringLiteral("HyoMaxCnt"), QStringLiteral("0"));
    // A non-numeric or negative setting ends as 0: "abc" converts to 0, "-5" is raised to it.
    list.MaxCount = std::max(0, maxCount.trimmed().toInt());
    list.Folder = QDir::currentPath();
    if (list.Folder.isEmpty())
        list.Folder = IniFile(AppFolders::iniFilePath())
                          .readString(QStringLiteral("Path"), QStringLiteral("DatDir"));
    if (list.exec() != QDialog::Accepted)
        return;
    openEach(main, list.ChosenFiles);
    QDir::setCurrent(list.Folder);
}

void B1Click(TFrmMain &main)
{
    if (BackupDir.isEmpty())
        return;
    TFrmHyo3 list(*FrmDbm, &main);
    list.setWindowTitle(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ一覧"));
    list.BackupMode = true;
    list.MaxCount = 0;
    list.Folder = BackupDir;
    list.RefreshList();
    list.RunScan();
    if (list.exec() != QDialog::Accepted)
        return;
    openEach(main, {list.CurrentFile});
}

void BindEstimateListCommands(TFrmMain &main, QAction *list, QAction *listButton, QAction *backups)
{
    for (QAction *command : {list, listButton})
        main.BindCommand(command, [&main] { Open2Click(main); });
    main.BindCommand(backups, [&main] { B1Click(main); });
}
