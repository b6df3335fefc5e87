#include "ZMio.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/sys/IoError.h"
#include "platform/text/Cp932.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace zmio {

// ---------------------------------------------------------------------------------------
// Schemas and rows

RowSchema::RowSchema(QString table, const QStringList &fields)
    : table_(std::move(table)), fields_(fields)
{
    for (int i = 0; i < fields_.size(); ++i)
        index_.insert(fields_[i], i);
}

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

const RowSchema &LineUrlSchema()
{
    static const RowSchema s(QStringLiteral("rtLineUrl"),
                             {"fKouNo", "fGyoNo", "FieldName", "Value"});
    return s;
}

EstimateRow::EstimateRow(const RowSchema &schema) : schema_(&schema), values_(schema.size()) { }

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

void FileRow::clear()
{
    for (FileValue &v : values_) {
        v.kind = FileValue::Unset;
        if (!v.bytes.isNull())
            v.bytes = QByteArray();
    }
}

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

QVariant TableRow::value(QStringView field) const
{
    const int i = schema_->indexOf(field);
    return i < 0 ? QVariant() : values_[i].toVariant();
}

TableValue *TableRows::addRow()
{
    const size_t at = values_.size();
    values_.resize(at + size_t(schema_->size()));
    return values_.data() + at;
}

const char *TableRows::keep(QByteArrayView bytes)
{
    constexpr qsizetype kBlockBytes = 64 * 1024;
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

const QVariant *TableRows::keep(QVariant value)
{
    return &variants_.emplace_back(std::move(value));
}

void TableRows::refer(std::span<const EstimateRow> rows)
{
    size_t at = values_.size();
    values_.resize(at + rows.size() * size_t(schema_->size()));
    for (const EstimateRow &row : rows) {
        for (int c = 0; c < schema_->size(); ++c, ++at) {
            values_[at].kind = TableValue::Variant;
            values_[at].variant = &row.at(c);
        }
    }
}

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
    : schema_(&schema), slots_(slotsPerRecord), fields_(fields)
{
    for (const FieldSlot &f : fields_) {
        const int c = f.dest == Dest::Row ? schema.indexOf(QString::fromLatin1(f.field)) : -1;
        Q_ASSERT_X(f.dest != Dest::Row || c >= 0, "RecordLayout", f.field);
        columns_ << c;
    }
}

const FieldSlot *RecordLayout::find(QStringView field) const
{
    for (const FieldSlot &f : fields_)
        if (field == QLatin1String(f.field))
            return &f;
    return nullptr;
}

EstimateFileError::EstimateFileError(const QString &message, const QString &fileName)
    : std::runtime_error(
        (fileName.isEmpty() ? message : message + QStringLiteral("\r\n") + fileName).toStdString()),
      message_(message), fileName_(fileName)
{ }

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
    for (int k = 0; k < 4; ++k) {
        const double scaled = std::nearbyint(value * kScale[k]);
        if (std::fabs(scaled) >= 1e15 || scaled / kScale[k] != value)
            continue;
        const qint64 n = qint64(std::fabs(scaled));
        const qint64 unit = qint64(kScale[k]);
        char *o = buf;
        if (value < 0)
            *o++ = '-';
        o = std::to_chars(o, buf + 32, n / unit).ptr;
        *o++ = '.';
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
    double w = std::trunc(days);
    qint64 m = std::llround(std::fabs(days - w) * double(kMsecsPerDay));
    if (m >= kMsecsPerDay) {
        m = 0;
        w += days < 0 ? -1 : 1;
    }
    whole = qint64(w);
    ms = int(m);
}

} // namespace

std::optional<QDateTime> DateTimeFromDays(double days)
{
    if (!daysInRange(days))
        return std::nullopt;
    qint64 whole = 0;
    int ms = 0;
    splitDays(days, whole, ms);
    return QDateTime(kDayZero.addDays(whole), QTime::fromMSecsSinceStartOfDay(ms), Qt::UTC);
}

double TableDaysFromDays(double days)
{
    qint64 whole = 0;
    int ms = 0;
    splitDays(days, whole, ms);
    return double(whole) + ms / double(kMsecsPerDay);
}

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

bool IsColumnUnknownToV5(const QString &field)
{
    static const QStringList unknown {"fBikou2", "fKake1",  "fExpCD1", "fExpCD2",
                                      "fMasTan", "fMasGen", "fFSiki1", "fFSiki2",
                                      "fTeiTan", "fTeiKin", "fFTanCD"};
    return unknown.contains(field) || field.contains(QLatin1String("fKaMei"))
        || field.contains(QLatin1String("fMKake"));
}

