#pragma once

#include "platform/db/Schema.h"
#include "platform/sys/FileWrite.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <vector>

class RowUndo;
class TFrmDbm;

// The estimate file codec shared by every estimate-file format: the in-memory estimate
// (the rows of the five work tables as one file carries them), record layouts as data,
// and one reader and one writer that walk those layouts. A format is a set of layout
// tables (Zmio7 for the current one). The codec touches no table; the last section moves
// an estimate between the work tables and a file, inside one transaction when reading,
// so that a refused file leaves the tables as they were.
namespace zmio {

// ---------------------------------------------------------------------------------------
// The in-memory estimate

// The fields of one work table in table order (their positions are the table's).
class RowSchema {
public:
    RowSchema(QString table, const QStringList &fields);
    explicit RowSchema(const TableDef &table); // a table of the catalog

    const QString &table() const { return table_; }
    int size() const { return int(fields_.size()); }
    const QString &field(int column) const { return fields_[column]; }
    const QStringList &fields() const { return fields_; }
    // -1 when the table has no such field.
    int indexOf(QStringView field) const;

private:
    QString table_;
    QStringList fields_;
    QHash<QString, int> index_;
};

// The work tables as the table catalog defines them.
const RowSchema &CoverSchema(); // Z9KENMEI.DB, 116 fields
const RowSchema &LineSchema(); // Z9MEISAI.DB, 71 fields
const RowSchema &LevelSchema(); // Z9KBN.DB, 36 fields
const RowSchema &MemoSchema(); // Z9memo.db, 3 fields
const RowSchema &GridSchema(); // Z7Grid.DB, 9 fields

// One row of a work table: a value per field, null where the row holds none (an empty
// text or an unset number, as the tables keep them). Values carry the tables' types:
// QString for texts and memos, int for whole numbers, double for numbers and money,
// bool for logicals, QDateTime (wall-clock time, Qt::UTC) for timestamps and
// QByteArray for pictures.
class EstimateRow {
public:
    explicit EstimateRow(const RowSchema &schema);

    const RowSchema &schema() const { return *schema_; }
    QVariant value(QStringView field) const;
    void setValue(QStringView field, const QVariant &value);
    const QVariant &at(int column) const { return values_[column]; }
    void setAt(int column, const QVariant &value) { values_[column] = value; }
    void setAt(int column, QVariant &&value) { values_[column] = std::move(value); }

private:
    const RowSchema *schema_;
    QList<QVariant> values_;
};

// A column of the estimate window's line grid as the window shows it.
struct LineGridColumn {
    QString fieldName;
    int width = 0;
    bool readOnly = false;
    qint32 cellColor = 0; // colour values as files keep them (0x00BBGGRR)
    qint32 fontColor = 0;
    int titleAlignment = 0; // 0 left, 1 right, 2 centre

    bool operator==(const LineGridColumn &) const = default;
};

// What a file keeps of the estimate window besides its rows.
struct EstimateWindowState {
    int treeHidden = 0; // 1: the level tree is hidden
    int layoutKind = 0; // the window's line-grid layout kind when saved
    QString memoCaption1, memoCaption2;
    // Files of versions 4 and 3 carry the columns the line grid showed instead of stored
    // layouts: the writers take them from here and the readers give them back here (none
    // when the file has no grid record, and the grid stays as it is).
    std::optional<QList<LineGridColumn>> lineGridColumns {};

    bool operator==(const EstimateWindowState &) const = default;
};

// A report-layout file kept inside an estimate file.
struct EmbeddedLayout {
    QString fileName; // name and extension, no folder
    QByteArray data;

