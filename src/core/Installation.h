#pragma once

#include <QString>
#include <QStringList>

struct CatalogTable;

// A user's installation: the data folders with their tables, the default session's aliases
// ZMROINI7 and ZMROTBL7 and the registry's default folders, which the program's first run
// takes over.

// Creates the table in the folder, replacing one of the same name, with the rows a new
// installation holds; when the rows cannot be written, the table is removed again.
void CreateCatalogTable(const QString &folder, const CatalogTable &table);

// The folders of an installation under its data root, each with a trailing separator.
struct InstallFolders {
    QString work; // ZMROINI7: work tables, settings record, item-master list
    QString masters; // ZMROTBL7: code masters
    QString items; // the default item master (registry HinDir)
    QString estimates; // DatDir
    QString itemBackup; // HbkDir
    QString reports; // RepDir

    static InstallFolders under(const QString &dataRoot);
};

// True when the default session knows both aliases and the registry names the default
// item master: what the first run needs.
bool IsInstalled();

// Creates what is missing of an installation under the data root: folders, the catalog's
// tables of each folder (only tables that do not exist, so no data is ever replaced), the
// aliases (saved to the alias configuration file) and the registry values. Returns what it
// created, one line each; empty when everything was there. Throws DbError or IoError.
QStringList InstallForUser(const QString &dataRoot);