namespace {

// ---------------------------------------------------------------------------------------
// Raw record access

template<typename T>
T load(const char *p)
{
    return qFromLittleEndian<T>(p);
}

template<typename T>
void store(char *p, T v)
{
    qToLittleEndian<T>(v, p);
}

double loadDouble(const char *p)
{
    const quint64 bits = load<quint64>(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void storeDouble(char *p, double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    store<quint64>(p, bits);
}

// The bytes of a text slot up to its first zero byte.
QByteArrayView slotBytes(const char *p, int width)
{
    const void *z = std::memchr(p, 0, size_t(width));
    return QByteArrayView(p, z ? static_cast<const char *>(z) - p : width);
}

// Copies at most max bytes of the text into a fixed field, adding no terminator.
void CopyToFixedFieldMax(char *dest, QByteArrayView bytes, int max)
{
    if (!bytes.isEmpty())
        std::memcpy(dest, bytes.data(), size_t(std::min<qsizetype>(bytes.size(), max)));
}

// ---------------------------------------------------------------------------------------
// Reading

const QString kDamaged = QStringLiteral("ﾌｧｲﾙが壊れているため読み込めません。");

struct Refusal {
    QString message;
};

quint32 lineKey(int kouNo, int gyoNo)
{
    return quint32(quint16(kouNo)) << 16 | quint16(gyoNo);
}

// The sink of a whole read: everything into the in-memory estimate.
class DataSink : public EstimateSink {
public:
    explicit DataSink(EstimateData &data) : d_(data) { }

    void line(const FileRow &line) override
    {
        static const int kouCol = LineSchema().indexOf(u"fKouNo");
        static const int gyoCol = LineSchema().indexOf(u"fGyoNo");
        index_.insert(lineKey(line.toInt(kouCol), line.toInt(gyoCol)), int(d_.lines.size()));
        d_.lines << line.toRow();
    }
    void lineUrl(int kouNo, int gyoNo, const QVariant &url) override
    {
        static const int urlCol = LineSchema().indexOf(u"fURL");
        d_.lines[index_.value(lineKey(kouNo, gyoNo))].setAt(urlCol, url);
    }
    void level(const FileRow &level) override { d_.levels << level.toRow(); }
    void layout(EmbeddedLayout &&layout) override { d_.layouts << std::move(layout); }

private:
    EstimateData &d_;
    QHash<quint32, int> index_;
};

class Reader {
public:
    Reader(QByteArrayView bytes, const EstimateFormat &format, const ReadOptions &options,
           EstimateSink *sink)
        : bytes_(bytes), f_(format), o_(options), count_(bytes.size() / format.recordSize),
          all_(d_), sink_(sink ? *sink : all_)
    { }

    EstimateData run();

private:
    const char *record(qsizetype i) const { return bytes_.data() + i * f_.recordSize; }
    [[noreturn]] void refuse(const QString &detail) const
    {
        throw Refusal {kDamaged + QStringLiteral("\r\n(ﾚｺｰﾄﾞ %1) ").arg(at_ + 1) + detail};
    }

    void decodeSlot(const RecordLayout &layout, int slot, const char *rec, FileRow &row);
    void readHeader(const RecordLayout &layout, const char *rec);
    void readHeader1(const char *rec);
    void readHeader2(const char *rec);
    void readHeader3(const char *rec);
    void readLine(const char *rec);
    void flushLine();
    void readLevels(const char *rec);
    void readGridColumns(const char *rec);
    void endGridKind();
    void readMemo(const char *rec);
    void readLineUrls(const char *rec);
    void readChunk(const char *rec, bool afterLine);
    QByteArray collectChunks(const char *tag, qint32 size, qsizetype firstBytes);
    void checkLevelTree() const;
    void finishGridColumns();
    void finishMemoPages();

    QByteArrayView bytes_;
    const EstimateFormat &f_;
    const ReadOptions &o_;
    qsizetype count_;
    qsizetype at_ = 0;

    EstimateData d_;
    DataSink all_;
    EstimateSink &sink_;
    bool header1_ = false, header2_ = false, header3_ = false;
    QSet<quint32> lineKeys_; // (fKouNo, fGyoNo) of the lines read so far
    // The line read last, whose pictures and link may follow it, and the row the next
    // line is read into: a line is handed over only once the next one has passed.
    FileRow lineRows_[2] = {FileRow(LineSchema()), FileRow(LineSchema())};
    FileRow *pendingLine_ = nullptr;
    int nextLine_ = 0;
    FileRow levelRow_ {LevelSchema()};
    struct LevelLink {
        int kouNo, parent;
        bool inUse;
    };
    QList<LevelLink> levels_; // in file order
    QSet<int> levelNumbers_;
    int gridKind_ = 1, gridNext_ = 1;
    QMap<int, QList<EstimateRow>> gridKinds_;
    QMap<int, bool> gridReplaced_;
    QMap<int, QByteArray> memoBytes_;
};

void Reader::decodeSlot(const RecordLayout &layout, int slot, const char *rec, FileRow &row)
{
    const QList<FieldSlot> &fields = layout.fields();
    FileValue other;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldSlot &fs = fields[i];
        if (fs.rules & BackupOnly)
            continue;
        const char *p = rec + fs.offset + slot * fs.width;
        const bool onlyNonZero = fs.rules & SetIfNonZero;
        FileValue &v = fs.dest == Dest::Row ? row[layout.column(i)] : other;
        switch (fs.enc) {
        case Enc::Int8:
        case Enc::UInt8:
        case Enc::Int16:
        case Enc::UInt16:
        case Enc::Int32:
        case Enc::Int8Text:
        case Enc::Int16Text:
        case Enc::Int32Text: {
            qint32 n = 0;
            switch (fs.enc) {
            case Enc::Int8:
            case Enc::Int8Text:
                n = qint8(*p);
                break;
            case Enc::UInt8:
                n = quint8(*p);
                break;
            case Enc::Int16:
            case Enc::Int16Text:
                n = load<qint16>(p);
                break;
            case Enc::UInt16:
                n = load<quint16>(p);
                break;
            default:
                n = load<qint32>(p);
                break;
            }
            if (onlyNonZero && n == 0)
                continue;
            v.kind = fs.enc == Enc::Int8Text || fs.enc == Enc::Int16Text || fs.enc == Enc::Int32Text
                ? FileValue::IntegerText
                : FileValue::Integer;
            v.integer = n;
            break;
        }
        case Enc::Real:
        case Enc::RealText:
        case Enc::DateTime: {
            const double x = loadDouble(p);
            if (!std::isfinite(x))
                refuse(QStringLiteral("数値が正しくありません (%1)").arg(QLatin1String(fs.field)));
            if (onlyNonZero && x == 0)
                continue;
            if (fs.enc == Enc::Real) {
                v.kind = FileValue::Real;
            } else if (fs.enc == Enc::RealText) {
                // Fifteen digits of a value this near the largest double round up past it,
                // and the text could never be written back.
                if (std::fabs(x) >= 1.797693134862315e308)
                    refuse(
                        QStringLiteral("数値が正しくありません (%1)").arg(QLatin1String(fs.field)));
                v.kind = FileValue::RealText;
            } else {
                if (!daysInRange(x))
                    refuse(
                        QStringLiteral("日付が正しくありません (%1)").arg(QLatin1String(fs.field)));
                v.kind = FileValue::Days;
            }
            v.real = x;
            break;
        }
        case Enc::Flag:
            v.kind = FileValue::Flag;
            v.flag = *p != 0;
            break;
        case Enc::Text:
        case Enc::TextZ:
            v.text = slotBytes(p, fs.width);
            v.kind = v.text.isEmpty() ? FileValue::Null : FileValue::Text;
            break;
        case Enc::FirstChar:
            v.text = QByteArrayView(p, 1);
            v.kind = *p != 0 ? FileValue::Text : FileValue::Null;
            break;
        }
        switch (fs.dest) {
        case Dest::Row:
            break;
        case Dest::TreeHidden:
            d_.window.treeHidden = v.toVariant().toInt();
            break;
        case Dest::LayoutKind:
            d_.window.layoutKind = v.toVariant().toInt();
            break;
        case Dest::MemoCaption1:
            d_.window.memoCaption1 = v.toVariant().toString();
            break;
        case Dest::MemoCaption2:
            d_.window.memoCaption2 = v.toVariant().toString();
            break;
        case Dest::FormatVersion:
            d_.formatVersion = v.toVariant().toInt();
            break;
        }
    }
}

void Reader::readHeader(const RecordLayout &layout, const char *rec)
{
    FileRow row(CoverSchema());
    decodeSlot(layout, 0, rec, row);
    row.applyTo(d_.cover);
}

void Reader::readHeader1(const char *rec)
{
    if (header1_)
        refuse(QStringLiteral("表紙のﾚｺｰﾄﾞが重複しています。"));
    header1_ = true;
    d_.cover.setValue(u"fMisNo", o_.key);
    readHeader(f_.header1, rec);
}

void Reader::readHeader2(const char *rec)
{
    if (!header1_ || header3_)
        refuse(QStringLiteral("表紙のﾚｺｰﾄﾞの順序が正しくありません。"));
    if (header2_)
        refuse(QStringLiteral("表紙のﾚｺｰﾄﾞが重複しています。"));
    header2_ = true;
    readHeader(f_.header2, rec);
    // An order status of 0 is read as undecided.
    const int jyuKu = d_.cover.schema().indexOf(u"fJyuKu");
    if (d_.cover.at(jyuKu).toString() == QLatin1String("0"))
        d_.cover.setAt(jyuKu, QStringLiteral("1"));
}

void Reader::readHeader3(const char *rec)
{
    if (!header1_)
        refuse(QStringLiteral("表紙のﾚｺｰﾄﾞの順序が正しくありません。"));
    if (header3_)
        refuse(QStringLiteral("表紙のﾚｺｰﾄﾞが重複しています。"));
    header3_ = true;
    readHeader(f_.header3, rec);
    if (o_.mode == ReadMode::EstimateFile)
        d_.cover.setValue(u"fPass", o_.filePath.isEmpty() ? QVariant() : o_.filePath);
}

void Reader::readLine(const char *rec)
{
    static const int kouCol = LineSchema().indexOf(u"fKouNo");
    static const int gyoCol = LineSchema().indexOf(u"fGyoNo");
    static const int hinCol = LineSchema().indexOf(u"fHinCD");
    static const int gyoKuCol = LineSchema().indexOf(u"fGyoKu");
    static const int sHinCol = LineSchema().indexOf(u"fSHin");
    static const int genCol = LineSchema().indexOf(u"fGen");
    static const int eGen2Col = LineSchema().indexOf(u"fEGen2");
    static const int misNoCol = LineSchema().indexOf(u"fMisNo");

    FileRow &row = lineRows_[nextLine_];
    row.clear();
    row[misNoCol].kind = FileValue::String;
    row[misNoCol].string = &o_.key;
    decodeSlot(f_.line, 0, rec, row);
    const int kouNo = row.toInt(kouCol);
    const int gyoNo = row.toInt(gyoCol);
    const quint32 key = lineKey(kouNo, gyoNo);
    if (lineKeys_.contains(key))
        refuse(QStringLiteral("明細が重複しています (工事項目 %1, 行 %2)。").arg(kouNo).arg(gyoNo));
    // The item code as a number; a code of no digits counts as 0.
    const FileValue &hin = row.at(hinCol);
    row[sHinCol].kind = FileValue::Integer;
    row[sHinCol].integer = hin.kind == FileValue::Integer || hin.kind == FileValue::IntegerText
        ? hin.integer
        : hin.toVariant().toString().toInt();
    // Tax lines carry no cost and no category amounts up to other 2.
    if (row.toInt(gyoKuCol) == 4) {
        for (int c = genCol; c <= eGen2Col; ++c) {
            row[c].kind = FileValue::Real;
            row[c].real = 0.0;
        }
    }
    lineKeys_.insert(key);
    flushLine();
    pendingLine_ = &row;
    nextLine_ ^= 1;
}

void Reader::flushLine()
{
    if (pendingLine_) {
        sink_.line(*pendingLine_);
        pendingLine_ = nullptr;
    }
}

void Reader::readLevels(const char *rec)
{
    static const int kouCol = LevelSchema().indexOf(u"fKouNo");
    static const int misNoCol = LevelSchema().indexOf(u"fMisNo");
    static const int flagCol = LevelSchema().indexOf(u"fFLG");
    static const int parentCol = LevelSchema().indexOf(u"fOKouNo");
    const FieldSlot *kou = f_.level.find(u"fKouNo");
    for (int slot = 0; slot < f_.level.slotCount(); ++slot) {
        if (slot > 0 && load<qint16>(rec + kou->offset + slot * kou->width) == 0)
            break;
        FileRow &row = levelRow_;
        row.clear();
        row[misNoCol].kind = FileValue::String;
        row[misNoCol].string = &o_.key;
        decodeSlot(f_.level, slot, rec, row);
        const int kouNo = row.toInt(kouCol);
        if (kouNo < 0 || kouNo > 999)
            refuse(QStringLiteral("工事項目の番号 %1 が正しくありません。").arg(kouNo));
        if (levelNumbers_.contains(kouNo))
            refuse(QStringLiteral("工事項目 %1 が重複しています。").arg(kouNo));
        levelNumbers_.insert(kouNo);
        levels_ << LevelLink {kouNo, row.toInt(parentCol), row.toInt(flagCol) == 1};
        sink_.level(row);
    }
}

void Reader::readGridColumns(const char *rec)
{
    static const int misNoCol = GridSchema().indexOf(u"fMisNo");
    static const int kindCol = GridSchema().indexOf(u"fPHyo");
    static const int noCol = GridSchema().indexOf(u"fNo");
    static const int nameCol = GridSchema().indexOf(u"fFldName");
    static const int readCol = GridSchema().indexOf(u"fRead");

    // The current kind and the next column number run on across the file's records; a
    // kind change ends the columns of the kind before it.
    FileRow slotValues(GridSchema());
    for (int slot = 0; slot < f_.grid.slotCount(); ++slot) {
        slotValues.clear();
        decodeSlot(f_.grid, slot, rec, slotValues);
        EstimateRow row = slotValues.toRow();
        if (row.at(nameCol).isNull())
            break;
        const int kind = row.at(kindCol).toInt();
        if (kind != gridKind_) {
            endGridKind();
            gridKind_ = kind;
            gridNext_ = 1;
        }
        row.setAt(misNoCol, o_.key);
        row.setAt(noCol, gridNext_);
        if (row.at(nameCol).toString() == QLatin1String("fKin"))
            row.setAt(readCol, false);
        QList<EstimateRow> &columns = gridKinds_[gridKind_];
        if (columns.size() >= gridNext_)
            columns[gridNext_ - 1] = std::move(row);
        else
            columns << std::move(row);
        ++gridNext_;
    }
    endGridKind();
}

// The columns of the current kind end before the next column number.
void Reader::endGridKind()
{
    QList<EstimateRow> &columns = gridKinds_[gridKind_];
    columns.remove(gridNext_ - 1, columns.size() - (gridNext_ - 1));
    gridReplaced_[gridKind_] = true;
}

void Reader::readMemo(const char *rec)
{
    const MemoLayout &m = f_.memo;
    const int page = m.pageOffset < 0 ? 0 : qint8(rec[m.pageOffset]);
    memoBytes_[page].append(
        slotBytes(rec + m.textOffset, std::min(m.readMaxBytes, f_.recordSize - m.textOffset)));
}

void Reader::readLineUrls(const char *rec)
{
    static const int urlCol = LineSchema().indexOf(u"fURL");
    static const int kouCol = LineSchema().indexOf(u"fKouNo");
    static const int gyoCol = LineSchema().indexOf(u"fGyoNo");
    FileRow entry(LineUrlSchema());
    for (int slot = 0; slot < f_.url.slotCount(); ++slot) {
        decodeSlot(f_.url, slot, rec, entry);
        const FileValue &value = entry.at(3);
        if (value.kind == FileValue::Unset || value.kind == FileValue::Null)
            break;
        // The entry names the field it fills; a link may fill nothing but fURL.
        if (entry.at(2).toVariant().toString() != QLatin1String("fURL"))
            continue;
        const int kouNo = entry.toInt(0), gyoNo = entry.toInt(1);
        if (pendingLine_
            && lineKey(pendingLine_->toInt(kouCol), pendingLine_->toInt(gyoCol))
                == lineKey(kouNo, gyoNo))
            (*pendingLine_)[urlCol] = value;
        else if (lineKeys_.contains(lineKey(kouNo, gyoNo)))
            sink_.lineUrl(kouNo, gyoNo, value.toVariant());
    }
}

// Gathers an object of `size` bytes from the chunk at at_ and the chunks after it, the
// first chunk giving `firstBytes` of them from the end of its payload.
QByteArray Reader::collectChunks(const char *tag, qint32 size, qsizetype firstBytes)
{
    const ChunkLayout &c = f_.chunk;
    const qsizetype rest = std::max<qsizetype>(0, size - firstBytes);
    const qsizetype chunks = 1 + (rest + c.payloadBytes - 1) / c.payloadBytes;
    if (chunks > count_ - at_)
        refuse(QStringLiteral("ﾃﾞｰﾀの途中でﾌｧｲﾙが終わっています。"));
    QByteArray data;
    data.reserve(size);
    data.append(record(at_) + c.payloadOffset + c.payloadBytes - firstBytes,
                std::min<qsizetype>(size, firstBytes));
    for (qsizetype k = 1; k < chunks; ++k) {
        const char *next = record(at_ + k);
        if (quint8(next[0]) != rtChunk || slotBytes(next + c.tagOffset, c.tagWidth) != tag
            || load<qint32>(next + c.sizeOffset) != size) {
            at_ += k;
            refuse(QStringLiteral("ﾃﾞｰﾀの続きがありません。"));
        }
        data.append(next + c.payloadOffset,
                    std::min<qsizetype>(c.payloadBytes, size - data.size()));
    }
    at_ += chunks - 1;
    return data;
}

void Reader::readChunk(const char *rec, bool afterLine)
{
    static const int imageCol = LineSchema().indexOf(u"fImage");
    const ChunkLayout &c = f_.chunk;
    const QByteArrayView tag = slotBytes(rec + c.tagOffset, c.tagWidth);
    const qint32 size = load<qint32>(rec + c.sizeOffset);
    if (tag == "jpg") {
        if (!afterLine)
            refuse(QStringLiteral("画像が明細の直後にありません。"));
        if (size <= 0)
            refuse(QStringLiteral("画像の大きさが正しくありません。"));
        FileValue &image = (*pendingLine_)[imageCol];
        image.kind = FileValue::Bytes;
        image.bytes = collectChunks("jpg", size, c.payloadBytes);
    } else if (tag == "rep") {
        const int nameBytes = quint8(rec[c.payloadOffset]);
        if (size <= 0)
            refuse(QStringLiteral("ﾚﾎﾟｰﾄﾌｧｲﾙの大きさが正しくありません。"));
        const QString name = cp932::toUnicode(QByteArrayView(rec + c.payloadOffset + 1, nameBytes));
        sink_.layout({name, collectChunks("rep", size, c.payloadBytes - 1 - nameBytes)});
    }
}

// Every walk over the levels follows parents up to level 0: a parent of a level in use
// must exist (1000 marks a detached level) and no chain may come back on itself.
void Reader::checkLevelTree() const
{
    QHash<int, int> parent;
    for (const LevelLink &l : levels_)
        parent.insert(l.kouNo, l.parent);
    for (const LevelLink &l : levels_) {
        if (l.kouNo != 0 && l.inUse && l.parent != 1000 && !parent.contains(l.parent))
            throw Refusal {kDamaged
                           + QStringLiteral("\r\n工事項目 %1 の親 %2 がありません。")
                                 .arg(l.kouNo)
                                 .arg(l.parent)};
    }
    enum { Unseen, OnPath, Done };
    QHash<int, int> state;
    for (const LevelLink &l : levels_) {
        QList<int> path;
        int k = l.kouNo;
        while (k != 0 && parent.contains(k) && state.value(k, Unseen) != Done) {
            if (state.value(k, Unseen) == OnPath)
                throw Refusal {
                    kDamaged
                    + QStringLiteral("\r\n工事項目 %1 の親子関係が循環しています。").arg(k)};
            state[k] = OnPath;
            path << k;
            k = parent.value(k);
        }
        for (int p : path)
            state[p] = Done;
    }
}

void Reader::finishGridColumns()
{
    for (auto it = gridKinds_.cbegin(); it != gridKinds_.cend(); ++it)
        d_.gridColumns << it.value();
    for (auto it = gridReplaced_.cbegin(); it != gridReplaced_.cend(); ++it)
        d_.gridKindsReplaced << it.key();
}

void Reader::finishMemoPages()
{
    for (auto it = memoBytes_.cbegin(); it != memoBytes_.cend(); ++it) {
        EstimateRow row(MemoSchema());
        row.setAt(0, o_.key);
        row.setAt(1, it.key());
        if (!it.value().isEmpty())
            row.setAt(2, cp932::toUnicode(it.value()));
        d_.memoPages << std::move(row);
    }
}

EstimateData Reader::run()
{
    const bool snapshot = o_.mode == ReadMode::UndoSnapshot;
    header1_ = snapshot;
    bool afterLine = false;
    for (at_ = 0; at_ < count_; ++at_) {
        const char *rec = record(at_);
        const quint8 type = quint8(rec[0]);
        const bool previousWasLine = afterLine;
        afterLine = false;
        if (type > rtChunk)
            continue;
        if (type > rtHeader3 && !header3_)
            refuse(QStringLiteral("表紙より前に明細などのﾚｺｰﾄﾞがあります。"));
        switch (type) {
        case rtHeader1:
            if (!snapshot)
                readHeader1(rec);
            break;
        case rtHeader2:
            readHeader2(rec);
            break;
        case rtHeader3:
            readHeader3(rec);
            break;
        case rtLine:
            readLine(rec);
            afterLine = true;
            break;
        case rtLevel:
            readLevels(rec);
            break;
        case rtGridColumns:
            // Only estimate windows (and the amount setting's copy) keep grid layouts.
            if (!snapshot && o_.key.startsWith(QLatin1String("FrmMis")))
                readGridColumns(rec);
            break;
        case rtMemo:
            if (!snapshot)
                readMemo(rec);
            break;
        case rtLineUrl:
            readLineUrls(rec);
            break;
        case rtChunk:
            readChunk(rec, previousWasLine);
            break;
        }
    }
    flushLine();
    if (!header3_)
        throw Refusal {kDamaged + QStringLiteral("\r\n見積書の表紙がありません。")};
    checkLevelTree();
    finishGridColumns();
    finishMemoPages();
    return std::move(d_);
}

// ---------------------------------------------------------------------------------------
// Writing

qint64 integerText(const QString &text, const char *field)
{
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n < INT_MIN || n > INT_MAX)
        throw EstimateFileError(
            QStringLiteral("'%1' は整数ではありません (%2)。").arg(text, QLatin1String(field)));
    return n;
}

// The same of a text as the tables store it: a few digits at most, mostly.
qint64 integerText(QByteArrayView utf8, const char *field)
{
    const qsizetype sign = !utf8.isEmpty() && utf8[0] == '-' ? 1 : 0;
    const qsizetype digits = utf8.size() - sign;
    if (utf8.isEmpty())
        return 0;
    if (digits >= 1 && digits <= 9) {
        qint64 n = 0;
        qsizetype i = sign;
        for (; i < utf8.size() && utf8[i] >= '0' && utf8[i] <= '9'; ++i)
            n = n * 10 + (utf8[i] - '0');
        if (i == utf8.size())
            return sign ? -n : n;
    }
    return integerText(QString::fromUtf8(utf8), field);
}

// A plain decimal number of n ASCII characters (n > 0).
bool parseReal(const char *text, qsizetype n, double &x)
{
    const char *begin = text[0] == '+' ? text + 1 : text;
    const auto [end, error] = std::from_chars(begin, text + n, x);
    return error == std::errc() && end == text + n && std::isfinite(x);
}

double realText(const QString &text, const char *field)
{
    if (text.isEmpty())
        return 0;
    // The tables keep plain decimal numbers; anything else is no number.
    const QStringView t = QStringView(text).trimmed();
    char buf[64];
    bool ok = !t.isEmpty() && t.size() < qsizetype(sizeof buf);
    for (qsizetype i = 0; ok && i < t.size(); ++i) {
        ok = t[i].unicode() < 0x80;
        buf[i] = char(t[i].unicode());
    }
    double x = 0;
    if (!ok || !parseReal(buf, t.size(), x))
        throw EstimateFileError(
            QStringLiteral("'%1' は数値ではありません (%2)。").arg(text, QLatin1String(field)));
    return x;
}

// The same of a text as the tables store it; other texts than ASCII ones go the long way.
double realText(QByteArrayView utf8, const char *field)
{
    if (utf8.isEmpty())
        return 0;
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const char *begin = utf8.data();
    const char *end = begin + utf8.size();
    while (begin < end && space(*begin))
        ++begin;
    while (end > begin && space(end[-1]))
        --end;
    double x = 0;
    if (begin < end && end - begin < 64
        && std::all_of(begin, end, [](char c) { return uchar(c) < 0x80; })
        && parseReal(begin, end - begin, x))
        return x;
    return realText(QString::fromUtf8(utf8), field);
}

// Writes a value into its slot as the slot's encoding has it.
void encodeValue(const FieldSlot &fs, char *p, const QVariant &v)
{
    if (v.isNull())
        return;
    switch (fs.enc) {
    case Enc::Int8:
    case Enc::UInt8:
        *p = char(v.toInt());
        break;
    case Enc::Int16:
    case Enc::UInt16:
        store<quint16>(p, quint16(v.toInt()));
        break;
    case Enc::Int32:
        store<qint32>(p, v.toInt());
        break;
    case Enc::Real:
        storeDouble(p, v.toDouble());
        break;
    case Enc::DateTime:
        storeDouble(p, DaysFromDateTime(v.toDateTime()));
        break;
    case Enc::Flag:
        *p = v.toBool() ? 1 : 0;
        break;
    case Enc::Text:
        CopyToFixedFieldMax(p, cp932::fromUnicode(v.toString()), fs.width);
        break;
    case Enc::TextZ:
        CopyToFixedFieldMax(p, cp932::fromUnicode(v.toString()), fs.width - 1);
        break;
    case Enc::Int8Text:
        *p = char(integerText(v.toString(), fs.field));
        break;
    case Enc::Int16Text:
        store<quint16>(p, quint16(integerText(v.toString(), fs.field)));
        break;
    case Enc::Int32Text:
        store<qint32>(p, qint32(integerText(v.toString(), fs.field)));
        break;
    case Enc::RealText:
        storeDouble(p, realText(v.toString(), fs.field));
        break;
    case Enc::FirstChar: {
        const QByteArray b = cp932::fromUnicode(v.toString());
        *p = b.isEmpty() ? 0 : b[0];
        break;
    }
    }
}

// The same straight from the value the table gives, for the kinds of value the slots of
// its field take; any other goes as the variant of the value.
void encodeValue(const FieldSlot &fs, char *p, const TableValue &v)
{
    switch (v.kind) {
    case TableValue::Null:
        return;
    case TableValue::Variant:
        encodeValue(fs, p, *v.variant);
        return;
    case TableValue::Integer:
        if (v.integer < INT_MIN || v.integer > INT_MAX)
            break;
        switch (fs.enc) {
        case Enc::Int8:
        case Enc::UInt8:
            *p = char(v.integer);
            return;
        case Enc::Int16:
        case Enc::UInt16:
            store<quint16>(p, quint16(v.integer));
            return;
        case Enc::Int32:
            store<qint32>(p, qint32(v.integer));
            return;
        case Enc::Real:
            storeDouble(p, double(v.integer));
            return;
        default:
            break;
        }
        break;
    case TableValue::Real:
        if (fs.enc == Enc::Real) {
            storeDouble(p, v.real);
            return;
        }
        break;
    case TableValue::Days:
        if (fs.enc == Enc::DateTime) {
            storeDouble(p, DaysFromDateTime(DaysToDateTime(v.real)));
            return;
        }
        break;
    case TableValue::Flag:
        if (fs.enc == Enc::Flag) {
            *p = v.flag ? 1 : 0;
            return;
        }
        break;
    case TableValue::Text:
        switch (fs.enc) {
        case Enc::Text:
            cp932::fromUtf8(v.bytes(), p, fs.width);
            return;
        case Enc::TextZ:
            cp932::fromUtf8(v.bytes(), p, fs.width - 1);
            return;
        case Enc::FirstChar:
            cp932::fromUtf8(v.bytes(), p, 1);
            return;
        case Enc::Int8Text:
            *p = char(integerText(v.bytes(), fs.field));
            return;
        case Enc::Int16Text:
            store<quint16>(p, quint16(integerText(v.bytes(), fs.field)));
            return;
        case Enc::Int32Text:
            store<qint32>(p, qint32(integerText(v.bytes(), fs.field)));
            return;
        case Enc::RealText:
            storeDouble(p, realText(v.bytes(), fs.field));
            return;
        default:
            break;
        }
        break;
    case TableValue::Bytes:
        break;
    }
    encodeValue(fs, p, v.toVariant());
}

// What the writer asks of the values of rows besides their slots; a variant is asked as it
// is, without a copy.
int intOf(const TableValue &v)
{
    switch (v.kind) {
    case TableValue::Null:
        return 0;
    case TableValue::Integer:
        if (v.integer >= INT_MIN && v.integer <= INT_MAX)
            return int(v.integer);
        break;
    case TableValue::Variant:
        return v.variant->toInt();
    default:
        break;
    }
    return v.toVariant().toInt();
}

bool isNullValue(const TableValue &v)
{
    return v.kind == TableValue::Null || (v.kind == TableValue::Variant && v.variant->isNull());
}

bool isEmptyText(const TableValue &v)
{
    switch (v.kind) {
    case TableValue::Null:
    case TableValue::Text:
        return v.size == 0;
    case TableValue::Variant:
        return v.variant->toString().isEmpty();
    default:
        return v.toVariant().toString().isEmpty();
    }
}

QByteArray bytesOf(const TableValue &v)
{
    switch (v.kind) {
    case TableValue::Bytes:
        return QByteArray::fromRawData(v.data, v.size);
    case TableValue::Variant:
        return v.variant->toByteArray();
    default:
        return v.toVariant().toByteArray();
    }
}

// Writes an estimate as the work tables give its rows.
class Writer {
public:
    Writer(const TableEstimate &data, const EstimateFormat &format, const WriteOptions &options)
        : d_(data), f_(format), o_(options)
    { }