    bool operator==(const EmbeddedLayout &) const = default;
};

// One estimate as a file carries it. The writer writes lines, levels and grid columns in
// key order whatever the order of the lists.
struct EstimateData {
    EstimateRow cover {CoverSchema()};
    QList<EstimateRow> lines; // fImage holds the picture, fURL the link
    QList<EstimateRow> levels;
    // Read from a file: each page's text as the file's pieces join it; the work table
    // appends it to the text the page may already have.
    QList<EstimateRow> memoPages;
    // Read from a file under a key beginning with "FrmMis" (an estimate window's or the
    // amount setting's copy): the last columns of each layout kind the file stores, in
    // (fPHyo, fNo) order, colours not read. Each edits the stored row of its key (whose
    // colours stay) or is appended.
    QList<EstimateRow> gridColumns;
    // Read from a file: the layout kinds whose stored rows beyond the file's columns
    // are deleted. Kind 1 is among them whenever the file has grid records, as reading
    // starts in kind 1.
    QList<int> gridKindsReplaced;
    EstimateWindowState window;
    // Read from a file: the layout files it keeps (their extraction reads them). A
    // saved file takes its layout files from the layout folder instead.
    QList<EmbeddedLayout> layouts;
    int formatVersion = 0; // read from a file: the FormatVersion of its rtHeader3
};

// ---------------------------------------------------------------------------------------
// Record layouts

// How a field sits in its slot. Little-endian throughout; texts are CP932 in a slot of
// fixed width, zero-padded, without terminator when full.
enum class Enc : std::uint8_t {
    Int8, // signed byte, into a whole-number field
    UInt8, // unsigned byte
    Int16, // signed 16-bit
    UInt16, // unsigned 16-bit
    Int32, // signed 32-bit
    Real, // IEEE double, into a number field
    DateTime, // IEEE double of days since 1899-12-30, the fraction the time of day
    Flag, // one byte, 1 true
    Text, // text slot; a longer text is cut at the slot's byte width
    TextZ, // text slot that keeps a terminating zero: at most width - 1 bytes
    Int8Text, // a text field kept as its numeric value (an empty text as 0)...
    Int16Text, // ...in 8, 16 or 32 bits...
    Int32Text,
    RealText, // ...or as a double; read back as decimal text
    FirstChar, // the first byte of a one-character text, 0 when empty
    UInt8Text, // an unsigned byte into a text field, read as decimal text
    // Reals of the character-mode edition in Microsoft Binary Format, read only: a 4-byte
    // single or an 8-byte double, the exponent byte last (reversed slots: first). The
    // reader keeps four decimals, halves to even; the Text forms go into text fields.
    MbfSingle,
    MbfSingleText,
    MbfDouble,
    MbfDoubleText,
};

// Where a decoded value goes: a field of the row, or a value of the window or the file.
enum class Dest : std::uint8_t {
    Row,
    TreeHidden,
    LayoutKind,
    MemoCaption1,
    MemoCaption2,
    FormatVersion,
};

enum FieldRule : std::uint8_t {
    NoRule = 0,
    SetIfNonZero = 1, // the reader leaves the field empty when the stored value is 0
    BackupOnly = 2, // written only into automatic backups, 0 otherwise; never read
    ZeroOnLevelRow = 4, // written as 0 for a line whose code is 999 or less (a level row)
    FourDecimals = 8, // the reader keeps four decimals, halves to even
    WriteOnly = 16, // written, never read
    Reversed = 32, // the slot's bytes in reverse order: big-endian integers, MBF reals
                   // with the exponent byte first (the character-mode headers)
    OnlyOnLevelRow = 64, // written only for a line whose code is 999 or less
};

struct FieldSlot {
    const char *field; // the table field, or a label for the values that are not fields
    int offset; // of slot 0; slot i lies at offset + i * width
    int width;
    Enc enc;
    std::uint8_t rules = NoRule;
    Dest dest = Dest::Row;
    // A whole number above writeMax is written as writeOver (0: no limit).
    std::int16_t writeMax = 0;
    std::int16_t writeOver = 0;
};

// The layout of one record type: its fields and how many slots (rows) a record holds.
class RecordLayout {
public:
    RecordLayout(const RowSchema &schema, int slotsPerRecord,
                 std::initializer_list<FieldSlot> fields);
    RecordLayout(const RowSchema &schema, int slotsPerRecord, const QList<FieldSlot> &fields);

    // The fields of slot 0 that begin before the offset: the layout cut where an earlier,
    // shorter record ends.
    RecordLayout before(int offset) const;
    // The fields that begin at the offset or later.
    RecordLayout startingAt(int offset) const;
    // The same layout with rules added to a field.
    RecordLayout withRules(const char *field, std::uint8_t rules) const;
    // The same with a field read and written in another encoding.
    RecordLayout withEncoding(const char *field, Enc enc) const;
    // The same with the fields from `from` on lying `delta` bytes further.
    RecordLayout shifted(int from, int delta) const;
    // The same with a field's slot moved and resized, or left out.
    RecordLayout resized(const char *field, int offset, int width) const;
    RecordLayout without(std::initializer_list<const char *> fields) const;

