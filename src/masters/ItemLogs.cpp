/*
 * Writes and reads the item window's side files and ties a log to the database change it
 * describes. A LogStream fills a file named target plus '~'; then either publish renames it, or
 * CommitWithLogs writes a note, stores the note's mark in the master, commits and renames.
 * SettleLogs compares the two marks to finish or drop an interrupted change, so it has to run
 * before a new stream truncates a '~' file and before a side file is read. The note is shared
 * state, one per work folder.
 */
#include "masters/ItemLogs.h"

#include "core/TableCatalog.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/sys/IoError.h"
#include "platform/sys/SystemErrors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QSysInfo>

#include <cstdio>

namespace hin {

namespace {

const char *sideFileName(SideFile file)
{
    switch (file) {
    case SideFile::Clipboard:
        return "temphin.dat";
    case SideFile::ItemLog:
        return "hinundo1.dat";
    case SideFile::SetLog:
        return "setundo1.dat";
    case SideFile::CodeChangeWork:
        return "temphin2.dat";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

// For writers: an unknown work folder throws here, whereas SideFilePath returns an empty path.
QString requiredSidePath(SideFile file)
{
    const QString path = SideFilePath(file);
    if (path.isEmpty())
        throw IoError(QString::fromLatin1(sideFileName(file)),
                      QStringLiteral("作業ﾌｫﾙﾀﾞが見つかりません。"));
    return path;
}

// The note of a commit with logs, beside the logs: the mark, the item master's folder and the
// logs' names, a line each.
QString notePath()
{
    // Joined without a separator, so the alias folder has to end in one.
    const QString work = AliasDir(ZMROINI7);
    return work.isEmpty() ? QString() : work + QStringLiteral("hinundo.mrk");
}

// The marks of the changes committed with logs, one row per user's work folder, in the item
// master's own database.
const QString kMarks = QStringLiteral("zm_undo_marks");

TableDef marksDefinition()
{
    // The widths fit the values exactly: a SHA-1 in hex has 40 characters, a 64-bit mark in hex
    // has 16.
    TableDef def;
    def.fileName = kMarks;
    def.fields = {{QStringLiteral("fOwner"), FieldType::String, 40, true},
                  {QStringLiteral("fMark"), FieldType::String, 16, false}};
    def.indexes = {IndexDef {{}, {QStringLiteral("fOwner")}, true, false, false, false}};
    return def;
}

// This user's row: the machine and the work folder, as a hash of fixed width.
QString markOwner()
{
    // The machine name is hashed too, because the same path on two machines can mean two work
    // folders.
    const QByteArray who = (QSysInfo::machineHostName() + u'\n' + AliasDir(ZMROINI7)).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(who, QCryptographicHash::Sha1).toHex());
}

// Has to run before the caller's Commit, so that mark and change are stored together or not at
// all. An owner's existing row is edited, so the new mark replaces that of the former change.
void writeMark(const QString &folder, const QString &mark)
{
    if (!Database::TableExists(folder, kMarks))
        Database::CreateTable(folder, marksDefinition());
    Table marks(folder, kMarks);
    marks.Open();
    const QString owner = markOwner();
    if (marks.FindKey({owner})) {
        marks.Edit();
    } else {
        marks.Append();
        marks.FieldByName("fOwner").SetAsString(owner);
    }
    marks.FieldByName("fMark").SetAsString(mark);
    marks.Post();
}

// A missing folder, table or row counts as not committed, and SettleLogs then removes the pending
// logs.
bool markCommitted(const QString &folder, const QString &mark)
{
    if (!QDir(folder).exists() || !Database::TableExists(folder, kMarks))
        return false;
    Table marks(folder, kMarks);
    marks.Open();
    return marks.FindKey({markOwner()}) && marks.FieldByName("fMark").AsString() == mark;
}

// The file takes the name, replacing the file there in one step.
bool takeName(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

// Empty unless set. The NoteWritten report runs inside the try of CommitWithLogs, so a callback
// that throws there takes the path of a failed commit.
std::function<void(CommitStep)> CommitStepReached;

void CommitWithLogs(Transaction &tx, std::initializer_list<LogStream *> logs,
                    const QString &masterFolder)
{
    const QString master = masterFolder.isEmpty() ? AliasDir(ZMROHIN7) : masterFolder;
    const auto reached = [](CommitStep step) {
        if (CommitStepReached)
            CommitStepReached(step);
    };
    // All logs are flushed and closed before the note exists: a write error throws while nothing
    // is committed yet, and the stream destructors remove the '~' files.
    for (LogStream *log : logs)
        log->finish();
    reached(CommitStep::LogsFinished);
    const QString note = notePath();
    // Setting the lowest bit keeps the mark from being zero. Padding fixes its length: 0x2b5
    // becomes thirteen zeros and 2b5.
    const QString mark = QString::number(QRandomGenerator::system()->generate64() | 1, 16)
                             .rightJustified(16, u'0');
    {
        QFile file(note);
        // SettleLogs reads the note by position: mark, master folder, then one target per log, to
        // which it adds the '~' itself.
        QByteArray text = mark.toUtf8() + '\n' + master.toUtf8() + '\n';
        for (const LogStream *log : logs)
            text += log->target().toUtf8() + '\n';
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(text) != text.size() || !file.flush())
            throw IoError(note, note + QStringLiteral(" に書き込めません。") + file.errorString());
    }
    // From here on the note answers for the logs (SettleLogs), no longer the journal.
    for (LogStream *log : logs)
        log->namedByNote();
    // When the mark or the commit fails, the note goes and the streams still count as unpublished,
    // so their destructors delete the '~' files and the former logs stay.
    try {
        reached(CommitStep::NoteWritten);
        writeMark(master, mark);
        tx.Commit();
    } catch (...) {
        QFile::remove(note);
        throw;
    }
    reached(CommitStep::Committed);
    // Committed: the logs are this change's whatever happens now; a name not taken here is
    // taken by the next SettleLogs.
    bool named = true;
    for (LogStream *log : logs) {
        // Comes before the rename, so that after a failed one the destructor does not delete the
        // log of a committed change. takeName stands left of the && so that each log is tried even
        // when an earlier one failed.
        log->handedOver();
        named = takeName(log->pendingName(), log->target()) && named;
    }
    reached(CommitStep::LogsNamed);
    if (named)
        QFile::remove(note);
}

// Can be repeated after being cut short: the note goes last, and a log already renamed has no '~'
// file left and is skipped.
void SettleLogs()
{
    const QString note = notePath();
    if (note.isEmpty() || !QFile::exists(note))
        return;
    QFile file(note);
    // A note that cannot be opened stays for a later call, since without its mark nothing can be
    // decided.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    // A note cut short before its second line names no master to ask, so it counts as not
    // committed.
    const bool committed = lines.size() >= 2
        && markCommitted(QString::fromUtf8(lines[1]), QString::fromUtf8(lines[0]));
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // The note ends in a line break, so split yields an empty last piece.
        if (lines[i].isEmpty())
            continue;
        const QString target = QString::fromUtf8(lines[i]);
        const QString pending = target + u'~';
        if (!QFile::exists(pending))
            continue;
        if (committed)
            takeName(pending, target);
        else
            QFile::remove(pending);
    }
    QFile::remove(note);
}

QString SideFilePath(SideFile file)
{
    const QString work = AliasDir(ZMROINI7);
    return work.isEmpty() ? QString() : work + QString::fromLatin1(sideFileName(file));
}

LogStream::LogStream(SideFile file) : LogStream(requiredSidePath(file)) { }

// The order matters: a '~' file left by an interrupted commit has the very name opened here, so it
// must be settled before Truncate wipes it. The journal entry precedes the file, so a kill between
// the two cannot leave a file without an entry.
LogStream::LogStream(const QString &target) : target_(target), file_(target_ + u'~')
{
    SettleLogs();
    pending_.emplace(file_.fileName(), QString());
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw IoError(target_,
                      target_ + QStringLiteral(" を作成できません。") + syserr::fileText(file_));
}

// A stream dropped before publish or handedOver takes its '~' file along, which is how an
// exception leaves the former file untouched.
LogStream::~LogStream()
{
    file_.close();
    if (!published_)
        QFile::remove(file_.fileName());
}

void LogStream::write(QByteArrayView bytes)
{
    if (file_.write(bytes.data(), bytes.size()) != bytes.size())
        throw IoError(file_.fileName(),
                      file_.fileName() + QStringLiteral(" に書き込めません。")
                          + syserr::fileText(file_));
}

void LogStream::addItem(DataSet &items, char kind)
{
    ItemRecord record;
    PackItemRecord(items, record);
    record.setKind(kind);
    const Field &image = items.FieldByName("fImage");
    addItem(record, image.IsNull() ? QByteArray() : image.AsBytes());
}

void LogStream::addItem(const ItemRecord &record, const QByteArray &picture)
{
    write(ItemStreamBytes(record, picture));
    ++count_;
}

void LogStream::addSetLink(const TFrmDbm::SetLinkRecord &record)
{
    write(record.toBytes());
    ++count_;
}

void LogStream::finish()
{
    // Checked before close, because QFile::close does not report a failed flush.
    if (!file_.flush())
        throw IoError(file_.fileName(),
                      file_.fileName() + QStringLiteral(" に書き込めません。")
                          + syserr::fileText(file_));
    file_.close();
}

// Calls finish only when the caller has not. published_ is set after the rename, so when that
// fails the destructor still removes the '~' file.
void LogStream::publish()
{
    if (file_.isOpen())
        finish();
    if (!takeName(file_.fileName(), target_))
        throw IoError(target_, target_ + QStringLiteral(" に書き込めません。"));
    published_ = true;
    pending_.reset();
}

QByteArray ReadSideFile(SideFile file)
{
    SettleLogs();
    QFile f(SideFilePath(file));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

SideFileView::SideFileView(SideFile file)
{
    SettleLogs();
    const QString path = SideFilePath(file);
    if (path.isEmpty())
        return;
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly))
        return;
    exists_ = true;
    // A file of size zero is not mapped; it falls through to readAll, leaving exists_ true with
    // empty bytes.
    const qint64 size = file_.size();
    if (size > 0)
        mapped_ = file_.map(0, size);
    if (mapped_) {
        bytes_ = QByteArrayView(mapped_, size);
    } else {
        read_ = file_.readAll();
        bytes_ = read_;
    }
}

// The view is cleared first because it points into the mapping or into read_. A second call, as
// from the destructor, finds mapped_ null and does no harm; exists_ keeps its value.
void SideFileView::release()
{
    bytes_ = {};
    if (mapped_)
        file_.unmap(mapped_);
    mapped_ = nullptr;
    read_.clear();
    file_.close();
}

QList<TFrmDbm::SetLinkRecord> ReadSetLinks(SideFile file)
{
    const QByteArray bytes = ReadSideFile(file);
    QList<TFrmDbm::SetLinkRecord> records;
    // Runs only while a whole record remains, which fromBytes needs for its result to be
    // dereferenced. Two records plus three stray bytes give two records.
    for (qsizetype pos = 0; bytes.size() - pos >= TFrmDbm::SetLinkRecord::Size;
         pos += TFrmDbm::SetLinkRecord::Size)
        records.append(*TFrmDbm::SetLinkRecord::fromBytes(QByteArrayView(bytes).sliced(pos)));
    return records;
}

void RemoveSideFile(SideFile file)
{
    const QString path = SideFilePath(file);
    if (!path.isEmpty())
        QFile::remove(path);
}

} // namespace hin
