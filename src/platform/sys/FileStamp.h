#pragma once

#include <QString>

#include <cstddef>

// What a file held when a window read or wrote it: its size and a hash of its bytes. A later
// look tells whether anyone has put other bytes under its name since (another user's save
// of the same estimate, another program). The time of the last change decides nothing: a
// file touched, or copied back unchanged, loses nobody's work when it is overwritten.
class FileStamp {
public:
    FileStamp() = default;

    // The file as it is now. `name` is the file the stamp stands for, when that is not the
    // file looked at: a complete work file that is about to be renamed to it.
    static FileStamp of(const QString &path, const QString &name = {});

    // The file the stamp stands for; empty for no file.
    const QString &path() const { return path_; }
    // True when the stamp stands for the file of that path.
    bool isOf(const QString &path) const;
    // True when the file now holds other bytes than it did. A file that has gone since is no
    // change: nothing of it would be lost by writing it again.
    bool changedOnDisk() const;

    bool operator==(const FileStamp &other) const = default;

private:
    QString path_;
    bool exists_ = false;
    qint64 size_ = 0;
    size_t hash_ = 0;
};