    const RowSchema &schema() const { return *schema_; }
    int slotCount() const { return slots_; }
    const QList<FieldSlot> &fields() const { return fields_; }
    // The schema column of fields()[i] (-1 for values that are not fields).
    int column(int i) const { return columns_[i]; }
    const FieldSlot *find(QStringView field) const;

private:
    const RowSchema *schema_;
    int slots_;
    QList<FieldSlot> fields_;
    QList<int> columns_;
};

// A memo piece: the page byte (absent in formats with one memo page) and the text.
struct MemoLayout {
    int pageOffset; // -1: no page byte, every piece belongs to page 0
    int textOffset;
    int pieceBytes; // text bytes a writer puts into one record
    int readMaxBytes; // text bytes a reader takes at most, up to the first zero
};

// An EstimateChunk: a piece of a picture or of a report-layout file.
struct ChunkLayout {
    int tagOffset = 1;
    int tagWidth = 4;
    int sizeOffset = 5;
    int payloadOffset = 9;
    int payloadBytes = 451;
};

// The record types, byte 0 of every record.
enum EstimateRecordType : std::uint8_t {
    rtHeader1 = 0,
    rtHeader2 = 1,
    rtHeader3 = 2,
    rtLine = 3,
    rtLevel = 4,
    rtGridColumns = 5,
    rtMemo = 6,
    rtLineUrl = 7,
    rtChunk = 8,
};

// Layout kinds of the grid records written again under another kind when a cover field
// has a value (files of version 500 keep the estimate layout again as the old bill's).
struct GridKindCopy {
    const char *coverField = nullptr; // none: no copy
    const char *value = nullptr;
    int fromKind = 0;
    int asKind = 0;
};

struct EstimateFormat {
    int recordSize;
    int version; // the FormatVersion a writer stores
    RecordLayout header1, header2, header3, line, level, grid, url;
    MemoLayout memo; // without a page byte only page 0 is written
    ChunkLayout chunk;
    QStringList reportExtensions; // tried in this order for a kept layout file

    // What earlier formats hold less of; the defaults are those of the current format.
    int maxRecordType = rtChunk; // higher record types are neither written nor read
    int maxLineKind = 127; // lines of a higher kind (fGyoKu) are not written
    int skippedLineKind = -1; // lines of this kind are not written either (-1: none)
    int maxLevelNumber = 999; // an estimate with a higher level number is not written
    bool (*keepsColumn)(const QString &field) = nullptr; // grid columns written; null: all
    int gridMaxKind = 0; // the first column of a higher layout kind ends the grid; 0: none
    GridKindCopy gridKindCopy {};
    // Grid records carry the columns the window's line grid shows (in display order, no
    // layout kind) instead of the stored layouts: EstimateWindowState::lineGridColumns.
    bool gridFromWindow = false;
    // The reader sets the number fields a line or level record leaves empty to 0.
    bool lineNullNumbersAsZero = false;
    bool levelNullNumbersAsZero = false;
    QStringList coverZeroFields {}; // cover numbers the reader sets to 0
    // The sibling products' files keep links and chunks under record types of their own
    // (written only: no reader takes these numbers), and name the cover's report slots in
    // use in a chunk "ren" before the layout files.
    int lineUrlType = rtLineUrl;
    int chunkType = rtChunk;
    bool reportSlotList = false;