    QByteArray run();

private:
    char *newRecord(EstimateRecordType type)
    {
        const qsizetype at = out_.size();
        out_.append(f_.recordSize, '\0');
        char *rec = out_.data() + at;
        rec[0] = char(type);
        return rec;
    }
    TableRow cover() const;
    void encodeSlot(const RecordLayout &layout, int slot, const TableRow &row, char *rec);
    void writeLines();
    void writeLineUrl(const TableRow &a, const TableRow *b);
    void writeLevels();
    void writeGridColumns();
    void writeMemoPages();
    void writeChunks(const char *tag, QByteArrayView head, QByteArrayView data);
    void writeReportLayouts();

    const TableEstimate &d_;
    const EstimateFormat &f_;
    const WriteOptions &o_;
    QByteArray out_;
};

TableRow Writer::cover() const
{
    static const std::vector<TableValue> none(size_t(CoverSchema().size()));
    return d_.cover.size() > 0 ? d_.cover[0] : TableRow(CoverSchema(), none.data());
}

void Writer::encodeSlot(const RecordLayout &layout, int slot, const TableRow &row, char *rec)
{
    const QList<FieldSlot> &fields = layout.fields();
    for (int i = 0; i < fields.size(); ++i) {
        const FieldSlot &fs = fields[i];
        if ((fs.rules & BackupOnly) && o_.kind != WriteKind::Backup)
            continue;
        char *p = rec + fs.offset + slot * fs.width;
        QVariant other;
        switch (fs.dest) {
        case Dest::Row:
            encodeValue(fs, p, row.at(layout.column(i)));
            continue;
        case Dest::TreeHidden:
            other = d_.window.treeHidden;
            break;
        case Dest::LayoutKind:
            other = d_.window.layoutKind;
            break;
        case Dest::MemoCaption1:
            other = d_.window.memoCaption1;
            break;
        case Dest::MemoCaption2:
            other = d_.window.memoCaption2;
            break;
        case Dest::FormatVersion:
            other = f_.version;
            break;
        }
        encodeValue(fs, p, other);
    }
}

// Row order of a table: the indexes of rows sorted by the given key columns.
QList<int> keyOrder(const TableRows &rows, std::initializer_list<int> columns)
{
    QList<int> order(rows.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    auto less = [&](int a, int b) {
        for (int c : columns) {
            const int x = intOf(rows[a].at(c)), y = intOf(rows[b].at(c));
            if (x != y)
                return x < y;
        }
        return false;
    };
    if (!std::is_sorted(order.begin(), order.end(), less))
        std::stable_sort(order.begin(), order.end(), less);
    return order;
}

void Writer::writeLines()
{
    static const int kouCol = LineSchema().indexOf(u"fKouNo");
    static const int gyoCol = LineSchema().indexOf(u"fGyoNo");
    static const int hinCol = LineSchema().indexOf(u"fHinCD");
    static const int urlCol = LineSchema().indexOf(u"fURL");
    static const int imageCol = LineSchema().indexOf(u"fImage");

    int pending = -1; // the line whose link waits for a partner
    for (int i : keyOrder(d_.lines, {kouCol, gyoCol})) {
        const TableRow line = d_.lines[i];
        if (isEmptyText(line.at(hinCol)))
            continue;
        encodeSlot(f_.line, 0, line, newRecord(rtLine));
        const TableValue &image = line.at(imageCol);
        if (!isNullValue(image))
            writeChunks("jpg", {}, bytesOf(image));
        if (isEmptyText(line.at(urlCol)))
            continue;
        if (pending >= 0) {
            writeLineUrl(d_.lines[pending], &line);
            pending = -1;
        } else {
            pending = i;
        }
    }
    if (pending >= 0)
        writeLineUrl(d_.lines[pending], nullptr);
}

void Writer::writeLineUrl(const TableRow &a, const TableRow *b)
{
    static const int kouCol = LineSchema().indexOf(u"fKouNo");
    static const int gyoCol = LineSchema().indexOf(u"fGyoNo");
    static const int urlCol = LineSchema().indexOf(u"fURL");
    static const char kField[] = "fURL";
    char *rec = newRecord(rtLineUrl);
    int slot = 0;
    for (const TableRow *line : {&a, b}) {
        if (!line)
            break;
        TableValue entry[4] = {line->at(kouCol), line->at(gyoCol), {}, line->at(urlCol)};
        entry[2].kind = TableValue::Text;
        entry[2].size = qint32(std::strlen(kField));
        entry[2].data = kField;
        encodeSlot(f_.url, slot++, TableRow(LineUrlSchema(), entry), rec);
    }
}

void Writer::writeLevels()
{
    static const int kouCol = LevelSchema().indexOf(u"fKouNo");
    char *rec = nullptr;
    int slot = 0;
    for (int i : keyOrder(d_.levels, {kouCol})) {
        if (slot == 0)
            rec = newRecord(rtLevel);
        encodeSlot(f_.level, slot, d_.levels[i], rec);
        slot = (slot + 1) % f_.level.slotCount();
    }
}

void Writer::writeGridColumns()
{
    static const int kindCol = GridSchema().indexOf(u"fPHyo");
    static const int noCol = GridSchema().indexOf(u"fNo");
    char *rec = nullptr;
    int slot = 0;
    for (int i : keyOrder(d_.gridColumns, {kindCol, noCol})) {
        if (slot == 0)
            rec = newRecord(rtGridColumns);
        encodeSlot(f_.grid, slot, d_.gridColumns[i], rec);
        slot = (slot + 1) % f_.grid.slotCount();
    }
}

void Writer::writeMemoPages()
{
    const MemoLayout &m = f_.memo;
    for (int page : {0, 1}) {
        for (qsizetype i = 0; i < d_.memoPages.size(); ++i) {
            const TableRow row = d_.memoPages[i];
            if (intOf(row.at(1)) != page)
                continue;
            const QByteArray text = cp932::fromUnicode(row.at(2).toVariant().toString());
            // The cut may fall inside a double-byte character: the pieces are joined
            // again byte by byte.
            for (qsizetype at = 0; at < text.size(); at += m.pieceBytes) {
                char *rec = newRecord(rtMemo);
                if (m.pageOffset >= 0)
                    rec[m.pageOffset] = char(page);
                CopyToFixedFieldMax(rec + m.textOffset, QByteArrayView(text).sliced(at),
                                    m.pieceBytes);
            }
            break;
        }
    }
}

// Chunks of an object: the first payload begins with `head`, then the object's bytes
// follow on, 451 to a chunk; each chunk repeats the object's size.
void Writer::writeChunks(const char *tag, QByteArrayView head, QByteArrayView data)
{
    const ChunkLayout &c = f_.chunk;
    qsizetype at = 0;
    bool first = true;
    while (at < data.size()) {
        char *rec = newRecord(rtChunk);
        std::memcpy(rec + c.tagOffset, tag, std::strlen(tag));
        store<qint32>(rec + c.sizeOffset, qint32(data.size()));
        char *payload = rec + c.payloadOffset;
        qsizetype room = c.payloadBytes;
        if (first && !head.isEmpty()) {
            std::memcpy(payload, head.data(), size_t(head.size()));
            payload += head.size();
            room -= head.size();
        }
        first = false;
        const qsizetype n = std::min(room, data.size() - at);
        std::memcpy(payload, data.data() + at, size_t(n));
        at += n;
    }
}

void Writer::writeReportLayouts()
{
    if (o_.repDir.isEmpty())
        return;
    const QDir dir(o_.repDir);
    const TableRow cover = this->cover();
    for (int n = 1; n <= 10; ++n) {
        const QString name = cover.value(QStringLiteral("fPPat%1").arg(n)).toString();
        if (!cover.value(QStringLiteral("fPPatS%1").arg(n)).toBool() || name.isEmpty())
            continue;
        // A slot names a layout file of the layout folder, never a path elsewhere.
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
            || name == QLatin1String("..") || name == QLatin1String("."))
            continue;
        for (const QString &ext : f_.reportExtensions) {
            const QString path = dir.filePath(name + ext);
            if (!QFileInfo(path).isFile())
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw EstimateFileError(
                    QStringLiteral("ﾚﾎﾟｰﾄﾌｧｲﾙを開けません。\r\n") + file.errorString(), path);
            const QByteArray data = file.readAll();
            if (file.error() != QFileDevice::NoError)
                throw EstimateFileError(
                    QStringLiteral("ﾚﾎﾟｰﾄﾌｧｲﾙを読み込めません。\r\n") + file.errorString(), path);
            const QByteArray fileName = cp932::fromUnicode(QFileInfo(path).fileName());
            if (fileName.size() > 255)
                throw EstimateFileError(QStringLiteral("ﾚﾎﾟｰﾄﾌｧｲﾙの名前が長すぎます。"), path);
            writeChunks("rep", char(fileName.size()) + fileName, data);
            break;
        }
    }
}

QByteArray Writer::run()
{
    static const int imageCol = LineSchema().indexOf(u"fImage");
    qsizetype pictureBytes = 0;
    for (qsizetype i = 0; i < d_.lines.size(); ++i)
        pictureBytes += bytesOf(d_.lines[i].at(imageCol)).size();
    out_.reserve((8 + d_.lines.size() * 2 + d_.levels.size() / 3 + d_.gridColumns.size() / 17)
                     * f_.recordSize
                 + pictureBytes * f_.recordSize / f_.chunk.payloadBytes);

    const TableRow cover = this->cover();
    if (o_.kind != WriteKind::UndoSnapshot)
        encodeSlot(f_.header1, 0, cover, newRecord(rtHeader1));
    encodeSlot(f_.header2, 0, cover, newRecord(rtHeader2));
    encodeSlot(f_.header3, 0, cover, newRecord(rtHeader3));
    writeLines();
    writeLevels();
    if (o_.kind == WriteKind::UndoSnapshot)
        return out_;
    writeGridColumns();
    writeMemoPages();
    if (o_.kind == WriteKind::Saved)
        writeReportLayouts();
    return out_;
}

} // namespace

