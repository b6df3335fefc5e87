// The codec and the work tables: an estimate's rows fetched for writing, a file read into
// the tables inside one transaction, undo snapshots restored, files written safely.
#include "files/ZMio.h"

#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "files/ZMioFile.h"
#include "files/ZMioReading.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/RowChanges.h"
#include "platform/db/RowUndo.h"
#include "platform/db/Table.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/IoError.h"
#include "platform/sys/SystemErrors.h"
#include "platform/text/Cp932.h"

#include <QFile>

#include <charconv>
#include <climits>
#include <future>
#include <unordered_map>

namespace zmio {

namespace {

// A cursor of its own on a work table, in the data module's session and alias (so the
// work folder keeps its journal mode): it sees every posted row and moves no cursor of a
// window or of the data module.
class WorkTable : public Table {
public:
    WorkTable(const TFrmDbm &dbm, const RowSchema &schema)
    {
        SetSessionName(dbm.TblKen.SessionName());
        SetDatabaseName(dbm.TblKen.DatabaseName());
        SetTableName(schema.table());
        Open();
    }
};

// The fields of a table component for the columns of a schema, looked up once.
QList<Field *> fieldsOf(DataSet &table, const RowSchema &schema)
{
    QList<Field *> fields;
    fields.reserve(schema.size());
    for (const QString &name : schema.fields())
        fields << table.FindField(name);
    return fields;
}

void setFields(const QList<Field *> &fields, const EstimateRow &row)
{
    for (int c = 0; c < fields.size(); ++c)
        if (fields[c] && !row.at(c).isNull())
            fields[c]->SetValue(row.at(c));
}

void appendRow(Table &table, const QList<Field *> &fields, const EstimateRow &row)
{
    table.Append();
    setFields(fields, row);
    table.Post();
}

// The table's field of each column of the schema, -1 for none.
std::vector<int> fieldIndexes(Table &table, const RowSchema &schema)
{
    std::vector<int> fields;
    for (const QString &name : schema.fields()) {
        const Field *f = table.FindField(name);
        fields.push_back(f ? f->Index() : -1);
    }
    return fields;
}

// The reader's current row into values (all null before), its texts kept by rows: each
// value goes from the form SQLite holds it in to the form the writer takes, as the field's
// Value() gives it.
void takeRow(TableRows &rows, TableValue *values, const std::vector<int> &fields,
             const Table::Reader &reader)
{
    for (size_t c = 0; c < fields.size(); ++c) {
        if (fields[c] < 0)
            continue;
        const Table::Reader::Value v = reader.at(fields[c]);
        TableValue &out = values[c];
        switch (v.kind) {
        case Table::Reader::Value::Null:
            break;
        case Table::Reader::Value::Integer:
            out.kind = TableValue::Integer;
            out.integer = v.integer;
            break;
        case Table::Reader::Value::Float:
            out.kind = TableValue::Real;
            out.real = v.real;
            break;
        case Table::Reader::Value::Days:
            out.kind = TableValue::Days;
            out.real = v.real;
            break;
        case Table::Reader::Value::Flag:
            out.kind = TableValue::Flag;
            out.flag = v.flag;
            break;
        case Table::Reader::Value::Text:
        case Table::Reader::Value::Bytes:
            out.kind = v.kind == Table::Reader::Value::Text ? TableValue::Text : TableValue::Bytes;
            out.size = qint32(v.text.size());
            out.data = rows.keep(v.text);
            break;
        case Table::Reader::Value::Other:
            out.kind = TableValue::Variant;
            out.variant = rows.keep(reader.value(fields[c]));
            break;
        }
    }
}

// The rows of the key in primary-key order as one select gives them, from the cursor's table or
// from a snapshot of its folder: made on the caller's thread, read (read()) there or, from a
// snapshot, on the thread the snapshot goes to.
class KeyRows {
public:
    KeyRows(Table &cursor, TableRows &rows, const QString &key,
            const Table::Snapshot *snapshot = nullptr)
        : rows_(&rows), fields_(fieldIndexes(cursor, rows.schema())),
          reader_(snapshot ? std::make_unique<Table::Reader>(cursor, QVariantList {key}, *snapshot)
                           : std::make_unique<Table::Reader>(cursor, QVariantList {key}))
    { }
    // rowOf, where given, receives the row of each rowid.
    void read(std::unordered_map<qint64, qsizetype> *rowOf = nullptr)
    {
        while (reader_->next()) {
            if (rowOf)
                rowOf->emplace(reader_->rowid(), rows_->size());
            takeRow(*rows_, rows_->addRow(), fields_, *reader_);
        }
    }

private:
    TableRows *rows_;
    std::vector<int> fields_;
    std::unique_ptr<Table::Reader> reader_;
};

void readRows(const TFrmDbm &dbm, TableRows &rows, const QString &key,
              std::unordered_map<qint64, qsizetype> *rowOf = nullptr,
              const Table::Snapshot *snapshot = nullptr)
{
    WorkTable cursor(dbm, rows.schema());
    KeyRows(cursor, rows, key, snapshot).read(rowOf);
}

// Deletes the rows of the table between the keys.
void deleteRange(Table &table, const QVariantList &from, const QVariantList &to)
{
    table.DeleteRange(from, to);
}

void deleteRows(const TFrmDbm &dbm, const RowSchema &schema, const QString &key)
{
    WorkTable table(dbm, schema);
    deleteRange(table, {key}, {key});
}

// Rows of a file into a work table as they are read: each value goes from the form the
// file holds it in to the form the table stores, as the field's assignment would take it.
class FileRowWriter {
public:
    FileRowWriter(Table &table, const RowSchema &schema) : rows_(table)
    {
        for (const QString &name : schema.fields()) {
            const Field *f = table.FindField(name);
            fields_.push_back(f ? f->Index() : -1);
            timestamps_.push_back(f && f->DataType() == FieldType::DateTime);
            logical_.push_back(f && f->DataType() == FieldType::Boolean);
        }
    }

