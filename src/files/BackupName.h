#pragma once

#include <QString>

namespace zmio {

// The file name of an estimate's automatic backup in the backup folder: "~=" + the window's
// backup name (its caption, a blank and the time it opened, "MMdd_hhmmss") + ".zk7". A
// name longer than the file system takes (255 bytes of UTF-8) keeps the time and as much of
// the caption as fits, cut at a character, marked with "~" and a hash of the whole caption,
// so that the backups of two long names that begin alike stay apart.
QString BackupFileName(const QString &backupName);

} // namespace zmio