ReadResult ReadEstimateBytes(QByteArrayView bytes, const EstimateFormat &format,
                             const ReadOptions &options)
{
    return ReadEstimateBytes(bytes, format, options, nullptr);
}

ReadResult ReadEstimateBytes(QByteArrayView bytes, const EstimateFormat &format,
                             const ReadOptions &options, EstimateSink *sink)
{
    ReadResult r;
    if (bytes.size() < format.recordSize) {
        r.status = ReadResult::Empty;
        return r;
    }
    try {
        r.data = Reader(bytes, format, options, sink).run();
        r.status = ReadResult::Read;
    } catch (const Refusal &refusal) {
        r.status = ReadResult::Refused;
        r.message = refusal.message;
    }
    return r;
}

QByteArray WriteEstimateBytes(const EstimateData &data, const EstimateFormat &format,
                              const WriteOptions &options)
{
    TableEstimate rows;
    rows.cover.refer({&data.cover, 1});
    rows.lines.refer(data.lines);
    rows.levels.refer(data.levels);
    rows.memoPages.refer(data.memoPages);
    rows.gridColumns.refer(data.gridColumns);
    rows.window = data.window;
    return Writer(rows, format, options).run();
}

QByteArray WriteEstimateBytes(const TableEstimate &data, const EstimateFormat &format,
                              const WriteOptions &options)
{
    return Writer(data, format, options).run();
}

} // namespace zmio

