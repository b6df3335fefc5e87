// The codec's in-memory estimate, record layouts, and the numbers and dates of its files.
#include "files/ZMio.h"

#include "core/TableCatalog.h"
#include "files/ZMioRecord.h"
#include "platform/db/Field.h"
#include "platform/text/Cp932.h"
#include "platform/text/NumberFormat.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace zmio {

// ---------------------------------------------------------------------------------------
// Schemas and rows

RowSchema::RowSchema(QString table, const QStringList &fields)
    : table_(std::move(table)), fields_(fields)
{
    // The place in the list is the column number by which rows and layouts address their values,
    // so the order of the fields matters.
    for (int i = 0; i < fields_.size(); ++i)
        index_.insert(fields_[i], i);
}

// Gives -1 for a field the schema does not have. Names are compared exactly, including case.
int RowSchema::indexOf(QStringView field) const
{
    return index_.value(field.toString(), -1);
}

namespace {

QStringList fieldNames(const TableDef &table)
{
    QStringList names;
    for (const FieldDef &f : table.fields)
        names << f.name;
    return names;
}

} // namespace

RowSchema::RowSchema(const TableDef &table) : RowSchema(table.fileName, fieldNames(table)) { }

// Built from the catalogue on the first call and kept until the program ends. Rows and layouts
// store only a pointer to their schema, so it must outlive them; the other schema functions work
// the same way.
const RowSchema &CoverSchema()
{
    static const RowSchema s(catalogDef("Z9KENMEI.DB"));
    return s;
}

const RowSchema &LineSchema()
{
    static const RowSchema s(catalogDef("Z9MEISAI.DB"));
    return s;
}

const RowSchema &LevelSchema()
{
    static const RowSchema s(catalogDef("Z9KBN.DB"));
    return s;
}

const RowSchema &MemoSchema()
{
    static const RowSchema s(catalogDef("Z9memo.db"));
    return s;
}

const RowSchema &GridSchema()
{
    static const RowSchema s(catalogDef("Z7Grid.DB"));
    return s;
}

// Its fields are listed by hand instead of being read from the catalogue; their order here gives
// the column numbers.
const RowSchema &LineUrlSchema()
{
    static const RowSchema s(QStringLiteral("rtLineUrl"),
                             {"fKouNo", "fGyoNo", "FieldName", "Value"});
    return s;
}

EstimateRow::EstimateRow(const RowSchema &schema) : schema_(&schema), values_(schema.size()) { }

// An unknown field is a programming error: it stops a debug build, while a release build yields an
// empty value here and ignores the write in setValue.
QVariant EstimateRow::value(QStringView field) const
{
    const int i = schema_->indexOf(field);
    Q_ASSERT_X(i >= 0, "EstimateRow::value", "no such field");
    return i < 0 ? QVariant() : values_[i];
}

void EstimateRow::setValue(QStringView field, const QVariant &value)
{
    const int i = schema_->indexOf(field);
    Q_ASSERT_X(i >= 0, "EstimateRow::setValue", "no such field");
    if (i >= 0)
        values_[i] = value;
}

QVariant FileValue::toVariant() const
{
    switch (kind) {
    case Unset:
    case Null:
        return {};
    case Integer:
        return integer;
    case IntegerText:
        return QString::number(integer);
    case Real:
        return real;
    case RealText:
        return NumberText(real);
    case Days:
        // Days presumes a number that DaysInRange accepts; outside that range the optional is
        // empty and there is nothing to dereference.
        return *DateTimeFromDays(real);
    case Flag:
        return flag;
    case Text:
        return cp932::toUnicode(text);
    case Bytes:
        return bytes;
    case String:
        return *string;
    }
    return {};
}

// Makes the row ready for the next record without allocating its cells anew. Numbers and pointers
// keep their old contents, which no longer count once kind is Unset; only the bytes are let go, so
// that a large picture is not held on to.
void FileRow::clear()
{
    for (FileValue &v : values_) {
        v.kind = FileValue::Unset;
        if (!v.bytes.isNull())
            v.bytes = QByteArray();
    }
}

