#pragma once

#include <QString>
#include <QStringList>

// What a save of an estimate leaves beside it when it is cut short. The estimate window keeps
// the former version by linking it as "~=変更前_" + name and moving that link to the trash
// before the new file is renamed over the estimate; a save cut in between leaves the link,
// which the program's journal names, and the next start tidies it (LeftBehind). Earlier
// versions of the program renamed the estimate itself to that name and wrote the new file as
// "~=" + name first, so a save cut short there could leave the estimate's own name empty with
// its content under those names: the user is offered it back. Any other "~=" file beside an
// estimate is left alone: another user's save may be writing it, or the user put it there.
namespace zmio {

// "~=変更前_" + the file's name beside it; a name too long for the file system with the
// prefix is cut at the end of its stem (the extension stays).
QString FormerVersionPath(const QString &estimateFile);
// "~=" + the file's name beside it: the work file of earlier versions of the program.
QString OldWorkFilePath(const QString &estimateFile);

// True when the former version holds nothing the estimate does not: a second name of the
// estimate's file (a save killed after it linked it), or a copy byte for byte.
bool HoldsOnlyTheEstimate(const QString &former, const QString &estimateFile);
// What a file (or folder) under the former version's name that holds more than the estimate
// is, and what the user can do, for the box of a save it stops (after its name).
QString FormerVersionInTheWay(const QString &former);

// True when the file reads as a whole estimate of the current format.
bool IsWholeEstimateFile(const QString &path);

struct SaveLeftovers {
    QString estimate; // the estimate file, missing
    QString restoreFrom; // the whole copy left under a "~=" name that brings it back
    // Changed in the last minutes (or at a time ahead of this computer's clock): another
    // user's save may still be writing it.
    bool mayBeWritten = false;
    // restoreFrom as it was looked at: only that file is brought back.
    qint64 size = 0;
    qint64 modifiedNs = 0;
};

// The estimates of a folder (not its subfolders) whose name is empty while a whole copy of
// them is left under a "~=" name. A save may still be writing there: an estimate whose "~="
// files changed in the last seconds, or between two looks a moment apart, is not offered.
QList<SaveLeftovers> FindSaveLeftovers(const QString &folder);
// The same for one estimate file (restoreFrom empty: nothing to bring back).
SaveLeftovers SaveLeftoversOf(const QString &estimateFile);

// The question before the estimate is brought back: its name, the file it comes from and,
// where another user's save may still be writing that file, that it may.
QString RestoreLeftoverQuestion(const SaveLeftovers &leftovers);
// The box when it could not be done.
QString RestoreLeftoverFailure(const SaveLeftovers &leftovers);

// Brings back the estimate from restoreFrom, once the user has agreed: the name is taken
// without replacing anything, and only while restoreFrom is as it was looked at. True when it
// was done; otherwise everything stays as it was.
bool RestoreSaveLeftover(const SaveLeftovers &leftovers);

} // namespace zmio
