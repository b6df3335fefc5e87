#pragma once

#include <QString>
#include <QStringList>

// What a save of an estimate leaves beside it when it is cut short, and the tidying of it.
// The estimate window keeps the former version by linking it as "~=変更前_" + name and
// moving that link to the trash before the new file is renamed over the estimate; a save
// cut in between leaves the link. Earlier versions of the program renamed the estimate
// itself to that name and wrote the new file as "~=" + name first, so a save cut short
// there could leave the estimate's own name empty with its content under those names.
namespace zmio {

// "~=変更前_" + the file's name beside it; a name too long for the file system with the
// prefix is cut at the end of its stem (the extension stays).
QString FormerVersionPath(const QString &estimateFile);
// "~=" + the file's name beside it: the work file of earlier versions of the program.
QString OldWorkFilePath(const QString &estimateFile);

// True when the file reads as a whole estimate of the current format.
bool IsWholeEstimateFile(const QString &path);

struct SaveLeftovers {
    QString estimate; // the estimate file the leftovers belong to
    QString restoreFrom; // the leftover that brings back a missing estimate (empty: none)
    QStringList others; // leftovers that only hold older copies
};

// The leftovers of the estimate files of a folder (not its subfolders); only estimates
// with leftovers are listed.
QList<SaveLeftovers> FindSaveLeftovers(const QString &folder);
// The leftovers of one estimate file (none: an empty list of others and no restore).
SaveLeftovers SaveLeftoversOf(const QString &estimateFile);

// Brings back the estimate from restoreFrom (the name is taken without replacing anything)
// and moves the others to the trash (deleting them where there is none). True when
// everything was done; what could not be done stays as it was.
bool TidySaveLeftovers(const SaveLeftovers &leftovers, bool restore);

} // namespace zmio
