#pragma once

// Internal to the table layer: the records a process holds while its users edit them.

#include <QString>

#include <unordered_map>

// The records of one folder's tables held by this process while they are edited. A record is a
// byte of a lock file beside the database file, locked for writing: other processes see it
// (on this machine and, like the database file's own locks, over the network) and it goes
// with the process however that ends, so a killed program never leaves a record held. Holds
// are counted within the process: its components never keep each other out. A folder whose
// lock file cannot be opened for writing holds nothing (its writes fail on their own).
class RecordLocks {
public:
    explicit RecordLocks(const QString &folder);
    ~RecordLocks();
    RecordLocks(const RecordLocks &) = delete;
    RecordLocks &operator=(const RecordLocks &) = delete;

    static QString FileName(); // the lock file's name inside a folder

    // Holds the record; false when another process holds it.
    bool hold(const QString &tableName, qint64 rowid);
    void release(const QString &tableName, qint64 rowid);
    // True when another process holds the record (this one may hold it too).
    bool heldElsewhere(const QString &tableName, qint64 rowid);

private:
    static qint64 byteOf(const QString &tableName, qint64 rowid);
    bool ready();
    bool lockByte(qint64 at, bool lock);

    QString path_;
    int fd_ = -1;
    bool tried_ = false;
    std::unordered_map<qint64, int> held_; // by byte: the holds of this process
};