    void append(const FileRow &row)
    {
        for (size_t c = 0; c < fields_.size(); ++c) {
            const int field = fields_[c];
            const FileValue &v = row.at(int(c));
            if (field < 0)
                continue;
            switch (v.kind) {
            case FileValue::Unset:
            case FileValue::Null:
                break;
            case FileValue::Integer:
                rows_.setInteger(field, v.integer);
                break;
            case FileValue::IntegerText: {
                char digits[16];
                rows_.setCp932(
                    field,
                    QByteArrayView(digits,
                                   std::to_chars(digits, digits + sizeof digits, v.integer).ptr
                                       - digits));
                break;
            }
            case FileValue::Real:
                rows_.setFloat(field, v.real);
                break;
            case FileValue::RealText: {
                char text[32];
                rows_.setCp932(field, QByteArrayView(text, NumberChars(v.real, text)));
                break;
            }
            case FileValue::Days:
                if (timestamps_[c])
                    rows_.setFloat(field, TableDaysFromDays(v.real));
                else
                    rows_.setValue(field, v.toVariant());
                break;
            case FileValue::Flag:
                if (logical_[c])
                    rows_.setInteger(field, v.flag);
                else
                    rows_.setValue(field, v.flag);
                break;
            case FileValue::Text:
                rows_.setCp932(field, v.text);
                break;
            case FileValue::Bytes:
                rows_.setBytes(field, v.bytes);
                break;
            case FileValue::String:
                rows_.setText(field, *v.string);
                break;
            }
        }
        rows_.append();
    }

private:
    Table::Appender rows_;
    std::vector<int> fields_; // the table's field of each column, -1 for none
    std::vector<bool> timestamps_, logical_;
};

// Takes the lines and levels of a file into the work tables as they are read.
class TableSink : public EstimateSink {
public:
    TableSink(const TFrmDbm &dbm, const QString &key)
        : key_(key), lines_(dbm, LineSchema()), levels_(dbm, LevelSchema()),
          lineRows_(lines_, LineSchema()), levelRows_(levels_, LevelSchema())
    {
        url_ = &lines_.FieldByName(QStringLiteral("fURL"));
    }