    bool keepsLinks() const { return lineUrlType <= maxRecordType; }
    bool keepsChunks() const { return chunkType <= maxRecordType; } // pictures, layouts
    bool keepsLineKind(int kind) const
    {
        return kind <= maxLineKind && (skippedLineKind < 0 || kind != skippedLineKind);
    }
};

// Whether a FormatVersion belongs to the format: the hundreds of the format's own version
// (700 to 799 for the current format, 600 to 699 for version 6 …), and 3 to 399 for the
// files of version 3 and before (1 and 2 never were versions).
bool VersionBelongsToFormat(int version, const EstimateFormat &format);

// The schema of the two entries of an rtLineUrl record.
const RowSchema &LineUrlSchema();

// A value as a record of the file holds it, before it becomes a value of the program:
// what a reader takes into the tables goes there without a detour through QVariant.
struct FileValue {
    enum Kind : std::uint8_t {
        Unset, // the record leaves the field as it is (a zero the reader passes over)
        Null, // an empty text
        Integer,
        IntegerText, // a whole number kept as text
        Real,
        RealText, // a number kept as text, as NumberText writes it
        Days, // a timestamp: its day number, a date of the years 1 to 9999
        Flag,
        Text, // CP932 bytes of the file, not empty
        Bytes, // a picture
        String, // a text of the program's own (the estimate's key)
    };
    Kind kind = Unset;
    union {
        qint32 integer;
        double real;
        bool flag;
        const QString *string; // lives as long as the read
    };
    QByteArrayView text;
    QByteArray bytes;

    // As EstimateRow holds it; null for Unset.
    QVariant toVariant() const;
};

// The values one record gives the columns of a schema.
class FileRow {
public:
    explicit FileRow(const RowSchema &schema) : schema_(&schema), values_(size_t(schema.size())) { }

    const RowSchema &schema() const { return *schema_; }
    const FileValue &at(int column) const { return values_[size_t(column)]; }
    FileValue &operator[](int column) { return values_[size_t(column)]; }
    void clear(); // every column Unset
    // The value's toVariant().toInt(), without building the variant for whole numbers.
    int toInt(int column) const;
    // The values the record sets, onto a row of the schema.
    void applyTo(EstimateRow &row) const;
    EstimateRow toRow() const;

private:
    const RowSchema *schema_;
    std::vector<FileValue> values_;
};

// A value as a field of a work table gives it (Field::Value), before it becomes bytes of a
// file: what the writer takes from the tables goes there without a detour through QVariant.
struct TableValue {
    enum Kind : std::uint8_t {
        Null,
        Integer,
        Real,
        Days, // a timestamp: the day number the table stores
        Flag,
        Text, // UTF-8 as the table stores it
        Bytes, // a picture
        Variant, // any other value, and every value of a row held in memory
    };
    Kind kind = Null;
    qint32 size = 0; // of Text and Bytes
    union {
        qint64 integer = 0;
        double real;
        bool flag;
        const char *data; // of Text and Bytes
        const QVariant *variant;
    };

    QByteArrayView bytes() const { return QByteArrayView(data, size); } // Text and Bytes
    // As EstimateRow holds it: Value() of the field.
    QVariant toVariant() const;
};

// A row of a work table for the writer, its values kept by the TableRows it belongs to.
class TableRow {
public:
    TableRow(const RowSchema &schema, const TableValue *values) : schema_(&schema), values_(values)
    { }

    const RowSchema &schema() const { return *schema_; }
    const TableValue &at(int column) const { return values_[column]; }
    QVariant value(QStringView field) const; // null for a field the schema lacks

private:
    const RowSchema *schema_;
    const TableValue *values_;
};

// Rows of a work table for the writer, holding their texts and pictures.
class TableRows {
public:
    explicit TableRows(const RowSchema &schema) : schema_(&schema) { }

    const RowSchema &schema() const { return *schema_; }
    qsizetype size() const { return rows_; }
    TableRow operator[](qsizetype row) const
    {
        return TableRow(*schema_,
                        valueBlocks_[size_t(row / kRowsPerBlock)].get()
                            + (row % kRowsPerBlock) * schema_->size());
    }