// Reads a cell without building a QVariant in the common cases. Cells that are unset or null count
// as 0; other kinds go through the variant's own conversion.
int FileRow::toInt(int column) const
{
    const FileValue &v = values_[size_t(column)];
    switch (v.kind) {
    case FileValue::Unset:
    case FileValue::Null:
        return 0;
    case FileValue::Integer:
        return v.integer;
    default:
        return v.toVariant().toInt();
    }
}

// Unset and Null differ here: a column the file did not give keeps what the row already holds,
// while one given as null overwrites it with an empty value. Columns go by number, so the row must
// have the same schema.
void FileRow::applyTo(EstimateRow &row) const
{
    for (size_t c = 0; c < values_.size(); ++c)
        if (values_[c].kind != FileValue::Unset)
            row.setAt(int(c), values_[c].toVariant());
}

EstimateRow FileRow::toRow() const
{
    EstimateRow row(*schema_);
    applyTo(row);
    return row;
}

QVariant TableValue::toVariant() const
{
    switch (kind) {
    case Null:
        return {};
    case Integer:
        return integer;
    case Real:
        return real;
    case Days:
        return DaysToDateTime(real);
    case Flag:
        return flag;
    case Text:
        return QString::fromUtf8(data, size);
    case Bytes:
        // The tables give an empty picture as empty bytes, not as null ones.
        return size > 0 ? QByteArray(data, size) : QByteArray("");
    case Variant:
        return *variant;
    }
    return {};
}

// Unlike EstimateRow::value, this accepts a field the schema lacks and returns an empty value
// without an assertion.
QVariant TableRow::value(QStringView field) const
{
    const int i = schema_->indexOf(field);
    return i < 0 ? QVariant() : values_[i].toVariant();
}

// Rows live in blocks of kRowsPerBlock, and a full block is never moved or enlarged, so pointers
// to earlier rows stay good. With 4 columns, the third row of a block starts 8 values into it.
TableValue *TableRows::addRow()
{
    const qsizetype columns = schema_->size();
    if (rows_ % kRowsPerBlock == 0)
        valueBlocks_.push_back(std::make_unique<TableValue[]>(size_t(kRowsPerBlock * columns)));
    TableValue *values = valueBlocks_.back().get() + (rows_ % kRowsPerBlock) * columns;
    ++rows_;
    return values;
}

// Finds the place where the encoded record of a row is kept for one layout and kind, or null when
// this table keeps none. The row must be below the current count. Use the pointer before the next
// call, which may drop or enlarge the list it points into.
QByteArray *TableRows::keptRecord(qsizetype row, const void *layout, int kind) const
{
    if (!keepsRecords_)
        return nullptr;
    auto k = std::find_if(keptRecords_.begin(), keptRecords_.end(), [&](const KeptRecords &r) {
        return r.layout == layout && r.kind == kind;
    });
    if (k == keptRecords_.end()) {
        // An undo snapshot and a backup alternate; a third kind takes the oldest place.
        if (keptRecords_.size() >= 2)
            keptRecords_.erase(keptRecords_.begin());
        keptRecords_.push_back({layout, kind, {}});
        k = keptRecords_.end() - 1;
    }
    // Rows may have been added since this list was made; the new places start out as null byte
    // arrays.
    if (qsizetype(k->records.size()) < rows_)
        k->records.resize(size_t(rows_));
    return &k->records[size_t(row)];
}

// Copies the bytes into storage that lives as long as the blocks do and returns their address. No
// terminator is added, so the caller has to store the size as well.
const char *TableRows::keep(QByteArrayView bytes)
{
    constexpr qsizetype kBlockBytes = 64 * 1024;
    // What is left of the current block is given up when a value does not fit. A value above 64
    // KiB gets a block of exactly its size, which leaves no free bytes, so the next value that is
    // not empty opens another.
    if (bytes.size() > freeBytes_) {
        const qsizetype size = std::max(kBlockBytes, bytes.size());
        blocks_.push_back(std::make_unique<char[]>(size_t(size)));
        free_ = blocks_.back().get();
        freeBytes_ = size;
    }
    char *at = free_;
    if (!bytes.isEmpty())
        std::memcpy(at, bytes.data(), size_t(bytes.size()));
    free_ += bytes.size();
    freeBytes_ -= bytes.size();
    return at;
}