    void line(const FileRow &line) override
    {
        static const int kindCol = LineSchema().indexOf(u"fGyoKu");
        static const int levelCol = LineSchema().indexOf(u"fKouNo");
        lineRows_.append(line);
        if (line.toInt(kindCol) == int(LineKind::PriceText))
            priceTextLevels_.insert(line.toInt(levelCol));
    }
    void lineUrl(int kouNo, int gyoNo, const QVariant &url) override
    {
        if (!lines_.FindKey({key_, kouNo, gyoNo}))
            return;
        lines_.Edit();
        url_->SetValue(url);
        lines_.Post();
    }
    void level(const FileRow &level) override { levelRows_.append(level); }
    void layout(EmbeddedLayout &&) override { } // taken out of the file by their extraction
    const std::set<int> &priceTextLevels() const { return priceTextLevels_; }

private:
    std::set<int> priceTextLevels_;
    QString key_;
    WorkTable lines_, levels_;
    FileRowWriter lineRows_, levelRows_;
    Field *url_;
};

// Grid columns of the file: each edits the stored column of its place (whose colours
// stay) or is added; a layout kind the file stores loses the columns beyond it.
void storeGridColumns(const TFrmDbm &dbm, const QString &key, const EstimateData &d)
{
    WorkTable grid(dbm, GridSchema());
    const QList<Field *> fields = fieldsOf(grid, GridSchema());
    static const QList<int> columns = [] {
        QList<int> c;
        for (const char *f : {"fFldName", "fWidth", "fRead", "fTAlign"})
            c << GridSchema().indexOf(QString::fromLatin1(f));
        return c;
    }();
    static const int kindCol = GridSchema().indexOf(u"fPHyo");
    static const int noCol = GridSchema().indexOf(u"fNo");
    QHash<int, int> count;
    for (const EstimateRow &column : d.gridColumns) {
        const int kind = column.at(kindCol).toInt(), no = column.at(noCol).toInt();
        count[kind] = std::max(count.value(kind), no);
        if (grid.FindKey({key, kind, no})) {
            grid.Edit();
            for (int c : columns)
                fields[c]->SetValue(column.at(c));
            grid.Post();
        } else {
            appendRow(grid, fields, column);
        }
    }
    for (int kind : d.gridKindsReplaced)
        deleteRange(grid, {key, kind, count.value(kind) + 1}, {key, kind, SHRT_MAX});
}

void storeMemoPages(const TFrmDbm &dbm, const QString &key, const EstimateData &d)
{
    WorkTable memo(dbm, MemoSchema());
    Field &text = memo.FieldByName(QStringLiteral("fMemo"));
    for (const EstimateRow &page : d.memoPages) {
        if (memo.FindKey({key, page.at(1)})) {
            memo.Edit();
            text.SetValue(text.AsString() + page.at(2).toString());
            memo.Post();
        } else {
            appendRow(memo, fieldsOf(memo, MemoSchema()), page);
        }
    }
}

// The data module's components see what other cursors posted once they read their rows
// again; its cover component then stands on the estimate's cover, as readers leave it.
void refreshDataModule(TFrmDbm &dbm, const QString &key)
{
    for (Table *t : {&dbm.TblKen, &dbm.TblMei, &dbm.TblKbn, &dbm.TblMem, &dbm.TblGrd}) {
        if (t->Active() && t->State() == DataSetState::Browse)
            t->Refresh();
    }
    if (dbm.TblKen.Active() && dbm.TblKen.State() == DataSetState::Browse)
        dbm.TblKen.Locate(QStringLiteral("fMisNo"), {key});
}

// The file's bytes, mapped rather than copied where the system allows it.
class FileBytes {
public:
    explicit FileBytes(const QString &fileName) : file_(fileName)
    {
        if (!file_.open(QIODevice::ReadOnly))
            throw IoError(fileName,
                          fileName + QStringLiteral(" を開けません。\r\n")
                              + syserr::fileText(file_));
        if (file_.size() > 0)
            mapped_ = file_.map(0, file_.size());
        if (!mapped_) {
            copy_ = file_.readAll();
            if (file_.error() != QFileDevice::NoError)
                throw IoError(fileName,
                              fileName + QStringLiteral(" を読み込めません。\r\n")
                                  + syserr::fileText(file_));
        }
    }
    QByteArrayView bytes() const
    {
        return mapped_ ? QByteArrayView(mapped_, file_.size()) : QByteArrayView(copy_);
    }

private:
    QFile file_;
    uchar *mapped_ = nullptr;
    QByteArray copy_;
};

} // namespace

std::optional<TableEstimate> FetchEstimate(TFrmDbm &dbm, const QString &key, bool gridAndMemo)
{
    TableEstimate d;
    readRows(dbm, d.cover, key);
    if (d.cover.size() == 0)
        return std::nullopt;
    readRows(dbm, d.lines, key);
    readRows(dbm, d.levels, key);
    if (gridAndMemo) {
        readRows(dbm, d.gridColumns, key);
        readRows(dbm, d.memoPages, key);
    }
    return d;
}

// ---- The estimate kept between fetches

namespace {

// A table of the kept estimate: the row of each rowid and the watch over the rows written
// since it was read.
struct KeptTable {
    std::shared_ptr<RowChanges> watch;
    std::unordered_map<qint64, qsizetype> rowOf;
};

struct Kept {
    QString key;
    QString folder;
    TableEstimate data;
    KeptTable cover, lines, levels;
    qsizetype patched = 0; // rows read again since the estimate was read whole
    // Ready once the thread it is lent to has given it back (LendKeptEstimate).
    std::shared_future<void> lent;
    // Its rows stand for the tables as they were when its watches began: not while its lines and
    // levels are still read behind, nor for good once that failed or missed rows not yet
    // committed then.
    bool sound = true;
};

// Shared with the thread it is lent to, which may still hold it once an estimate of another key
// is kept here.
std::shared_ptr<Kept> kept;

bool sameValue(const TableValue &a, const TableValue &b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case TableValue::Null:
        return true;
    case TableValue::Integer:
        return a.integer == b.integer;
    case TableValue::Real:
    case TableValue::Days:
        return a.real == b.real;
    case TableValue::Flag:
        return a.flag == b.flag;
    case TableValue::Text:
    case TableValue::Bytes:
        return a.bytes() == b.bytes();
    case TableValue::Variant:
        return *a.variant == *b.variant;
    }
    return false;
}

// Reads the rows of the table written since the watch last looked into the kept rows; false
// when the kept rows can no longer stand for the table (the watch lost track, a row of the
// estimate came or went or changed its key, a new row of any key), which reads it whole.
bool readWritten(const TFrmDbm &dbm, TableRows &rows, KeptTable &table,
                 const QStringList &keyFields, qsizetype &patched)
{
    const std::optional<std::vector<qint64>> written = table.watch->take();
    if (!written)
        return false;
    if (written->empty())
        return true;
    WorkTable cursor(dbm, rows.schema());
    const std::vector<int> fields = fieldIndexes(cursor, rows.schema());
    std::vector<int> keyColumns;
    for (const QString &name : keyFields)
        keyColumns.push_back(int(rows.schema().indexOf(name)));
    const qsizetype columns = rows.schema().size();
    TableRows fresh(rows.schema()); // the rows as they read now
    Table::Reader reader(cursor, written->front());
    for (const qint64 rowid : *written) {
        const auto at = table.rowOf.find(rowid);
        if (!reader.seek(rowid)) {
            if (at != table.rowOf.end())
                return false;
            continue; // a row added and removed again
        }
        if (at == table.rowOf.end())
            return false;
        TableValue *now = fresh.addRow();
        takeRow(fresh, now, fields, reader);
        TableValue *was = rows.values(at->second);
        for (const int c : keyColumns)
            if (!sameValue(now[c], was[c]))
                return false;
        for (qsizetype c = 0; c < columns; ++c) {
            TableValue value = now[c];
            if (value.kind == TableValue::Text || value.kind == TableValue::Bytes)
                value.data = rows.keep(value.bytes());
            else if (value.kind == TableValue::Variant)
                value.variant = rows.keep(*value.variant);
            was[c] = value;
        }
        ++patched;
    }
    return true;
}

// The watch over the rows of the cursor's table written from now on.
void watchFromNow(Kept &k, Table &cursor, KeptTable &table)
{
    k.folder = cursor.Folder();
    table.watch = cursor.WatchRows();
    table.watch->take(); // watches from now
}

void readWhole(const TFrmDbm &dbm, Kept &k, TableRows &rows, KeptTable &table, const QString &key,
               const Table::Snapshot *snapshot = nullptr)
{
    WorkTable cursor(dbm, rows.schema());
    watchFromNow(k, cursor, table);
    KeyRows(cursor, rows, key, snapshot).read(&table.rowOf);
}

// The lines and levels of a kept estimate, read from a snapshot of the work folder by the thread
// the estimate is lent to.
class RowsBehind {
public:
    // The snapshot of the work folder taken now, the estimate's tables watched from just before:
    // what is written after it is read again. Null where the folder allows no snapshot.
    static std::unique_ptr<RowsBehind> take(const TFrmDbm &dbm, Kept &k, Table &covers,
                                            bool afterUncommitted, std::shared_ptr<Kept> &before)
    {
        WorkTable lines(dbm, LineSchema());
        WorkTable levels(dbm, LevelSchema());
        watchFromNow(k, covers, k.cover);
        watchFromNow(k, lines, k.lines);
        watchFromNow(k, levels, k.levels);
        std::unique_ptr<Table::Snapshot> snapshot = Table::Snapshot::Take(covers);
        if (!snapshot)
            return nullptr;
        return std::unique_ptr<RowsBehind>(new RowsBehind(k, lines, levels, std::move(snapshot),
                                                          afterUncommitted, std::move(before)));
    }
    const Table::Snapshot *snapshot() const { return snapshot_.get(); }

