#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/sys/FileWrite.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <csignal>
#include <unistd.h>

#include <sqlite3.h>

// Where a child case ends its process (SIGKILL) in the middle of a write, for tests of what the
// next start finds.
namespace testsupport {

namespace killpoints {

inline QByteArray &workPrefix()
{
    static QByteArray prefix;
    return prefix;
}

inline QString &workFolder()
{
    static QString folder;
    return folder;
}

inline int &commitsLeft()
{
    static int left = 0;
    return left;
}

inline QByteArray &committingFile()
{
    static QByteArray file;
    return file;
}

} // namespace killpoints

// Half of the first block written into a work file (of the target, or of any target in the
// folder), then the end: a work file cut short.
inline void killWhileWritingWorkFile(const QByteArray &namePrefix, const QString &folder = {})
{
    killpoints::workPrefix() = namePrefix;
    killpoints::workFolder() = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
    filewrite::setWriteHook([](int fd, const void *data, size_t size) -> ssize_t {
        const QFileInfo written(
            QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget());
        if (QFile::encodeName(written.fileName()).startsWith(killpoints::workPrefix())
            && (killpoints::workFolder().isEmpty()
                || written.absolutePath() == killpoints::workFolder())) {
            (void)!::write(fd, data, size / 2);
            std::raise(SIGKILL);
        }
        return ::write(fd, data, size);
    });
}

inline void killWhileWritingWorkFileOf(const QString &target)
{
    killWhileWritingWorkFile(filewrite::workNamePrefix(QFileInfo(target).fileName()));
}

inline void killWhileWritingWorkFileIn(const QString &folder)
{
    killWhileWritingWorkFile(".~", folder);
}

// The nth write transaction from now on the database file of the folder ends the process just
// before it commits: every row of it written, none committed (those before it committed).
inline void killBeforeCommitIn(const QString &folder, int nth = 1)
{
    killpoints::commitsLeft() = nth;
    static const auto kill = [](void *) -> int {
        if (--killpoints::commitsLeft() == 0)
            std::raise(SIGKILL);
        return 0;
    };
    if (const auto open = Connection::find(folder))
        sqlite3_commit_hook(open->handle(), kill, nullptr);
    killpoints::committingFile()
        = QFile::encodeName(QDir::cleanPath(QDir(folder).absoluteFilePath(Database::FileName())));
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(+[](sqlite3 *db, const char **,
                                                            const sqlite3_api_routines *) -> int {
        if (QFile::encodeName(QDir::cleanPath(QFile::decodeName(sqlite3_db_filename(db, "main"))))
            == killpoints::committingFile())
            sqlite3_commit_hook(db, kill, nullptr);
        return SQLITE_OK;
    }));
}

} // namespace testsupport
