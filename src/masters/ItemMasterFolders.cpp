/*
 * Finds, checks, creates, empties, copies and backs up item masters, each a folder of tables with
 * some loose files beside them. Folder arguments pass through Normalized first, so that paths can
 * be compared as text and joined to file names directly. The master in use is found by its code,
 * which is looked up in the master list for its folder. Failures of the loose-file copies are
 * thrown as IoError.
 */
#include "masters/ItemMasterFolders.h"

#include "core/TableCatalog.h"
#include "core/WorkDbRepair.h"
#include "core/ZMTbl.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/IoError.h"
#include "platform/sys/SystemErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace hinfolders {

namespace {

const QString ItemTable = QStringLiteral("Z9HINMEI.DB");
const QString ClassTable = QStringLiteral("Z9HIMST.DB");
const QString SetTable = QStringLiteral("Z9HINSET.DB");

void copyMasterFile(const QString &from, const QString &to)
{
    // QFile::copy does not overwrite, so a file already there has to go first.
    QFile::remove(to);
    QFile original(from);
    if (!original.copy(to))
        throw IoError(
            to, to + QStringLiteral(" にコピーできません。\r\n") + syserr::fileText(original));
}

} // namespace

// Also 0 when FrmDbm does not exist yet or its table is closed, so callers need no check of their
// own.
int MasterInUseCode()
{
    return FrmDbm && FrmDbm->TblDrv.Active() ? FrmDbm->TblDrv.FieldByName("fHikCD").AsInteger() : 0;
}

QString ListedFolder(int code)
{
    Table list;
    list.SetSessionName(QStringLiteral("Session0"));
    list.SetDatabaseName(ZMROINI7.toString());
    list.SetTableName(QStringLiteral("Z9hink.DB"));
    list.Open();
    if (!list.Locate(QStringLiteral("fCD"), {code}))
        return {};
    const QString path = list.FieldByName("fPath").AsString();
    return path.isEmpty() ? QString() : Normalized(path);
}

QString MasterInUseFolder()
{
    return ListedFolder(MasterInUseCode());
}

// Does nothing when the list has no row for the code in use. The path is handed on as the row
// holds it, not normalized.
void KeepMasterInUse()
{
    Table list;
    list.SetSessionName(QStringLiteral("Session0"));
    list.SetDatabaseName(ZMROINI7.toString());
    list.SetTableName(QStringLiteral("Z9hink.DB"));
    list.Open();
    if (list.Locate(QStringLiteral("fCD"), {MasterInUseCode()}))
        KeepItemMasterInUse({list.FieldByName("fCD").AsInteger(),
                             list.FieldByName("fMei").AsString(),
                             list.FieldByName("fPath").AsString()});
}

// On Windows, C:\a\..\hin becomes C:/hin/. An empty folder stays empty, so that no separator turns
// it into a path.
QString Normalized(const QString &folder)
{
    return folder.isEmpty()
        ? QString()
        : withTrailingSeparator(QDir::cleanPath(QDir::fromNativeSeparators(folder)));
}

// The item table is tested first, so when both are missing only that one is named. The set table
// is not required; CopyMaster likewise treats it as optional.
std::optional<QString> MissingTables(const QString &folder)
{
    const QString f = Normalized(folder);
    if (!Database::TableExists(f, ItemTable))
        return QStringLiteral("品名ﾏｽﾀが見つかりません。'") + f + ItemTable + u'\'';
    if (!Database::TableExists(f, ClassTable))
        return QStringLiteral("品名分類ﾌｧｲﾙが見つかりません。'") + f + ClassTable + u'\'';
    return std::nullopt;
}

bool HoldsItemMaster(const QString &folder)
{
    return Database::TableExists(Normalized(folder), ItemTable);
}

bool ReservedFolder(const QString &folder)
{
    const QString f = Normalized(folder);
    for (QLatin1StringView alias : {ZMROINI7, ZMROTBL7}) {
        const QString reserved = AliasDir(alias.toString());
        if (!reserved.isEmpty() && Normalized(reserved) == f)
            return true;
    }
    return false;
}

// Deletes the old tables instead of emptying them, so that the new ones get the catalog's
// structure whatever the old one was. EmptyMaster keeps the structure.
void CreateMaster(const QString &folder)
{
    const QString f = Normalized(folder);
    for (const QString &table : {ItemTable, ClassTable, SetTable}) {
        if (Database::TableExists(f, table))
            Database::DeleteTable(f, table);
    }
    QFile::remove(f + QStringLiteral("Z9hincol.dat"));
    for (const QString &table : {ItemTable, ClassTable, SetTable})
        Database::CreateTable(f, catalogDef(table));
}

void EmptyMaster(const QString &folder)
{
    const QString f = Normalized(folder);
    for (const QString &table : {ItemTable, ClassTable, SetTable}) {
        if (Database::TableExists(f, table))
            Database::EmptyTable(f, table);
    }
}

// The two folders must differ, since files in the target are removed before the source's are
// looked for.
void CopyMaster(const QString &fromFolder, const QString &toFolder)
{
    const QString from = Normalized(fromFolder);
    const QString to = Normalized(toFolder);
    QStringList tables {ItemTable, ClassTable};
    // A source without set rows must not leave the target's old ones behind, where they would
    // belong to the replaced items.
    if (Database::TableExists(from, SetTable))
        tables.append(SetTable);
    else if (Database::TableExists(to, SetTable))
        Database::DeleteTable(to, SetTable);
    Database::CopyTables(from, to, tables);
    for (const char *name : {"hinload_KB.dat", "hinload_SK.dat"}) {
        const QString source = from + QString::fromLatin1(name);
        // Removed even when the source has no such file, so that the former master's import
        // settings do not survive the copy.
        QFile::remove(to + QString::fromLatin1(name));
        if (QFileInfo::exists(source))
            copyMasterFile(source, to + QString::fromLatin1(name));
    }
}

QString BackupFolderName(const QDateTime &now)
{
    // The leading h stays outside the format string, where it would be read as the hour. HH counts
    // to 23, so 2:07:09 in the afternoon ends the name in _140709.
    return QStringLiteral("h") + now.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

QString BackupMaster(const QString &masterFolder, const QString &backupRoot, const QDateTime &now)
{
    const QString from = Normalized(masterFolder);
    const QString to = Normalized(backupRoot) + BackupFolderName(now) + u'/';
    // mkpath also succeeds when the folder exists, so two backups within one second share a folder
    // and the later side files replace the earlier.
    if (!QDir().mkpath(to))
        throw IoError(to, to + QStringLiteral(" を作成できません。"));
    if (QFileInfo::exists(from + Database::FileName()))
        Database::BackupFolder(from, to);
    // Files only, so earlier backup folders, whose names also start with h, are not picked up when
    // backupRoot is the master folder. The name filters ignore case: Z9hincol.dat matches the
    // second pattern.
    const QStringList sides = QDir(from).entryList(
        {QStringLiteral("h*.*"), QStringLiteral("z*h*.*")}, QDir::Files | QDir::Hidden);
    for (const QString &name : sides)
        copyMasterFile(from + name, to + name);
    return to;
}

} // namespace hinfolders
