#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

// Errors of the table layer. Every failure of a table, a query or a folder's database is a
// DbError naming the table and the folder it concerns; the application's error box shows
// Message(). Nothing in the layer ends the program or recreates a missing table.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, const QString &tableName = {},
                     const QString &folder = {});

    // The text for the error box; names the table and the folder when they are known.
    QString Message() const { return message_; }
    QString TableName() const { return table_; }
    QString Folder() const { return folder_; }

private:
    QString message_;
    QString table_;
    QString folder_;
};

// A row whose key (primary or unique index) another row already has, posted by this or by
// another process.
class KeyViolation : public DbError {
public:
    explicit KeyViolation(const QString &tableName = {}, const QString &folder = {});
};

// A folder another machine (or another connection) holds locked for longer than a user
// action waits.
class FolderBusy : public DbError {
public:
    explicit FolderBusy(const QString &message, const QString &tableName = {},
                        const QString &folder = {})
        : DbError(message, tableName, folder)
    { }
};

// A record of a folder other machines share that another program is editing (refused to Edit
// and Delete), or that another program changed since it was read for an edit (refused to
// Post): nothing is written, and the record shows what is stored.
class RecordConflict : public DbError {
public:
    using DbError::DbError;
};

// Stops an operation without a message (a refused entry after its own message box, a
// cancelled question). Handlers throw it through abortSilently(); callers that show errors
// catch it and show nothing.
class SilentAbort : public std::exception {
public:
    const char *what() const noexcept override { return "silent abort"; }
};

[[noreturn]] void abortSilently();
