#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

#include <sys/types.h>

class QFileDevice;

namespace filewrite {

// A new version of a file, written beside it under a short work name and put in place by one
// rename, so that the file's name always holds the old or the new file whole.
//
// The work name is ".~" + eight hex digits of the target's name + "-" + six random hex
// digits: 17 bytes whatever the target's length, so a name the file system just takes can
// still be saved. The writer holds a lock on its work file until it is renamed or removed;
// a work file of the same target that nobody holds was left by a process that died while
// writing, and the next writer of that name removes it, unless the writer's test (KeepLeft)
// finds that it holds a whole file: a save that another user's program completed before it
// was killed stays for that program's next start to offer.
//
// Every failure throws IoError naming the target and the system's reason.
//
// A scratch file of the running session (Flush::None), which nothing reads after a crash,
// is renamed into place whole like any other but never flushed to the disk: the system's
// cache serves the session, and a crash takes the session with it.
enum class Flush { ToDisk, None };

// True for a work file another process left behind that holds a whole file: it is kept.
using KeepLeft = std::function<bool(const QString &workPath)>;

class WorkFile {
public:
    explicit WorkFile(const QString &target, Flush flush = Flush::ToDisk,
                      const KeepLeft &keepLeft = {});
    ~WorkFile(); // removes the work file unless it was put in place
    WorkFile(const WorkFile &) = delete;
    WorkFile &operator=(const WorkFile &) = delete;

    void write(QByteArrayView bytes);
    // Flushes every byte to the disk (Flush::ToDisk); the work file is then complete.
    void finish();
    // Renames the finished work file over the target and flushes the folder (Flush::ToDisk),
    // so that the new name reaches the disk too.
    void replace();
    // Removes the work file now (a save that ends before its replacement).
    void discard();

    const QString &target() const { return target_; }
    QString workPath() const;
    qint64 size() const { return size_; }

    [[noreturn]] void fail(int error);

private:
    QString target_;
    QByteArray workPath_;
    int fd_ = -1;
    qint64 size_ = 0;
    Flush flush_ = Flush::ToDisk;
    bool journalled_ = false;
    bool heldBack_ = false; // lastByte_ is still to be written
    char lastByte_ = 0;
};

// The work name of a target file (without its random part): ".~" + eight hex digits.
QByteArray workNamePrefix(const QString &targetFileName);

// Removes the stale work files of a target: those of its name that no writer holds, and
// the work files of earlier versions of the program ("name.~123abc", "name.tmp~") that
// have not changed for ten minutes; those `keepLeft` keeps stay. Done once per target and
// process (a later leftover needs a later crash); `always` repeats it. Returns how many went.
int tidyStaleWorkFiles(const QString &target, bool always = false, const KeepLeft &keepLeft = {});
// The same for every stale work file of a folder, whatever its target (the backup folder,
// whose names change with each window).
int tidyStaleWorkFilesIn(const QString &folder);

// Writes the bytes through a WorkFile: the file is either as it was or complete.
void replaceFile(const QString &fileName, const QByteArray &bytes);

// Why a file that another writer wrote by its path (Qt's PDF writer, which keeps the reason
// to itself) came out short: the error a further write at its end meets (ENOSPC on a full
// disk), 0 when that write goes through. Only for a file that is thrown away after.
int furtherWriteError(const QString &path);

// The user's text for a system error number, in the system's language (syserr::text).
QString reasonOf(int errorNumber);
QString diskFull(); // "ディスクの空き容量が足りません。", the text of ENOSPC and EDQUOT
// The box text of a file that could not be written: the file's name and the reason; on a
// full disk whose trash holds files, that emptying the trash frees space. Every write of the
// program that fails tells it so, whatever wrote the file: the system's error number, or the
// Qt file whose error names it.
QString writeFailure(const QString &fileName, int errorNumber);
QString writeFailure(const QString &fileName, const QFileDevice &file);
// Writes every byte to a Qt file, or flushes every byte it holds, or fails with the file's
// error naming the system's reason: Qt names none for a write cut short (the last blocks of a
// full disk), so what is left is written once more, and that write fails with it.
bool writeWhole(QFileDevice &file, QByteArrayView bytes);
bool flushWhole(QFileDevice &file);
// The freedesktop trash that a file of this path would go to (its "files" folder), on the
// file's own disk; empty when there is none.
QString trashFilesFolderFor(const QString &path);

// The file is there and its owner may not write it: a save refuses such a target.
bool isReadOnlyFile(const QString &path);

// Moves a file to the freedesktop trash of its disk; false where there is none or the move
// fails (the file then stays where it was).
bool moveToTrash(const QString &path);

// ---- What a process leaves behind
//
// A program that keeps a journal (keepJournalIn, at its start) notes there every work file
// it makes, its whole size before its last byte is written and when it is complete, and the
// files it leaves beside a target for a moment on purpose (LeftFileNote): a work file left
// behind is complete or cut short for certain, whatever instant its writer was ended at. The
// journal is held while the process runs and goes when it ends well; a journal nobody holds is what
// a process that no longer runs left, and a later start reads it (tidyLeftByEndedProcesses) instead
// of searching every folder a file may have been saved to. Without a journal nothing is noted.
void keepJournalIn(const QString &folder);
void endJournal();

// A file made beside a target for a moment (the former version of a save), noted in the
// journal for the note's lifetime.
class LeftFileNote {
public:
    LeftFileNote(const QString &path, const QString &target);
    ~LeftFileNote();
    LeftFileNote(const LeftFileNote &) = delete;
    LeftFileNote &operator=(const LeftFileNote &) = delete;

private:
    QByteArray path_;
};

struct LeftFile {
    QString path; // the file left behind
    QString target; // the file it was made for
    bool workFile = false; // a work file (else a noted file)
    // A work file written whole and flushed to the disk (by its writer, or by the tidying
    // when its writer was ended before that).
    bool complete = false;
    qint64 wholeSize = -1; // a work file's size once whole, when its writer got that far
};
// Hands the files named by each journal of the folder whose process has ended, and that are
// still there (work files only when no writer holds them), to `tidy`; the journal goes once
// `tidy` is done, and is held meanwhile, so that a start ended while it tidies leaves the
// journal for the next one.
void tidyLeftByEndedProcesses(const QString &folder,
                              const std::function<void(const QList<LeftFile> &)> &tidy);
// Removes a work file left behind unless a writer holds it; true when it went.
bool removeLeftWorkFile(const QString &path);

// Every write of a WorkFile goes through the hook (null: the system's write), so that
// tests can make a disk fill up.
using WriteHook = ssize_t (*)(int fd, const void *data, size_t size);
void setWriteHook(WriteHook hook);
// Every flush of a WorkFile to the disk goes through the hook (null: the system's fsync), so
// that tests can end the process there.
using FlushHook = int (*)(int fd);
void setFlushHook(FlushHook hook);

} // namespace filewrite