// The address is stored in cells, so variants_ has to be a container that does not move its
// elements as it grows.
const QVariant *TableRows::keep(QVariant value)
{
    return &variants_.emplace_back(std::move(value));
}

// Copies nothing: the cells point at the caller's own values, so those rows must outlive this
// table and stay unchanged while it is in use. Compare append, which keeps copies.
void TableRows::refer(std::span<const EstimateRow> rows)
{
    for (const EstimateRow &row : rows) {
        TableValue *values = addRow();
        for (int c = 0; c < schema_->size(); ++c) {
            values[c].kind = TableValue::Variant;
            values[c].variant = &row.at(c);
        }
    }
}

// Takes copies, so the row may go afterwards. It must follow this table's schema, since columns
// are matched by number; null values leave their cell as addRow made it.
void TableRows::append(const EstimateRow &row)
{
    TableValue *values = addRow();
    for (int c = 0; c < schema_->size(); ++c) {
        if (row.at(c).isNull())
            continue;
        values[c].kind = TableValue::Variant;
        values[c].variant = keep(row.at(c));
    }
}

// ---------------------------------------------------------------------------------------
// Layouts

RecordLayout::RecordLayout(const RowSchema &schema, int slotsPerRecord,
                           std::initializer_list<FieldSlot> fields)
    : RecordLayout(schema, slotsPerRecord, QList<FieldSlot>(fields))
{ }

// With startingAt it splits a layout in two without loss or overlap: at offset 100 a field at 96
// falls here and one at 100 there. A field that starts before the offset belongs here even if it
// reaches across.
RecordLayout RecordLayout::before(int offset) const
{
    QList<FieldSlot> fields;
    for (const FieldSlot &f : fields_)
        if (f.offset < offset)
            fields << f;
    return RecordLayout(*schema_, slots_, fields);
}

RecordLayout RecordLayout::startingAt(int offset) const
{
    QList<FieldSlot> fields;
    for (const FieldSlot &f : fields_)
        if (f.offset >= offset)
            fields << f;
    return RecordLayout(*schema_, slots_, fields);
}

// Adds to the rules a field already has and cannot take one away. Like the other functions that
// derive a layout, it returns a changed copy; a name that matches nothing gives an unchanged one.
RecordLayout RecordLayout::withRules(const char *field, std::uint8_t rules) const
{
    QList<FieldSlot> fields = fields_;
    for (FieldSlot &f : fields)
        if (std::strcmp(f.field, field) == 0)
            f.rules |= rules;
    return RecordLayout(*schema_, slots_, fields);
}

RecordLayout RecordLayout::withEncoding(const char *field, Enc enc) const
{
    QList<FieldSlot> fields = fields_;
    for (FieldSlot &f : fields)
        if (std::strcmp(f.field, field) == 0)
            f.enc = enc;
    return RecordLayout(*schema_, slots_, fields);
}

// From 400 on the hundreds decide: a format of version 500 takes 500 to 599. Below that, one range
// from 3 to 399 serves, whatever the format's own number is.
bool VersionBelongsToFormat(int version, const EstimateFormat &format)
{
    if (format.version >= 400)
        return version / 100 == format.version / 100;
    return version >= 3 && version < 400;
}

// Makes or closes a gap in a record: shifted(100, 4) leaves a field at 96 and moves one at 100 to
// 104. A negative delta moves fields towards the start.
RecordLayout RecordLayout::shifted(int from, int delta) const
{
    QList<FieldSlot> fields = fields_;
    for (FieldSlot &f : fields)
        if (f.offset >= from)
            f.offset += delta;
    return RecordLayout(*schema_, slots_, fields);
}

// Changes just the named field. Its neighbours stay where they are, so a wider field needs shifted
// as well to make room.
RecordLayout RecordLayout::resized(const char *field, int offset, int width) const
{
    QList<FieldSlot> fields = fields_;
    for (FieldSlot &f : fields) {
        if (std::strcmp(f.field, field) == 0) {
            f.offset = offset;
            f.width = width;
        }
    }
    return RecordLayout(*schema_, slots_, fields);
}

