/*
 * Tells whether a user's installation is in place and builds what it lacks. InstallForUser derives
 * the folders from one root, then makes folders, tables, aliases and settings values in that
 * order, so a path is recorded only after its folder exists. Each step skips what it finds, so a
 * run after a failure carries on with the rest.
 */
#include "core/Installation.h"

#include "core/TableCatalog.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/IoError.h"
#include "platform/sys/SettingsStore.h"

#include <QDir>

void CreateCatalogTable(const QString &folder, const CatalogTable &table)
{
    Database::CreateTable(folder, table.def);
    if (table.fixedRows.isEmpty())
        return;
    // A table without its rows would pass for installed: it goes again when they fail.
    try {
        // Both objects live inside the try, so they are destroyed, the table first, before the
        // handler deletes the table.
        Transaction rowsWritten(folder);
        Table rows(folder, table.def.fileName);
        rows.Open();
        for (const QVariantList &row : table.fixedRows) {
            rows.Append();
            // Values go to fields by position; fields beyond a shorter row are not assigned.
            for (int i = 0; i < row.size(); ++i) {
                if (row[i].isNull())
                    rows.Fields(i).Clear();
                else
                    rows.Fields(i).SetValue(row[i]);
            }
            rows.Post();
        }
        rows.Close();
        rowsWritten.Commit();
    } catch (...) {
        // With the table gone, the next InstallForUser finds it missing and creates it again with
        // its rows.
        Database::DeleteTable(folder, table.def.fileName);
        throw;
    }
}

InstallFolders InstallFolders::under(const QString &dataRoot)
{
    const QString root = withTrailingSeparator(dataRoot);
    // The paths are matched to the members by position, so reordering them would swap folders.
    return {root + QStringLiteral("work/"),          root + QStringLiteral("masters/"),
            root + QStringLiteral("items/default/"), root + QStringLiteral("estimates/"),
            root + QStringLiteral("item-backup/"),   root + QStringLiteral("reports/")};
}

// Needs both alias paths and HinDir, which stands for the item folder as that one gets no alias;
// whether the folders or tables exist is not looked at.
bool IsInstalled()
{
    const Session &defaultSession = Session::Default();
    return !defaultSession.AliasPath(ZMROINI7.toString()).isEmpty()
        && !defaultSession.AliasPath(ZMROTBL7.toString()).isEmpty()
        && !SettingsStore(SettingsStore::ReadOnly).readString(QStringLiteral("HinDir")).isEmpty();
}

QStringList InstallForUser(const QString &dataRoot)
{
    const InstallFolders folders = InstallFolders::under(dataRoot);
    QStringList created;

    for (const QString &folder : {folders.work, folders.masters, folders.items, folders.estimates,
                                  folders.itemBackup, folders.reports}) {
        if (QDir(folder).exists())
            continue;
        // mkpath makes missing parents too, as "items" for "items/default/".
        if (!QDir().mkpath(folder))
            throw IoError(folder, QStringLiteral("ﾌｫﾙﾀﾞ %1 を作成できません。").arg(folder));
        created.append(QStringLiteral("folder ") + folder);
    }

    // ZMROHIN7 only selects the catalog's item tables here; their folder is recorded as HinDir.
    const std::pair<QLatin1StringView, QString> tableFolders[]
        = {{ZMROINI7, folders.work}, {ZMROTBL7, folders.masters}, {ZMROHIN7, folders.items}};
    for (const auto &[alias, folder] : tableFolders) {
        for (const CatalogTable *table : tablesOfAlias(alias)) {
            // An existing table is left as it stands: no fixed rows are added to it.
            if (Database::TableExists(folder, table->def.fileName))
                continue;
            CreateCatalogTable(folder, *table);
            created.append(QStringLiteral("table ") + folder + table->def.fileName);
        }
    }

    // The work folder is this user's alone: it may keep its journal in WAL mode.
    Session &defaultSession = Session::Default();
    bool aliasesAdded = false;
    const std::pair<QLatin1StringView, QMap<QString, QString>> aliases[] = {
        {ZMROINI7,
         {{QStringLiteral("PATH"), folders.work},
          {QStringLiteral("JOURNAL"), QStringLiteral("WAL")}}},
        {ZMROTBL7, {{QStringLiteral("PATH"), folders.masters}}},
    };
    for (const auto &[alias, params] : aliases) {
        // An alias already defined keeps its path and parameters, even when dataRoot differs.
        if (defaultSession.IsAlias(alias.toString()))
            continue;
        defaultSession.AddAlias(alias.toString(), params);
        aliasesAdded = true;
        created.append(QStringLiteral("alias ") + alias.toString() + QStringLiteral(" = ")
                       + params.value(QStringLiteral("PATH")));
    }
    if (aliasesAdded)
        defaultSession.SaveConfigFile();

    SettingsStore registry;
    const std::pair<const char *, QString> values[] = {{"HinDir", folders.items},
                                                       {"DatDir", folders.estimates},
                                                       {"HbkDir", folders.itemBackup},
                                                       {"RepDir", folders.reports}};
    for (const auto &[name, folder] : values) {
        const QString valueName = QString::fromLatin1(name);
        // A folder already set stays, so a repeated run does not move the user's data paths.
        if (registry.valueExists(valueName))
            continue;
        if (!registry.writeString(valueName, folder))
            throw IoError(valueName, QStringLiteral("設定値 %1 を書き込めません。").arg(valueName));
        created.append(QStringLiteral("registry ") + valueName + QStringLiteral(" = ") + folder);
    }
    // Empty when nothing was missing.
    return created;
}
