#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace filewrite {

// Writes the bytes to a work file beside the file, flushes it to the disk and renames it over
// the file, so that the file is either as it was or complete. A failure is an IoError naming
// the file and the system's reason ("ディスクの空き容量が足りません。" for a full disk); the
// file stays as it was and the work file goes.
void replaceFile(const QString &fileName, const QByteArray &bytes);

// The user's text for a system error number: a full disk (or quota) gets the system's own
// message, anything else the system's reason.
QString reasonOf(int errorNumber);
QString diskFull();

// Every write of replaceFile goes through the hook (null: the system's write), so that
// tests can make a disk fill up.
using WriteHook = ssize_t (*)(int fd, const void *data, size_t size);
void setWriteHook(WriteHook hook);

} // namespace filewrite