// ---------------------------------------------------------------------------------------
// The work tables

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
                 EstimateWindowState *loaded)
{
    const FileBytes file(fileName);
    ReadResult r;
    {
        WorkTable cover(CoverSchema());
        Transaction reading(cover);
        TableSink sink(key);
        r = ReadEstimateBytes(file.bytes(), format, {key, fileName, ReadMode::EstimateFile}, &sink);
        if (r.status == ReadResult::Read) {
            appendRow(cover, fieldsOf(cover, CoverSchema()), r.data.cover);
            storeGridColumns(key, r.data);
            storeMemoPages(key, r.data);
            reading.Commit();
        }
    }
    switch (r.status) {
    case ReadResult::Empty:
        ui::alert(ui::Beep::Information, QStringLiteral("ｻﾞﾑﾘｵのﾌｧｲﾙではありません"),
                  ui::BoxKind::Warning, ui::Buttons::Yes);
        return 1;
    case ReadResult::Refused:
        ui::alert(ui::Beep::Information, r.message, ui::BoxKind::Warning);
        return 1;
    case ReadResult::Read:
        break;
    }
    refreshDataModule(key);
    if (loaded)
        *loaded = r.data.window;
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
            throw IoError(fileName,
                          fileName + QStringLiteral(" を読み込めません。\r\n")
                              + (r.status == ReadResult::Empty
                                     ? QStringLiteral("ｻﾞﾑﾘｵのﾌｧｲﾙではありません")
                                     : r.message));
        cover.Edit();
        for (const QString &name : coverFields)
            cover.FieldByName(name).SetValue(r.data.cover.value(name));
        cover.Post();
        restoring.Commit();
    }
    refreshDataModule(key);
}

void WriteFileSafely(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw IoError(fileName,
                      fileName + QStringLiteral(" に書き込めません。\r\n") + file.errorString());
}

} // namespace zmio
