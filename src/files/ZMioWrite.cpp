// The codec's writer: an estimate's rows encoded record by record by the format's layouts.
#include "files/ZMio.h"

#include "files/ZMioRecord.h"
#include "platform/db/Field.h"
#include "platform/text/Cp932.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <climits>
#include <cmath>

namespace zmio {

namespace {

using namespace record;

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
