#pragma once

#include "platform/db/Schema.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class Connection;
class DataSet;

// Operations on the tables of one folder as a whole. All tables of a folder live in one
// database file in that folder (FileName); table names are the table files' names and
// compare without regard to case. Every failure is a DbError naming table and folder.
class Database {
public:
    static QString FileName(); // the database file's name inside a folder

    static bool TableExists(const QString &folder, const QString &tableName);
    static QStringList TableNames(const QString &folder);
    static TableDef Definition(const QString &folder, const QString &tableName);
    // Creates the table, replacing one of the same name (the folder's database file is
    // made when the folder has none yet).
    static void CreateTable(const QString &folder, const TableDef &definition);
    static void DeleteTable(const QString &folder, const QString &tableName);
    static void EmptyTable(const QString &folder, const QString &tableName);
    // Copies the tables with their rows and indexes into the other folder, replacing
    // tables of the same names there, in one transaction.
    static void CopyTables(const QString &fromFolder, const QString &toFolder,
                           const QStringList &tableNames);
    // Writes a consistent copy of the folder's database file into another folder.
    static void BackupFolder(const QString &folder, const QString &toFolder);
    // Checks the database file and rebuilds every index; DbError when the file is damaged.
    static void RebuildIndexes(const QString &folder);
    // Closes the folders' databases that no open data set uses.
    static void DropUnusedConnections();

    // How long one user action waits in all for folders other machines have locked
    // (5 seconds; then the action fails with the busy message). The observer hears when the
    // waiting begins and ends (the windows show the busy cursor meanwhile; it ends when
    // control returns to the event loop). An action ends with EndBusyWait or after a pause of
    // 2 seconds without waiting. With SetBusyActionsByInput the windows call EndBusyWait at
    // the user's every input, and an action whose whole wait ran out waits no more, however
    // long, until then: what runs meanwhile without the user (a paint, a queued read) fails
    // at once.
    static void SetBusyWait(int milliseconds);
    static void SetBusyObserver(std::function<void(bool waiting)> observer);
    static void EndBusyWait();
    static void SetBusyActionsByInput(bool byInput);

    // What is wrong with the folder's database file, looked at before any component opens
    // it: SQLite finds it damaged, its check fails, or it holds no table at all (a
    // zero-length file); nullopt for a sound file, a folder without one, and a file that is
    // locked or cannot be opened (the components report those themselves).
    static std::optional<QString> FileDamage(const QString &folder);
    // What a salvage took over: the rows copied, and whether that is every row the file
    // holds of the table (a file without the table holds none); not so when the file, the
    // table or one of its rows could not be read, or the table refused a row.
    struct Salvage {
        int rows = 0;
        bool whole = false;
    };
    // Copies what can be read of a table's rows from a database file (a damaged one set
    // aside) into the table of that name in the folder: row by row, the columns both
    // tables have, values as stored; reading ends at the first row that cannot be read,
    // and a row the table refuses is left out.
    static Salvage SalvageRows(const QString &fromFile, const QString &toFolder,
                               const QString &tableName);
};

// One write transaction on a folder's database: many posts (a file read in) commit
// together or not at all. Rolls back unless Commit() was called; nests (only the
// outermost one commits). Open data sets on the folder read their rows again after a
// rollback.
class Transaction {
public:
    explicit Transaction(DataSet &onTablesOf); // the folder of an open Table or Query
    explicit Transaction(const QString &folder);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void Commit();
    void Rollback();

private:
    std::shared_ptr<Connection> conn_;
    bool done_ = false;
};