    // The read of the folder ends with the rows read.
    void read(Kept &k)
    {
        lines_.read(&k.lines.rowOf);
        levels_.read(&k.levels.rowOf);
        k.sound = !afterUncommitted_;
    }

private:
    RowsBehind(Kept &k, Table &lines, Table &levels, std::unique_ptr<Table::Snapshot> snapshot,
               bool afterUncommitted, std::shared_ptr<Kept> before)
        : snapshot_(std::move(snapshot)), afterUncommitted_(afterUncommitted),
          before_(std::move(before)), lines_(lines, k.data.lines, k.key, snapshot_.get()),
          levels_(levels, k.data.levels, k.key, snapshot_.get())
    { }

    std::unique_ptr<Table::Snapshot> snapshot_;
    bool afterUncommitted_;
    // The estimate kept before, freed with this on the thread rather than on the caller's: a
    // large one takes milliseconds to free.
    std::shared_ptr<Kept> before_;
    KeyRows lines_, levels_;
};

// The kept estimate of the key as the work tables hold it, or null. With `behind`, an estimate
// read whole (or read while the work folder's connection has a transaction open) is read from a
// snapshot of the folder taken now, its lines and levels left to *behind.
TableEstimate *keptEstimate(const TFrmDbm &dbm, const QString &key, bool gridAndMemo,
                            std::unique_ptr<RowsBehind> *behind)
{
    static const QStringList coverKey {QStringLiteral("fMisNo")};
    static const QStringList lineKey {QStringLiteral("fMisNo"), QStringLiteral("fKouNo"),
                                      QStringLiteral("fGyoNo")};
    static const QStringList levelKey {QStringLiteral("fMisNo"), QStringLiteral("fKouNo")};
    if (kept && kept->key == key && kept->lent.valid())
        std::exchange(kept->lent, {}).wait();
    WorkTable covers(dbm, CoverSchema());
    const bool uncommitted = behind && covers.InTransaction();
    bool whole = !kept || kept->key != key || !kept->sound || kept->folder != covers.Folder()
        || kept->patched > 4 * (kept->data.lines.size() + 256) || uncommitted;
    if (!whole) {
        const bool cover = readWritten(dbm, kept->data.cover, kept->cover, coverKey, kept->patched);
        const bool lines
            = cover && readWritten(dbm, kept->data.lines, kept->lines, lineKey, kept->patched);
        const bool levels
            = lines && readWritten(dbm, kept->data.levels, kept->levels, levelKey, kept->patched);
        whole = !levels;
    }
    std::unique_ptr<RowsBehind> rowsBehind;
    // On a folder not in the write-ahead log, a read of the rows as committed, held no longer
    // than this call: there a read held open would keep every writer out.
    std::unique_ptr<Table::Snapshot> brief;
    if (whole) {
        std::shared_ptr<Kept> before = std::exchange(kept, nullptr);
        auto k = std::make_shared<Kept>();
        k->key = key;
        k->data.lines.keepRecords();
        if (behind)
            rowsBehind = RowsBehind::take(dbm, *k, covers, uncommitted, before);
        if (rowsBehind) {
            KeyRows(covers, k->data.cover, key, rowsBehind->snapshot()).read(&k->cover.rowOf);
            if (k->data.cover.size() == 0)
                return nullptr;
            k->sound = false;
        } else if (uncommitted) {
            // Never the rows of the transaction still open: what was written in it before the
            // watches began is missed by them, so the estimate is read whole next time.
            brief = Table::Snapshot::TakeBrief(covers);
            readWhole(dbm, *k, k->data.cover, k->cover, key, brief.get());
            if (k->data.cover.size() == 0)
                return nullptr;
            readWhole(dbm, *k, k->data.lines, k->lines, key, brief.get());
            readWhole(dbm, *k, k->data.levels, k->levels, key, brief.get());
            k->sound = false;
        } else {
            readWhole(dbm, *k, k->data.cover, k->cover, key);
            if (k->data.cover.size() == 0)
                return nullptr;
            readWhole(dbm, *k, k->data.lines, k->lines, key);
            readWhole(dbm, *k, k->data.levels, k->levels, key);
        }
        kept = std::move(k);
    }
    TableEstimate &d = kept->data;
    if (d.cover.size() == 0)
        return nullptr;
    d.gridColumns = TableRows(GridSchema());
    d.memoPages = TableRows(MemoSchema());
    d.window = EstimateWindowState();
    if (gridAndMemo) {
        const Table::Snapshot *snapshot = rowsBehind ? rowsBehind->snapshot() : brief.get();
        readRows(dbm, d.gridColumns, key, nullptr, snapshot);
        readRows(dbm, d.memoPages, key, nullptr, snapshot);
    }
    if (behind)
        *behind = std::move(rowsBehind);
    return &d;
}

TableEstimate *keptOrNone(const TFrmDbm &dbm, const QString &key, bool gridAndMemo,
                          std::unique_ptr<RowsBehind> *behind)
{
    try {
        return keptEstimate(dbm, key, gridAndMemo, behind);
    } catch (...) {
        kept.reset(); // its watches may have looked already
        throw;
    }
}

// The kept estimate while a thread reads it; given back when destroyed.
class KeptLent final : public LentEstimate {
public:
    KeptLent(std::shared_ptr<Kept> k, std::unique_ptr<RowsBehind> behind)
        : kept_(std::move(k)), behind_(std::move(behind))
    {
        kept_->lent = returned_.get_future().share();
    }
    ~KeptLent() override
    {
        behind_.reset(); // left unread: the estimate stays unsound and is read whole next time
        returned_.set_value();
    }
    TableEstimate &data() override { return kept_->data; }
    void readBehind() override
    {
        if (const std::unique_ptr<RowsBehind> behind = std::move(behind_))
            behind->read(*kept_);
    }

private:
    std::shared_ptr<Kept> kept_;
    std::unique_ptr<RowsBehind> behind_;
    std::promise<void> returned_;
};

} // namespace

