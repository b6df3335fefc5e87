// The codec and the work tables: an estimate's rows fetched for writing, a file read into
// the tables inside one transaction, undo snapshots restored, files written safely.
#include "files/ZMio.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "files/ZMioFile.h"
#include "files/ZMioReading.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/IoError.h"

#include <QFile>

#include <charconv>
#include <climits>

namespace zmio {

namespace {

// A cursor of its own on a work table, in the data module's session and alias (so the
// work folder keeps its journal mode): it sees every posted row and moves no cursor of a
// window or of the data module.
class WorkTable : public Table {
public:
    explicit WorkTable(const RowSchema &schema)
    {
        if (!FrmDbm)
            throw DbError(QStringLiteral("作業ﾌｫﾙﾀﾞが見つかりません。"), schema.table());
        SetSessionName(FrmDbm->TblKen.SessionName());
        SetDatabaseName(FrmDbm->TblKen.DatabaseName());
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

// The rows of the key in primary-key order, read by one select: each value goes from the
// form SQLite holds it in to the form the writer takes, as the field's Value() gives it.
void readRows(TableRows &rows, const QString &key)
{
    WorkTable table(rows.schema());
    std::vector<int> fields; // the table's field of each column, -1 for none
    for (const QString &name : rows.schema().fields()) {
        const Field *f = table.FindField(name);
        fields.push_back(f ? f->Index() : -1);
    }
    Table::Reader reader(table, {key});
    while (reader.next()) {
        TableValue *values = rows.addRow();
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
                out.kind
                    = v.kind == Table::Reader::Value::Text ? TableValue::Text : TableValue::Bytes;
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
}

// Deletes the rows of the table between the keys.
void deleteRange(Table &table, const QVariantList &from, const QVariantList &to)
{
    table.DeleteRange(from, to);
}

void deleteRows(const RowSchema &schema, const QString &key)
{
    WorkTable table(schema);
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
    explicit TableSink(const QString &key)
        : key_(key), lines_(LineSchema()), levels_(LevelSchema()), lineRows_(lines_, LineSchema()),
          levelRows_(levels_, LevelSchema())
    {
        url_ = &lines_.FieldByName(QStringLiteral("fURL"));
    }

    void line(const FileRow &line) override { lineRows_.append(line); }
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

private:
    QString key_;
    WorkTable lines_, levels_;
    FileRowWriter lineRows_, levelRows_;
    Field *url_;
};

// Grid columns of the file: each edits the stored column of its place (whose colours
// stay) or is added; a layout kind the file stores loses the columns beyond it.
void storeGridColumns(const QString &key, const EstimateData &d)
{
    WorkTable grid(GridSchema());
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

void storeMemoPages(const QString &key, const EstimateData &d)
{
    WorkTable memo(MemoSchema());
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
void refreshDataModule(const QString &key)
{
    if (!FrmDbm)
        return;
    for (Table *t :
         {&FrmDbm->TblKen, &FrmDbm->TblMei, &FrmDbm->TblKbn, &FrmDbm->TblMem, &FrmDbm->TblGrd}) {
        if (t->Active() && t->State() == DataSetState::Browse)
            t->Refresh();
    }
    if (FrmDbm->TblKen.Active() && FrmDbm->TblKen.State() == DataSetState::Browse)
        FrmDbm->TblKen.Locate(QStringLiteral("fMisNo"), {key});
}

// The file's bytes, mapped rather than copied where the system allows it.
class FileBytes {
public:
    explicit FileBytes(const QString &fileName) : file_(fileName)
    {
        if (!file_.open(QIODevice::ReadOnly))
            throw IoError(fileName,
                          fileName + QStringLiteral(" を開けません。\r\n") + file_.errorString());
        if (file_.size() > 0)
            mapped_ = file_.map(0, file_.size());
        if (!mapped_) {
            copy_ = file_.readAll();
            if (file_.error() != QFileDevice::NoError)
                throw IoError(fileName,
                              fileName + QStringLiteral(" を読み込めません。\r\n")
                                  + file_.errorString());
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

std::optional<TableEstimate> FetchEstimate(const QString &key, bool gridAndMemo)
{
    TableEstimate d;
    readRows(d.cover, key);
    if (d.cover.size() == 0)
        return std::nullopt;
    readRows(d.lines, key);
    readRows(d.levels, key);
    if (gridAndMemo) {
        readRows(d.gridColumns, key);
        readRows(d.memoPages, key);
    }
    return d;
}

int LoadEstimate(const EstimateFormat &format, const QString &fileName, const QString &key,
                 EstimateWindowState *loaded, QStringList *warnings)
{
    return LoadEstimateWith(
        [&](QByteArrayView bytes, const ReadOptions &options, EstimateSink *sink) {
            return ReadEstimateBytes(bytes, format, options, sink);
        },
        fileName, key, loaded, warnings);
}

int LoadEstimateWith(const FileReading &read, const QString &fileName, const QString &key,
                     EstimateWindowState *loaded, QStringList *warnings)
{
    const FileBytes file(fileName);
    ReadResult r;
    {
        WorkTable cover(CoverSchema());
        Transaction reading(cover);
        TableSink sink(key);
        r = read(file.bytes(), {key, fileName, ReadMode::EstimateFile}, &sink);
        if (r.status == ReadResult::Read) {
            appendRow(cover, fieldsOf(cover, CoverSchema()), r.data.cover);
            storeGridColumns(key, r.data);
            storeMemoPages(key, r.data);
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
    refreshDataModule(key);
    if (loaded)
        *loaded = r.data.window;
    if (warnings)
        *warnings = r.warnings;
    return r.data.formatVersion;
}

void RestoreEstimateSnapshot(const EstimateFormat &format, const QString &fileName,
                             const QString &key, const QStringList &coverFields)
{
    const FileBytes file(fileName);
    WorkTable cover(CoverSchema());
    if (!cover.FindKey({key}))
        abortSilently();
    {
        Transaction restoring(cover);
        deleteRows(LevelSchema(), key);
        deleteRows(LineSchema(), key);
        TableSink sink(key);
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
    refreshDataModule(key);
}

void WriteFileSafely(const QString &fileName, QByteArrayView bytes)
{
    SafeFileWriter file(fileName);
    file.write(bytes);
    file.commit();
}

// ---------------------------------------------------------------------------------------
// Writing a format that holds less than the work tables

QStringList SaveEstimateInFormat(const EstimateFormat &format, const QString &fileName,
                                 const QString &key, const EstimateWindowContext &window,
                                 const LossConfirm &confirm)
{
    std::optional<TableEstimate> d = FetchEstimate(key, true);
    if (!d)
        throw DbError(QStringLiteral("見積書 %1 の表紙がありません。").arg(key),
                      CoverSchema().table(), AliasDir(ZMROINI7.toString()));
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