RecordLayout RecordLayout::without(std::initializer_list<const char *> names) const
{
    QList<FieldSlot> fields;
    for (const FieldSlot &f : fields_)
        if (std::none_of(names.begin(), names.end(),
                         [&](const char *n) { return std::strcmp(f.field, n) == 0; }))
            fields << f;
    return RecordLayout(*schema_, slots_, fields);
}

RecordLayout::RecordLayout(const RowSchema &schema, int slotsPerRecord,
                           const QList<FieldSlot> &fields)
    : schema_(&schema), slots_(slotsPerRecord), fields_(fields)
{
    // columns_ runs parallel to fields_, so a field's column is looked up by name once here and
    // not for each record. Fields that do not go to a row get -1; a row field unknown to the
    // schema stops a debug build.
    for (const FieldSlot &f : fields_) {
        const int c = f.dest == Dest::Row ? schema.indexOf(QString::fromLatin1(f.field)) : -1;
        Q_ASSERT_X(f.dest != Dest::Row || c >= 0, "RecordLayout", f.field);
        columns_ << c;
    }
}

// Carries over the six settings a grid column has here; other columns of the schema stay empty.
EstimateRow GridRowOf(const LineGridColumn &column)
{
    EstimateRow row(GridSchema());
    row.setValue(u"fFldName", column.fieldName);
    row.setValue(u"fWidth", column.width);
    row.setValue(u"fRead", column.readOnly);
    row.setValue(u"fCColor", column.cellColor);
    row.setValue(u"fFColor", column.fontColor);
    row.setValue(u"fTAlign", column.titleAlignment);
    return row;
}

const FieldSlot *RecordLayout::find(QStringView field) const
{
    for (const FieldSlot &f : fields_)
        if (field == QLatin1String(f.field))
            return &f;
    return nullptr;
}

// what() gives the message and the file name together as UTF-8, while message_ stays without the
// name.
EstimateFileError::EstimateFileError(const QString &message, const QString &fileName)
    : std::runtime_error(
        (fileName.isEmpty() ? message : message + QStringLiteral("\r\n") + fileName).toStdString()),
      message_(message), fileName_(fileName)
{ }

EstimateFileRefused::EstimateFileRefused(Reason reason, const QString &message,
                                         const QString &fileName)
    : EstimateFileError(message, fileName), reason_(reason)
{ }

QString NotAnEstimateFileMessage()
{
    return QStringLiteral("ｻﾞﾑﾘｵのﾌｧｲﾙではありません");
}

// ---------------------------------------------------------------------------------------
// Numbers and dates

int NumberChars(double value, char *buf)
{
    if (value == 0) {
        buf[0] = '0';
        return 1;
    }
    // Whole numbers below 10^15 (most amounts, quantities and codes) print as their digits.
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return int(std::to_chars(buf, buf + 32, qint64(value)).ptr - buf);
    // A number of up to four decimals that reads back as itself prints those decimals:
    // being that close, they are also its nearest number of fifteen digits.
    static constexpr double kScale[] = {10, 100, 1000, 10000};
    // Tries one to four decimals and takes the first that divides back to exactly the same double.
    // 1.05 fails with one (10 / 10 is 1) and passes with two (105 / 100).
    for (int k = 0; k < 4; ++k) {
        const double scaled = std::nearbyint(value * kScale[k]);
        if (std::fabs(scaled) >= 1e15 || scaled / kScale[k] != value)
            continue;
        const qint64 n = qint64(std::fabs(scaled));
        const qint64 unit = qint64(kScale[k]);
        char *o = buf;
        // The sign is written apart from the digits, since the whole part of -0.25 is 0 and would
        // lose it.
        if (value < 0)
            *o++ = '-';
        o = std::to_chars(o, buf + 32, n / unit).ptr;
        *o++ = '.';
        // Goes down by place value so that zeros after the point are kept: for 1.05 the rest is 5,
        // which gives 0 at the tenths and 5 at the hundredths.
        for (qint64 d = unit / 10, rest = n % unit; d > 0; d /= 10) {
            *o++ = char('0' + rest / d);
            rest %= d;
        }
        return int(o - buf);
    }
    // Any other takes the system's general form, halves of the last digit away from zero.
    const QString general = fmt::floatToStr(value);
    for (qsizetype i = 0; i < general.size(); ++i)
        buf[i] = char(general[i].unicode());
    return int(general.size());
}