TableEstimate *KeptEstimate(TFrmDbm &dbm, const QString &key, bool gridAndMemo)
{
    return keptOrNone(dbm, key, gridAndMemo, nullptr);
}

std::unique_ptr<LentEstimate> LendKeptEstimate(TFrmDbm &dbm, const QString &key, bool gridAndMemo)
{
    std::unique_ptr<RowsBehind> behind;
    if (!keptOrNone(dbm, key, gridAndMemo, &behind))
        return nullptr;
    return std::make_unique<KeptLent>(kept, std::move(behind));
}

std::unique_ptr<RowUndo> KeepEstimateRows(TFrmDbm &dbm, const QString &key,
                                          const QStringList &coverFields, RowUndo *under)
{
    const QString field = QStringLiteral("fMisNo");
    const std::vector<RowUndo::Rows> rows {{CoverSchema().table(), field, key, coverFields},
                                           {LineSchema().table(), field, key, {}},
                                           {LevelSchema().table(), field, key, {}}};
    // Any open component on the work folder names its connection; the data module's cover
    // table is open whenever an estimate is.
    if (dbm.TblKen.Active())
        return std::make_unique<RowUndo>(dbm.TblKen, rows, under);
    WorkTable cover(dbm, CoverSchema());
    return std::make_unique<RowUndo>(cover, rows, under);
}

