#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Item masters in folders of their own: what makes a folder one, a new (empty) master, the
// emptying of the master in use, the copy of a master into another folder and the dated
// backup of the master in use. Folders are compared as the texts they are, with one
// trailing separator. Nothing here shows a box.
namespace hinfolders {

// The folder with one trailing separator.
QString Normalized(const QString &folder);

// The code of the master in use (the settings' fHikCD), 0 when none.
int MasterInUseCode();
// The folder of a row of the master list, with a trailing separator; empty when there is no
// such row or it names no folder.
QString ListedFolder(int code);
QString MasterInUseFolder();
// Keeps the master in use (its row of the list) in the program's INI file as well, for a
// repair of the work folder that cannot read the list (KeepItemMasterInUse).
void KeepMasterInUse();

// The warning for a folder without the item or the classification table, naming the missing
// table with the folder; none when both are there.
std::optional<QString> MissingTables(const QString &folder);

// True when the folder holds an item master's item table.
bool HoldsItemMaster(const QString &folder);

// The work folder and the code-master folder hold other tables: never a target of a new
// master or a copy.
bool ReservedFolder(const QString &folder);

// A new master in the folder: only the item master's own tables (items, classifications,
// set rows) and its grid layout go, then the three tables are made empty from the catalog.
// Tables of other kinds in the folder stay.
void CreateMaster(const QString &folder);
// Empties the items, classifications and set rows of the master in the folder.
void EmptyMaster(const QString &folder);
// Copies the master's tables (the set rows when the source has them) and its import settings
// into the folder, replacing the item master there.
void CopyMaster(const QString &fromFolder, const QString &toFolder);

// "h" + the moment as yyyyMMdd_hhmmss.
QString BackupFolderName(const QDateTime &now);
// Copies the master's database and its side files (h*.*, z*h*.*) into that folder inside
// backupRoot; returns the folder. IoError or DbError when it cannot.
QString BackupMaster(const QString &masterFolder, const QString &backupRoot, const QDateTime &now);

} // namespace hinfolders
