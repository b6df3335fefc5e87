#pragma once

#include "files/ZMio.h"
#include "platform/sys/FileWrite.h"

#include <functional>
#include <future>
#include <memory>

// The current estimate file (.zk7): 844-byte records, FormatVersion 703. Saved
// estimates, automatic backups and undo snapshots are all files of this format.
namespace zmio {

class SafeFileWriter;

constexpr int Zk7RecordSize = 844;
constexpr int Zk7Version = 703;

const EstimateFormat &Zk7Format();

// The cover fields an undo restore takes from a snapshot; every other cover field
// keeps its value.
const QStringList &UndoRestoredCoverFields();

// ---------------------------------------------------------------------------------------
// The current estimate file and the work tables

// Reads a .zk7 file into the work tables under the key: an estimate window's name, "zzz"
// for the estimate list's print or "FrmMis_zzz" for the amount setting's copy (see
// LoadEstimate). The result is the file's FormatVersion; a file without a whole record or
// a damaged one throws EstimateFileRefused, shown by the caller. loaded receives what the
// open routine applies to the window (treeHidden, layoutKind, memoCaption1 and
// memoCaption2), warnings what the user is shown before the window shows the estimate (the
// window, just made, is already there).
// notes: as LoadEstimate.
int LoadEstimateFile(TFrmDbm &dbm, const QString &fileName, const QString &key,
                     EstimateWindowState *loaded = nullptr, QStringList *warnings = nullptr,
                     OpeningNotes *notes = nullptr);

// Writes the estimate of the key as a .zk7 file: its cover, lines, levels, grid columns
// and memo pages as posted in the work tables (the window posts its pending edits first),
// the window's state, and the layout files of the report slots kept in the file, from the
// layout folder (RepDir of the INI file). Creates or replaces the file, which stays as it
// was when writing fails. Throws IoError, EstimateFileError (a layout file that cannot be
// read, a number kept as text that is none) and DbError.
void SaveEstimateFile(TFrmDbm &dbm, const QString &fileName, const QString &key,
                      const EstimateWindowState &window);
// The same, up to the rename: the complete work file beside the file, flushed to the disk,
// which the caller puts in place (replace()) once it has kept the former version.
std::unique_ptr<filewrite::WorkFile> SaveEstimateWorkFile(TFrmDbm &dbm, const QString &fileName,
                                                          const QString &key,
                                                          const EstimateWindowState &window);

// Rewrites the automatic backup of the estimate, BackupDir + "~=" + the window's backup
// name + ".zk7": the whole estimate, with the columns of the window's line grid in their
// display order, stamped with the window's layout kind and carrying their colours. Nothing
// for a backup name beginning with "~=" (an estimate opened from a backup, a work file or
// a temporary copy), without a backup folder, or for a key without a cover row. The
// previous backup stays until the new one is whole; one of the same file still written behind
// a window (StartBackupEstimate) is waited for first, those of other estimates are not.
// Throws IoError and DbError.
void BackupEstimate(TFrmDbm &dbm, const QString &key, const EstimateWindowContext &window);

// The same in two halves, so that the window redisplays while the disk works: the estimate is
// taken as it is at this moment and the work file beside the backup is made on the caller's
// thread, which reads only the rows written since the estimate was last read, or else leaves
// its lines and levels to be read behind it from a snapshot of the work folder
// (LendKeptEstimate); a thread of its own reads those, encodes the estimate into the work file
// (KeptEstimate of the key waits until it has), flushes it to the disk and renames it over
// the previous backup, which stays whole until then (a kill meanwhile leaves it as it was).
// `finished`, when given, runs on that thread as its last step. done() tells whether the
// thread has ended; wait() returns once it has, throwing what reading, encoding or writing
// threw (DbError, EstimateFileError, IoError). Destroying an unfinished one waits as well. Null
// when nothing is backed up. Throws DbError and IoError for what is done on the caller's thread.
class BackupInFlight {
public:
    BackupInFlight(std::unique_ptr<LentEstimate> data, std::unique_ptr<SafeFileWriter> file,
                   const QString &fileName, std::function<void()> finished);
    ~BackupInFlight();
    BackupInFlight(const BackupInFlight &) = delete;
    BackupInFlight &operator=(const BackupInFlight &) = delete;
    bool done() const;
    void wait();

private:
    std::unique_ptr<SafeFileWriter> file_;
    std::future<void> done_;
};
std::unique_ptr<BackupInFlight> StartBackupEstimate(TFrmDbm &dbm, const QString &key,
                                                    const EstimateWindowContext &window,
                                                    std::function<void()> finished = {});

// The undo snapshots of the estimate windows in the work folder: 1 (temp001.dat) the state
// an undo returns to, 2 (temp002.dat) the state before the last undo, which a second undo
// restores. Deleted when the program closes.
QString UndoSnapshotPath(const TFrmDbm &dbm, int n);
// Makes snapshot `to` what snapshot `from` is (nothing when `from` is missing).
void CopyUndoSnapshot(const TFrmDbm &dbm, int from, int to);

// The item master's undo log keeps to files of its own in the work folder: an estimate
// undo after item-master maintenance (or the other way round) must never read the other's
// file as its own. Deleted when the program closes, like the snapshots.
inline constexpr const char *ItemMasterUndoFiles[] = {"hinundo1.dat", "hinundo2.dat"};

// Writes undo snapshot n of the estimate: cover totals, lines with their pictures and
// links, levels. A command calls it with 1 once it knows it will change the estimate: one
// that changes nothing takes no snapshot, which would replace the undo the user has. The
// snapshot is read through cursors of its own, so the window's line table keeps its row and
// its grid never follows. Throws IoError and DbError.
void SaveUndoSnapshot(TFrmDbm &dbm, int n, const QString &key);
// Set-item expansion writes its snapshot from the data module's tables; both read the same
// posted rows.
inline void SaveUndoSnapshotFromTables(TFrmDbm &dbm, int n, const QString &key)
{
    SaveUndoSnapshot(dbm, n, key);
}

// Replaces the estimate's lines and levels and its cover totals with temp001.dat; the
// cover's texts, dates and settings keep their values. Nothing changes when the snapshot is
// missing or cannot be read (IoError) or the key has no cover row (silent abort). The undo
// command then copies temp002.dat over temp001.dat, so a second undo redoes, and the window
// reads its tables again.
void RestoreUndoSnapshot(TFrmDbm &dbm, const QString &key);

// The undo of a change that writes few of the estimate's rows (a tool run over a level): in
// place of snapshot 1, the rows of the estimate are kept from now on as each is first
// written (lines, levels and the cover's totals, KeepEstimateRows), in memory, so that the
// undo costs what the change and what follows it wrote, not the estimate's size. Taken
// just before the change's first write; replaces the undo the user has, as snapshot 1 does,
// and stops keeping once UndoAvailable is false (the undo was given up). The process has
// one undo: a snapshot 1 written later, or DropUndoRows for the estimate, ends the keeping.
// Throws DbError.
void KeepUndoRows(TFrmDbm &dbm, const QString &key);
// The undo of a run that may yet be refused (a tool over the lines): KeepUndoRows, while the
// undo the user had stays aside until EndUndoOfRun, its kept rows keeping what is written
// meanwhile. A refused run (its writes rolled back) gets that undo back as it was; a run
// that changed the estimate keeps its own.
void KeepUndoRowsOfRun(TFrmDbm &dbm, const QString &key);
void EndUndoOfRun(bool refused);
// Forgets the kept rows when they are the estimate's (its window closes).
void DropUndoRows(const QString &key);

// The undo command: the estimate back to what the last undo taken holds, and that undo
// replaced by what undoes it, so a second undo redoes. Kept rows (KeepUndoRows) are put back
// under their rowids; otherwise snapshot 1 is restored (RestoreUndoSnapshot) after the
// estimate is written as snapshot 2, which then becomes snapshot 1. The caller reads its
// tables again.
void UndoEstimate(TFrmDbm &dbm, const QString &key);

// ---------------------------------------------------------------------------------------
// Writers by extension (the readers: EstimateReaders.h)

// A writer of an earlier format (SaveEstimateFileV6 … V3).
using EstimateFileWriter
    = QStringList (*)(TFrmDbm &dbm, const QString &fileName, const QString &key,
                      const EstimateWindowContext &window, const LossConfirm &confirm);
// The writer of an earlier format by the file's extension (".zk6", ".zk5", ".zk4", ".zk3");
// null for any other.
EstimateFileWriter EarlierFormatWriterFor(const QString &fileName);

// The writer the conversion runs for a file name: an earlier format's, or a sibling
// product's (".zq2", ".zq1", ".zw1"), by the extension compared without regard to case;
// null for any other.
EstimateFileWriter ConversionWriterFor(const QString &fileName);

} // namespace zmio