std::unique_ptr<RowUndo> PutBackEstimateRows(TFrmDbm &dbm, RowUndo &kept, const QString &key)
{
    std::unique_ptr<RowUndo> redo = kept.putBack();
    refreshDataModule(dbm, key);
    return redo;
}

int LoadEstimate(TFrmDbm &dbm, const EstimateFormat &format, const QString &fileName,
                 const QString &key, EstimateWindowState *loaded, QStringList *warnings,
                 OpeningNotes *notes)
{
    return LoadEstimateWith(
        dbm,
        [&](QByteArrayView bytes, const ReadOptions &options, EstimateSink *sink) {
            return ReadEstimateBytes(bytes, format, options, sink);
        },
        fileName, key, loaded, warnings, notes);
}

int LoadEstimateWith(TFrmDbm &dbm, const FileReading &read, const QString &fileName,
                     const QString &key, EstimateWindowState *loaded, QStringList *warnings,
                     OpeningNotes *notes)
{
    const FileBytes file(fileName);
    ReadResult r;
    {
        WorkTable cover(dbm, CoverSchema());
        Transaction reading(cover);
        TableSink sink(dbm, key);
        r = read(file.bytes(), {key, fileName, ReadMode::EstimateFile}, &sink);
        if (notes)
            notes->priceTextLevels = sink.priceTextLevels();
        if (r.status == ReadResult::Read) {
            // Bytes of a text that are no CP932 character, and a file path of characters it
            // lacks, are what a save writes for them ("?"): the cover's fields take no other.
            for (int c = 0; c < CoverSchema().size(); ++c) {
                const QVariant &v = r.data.cover.at(c);
                if (v.typeId() == QMetaType::QString && cp932::firstUnencodable(v.toString()) >= 0)
                    r.data.cover.setAt(c, cp932::toUnicode(cp932::fromUnicode(v.toString())));
            }
            appendRow(cover, fieldsOf(cover, CoverSchema()), r.data.cover);
            storeGridColumns(dbm, key, r.data);
            storeMemoPages(dbm, key, r.data);
            reading.Commit();
        }
    }
    switch (r.status) {
    case ReadResult::Empty:
        throw EstimateFileRefused(EstimateFileRefused::NotAnEstimateFile,
                                  NotAnEstimateFileMessage(), fileName);
    case ReadResult::Refused:
        throw EstimateFileRefused(EstimateFileRefused::Damaged, r.message, fileName);
    case ReadResult::Read:
        break;
    }
    refreshDataModule(dbm, key);
    if (loaded)
        *loaded = r.data.window;
    // The values changed, the first of the warnings when there are any, go to the notes.
    if (notes && !r.kept.isEmpty()) {
        notes->kept = r.kept;
        r.warnings.removeFirst();
    }
    if (warnings)
        *warnings = r.warnings;
    return r.data.formatVersion;
}