    // A new row, every value null; its values can be set until the next row is added.
    TableValue *addRow();
    // The values of a row, to be set anew (its kept records go).
    TableValue *values(qsizetype row)
    {
        for (KeptRecords &k : keptRecords_)
            if (row < qsizetype(k.records.size()))
                k.records[size_t(row)].clear();
        return valueBlocks_[size_t(row / kRowsPerBlock)].get()
            + (row % kRowsPerBlock) * schema_->size();
    }
    // Rows written many times over (the lines of a kept estimate) keep each row's record as
    // the writer last encoded it, by record layout and write kind: the writer encodes again
    // only rows set anew since.
    void keepRecords() { keepsRecords_ = true; }
    // The kept record of the row under the layout and kind (empty when there is none, to be
    // filled by the writer); null for rows that keep none.
    QByteArray *keptRecord(qsizetype row, const void *layout, int kind) const;
    // A copy kept as long as the rows.
    const char *keep(QByteArrayView bytes);
    const QVariant *keep(QVariant value);
    // A row of the program's own.
    void append(const EstimateRow &row);
    // Rows of the program's own, each value referring to the row's: they outlive these.
    void refer(std::span<const EstimateRow> rows);

private:
    // Rows are kept in blocks of a few dozen: a large estimate never grows, copies and
    // faults in one buffer of many megabytes at every save.
    static constexpr qsizetype kRowsPerBlock = 48;
    const RowSchema *schema_;
    std::vector<std::unique_ptr<TableValue[]>> valueBlocks_;
    qsizetype rows_ = 0;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char *free_ = nullptr; // in the last block
    qsizetype freeBytes_ = 0;
    std::deque<QVariant> variants_;
    struct KeptRecords {
        const void *layout = nullptr;
        int kind = 0;
        std::vector<QByteArray> records;
    };
    bool keepsRecords_ = false;
    mutable std::vector<KeptRecords> keptRecords_;
};

// One estimate as the work tables hold it, for writing a file.
struct TableEstimate {
    TableRows cover {CoverSchema()}; // one row
    TableRows lines {LineSchema()};
    TableRows levels {LevelSchema()};
    TableRows memoPages {MemoSchema()};
    TableRows gridColumns {GridSchema()};
    EstimateWindowState window;
};

// ---------------------------------------------------------------------------------------
// Reading and writing

// A file that cannot be written or read for a reason outside its content (a layout file
// that cannot be opened, a number kept as text that is not a number). what() is the text
// of the error box: the message, and the file's name when there is one.
class EstimateFileError : public std::runtime_error {
public:
    EstimateFileError(const QString &message, const QString &fileName = {});
    const QString &message() const { return message_; }
    const QString &fileName() const { return fileName_; }

private:
    QString message_;
    QString fileName_;
};

// A file a reader refused: nothing of it reached the tables. message() is the text of the
// warning box the caller shows (after the information beep): "ｻﾞﾑﾘｵのﾌｧｲﾙではありません"
// with a single Yes button for a file without a whole record, else the reason the file
// was found damaged; fileName() is the file.
class EstimateFileRefused : public EstimateFileError {
public:
    enum Reason {
        NotAnEstimateFile, // no whole record
        Damaged, // damaged or hostile
    };
    EstimateFileRefused(Reason reason, const QString &message, const QString &fileName);
    Reason reason() const { return reason_; }

private:
    Reason reason_;
};

// The text of the box for a file without a whole record.
QString NotAnEstimateFileMessage();

enum class ReadMode {
    EstimateFile, // a saved estimate or a backup
    UndoSnapshot, // rtHeader2, rtHeader3, lines and levels only
};

struct ReadOptions {
    QString key; // fMisNo of every row read
    QString filePath; // becomes the cover's fPass
    ReadMode mode = ReadMode::EstimateFile;
};

// The values of a file that their fields could not hold as the file had them, each with what
// the field holds instead, and what opening the file changed besides: told to the user in one
// warning once the file is open.
class KeptValues {
public:
    // A value read for the column of the schema, and the value kept: the same figure rounded
    // to fit, or the field's default (replaced).
    void add(const RowSchema &schema, int column, const QString &read, const QString &kept,
             bool figure);
    // A value of the field of that caption, at the place (LinePlace, LevelPlace; empty for
    // the cover), changed after reading.
    void add(const QString &caption, const QString &where, const QString &read, const QString &kept,
             bool figure);
    // The values added from `from` on belong to the line or level named.
    void place(qsizetype from, const QString &where);
    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    // The warning; empty when every value was kept as it was.
    QString warning() const;

private:
    struct Entry {
        QString caption, read, kept, where;
    };
    QList<Entry> entries_;
    bool figures_ = false; // an amount, price or quantity changed: totals may not add up
};

// "工事項目 1, 行 3" and "工事項目 1": where a line's and a level's values are.
QString LinePlace(int kouNo, int gyoNo);
QString LevelPlace(int kouNo);

// What a reader leaves for the opening to say and to mend once the file is in the tables.
struct OpeningNotes {
    KeptValues kept; // the values the reader changed
    // The levels holding lines of the kind 単価文字, whose figures the opening sets as such a
    // line has them.
    std::set<int> priceTextLevels;
};

struct ReadResult {
    enum Status {
        Read, // data holds the estimate
        Empty, // no whole record: not an estimate file
        Refused, // damaged or hostile: message says why; data is empty
    };
    Status status = Empty;
    EstimateData data;
    QString message;
    // The messages the user is shown before the estimate shows, though it was read: the values
    // that their fields could not hold as the file had them and what was kept instead (one
    // message), bytes after the last whole record (a file cut off), naming the file and the
    // number of bytes.
    QStringList warnings;
    KeptValues kept; // the values of that message, one by one
    bool cutOff = false; // the file ended before its last record did
};

// Parses a whole file; bytes after its last whole record are no record and are passed
// over, as files from the field may end in them. Never throws for the file's content: a
// file that would crash, hang or half-fill the tables is refused with a message.
ReadResult ReadEstimateBytes(QByteArrayView bytes, const EstimateFormat &format,
                             const ReadOptions &options);

// True when the bytes read as a whole estimate of the format: read without refusal and
// nothing cut off (values kept otherwise than the file had them do not count).
bool ReadsAsWholeEstimate(QByteArrayView bytes, const EstimateFormat &format);

// Takes the lines, levels and kept layout files of a file as they are read, so that a
// large estimate goes into the work tables without a second copy in memory. A refusal
// may come after rows were handed over (the levels form a tree only once all are read):
// a sink that writes into tables does so inside a transaction it rolls back then.
// The rows come as the file holds them (FileRow), valid for the call only.
class EstimateSink {
public:
    virtual ~EstimateSink() = default;
    // A line with its picture, and with its link when the link follows it directly.
    virtual void line(const FileRow &line) = 0;
    // The link of a line handed over before.
    virtual void lineUrl(int kouNo, int gyoNo, const QVariant &url) = 0;
    virtual void level(const FileRow &level) = 0;
    virtual void layout(EmbeddedLayout &&layout) = 0;
};

// The same with the lines, levels and layout files going to the sink: data holds the rest.
// What the sink throws passes through.
ReadResult ReadEstimateBytes(QByteArrayView bytes, const EstimateFormat &format,
                             const ReadOptions &options, EstimateSink *sink);

enum class WriteKind {
    Saved, // everything, with the kept layout files from the layout folder
    Backup, // no layout files; grid colours written
    UndoSnapshot, // rtHeader2, rtHeader3, lines and levels
};

struct WriteOptions {
    WriteKind kind = WriteKind::Saved;
    QString repDir; // folder of the report-layout files (the INI's RepDir)
};

// Builds the file's bytes. Lines, levels and grid columns are written in key order
// whatever the order of the lists. Throws EstimateFileError.
QByteArray WriteEstimateBytes(const EstimateData &data, const EstimateFormat &format,
                              const WriteOptions &options);
// The same from the rows the work tables hold; the estimate above is written as these rows,
// referring to its values.
QByteArray WriteEstimateBytes(const TableEstimate &data, const EstimateFormat &format,
                              const WriteOptions &options);
// The same bytes handed to `out` a few records at a time, as they are made.
void WriteEstimateRecords(const TableEstimate &data, const EstimateFormat &format,
                          const WriteOptions &options,
                          const std::function<void(QByteArrayView records)> &out);

// ---------------------------------------------------------------------------------------
// Field helpers shared with the writers of the earlier formats

// Line-grid fields that formats before the current one cannot hold.
bool IsColumnUnknownToV6(const QString &field);
// Line-grid fields that formats of version 500 and older cannot hold.
bool IsColumnUnknownToV5(const QString &field);

// A number kept as text, as the files write it back: integers as digits, reals in the
// shortest general form of at most 15 significant digits ("12.5", "0", "1E-5").
QString NumberText(double value);
// The same as Latin-1 characters into buf (32 bytes or more); returns their count.
int NumberChars(double value, char *buf);

// Day numbers since 1899-12-30 (the fraction the time of day; before 1899-12-30 the
// time counts away from zero) to wall-clock time in milliseconds and back. None for
// days outside the years 1 to 9999.
std::optional<QDateTime> DateTimeFromDays(double days);
double DaysFromDateTime(const QDateTime &value);
// The day number the tables store for DateTimeFromDays(days) of days in range: the
// time of day in whole milliseconds, counted forwards from the day's start.
double TableDaysFromDays(double days);
// DaysFromDateTime(*DateTimeFromDays(days)) of days in range without making the time: the
// day number to the millisecond.
double DaysToTheMillisecond(double days);

// ---------------------------------------------------------------------------------------
// The work tables

// A column of the line grid as a row of Z7Grid.DB: field, width, read-only flag, colours
// and title alignment (the key fields left empty).
EstimateRow GridRowOf(const LineGridColumn &column);

// What the file routines take of an estimate window: the window passes itself in this
// form, so they never look for the active window.
struct EstimateWindowContext {
    EstimateWindowState state; // level tree hidden, layout kind, memo tab captions
    QString backupName; // TFrmMis.BackupName
    QList<LineGridColumn> gridColumns; // DBGrd1's columns in display order
};

// The functions below work on the work tables and the work folder of the data module they
// are handed.

// The estimate of the key as the work tables hold it: cover, lines and levels and, with
// gridAndMemo, its grid columns and memo pages, each table's rows in key order. Read
// through cursors of its own, so it sees every posted row and moves no cursor of a window
// or of the data module. Nothing when the key has no cover row. Throws DbError.
std::optional<TableEstimate> FetchEstimate(TFrmDbm &dbm, const QString &key, bool gridAndMemo);

// The same, kept between calls for the undo snapshots and automatic backups that follow
// each change: the cover, lines and levels of the last estimate fetched stay in memory, and
// a later call for the same key reads again only the rows written since (every write on the
// work folder's connection is watched); a row added or removed, a key changed, a rollback,
// many rows written or another connection's commit read the estimate whole again. Grid
// columns and memo pages are read anew each time (nothing without gridAndMemo) and the
// window state is empty. The estimate stays valid until the next call; callers may set its
// window, grid columns and memo pages, never its cover, lines or levels. Null when the key
// has no cover row. Throws DbError.
TableEstimate *KeptEstimate(TFrmDbm &dbm, const QString &key, bool gridAndMemo);

// The kept estimate lent to another thread that writes it behind the caller (a backup), which
// reads it (and keeps the records it encodes in it) until this is destroyed, on that thread.
class LentEstimate {
public:
    LentEstimate() = default;
    LentEstimate(const LentEstimate &) = delete;
    LentEstimate &operator=(const LentEstimate &) = delete;
    virtual ~LentEstimate() = default; // gives the estimate back
    virtual TableEstimate &data() = 0;
    // On the thread, before data() is read: reads the rows left to it. Throws DbError.
    virtual void readBehind() = 0;
};
// The estimate of the key as KeptEstimate gives it, lent. When few of its rows were written
// since it was last read, they are read now; when it must be read whole, or the work folder's
// connection has a transaction open, only its cover, grid columns and memo pages are read now
// and its lines and levels are left to the thread (readBehind), all from the work folder as it
// is committed at this moment (Table::Snapshot): the caller's thread never reads the whole
// estimate, and rows not yet committed never reach the thread. The next KeptEstimate of the
// key waits until the estimate is given back and then reads only the rows written since this
// call; that of another key does not wait. Null when the key has no cover row. Throws DbError.
std::unique_ptr<LentEstimate> LendKeptEstimate(TFrmDbm &dbm, const QString &key, bool gridAndMemo);

// The estimate's lines and levels, and of its cover the fields named, as they are now, each
// row kept as it is first written from now on (RowUndo), so that PutBackEstimateRows returns
// them to this moment whatever the estimate's size. Throws DbError.
// With `under`, the keeper there is goes on keeping beside it (RowUndo).
std::unique_ptr<RowUndo> KeepEstimateRows(TFrmDbm &dbm, const QString &key,
                                          const QStringList &coverFields, RowUndo *under = nullptr);
// Puts the kept rows back in one transaction and returns what puts back what they were just
// before (a redo); the data module's tables read their rows again.
std::unique_ptr<RowUndo> PutBackEstimateRows(TFrmDbm &dbm, RowUndo &kept, const QString &key);

// Reads an estimate file of the format into the work tables under the key, which holds
// no cover, lines or levels yet; the body of every estimate-file reader. Inside one
// transaction, so a file refused halfway leaves every table as it was. Shows nothing:
// - no whole record, or damaged or hostile: throws EstimateFileRefused, which the caller
//   shows (the open routine closes the new window again);
// - otherwise the cover, lines and levels are added; grid columns (only for keys of an
//   estimate window, "FrmMis…") edit the stored column of their place, whose colours
//   stay, or are added, and a layout kind the file stores loses the columns beyond it;
//   memo pages are added to the text a page may already have. The cover's fPass is the
//   file name. loaded receives the window state the file keeps, warnings what the caller
//   shows before the window (ReadResult::warnings); the result is the file's
//   FormatVersion.
// The data module's open cover, line, level, memo and grid components are refreshed
// afterwards and its cover component stands on the new cover row. Throws IoError when
// the file cannot be read and DbError.
// With notes, the values the reader changed go there instead of into warnings (the caller says
// them once it has mended what the notes name).
int LoadEstimate(TFrmDbm &dbm, const EstimateFormat &format, const QString &fileName,
                 const QString &key, EstimateWindowState *loaded, QStringList *warnings = nullptr,
                 OpeningNotes *notes = nullptr);

// Replaces the lines and levels of the key, and the named cover fields, with those of a
// snapshot file of the format (ReadMode::UndoSnapshot), in one transaction: a snapshot that
// cannot be read changes nothing. A key without a cover row ends in a silent abort before
// anything changes. The data module's open components are refreshed afterwards. Throws
// IoError (also for a damaged snapshot) and DbError.
void RestoreEstimateSnapshot(TFrmDbm &dbm, const EstimateFormat &format, const QString &fileName,
                             const QString &key, const QStringList &coverFields);

// Writes the estimate as the file, its records streamed through a small buffer into a work
// file beside it that is renamed over it once every byte is on the disk (an undo snapshot,
// the session's scratch, once every byte is written): a failed write leaves the file as it
// was. Throws IoError naming the file and the system's reason
// ("ディスクの空き容量が足りません。" for a full disk) and EstimateFileError.
void WriteEstimateFile(const QString &fileName, const TableEstimate &data,
                       const EstimateFormat &format, const WriteOptions &options);
// The same up to the rename: the complete work file, flushed to the disk, for the caller to
// put in place (filewrite::WorkFile::replace) once it has kept the former version.
std::unique_ptr<filewrite::WorkFile> WriteEstimateWorkFile(const QString &fileName,
                                                           const TableEstimate &data,
                                                           const EstimateFormat &format,
                                                           const WriteOptions &options);

// Writes the bytes as the file in the same way. Throws IoError as WriteEstimateFile.
void WriteFileSafely(const QString &fileName, QByteArrayView bytes);

// ---------------------------------------------------------------------------------------
// Writing a format that holds less than the work tables

// What writing the estimate in the format would lose of what the user sees: one sentence
// per kind of loss (fields the format lacks that hold values, texts cut to narrower slots,
// lines of kinds it cannot hold, memo page 2, pictures, links, grid columns, values
// written as others); empty when the file keeps everything the user sees. Throws
// EstimateFileError when the format cannot hold the estimate at all (a level number above
// its limit).
QStringList EstimateLosses(const TableEstimate &data, const EstimateFormat &format);

// Shown the losses before anything is written; false stops the writer.
using LossConfirm = std::function<bool(const QStringList &losses)>;

// Writes the estimate of the key in the format: its cover, lines, levels, grid columns
// (stored layouts, or the window's shown columns for formats that carry those) and memo,
// the window's state, and the kept layout files from the layout folder. When the file
// would lose what the user sees, confirm is asked first (without confirm the file is
// written). Returns the losses; nothing is written when confirm refuses. Creates or
// replaces the file, which stays as it was when writing fails. Throws as SaveEstimateFile
// and EstimateFileError for an estimate the format cannot hold.
QStringList SaveEstimateInFormat(TFrmDbm &dbm, const EstimateFormat &format,
                                 const QString &fileName, const QString &key,
                                 const EstimateWindowContext &window,
                                 const LossConfirm &confirm = {});

} // namespace zmio
