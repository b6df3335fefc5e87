#pragma once

#include "core/ZMTbl.h"
#include "masters/ZMHinRec.h"

#include <QFile>
#include <QString>

class DataSet;

// The side files of the item master window in the work folder: the item clipboard, the item
// undo log with its inverse, the set-link undo log with its inverse and the work stream of
// the item-code change. The item undo keeps to files of its own (hinundo1.dat and
// hinundo2.dat), never the estimate window's undo snapshot.
namespace hin {

enum class SideFile { Clipboard, ItemLog, ItemInverse, SetLog, SetInverse, CodeChangeWork };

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
// set-link records. It is written beside its name and takes the name only when published,
// so that a change that fails leaves the former file as it was. Writing errors throw
// IoError with the file's name.
class LogStream {
public:
    explicit LogStream(SideFile file);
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

    // Raw bytes (a copy of another log).
    void write(QByteArrayView bytes);

private:
    QString target_;
    QFile file_;
    bool published_ = false;
    int count_ = 0;
};

// The contents of a side file (empty when it is missing or cannot be read).
QByteArray ReadSideFile(SideFile file);
// The set-link records of a side file; a record cut short by the end is left out.
QList<TFrmDbm::SetLinkRecord> ReadSetLinks(SideFile file);
// Replaces the file by an empty one (a tool that logs no set rows).
void EmptySideFile(SideFile file);
// Copies an inverse log over its log (the undo's last step); a missing inverse empties it.
void ReplaceSideFile(SideFile from, SideFile to);
// Deletes the file when present.
void RemoveSideFile(SideFile file);

} // namespace hin
