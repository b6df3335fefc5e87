#pragma once

#include "core/ZMTbl.h"
#include "masters/ZMHinRec.h"
#include "platform/sys/FileWrite.h"

#include <QFile>
#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>

class DataSet;
class Transaction;

// The side files of the item master window in the work folder: the item clipboard, the item
// undo log, the set-link undo log and the work stream of the item-code change. The item undo keeps
// to files of its own (hinundo1.dat and hinundo2.dat), never the estimate window's undo snapshot.
namespace hin {

enum class SideFile { Clipboard, ItemLog, SetLog, CodeChangeWork };

class LogStream;

// The path of the file in the work folder (empty when the work folder is unknown).
QString SideFilePath(SideFile file);

// Item record kinds of the logs.
constexpr char ExistedGone = '0'; // existed like this and is gone or changed
constexpr char WasAdded = '1'; // was added
constexpr char ExistedStill = '2'; // existed like this and still exists

// Set-link kinds of the logs.
constexpr quint8 RowGone = 0;
constexpr quint8 RowAdded = 1;
constexpr quint8 RowMoved = 2;

// A log or clipboard file written afresh: item records, each followed by its picture, or
// set-link records. It is written beside its name and takes the name only when published
// (or by CommitWithLogs), so that a change that fails leaves the former file as it was.
// Writing errors throw IoError with the file's name.
class LogStream {
public:
    explicit LogStream(SideFile file);
    // A log of another name (a run's log beside its other files).
    explicit LogStream(const QString &target);
    ~LogStream();
    LogStream(const LogStream &) = delete;
    LogStream &operator=(const LogStream &) = delete;

    // The current row of a data set over Z9HINMEI.DB as a record of the kind, with its picture.
    void addItem(DataSet &items, char kind);
    void addItem(const ItemRecord &record, const QByteArray &picture);
    void addSetLink(const TFrmDbm::SetLinkRecord &record);
    int count() const { return count_; }
    // Flushes and closes the file; IoError when the data did not all reach it.
    void finish();
    // The finished file takes its name (the former file goes); IoError when it cannot.
    void publish();
    // The name the file takes, and the name it is written under meanwhile.
    const QString &target() const { return target_; }
    QString pendingName() const { return file_.fileName(); }
    // The note of CommitWithLogs names the file from now on, no longer the journal.
    void namedByNote() { pending_.reset(); }
    // Left for CommitWithLogs (or SettleLogs) to name.
    void handedOver() { published_ = true; }

    // Raw bytes (a copy of another log).
    void write(QByteArrayView bytes);

private:
    QString target_;
    QFile file_;
    // The file written meanwhile, noted in the program's journal until it is published or
    // the note of CommitWithLogs names it, so that a start after a kill before then removes it.
    std::optional<filewrite::LeftFileNote> pending_;
    bool published_ = false;
    int count_ = 0;
};

// Commits the change of the transaction (on the item master in use, or on the item master in
// masterFolder) with the logs written for it, so that the logs are those of the last change
// that committed, whatever instant a kill comes at: the logs are finished under their names of
// work, a note beside them names the change by a mark of its own, and the mark goes into the
// item master as the last write of the transaction; after the commit the logs take their
// names and the note goes. A kill in
// between leaves the note for SettleLogs. Throws what the commit throws (the logs then go);
// nothing after the commit throws.
void CommitWithLogs(Transaction &tx, std::initializer_list<LogStream *> logs,
                    const QString &masterFolder = {});
// The steps of CommitWithLogs, reported as each is reached when set (a test stops the program
// there).
enum class CommitStep { LogsFinished, NoteWritten, Committed, LogsNamed };
extern std::function<void(CommitStep)> CommitStepReached;
// Ends the commit of a change a kill interrupted: when the note's mark is in its item master
// the change committed and its logs take their names; otherwise they go. Nothing without a
// note. Every reading and writing of the side files settles first, and so does the start of
// the program, before it tidies what killed runs left.
void SettleLogs();

// The contents of a side file (empty when it is missing or cannot be read).
QByteArray ReadSideFile(SideFile file);
// A side file's bytes read in place (mapped where the system allows, else read), for logs of
// tens of thousands of items; settled first, as ReadSideFile. The bytes last until release or
// the end of the object.
class SideFileView {
public:
    explicit SideFileView(SideFile file);
    ~SideFileView() { release(); }
    SideFileView(const SideFileView &) = delete;
    SideFileView &operator=(const SideFileView &) = delete;

    bool exists() const { return exists_; }
    QByteArrayView bytes() const { return bytes_; }
    void release();

private:
    QFile file_;
    uchar *mapped_ = nullptr;
    QByteArray read_;
    QByteArrayView bytes_;
    bool exists_ = false;
};
// The set-link records of a side file; a record cut short by the end is left out.
QList<TFrmDbm::SetLinkRecord> ReadSetLinks(SideFile file);
// Deletes the file when present.
void RemoveSideFile(SideFile file);

} // namespace hin