QString NumberText(double value)
{
    char buf[32];
    // NumberChars writes no terminator, so the length it returns has to go along.
    return QString::fromLatin1(buf, NumberChars(value, buf));
}

namespace {

constexpr qint64 kMsecsPerDay = 86400000;
const QDate kDayZero(1899, 12, 30);

bool daysInRange(double days)
{
    // 0001-01-01 to 9999-12-31, the range the files' writers know.
    return std::isfinite(days) && days > -693594.0 && days < 2958466.0;
}

// The whole days and the milliseconds of the time of day (before 1899-12-30 the fraction
// counts away from zero, as the files keep it).
void splitDays(double days, qint64 &whole, int &ms)
{
    // Truncation goes towards zero, so -1.25 gives day -1 and 21600000 ms, which is 06:00 on
    // 1899-12-29.
    double w = std::trunc(days);
    qint64 m = std::llround(std::fabs(days - w) * double(kMsecsPerDay));
    // Rounding can reach a full day, which is no valid time of day: 2.9999999999 becomes day 3 at
    // 0 ms.
    if (m >= kMsecsPerDay) {
        m = 0;
        w += days < 0 ? -1 : 1;
    }
    whole = qint64(w);
    ms = int(m);
}

} // namespace

bool DaysInRange(double days)
{
    return daysInRange(days);
}

// The result is in UTC, so no daylight saving change can move or invalidate a time. Numbers out of
// range, infinities and NaN give no value.
std::optional<QDateTime> DateTimeFromDays(double days)
{
    if (!daysInRange(days))
        return std::nullopt;
    qint64 whole = 0;
    int ms = 0;
    splitDays(days, whole, ms);
    return QDateTime(kDayZero.addDays(whole), QTime::fromMSecsSinceStartOfDay(ms), Qt::UTC);
}

// Changes to a count in which the time is added for days before zero too: the file's -1.25 becomes
// -0.75. From zero on the two counts agree. The range is not checked here, so the caller has to do
// it.
double TableDaysFromDays(double days)
{
    qint64 whole = 0;
    int ms = 0;
    splitDays(days, whole, ms);
    return double(whole) + ms / double(kMsecsPerDay);
}

// Rounds to whole milliseconds but stays in the file's own count, so -1.25 remains -1.25.
double DaysToTheMillisecond(double days)
{
    qint64 whole = 0;
    int ms = 0;
    splitDays(days, whole, ms);
    const double day = double(whole);
    const double time = ms / double(kMsecsPerDay);
    return day < 0 ? day - time : day + time;
}

// The reverse of DateTimeFromDays: 06:00 on 1899-12-29 gives -1.25 again. An invalid date gives 0,
// the same number as midnight of day zero.
double DaysFromDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return 0;
    const double day = double(kDayZero.daysTo(value.date()));
    const double time = value.time().msecsSinceStartOfDay() / double(kMsecsPerDay);
    return day < 0 ? day - time : day + time;
}

bool IsColumnUnknownToV6(const QString &field)
{
    static const QStringList unknown {"fEKei3", "fEGen3", "fEKei4", "fEGen4",
                                      "fBuKin", "fBuGen", "fHinSu"};
    return unknown.contains(field);
}

// The names listed must match exactly, while the two fragments match anywhere in a name and so
// take in numbered fields. The columns of IsColumnUnknownToV6 are not repeated: "fEKei3" gives
// false here.
bool IsColumnUnknownToV5(const QString &field)
{
    static const QStringList unknown {"fBikou2", "fKake1",  "fExpCD1", "fExpCD2",
                                      "fMasTan", "fMasGen", "fFSiki1", "fFSiki2",
                                      "fTeiTan", "fTeiKin", "fFTanCD"};
    return unknown.contains(field) || field.contains(QLatin1String("fKaMei"))
        || field.contains(QLatin1String("fMKake"));
}

} // namespace zmio
