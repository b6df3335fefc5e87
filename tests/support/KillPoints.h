#pragma once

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

inline QByteArray &committingFile()
{
    static QByteArray file;
    return file;
}

} // namespace killpoints

// Half of the first block written into a work file of the target, then the end: a work file
// cut short.
inline void killWhileWritingWorkFileOf(const QString &target)
{
    killpoints::workPrefix() = filewrite::workNamePrefix(QFileInfo(target).fileName());
    filewrite::setWriteHook([](int fd, const void *data, size_t size) -> ssize_t {
        const QString written = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
        if (QFile::encodeName(QFileInfo(written).fileName()).startsWith(killpoints::workPrefix())) {
            (void)!::write(fd, data, size / 2);
            std::raise(SIGKILL);
        }
        return ::write(fd, data, size);
    });
}

// The first write transaction on the database file of the folder ends the process just before
// it commits: every row of it written, none committed. Connections opened before this keep
// no watch: call it before the folder's database is opened (or its connection dropped).
inline void killBeforeCommitIn(const QString &folder)
{
    killpoints::committingFile()
        = QFile::encodeName(QDir::cleanPath(QDir(folder).absoluteFilePath(Database::FileName())));
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(
        +[](sqlite3 *db, const char **, const sqlite3_api_routines *) -> int {
            if (QFile::encodeName(QDir::cleanPath(QFile::decodeName(sqlite3_db_filename(db, "main"))))
                == killpoints::committingFile())
                sqlite3_commit_hook(
                    db,
                    [](void *) -> int {
                        std::raise(SIGKILL);
                        return 0;
                    },
                    nullptr);
            return SQLITE_OK;
        }));
}

} // namespace testsupport