void RestoreEstimateSnapshot(TFrmDbm &dbm, const EstimateFormat &format, const QString &fileName,
                             const QString &key, const QStringList &coverFields)
{
    const FileBytes file(fileName);
    WorkTable cover(dbm, CoverSchema());
    if (!cover.FindKey({key}))
        abortSilently();
    {
        Transaction restoring(cover);
        deleteRows(dbm, LevelSchema(), key);
        deleteRows(dbm, LineSchema(), key);
        TableSink sink(dbm, key);
        const ReadResult r
            = ReadEstimateBytes(file.bytes(), format, {key, {}, ReadMode::UndoSnapshot}, &sink);
        if (r.status != ReadResult::Read)
            throw IoError(
                fileName,
                fileName + QStringLiteral(" を読み込めません。\r\n")
                    + (r.status == ReadResult::Empty ? NotAnEstimateFileMessage() : r.message));
        cover.Edit();
        for (const QString &name : coverFields)
            cover.FieldByName(name).SetValue(r.data.cover.value(name));
        cover.Post();
        restoring.Commit();
    }
    refreshDataModule(dbm, key);
}

void WriteFileSafely(const QString &fileName, QByteArrayView bytes)
{
    SafeFileWriter file(fileName);
    file.write(bytes);
    file.commit();
}

// ---------------------------------------------------------------------------------------
// Writing a format that holds less than the work tables

QStringList SaveEstimateInFormat(TFrmDbm &dbm, const EstimateFormat &format,
                                 const QString &fileName, const QString &key,
                                 const EstimateWindowContext &window, const LossConfirm &confirm)
{
    std::optional<TableEstimate> d = FetchEstimate(dbm, key, true);
    if (!d)
        throw DbError(QStringLiteral("見積書 %1 の表紙がありません。").arg(key),
                      CoverSchema().table(), AliasDir(dbm, ZMROINI7.toString()));
    d->window = window.state;
    if (format.gridFromWindow)
        d->window.lineGridColumns = window.gridColumns;
    const QStringList losses = EstimateLosses(*d, format);
    if (!losses.isEmpty() && confirm && !confirm(losses))
        return losses;
    const QString repDir = IniFile(AppFolders::iniFilePath())
                               .readString(QStringLiteral("Path"), QStringLiteral("RepDir"));
    WriteFileSafely(
        fileName,
        WriteEstimateBytes(*d, format, {WriteKind::Saved, withTrailingSeparator(repDir)}));
    return losses;
}

} // namespace zmio
