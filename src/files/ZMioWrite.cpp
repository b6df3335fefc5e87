// The codec's writer: an estimate's rows encoded record by record by the format's layouts.
#include "files/ZMio.h"

#include "files/Zmio7.h"
#include "platform/sys/SystemErrors.h"

#include "files/ZMioFile.h"
#include "files/ZMioRecord.h"
#include "platform/db/Field.h"
#include "platform/text/Cp932.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <charconv>
#include <climits>
#include <cmath>
#include <functional>
#include <numeric>

namespace zmio {

namespace {

using namespace record;

// Converts a field kept as text into a number for an integer slot. An empty text counts as 0,
// blanks around the digits are trimmed, and anything else that is no integer throws with the
// field's name in the message. A text of blanks alone is not empty, so it throws too.
qint64 integerText(const QString &text, const char *field)
{
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    // The text is parsed as 64 bits so that a number too large for int is noticed here: 3000000000
    // parses well but lies above INT_MAX and throws.
    if (!ok || n < INT_MIN || n > INT_MAX)
        throw EstimateFileError(
            QStringLiteral("'%1' は整数ではありません (%2)。").arg(text, QLatin1String(field)));
    return n;
}

// The same of a text as the tables store it: a few digits at most, mostly.
qint64 integerText(QByteArrayView utf8, const char *field)
{
    // A leading minus is counted apart, so the limit below applies to digits only.
    const qsizetype sign = !utf8.isEmpty() && utf8[0] == '-' ? 1 : 0;
    const qsizetype digits = utf8.size() - sign;
    if (utf8.isEmpty())
        return 0;
    // Nine digits give at most 999999999, which fits an int, so this short way needs no range
    // check. Ten digits may pass 2147483647 and go the long way, as does a lone "-", which has no
    // digits.
    if (digits >= 1 && digits <= 9) {
        qint64 n = 0;
        qsizetype i = sign;
        for (; i < utf8.size() && utf8[i] >= '0' && utf8[i] <= '9'; ++i)
            n = n * 10 + (utf8[i] - '0');
        // Only a text read to its last byte is accepted. "-12" ends with n = 12 and gives -12;
        // "12a" stops at the letter and falls through to the other overload, which throws, while "
        // 12" falls through and is trimmed and accepted there.
        if (i == utf8.size())
            return sign ? -n : n;
    }
    return integerText(QString::fromUtf8(utf8), field);
}

// A plain decimal number of n ASCII characters (n > 0).
bool parseReal(const char *text, qsizetype n, double &x)
{
    // std::from_chars takes no leading plus, so it is stepped over. The caller must pass at least
    // one character, as text[0] is read unasked.
    const char *begin = text[0] == '+' ? text + 1 : text;
    const auto [end, error] = std::from_chars(begin, text + n, x);
    // The whole text must be used up: "1,5" stops at the comma and fails whatever the system's
    // locale is. The finite check is needed because from_chars also reads "inf" and "nan".
    return error == std::errc() && end == text + n && std::isfinite(x);
}

// Converts a field kept as text into a double, with the rules of integerText: empty gives 0,
// surrounding blanks are dropped, and other texts that are no number throw with the field's name.
double realText(const QString &text, const char *field)
{
    if (text.isEmpty())
        return 0;
    // The tables keep plain decimal numbers; anything else is no number.
    const QStringView t = QStringView(text).trimmed();
    // The characters are narrowed into a fixed buffer because from_chars works on char. At most 63
    // characters pass; the buffer gets no closing zero, since parseReal is told the length.
    char buf[64];
    bool ok = !t.isEmpty() && t.size() < qsizetype(sizeof buf);
    // The loop ends at the first character outside ASCII, so full-width digits are refused instead
    // of being cut to some other byte.
    for (qsizetype i = 0; ok && i < t.size(); ++i) {
        ok = t[i].unicode() < 0x80;
        buf[i] = char(t[i].unicode());
    }
    double x = 0;
    // The order of the tests matters: when ok is false the buffer may be empty or only partly
    // filled, and parseReal must not read it.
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
    // The same ASCII blanks that QString::trimmed drops: the space and the range from tab to
    // carriage return.
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const char *begin = utf8.data();
    const char *end = begin + utf8.size();
    while (begin < end && space(*begin))
        ++begin;
    while (end > begin && space(end[-1]))
        --end;
    double x = 0;
    // A failure here is not yet an error. The QString overload decides, so both accept the same
    // texts: it also trims blanks outside ASCII, such as the ideographic space, and it alone
    // builds the message.
    if (begin < end && end - begin < 64
        && std::all_of(begin, end, [](char c) { return uchar(c) < 0x80; })
        && parseReal(begin, end - begin, x))
        return x;
    return realText(QString::fromUtf8(utf8), field);
}

// Writes a value into its slot as the slot's encoding has it.
void encodeValue(const FieldSlot &fs, char *p, const QVariant &v)
{
    // A null value leaves the slot as it is. newRecord has cleared the record, so null ends up as
    // zero bytes.
    if (v.isNull())
        return;
    switch (fs.enc) {
    case Enc::Int8:
    // Signed and unsigned share a branch because only the low byte is stored: -1 and 255 both give
    // 0xFF. The 16-bit slots work alike.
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
        // The last byte of the slot is left out of the copy and keeps the zero newRecord put
        // there, so a slot 21 bytes wide takes up to 20 bytes of text.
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
        // Only the first byte of the converted text is stored; an empty text gives 0.
        const QByteArray b = cp932::fromUnicode(v.toString());
        *p = b.isEmpty() ? 0 : b[0];
        break;
    }
    case Enc::UInt8Text:
        *p = char(integerText(v.toString(), fs.field));
        break;
    case Enc::MbfSingle:
    case Enc::MbfSingleText:
    case Enc::MbfDouble:
    case Enc::MbfDoubleText:
        break; // the character-mode files are only read
    }
}

// The same straight from the value the table gives, for the kinds of value the slots of
// its field take; any other goes as the variant of the value.
void encodeValue(const FieldSlot &fs, char *p, const TableValue &v)
{
    // Inside this switch a return means the value is written. A break means the kind and the
    // encoding have no direct way, and the value goes through a QVariant in the last line.
    switch (v.kind) {
    case TableValue::Null:
        return;
    case TableValue::Variant:
        encodeValue(fs, p, *v.variant);
        return;
    case TableValue::Integer:
        // The casts below are meant for values of int range; a 64-bit number beyond it takes the
        // way through the variant.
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
            // The day count goes to a date and back instead of being stored as it is, so that it
            // passes DaysFromDateTime just as a date held in a variant does.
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
            // The conversion writes straight into the record, with the width as its limit, and so
            // spares a QString and a QByteArray for each text.
            cp932::fromUtf8(v.bytes(), p, fs.width);
            return;
        case Enc::TextZ:
            cp932::fromUtf8(v.bytes(), p, fs.width - 1);
            return;
        case Enc::FirstChar:
            cp932::fromUtf8(v.bytes(), p, 1);
            return;
        case Enc::Int8Text:
        case Enc::UInt8Text:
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
    // The way for the remaining pairs of kind and encoding, for instance an integer in a text
    // slot: slower, but it follows the QVariant conversions of the overload above.
    encodeValue(fs, p, v.toVariant());
}

// What the writer asks of the values of rows besides their slots; a variant is asked as it
// is, without a copy.
int intOf(const TableValue &v)
{
    // Used for keys, kinds and page numbers. A variant that cannot be converted counts as 0, as
    // QVariant::toInt has it, where integerText would throw.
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

// A null reaches the writer in two forms, as the kind Null or as a variant that is itself null;
// both must be asked.
bool isNullValue(const TableValue &v)
{
    return v.kind == TableValue::Null || (v.kind == TableValue::Variant && v.variant->isNull());
}

bool isEmptyText(const TableValue &v)
{
    switch (v.kind) {
    case TableValue::Null:
    // Null shares the test on the size with Text, so a Null value must carry the size 0 to count
    // as empty.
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
        // fromRawData makes no copy: the array points into the table's own bytes and must not be
        // used after the row's data is gone or changed. The callers here use it up at once.
        return QByteArray::fromRawData(v.data, v.size);
    case TableValue::Variant:
        return v.variant->toByteArray();
    default:
        return v.toVariant().toByteArray();
    }
}

// The number of a line code (fHinCD) as the line record stores it.
qint64 lineCode(const TableValue &v)
{
    // Both the choice of a level row and its limit of 999 rest on this number. A code that is text
    // but no integer throws through integerText, which stops the whole write.
    switch (v.kind) {
    case TableValue::Null:
        return 0;
    case TableValue::Text:
        return integerText(v.bytes(), "fHinCD");
    case TableValue::Integer:
        return v.integer;
    default:
        return integerText(v.toVariant().toString(), "fHinCD");
    }
}

// Writes an estimate as the work tables give its rows, handing the records to `out` a few
// dozen at a time: the file is never built in memory as a whole.
class Writer {
public:
    using Output = std::function<void(QByteArrayView records)>;

    // The data, the format and the options are kept as references and must outlive the writer. The
    // functions below build it as a temporary and run it in the same expression.
    Writer(const TableEstimate &data, const EstimateFormat &format, const WriteOptions &options,
           Output out)
        : d_(data), f_(format), o_(options), out_(std::move(out)),
          buffer_(size_t(kBufferRecords * format.recordSize))
    { }

    // To be called once per writer; it writes the records in file order and sends the last batch.
    void run();

private:
    static constexpr qsizetype kBufferRecords = 64;

    // A record is filled after it is handed out and complete when the next one is asked for.
    char *newRecord(int type)
    {
        // The 65th request sends the first 64 records out and starts again at the front of the
        // buffer. A pointer from an earlier call then points at bytes about to be overwritten, so
        // a record must not be touched after the next one is asked for.
        if (used_ == kBufferRecords)
            flush();
        char *rec = buffer_.data() + used_ * f_.recordSize;
        // The buffer is used again and again, so old bytes must go. The encoding counts on this:
        // null values, fields skipped by a rule, unused slots and the ends of texts are simply not
        // written and have to read as zero.
        std::memset(rec, 0, size_t(f_.recordSize));
        rec[0] = char(type);
        ++used_;
        return rec;
    }
    void flush()
    {
        // Nothing is handed out when no record waits, so a flush too many does no harm.
        if (used_ > 0)
            out_(QByteArrayView(buffer_.data(), used_ * f_.recordSize));
        used_ = 0;
    }
    TableRow cover() const;
    void encodeSlot(const RecordLayout &layout, int slot, const TableRow &row, char *rec);
    void writeLines();
    void writeLineUrl(const TableRow &a, const TableRow *b);
    void writeLevels();
    void writeGridColumns();
    void writeMemoPages();
    void writeChunks(const char *tag, QByteArrayView head, QByteArrayView data);
    void writeSlotList();
    void writeReportLayouts();

    void writeGridSlots(const QList<TableRow> &columns, int asKind);

    const TableEstimate &d_;
    const EstimateFormat &f_;
    const WriteOptions &o_;
    Output out_;
    // Sized once in the constructor and never grown, because newRecord gives out pointers into it.
    std::vector<char> buffer_;
    // Records taken from the buffer since the last flush, including the one still being filled.
    qsizetype used_ = 0;
    bool levelRow_ = false; // the line being written is a level row (code 999 or less)
};

TableRow Writer::cover() const
{
    // A missing cover is replaced by a row of default values, so the headers are still written,
    // with zeros for the cover's fields. The values are static because the row is built on a
    // pointer to them and is used after this method returns.
    static const std::vector<TableValue> none(size_t(CoverSchema().size()));
    return d_.cover.size() > 0 ? d_.cover[0] : TableRow(CoverSchema(), none.data());
}

// Fills one slot of a record with the fields of one row. Layouts with a single entry use slot 0;
// URL, level and grid records hold several entries and are filled by calling this with rising
// slots. The row must be of the schema the layout's columns were looked up in.
void Writer::encodeSlot(const RecordLayout &layout, int slot, const TableRow &row, char *rec)
{
    const QList<FieldSlot> &fields = layout.fields();
    for (int i = 0; i < fields.size(); ++i) {
        const FieldSlot &fs = fields[i];
        // A field passed over by any of the three rules leaves its bytes zero; the record keeps
        // its shape in each case.
        if ((fs.rules & BackupOnly) && o_.kind != WriteKind::Backup)
            continue;
        if ((fs.rules & ZeroOnLevelRow) && levelRow_)
            continue;
        if ((fs.rules & OnlyOnLevelRow) && !levelRow_)
            continue;
        // A field's values for all slots lie side by side, so the step from slot to slot is the
        // field's own width, not the length of an entry. With offset 4 and width 2, slot 3 is at 4
        // + 3 * 2 = 10.
        char *p = rec + fs.offset + slot * fs.width;
        QVariant other;
        switch (fs.dest) {
        case Dest::Row:
            encodeValue(fs, p, row.at(layout.column(i)));
            // Values the format does not know are replaced after encoding, by reading the slot
            // back, so the cap works for whichever encoding wrote it. With writeMax 3 and
            // writeOver 1, a 5 is stored as 1 and a 3 stays. A writeMax of 0 means no cap; a
            // capped field is read as one byte or as two.
            if (fs.writeMax != 0) {
                const int n = fs.width == 1 ? qint8(*p) : load<qint16>(p);
                if (n > fs.writeMax) {
                    if (fs.width == 1)
                        *p = char(fs.writeOver);
                    else
                        store<qint16>(p, fs.writeOver);
                }
            }
            // The value from the row is already in place; going on to the line after the switch
            // would encode the unset variant.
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
        // Reached only for the values that come from the window's state or the format instead of
        // the row.
        encodeValue(fs, p, other);
    }
}

// Row order of a table: the indexes of rows sorted by the given key columns.
QList<int> keyOrder(const TableRows &rows, std::initializer_list<int> columns)
{
    // The rows themselves are not moved; callers walk the table through these indexes. Keys (1,2),
    // (1,1), (0,5) give the order 2, 1, 0.
    QList<int> order(rows.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    auto less = [&](int a, int b) {
        // The first column that differs decides; later ones count only between rows equal so far.
        for (int c : columns) {
            const int x = intOf(rows[a].at(c)), y = intOf(rows[b].at(c));
            if (x != y)
                return x < y;
        }
        return false;
    };
    // Rows already in order cost one pass and no sort. The sort is stable, so rows with equal keys
    // keep the order of the table.
    if (!std::is_sorted(order.begin(), order.end(), less))
        std::stable_sort(order.begin(), order.end(), less);
    return order;
}

// Writes the lines by fKouNo and fGyoNo. Each line's record is followed by the chunks of its
// picture; links are gathered two to a record, and such a record comes after the second of its
// lines.
void Writer::writeLines()
{
    static const int kouCol = LineSchema().indexOf(u"fKouNo");
    static const int gyoCol = LineSchema().indexOf(u"fGyoNo");
    static const int hinCol = LineSchema().indexOf(u"fHinCD");
    static const int urlCol = LineSchema().indexOf(u"fURL");
    static const int imageCol = LineSchema().indexOf(u"fImage");
    static const int kindCol = LineSchema().indexOf(u"fGyoKu");

    // A line's record depends on the line alone where every slot takes a field of the line;
    // then the records the rows keep serve again, by write kind where a slot is for backups
    // alone.
    bool keptLines = true;
    bool byKind = false;
    for (const FieldSlot &fs : f_.line.fields()) {
        // One slot filled from the window or the format is enough to give up keeping records,
        // since such a value can change while the line stays the same.
        keptLines = keptLines && fs.dest == Dest::Row;
        byKind = byKind || (fs.rules & BackupOnly);
    }
    // With no slot for backups alone the bytes are the same for each write kind, so -1 lets all
    // kinds share one kept record.
    const int keptKind = byKind ? int(o_.kind) : -1;
    int pending = -1; // the line whose link waits for a partner
    for (int i : keyOrder(d_.lines, {kouCol, gyoCol})) {
        const TableRow line = d_.lines[i];
        // A line without a code, or of a kind the format does not take, is left out with its
        // picture and its link. EstimateLosses makes the same two tests to foretell what is lost;
        // change both together.
        if (isEmptyText(line.at(hinCol)) || !f_.keepsLineKind(intOf(line.at(kindCol))))
            continue;
        // Has to be set before encodeSlot, which reads it for the level row rules. Code 999 still
        // makes a level row, 1000 an ordinary line.
        levelRow_ = lineCode(line.at(hinCol)) <= 999;
        char *rec = newRecord(rtLine);
        QByteArray *kept = keptLines ? d_.lines.keptRecord(i, &f_.line, keptKind) : nullptr;
        // A kept record serves only if it has the full record size; an entry not filled yet fails
        // this test and the line is encoded.
        if (kept && kept->size() == f_.recordSize) {
            std::memcpy(rec, kept->constData(), size_t(f_.recordSize));
        } else {
            encodeSlot(f_.line, 0, line, rec);
            // This constructor copies the bytes, which is needed because rec lies in the buffer
            // that later records overwrite.
            if (kept)
                *kept = QByteArray(rec, f_.recordSize);
        }
        // encodeSlot is also used for the link, level and grid records that follow; a flag left
        // set would make it apply the level row rules to them.
        levelRow_ = false;
        const TableValue &image = line.at(imageCol);
        // The chunks ask for new records, so the line's own record must be complete by here. A
        // picture of no bytes writes no chunk.
        if (!isNullValue(image) && f_.keepsChunks())
            writeChunks("jpg", {}, bytesOf(image));
        if (isEmptyText(line.at(urlCol)) || !f_.keepsLinks())
            continue;
        if (pending >= 0) {
            writeLineUrl(d_.lines[pending], &line);
            pending = -1;
        } else {
            pending = i;
        }
    }
    // An odd number of links leaves one without a partner; its record has an empty second slot.
    if (pending >= 0)
        writeLineUrl(d_.lines[pending], nullptr);
}

// Writes one link record for a line and, where b is given, a second one. The layout must offer at
// least two slots.
void Writer::writeLineUrl(const TableRow &a, const TableRow *b)
{
    static const int kouCol = LineSchema().indexOf(u"fKouNo");
    static const int gyoCol = LineSchema().indexOf(u"fGyoNo");
    static const int urlCol = LineSchema().indexOf(u"fURL");
    static const char kField[] = "fURL";
    char *rec = newRecord(f_.lineUrlType);
    int slot = 0;
    for (const TableRow *line : {&a, b}) {
        if (!line)
            break;
        // The values stand in the column order of LineUrlSchema: the line's two numbers, the name
        // of the field, the link. Changing that schema means changing this array.
        TableValue entry[4] = {line->at(kouCol), line->at(gyoCol), {}, line->at(urlCol)};
        // The field name is the same for each link and is given as a text value that points at the
        // static kField, four bytes without the closing zero.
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
        const int kouNo = intOf(d_.levels[i].at(kouCol));
        // The check comes before the record is asked for, but records written earlier may already
        // have gone to the output. A caller must therefore drop the output when this throws.
        // EstimateLosses makes the same check ahead of a write.
        if (kouNo > f_.maxLevelNumber)
            throw EstimateFileError(
                QStringLiteral("工事項目の番号 %1 はこの形式では保存できません (%2 まで)。")
                    .arg(kouNo)
                    .arg(f_.maxLevelNumber));
        // A record is begun only when an entry needs it, so a table without levels writes none.
        if (slot == 0)
            rec = newRecord(rtLevel);
        encodeSlot(f_.level, slot, d_.levels[i], rec);
        // Goes back to 0 when the record is full. With 4 slots, 6 levels take two records, and the
        // last two slots of the second stay zero.
        slot = (slot + 1) % f_.level.slotCount();
    }
}

void Writer::writeGridColumns()
{
    static const int kindCol = GridSchema().indexOf(u"fPHyo");
    static const int noCol = GridSchema().indexOf(u"fNo");
    static const int nameCol = GridSchema().indexOf(u"fFldName");
    // The columns come either from the window's grid or from the grid table, depending on the
    // format. Both ways filter by keepsColumn, where an unset filter lets each column through.
    if (f_.gridFromWindow) {
        // The columns the window's grid shows, as rows of the grid table.
        TableRows shown(GridSchema());
        // A window that gives no column list is allowed; then no grid record is written.
        if (d_.window.lineGridColumns) {
            for (const LineGridColumn &c : *d_.window.lineGridColumns)
                shown.append(GridRowOf(c));
        }
        QList<TableRow> columns;
        for (qsizetype i = 0; i < shown.size(); ++i)
            if (!f_.keepsColumn || f_.keepsColumn(shown[i].at(nameCol).toVariant().toString()))
                columns << shown[i];
        writeGridSlots(columns, 0);
        return;
    }
    QList<TableRow> columns;
    for (int i : keyOrder(d_.gridColumns, {kindCol, noCol})) {
        const TableRow column = d_.gridColumns[i];
        // Leaving the loop is right only because the rows come sorted by kind first: after one
        // kind above the limit none at or below it follows. A gridMaxKind of 0 means no limit.
        if (f_.gridMaxKind > 0 && intOf(column.at(kindCol)) > f_.gridMaxKind)
            break;
        if (!f_.keepsColumn || f_.keepsColumn(column.at(nameCol).toVariant().toString()))
            columns << column;
    }
    writeGridSlots(columns, 0);
    // Some formats keep a layout again under another kind, in records of its own.
    const GridKindCopy &copy = f_.gridKindCopy;
    // The copy is made only if the format names a cover field and the cover's text in it equals
    // the value set for it.
    if (copy.coverField
        && cover().value(QString::fromLatin1(copy.coverField)).toString()
            == QLatin1String(copy.value)) {
        QList<TableRow> again;
        for (const TableRow &column : columns)
            if (intOf(column.at(kindCol)) == copy.fromKind)
                again << column;
        // Each call starts with slot 0, so the copied columns begin a record of their own even if
        // the last one has room left.
        writeGridSlots(again, copy.asKind);
    }
}

// The columns, seventeen to a record; asKind other than 0 is written as their kind.
void Writer::writeGridSlots(const QList<TableRow> &columns, int asKind)
{
    static const int kindCol = GridSchema().indexOf(u"fPHyo");
    std::vector<TableValue> values(size_t(GridSchema().size()));
    char *rec = nullptr;
    int slot = 0;
    for (const TableRow &column : columns) {
        if (slot == 0)
            rec = newRecord(rtGridColumns);
        // The rows of the table must stay as they are, so the column's values are copied to a
        // scratch row and only the kind is changed there. The scratch row is filled anew for each
        // column.
        if (asKind != 0) {
            for (int c = 0; c < GridSchema().size(); ++c)
                values[size_t(c)] = column.at(c);
            // Reset first, so that nothing of the copied value, such as its size or pointer, stays
            // beside the new integer.
            values[size_t(kindCol)] = TableValue {};
            values[size_t(kindCol)].kind = TableValue::Integer;
            values[size_t(kindCol)].integer = asKind;
            encodeSlot(f_.grid, slot, TableRow(GridSchema(), values.data()), rec);
        } else {
            encodeSlot(f_.grid, slot, column, rec);
        }
        slot = (slot + 1) % f_.grid.slotCount();
    }
}

void Writer::writeMemoPages()
{
    const MemoLayout &m = f_.memo;
    // Without a page byte a file holds page 0 only.
    for (int page = 0; page < (m.pageOffset < 0 ? 1 : 2); ++page) {
        // The table is searched once per page, so page 0 is written before page 1 whatever the
        // order of the rows. Column 1 of a row is the page number, column 2 the text.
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
                // The view holds all that is left of the text and the limit cuts it to one piece.
                // With pieces of 400 bytes, a text of 1000 takes three records of 400, 400 and 200
                // bytes; an empty text takes none.
                CopyToFixedFieldMax(rec + m.textOffset, QByteArrayView(text).sliced(at),
                                    m.pieceBytes);
            }
            // Only the first row found for a page is written; a second row with the same page
            // number is passed over.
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
    // An object without bytes writes no chunk at all, and then its head is not written either.
    while (at < data.size()) {
        char *rec = newRecord(f_.chunkType);
        std::memcpy(rec + c.tagOffset, tag, std::strlen(tag));
        // The size counts the object's bytes without the head. It is what tells the end of the
        // data from the zeros that fill up the last payload.
        store<qint32>(rec + c.sizeOffset, qint32(data.size()));
        char *payload = rec + c.payloadOffset;
        qsizetype room = c.payloadBytes;
        // The head goes into the first chunk only and must fit its payload, as no check is made
        // here. The callers pass either none or at most 256 bytes: a length byte and a name of up
        // to 255.
        if (first && !head.isEmpty()) {
            std::memcpy(payload, head.data(), size_t(head.size()));
            payload += head.size();
            room -= head.size();
        }
        first = false;
        // With a payload of 451 bytes, a head of 11 and an object of 1000, the chunks carry 440,
        // 451 and 109 bytes of the object.
        const qsizetype n = std::min(room, data.size() - at);
        std::memcpy(payload, data.data() + at, size_t(n));
        at += n;
    }
}

// The cover's report slots in use, "001" + layout name + CR LF each, as one text ending
// in a zero byte; an entry that would not fit with the zero into a chunk's payload starts
// the next chunk.
void Writer::writeSlotList()
{
    const ChunkLayout &c = f_.chunk;
    const TableRow cover = this->cover();
    QByteArray text;
    // Sends the text gathered so far as one chunk and empties it. The closing zero is not copied:
    // it is the cleared byte after the text, so the text must stay at least one byte shorter than
    // the payload. No size is stored in these chunks.
    auto writeText = [&] {
        char *rec = newRecord(f_.chunkType);
        std::memcpy(rec + c.tagOffset, "ren", 3);
        std::memcpy(rec + c.payloadOffset, text.constData(), size_t(text.size()));
        text.clear();
    };
    for (int n = 1; n <= 10; ++n) {
        const QByteArray name
            = cp932::fromUnicode(cover.value(QStringLiteral("fPPat%1").arg(n)).toString());
        // A slot counts as in use only if its flag is set and its name is not empty;
        // writeReportLayouts asks the same.
        if (!cover.value(QStringLiteral("fPPatS%1").arg(n)).toBool() || name.isEmpty())
            continue;
        // Slot 7 gives "007", the name and the line end. The number stands in the entry because
        // unused slots are left out.
        const QByteArray entry = QByteArray::number(n).rightJustified(3, '0') + name + "\r\n";
        // The 1 is for the closing zero. With a payload of 451 bytes, a text of 440 still takes an
        // entry of 10, while one of 11 would make 452 and starts a new chunk.
        if (!text.isEmpty() && text.size() + entry.size() + 1 > c.payloadBytes)
            writeText();
        // A single entry too long for a payload is cut, also leaving room for the zero. By here
        // the text is either empty or has room for the entry, so writeText never copies past the
        // payload.
        text += entry.left(c.payloadBytes - 1);
    }
    if (!text.isEmpty())
        writeText();
}

// Puts the report layouts of the cover into the estimate: first the list of the slots in use, if
// the format has one, then the layout files themselves as "rep" chunks.
void Writer::writeReportLayouts()
{
    if (!f_.keepsChunks())
        return;
    if (f_.reportSlotList)
        writeSlotList();
    // Without a layout folder the files are left out, but the slot list above has been written all
    // the same.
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
        // The extensions are tried in the format's order and the first file found is taken; the
        // others are not looked at.
        for (const QString &ext : f_.reportExtensions) {
            const QString path = dir.filePath(name + ext);
            // A layout that is not there is passed over without a word, while one that exists but
            // cannot be read stops the write with an error.
            if (!QFileInfo(path).isFile())
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw EstimateFileError(
                    QStringLiteral("ﾚﾎﾟｰﾄﾌｧｲﾙを開けません。\r\n") + syserr::fileText(file), path);
            const QByteArray data = file.readAll();
            // readAll returns what it got and does not report a failure itself, so the file's
            // error state is asked; otherwise a layout cut short would be stored as if complete.
            if (file.error() != QFileDevice::NoError)
                throw EstimateFileError(QStringLiteral("ﾚﾎﾟｰﾄﾌｧｲﾙを読み込めません。\r\n")
                                            + syserr::fileText(file),
                                        path);
            const QByteArray fileName = cp932::fromUnicode(QFileInfo(path).fileName());
            // The name's length is stored in a single byte, counted after the conversion to CP932,
            // where a character may take two bytes.
            if (fileName.size() > 255)
                throw EstimateFileError(QStringLiteral("ﾚﾎﾟｰﾄﾌｧｲﾙの名前が長すぎます。"), path);
            // The head is the length byte followed by the name, so a name of 5 bytes makes a head
            // of 6.
            writeChunks("rep", char(fileName.size()) + fileName, data);
            break;
        }
    }
}

// Sets the order of the records in the file: headers, lines, levels, grid columns, memo pages,
// report layouts. An undo snapshot goes without the first header and all that follows the levels;
// the layouts are written for a saved file only.
void Writer::run()
{
    const TableRow cover = this->cover();
    if (o_.kind != WriteKind::UndoSnapshot)
        encodeSlot(f_.header1, 0, cover, newRecord(rtHeader1));
    encodeSlot(f_.header2, 0, cover, newRecord(rtHeader2));
    encodeSlot(f_.header3, 0, cover, newRecord(rtHeader3));
    writeLines();
    writeLevels();
    if (o_.kind != WriteKind::UndoSnapshot) {
        writeGridColumns();
        writeMemoPages();
        if (o_.kind == WriteKind::Saved)
            writeReportLayouts();
    }
    // Sends the records still in the buffer. Nothing else does this at the end, so without it up
    // to 64 records would be missing.
    flush();
}

} // namespace

QByteArray WriteEstimateBytes(const EstimateData &data, const EstimateFormat &format,
                              const WriteOptions &options)
{
    TableEstimate rows;
    // The rows are set up to refer to the caller's data, which stays alive for the whole call. The
    // single cover is passed as a table of one row.
    rows.cover.refer({&data.cover, 1});
    rows.lines.refer(data.lines);
    rows.levels.refer(data.levels);
    rows.memoPages.refer(data.memoPages);
    rows.gridColumns.refer(data.gridColumns);
    rows.window = data.window;
    return WriteEstimateBytes(rows, format, options);
}

QByteArray WriteEstimateBytes(const TableEstimate &data, const EstimateFormat &format,
                              const WriteOptions &options)
{
    QByteArray bytes;
    // The batches are joined in memory here, so this way suits callers that need the whole
    // estimate as one block.
    Writer(data, format, options, [&](QByteArrayView records) { bytes.append(records); }).run();
    return bytes;
}

// Gives the batches to the caller's function. The view it receives points into the writer's buffer
// and is overwritten afterwards, so what is needed longer has to be copied during the call. If the
// writer throws, batches already handed over are incomplete.
void WriteEstimateRecords(const TableEstimate &data, const EstimateFormat &format,
                          const WriteOptions &options,
                          const std::function<void(QByteArrayView records)> &out)
{
    Writer(data, format, options, out).run();
}

void WriteEstimateFile(const QString &fileName, const TableEstimate &data,
                       const EstimateFormat &format, const WriteOptions &options)
{
    // replace() is reached only when the work file has been written and finished without an
    // exception; an error while writing leaves this step undone.
    WriteEstimateWorkFile(fileName, data, format, options)->replace();
}

std::unique_ptr<filewrite::WorkFile> WriteEstimateWorkFile(const QString &fileName,
                                                           const TableEstimate &data,
                                                           const EstimateFormat &format,
                                                           const WriteOptions &options)
{
    // An undo snapshot is the session's scratch: the work tables are emptied at every start
    // and the snapshots deleted at the close, so after a crash nothing reads it.
    // A whole estimate that another user's killed save left under a work name of the file is
    // that user's latest work, which their next start offers: it stays.
    const auto keepLeft = [&format](const QString &workPath) {
        // A leftover that cannot be opened or does not read as a whole estimate of this format is
        // not claimed for keeping.
        QFile left(workPath);
        return left.open(QIODevice::ReadOnly) && ReadsAsWholeEstimate(left.readAll(), format);
    };
    // The write kind decides two things: all but undo snapshots are flushed to disk, and only a
    // saved file passes the test for leftovers; the other kinds pass an empty function.
    SafeFileWriter file(
        fileName,
        options.kind == WriteKind::UndoSnapshot ? filewrite::Flush::None : filewrite::Flush::ToDisk,
        options.kind == WriteKind::Saved ? filewrite::KeepLeft(keepLeft) : filewrite::KeepLeft());
    // An exception from the writer leaves this function before finish(), so the caller never gets
    // a work file with only part of the records.
    Writer(data, format, options, [&](QByteArrayView records) { file.write(records); }).run();
    return file.finish();
}

// ---------------------------------------------------------------------------------------
// Writing a format that holds less than the work tables

namespace {

// Captions of the fields a format can lose, as the user knows them.
QString captionOf(const RowSchema &schema, const QString &field)
{
    // A field without an entry in its table is shown under its own name, so a field added to a
    // layout still appears in the messages, only less readable.
    static const QHash<QString, QString> cover {
        {"fKinHa", "金額の端数処理"}, {"fTaniPer", "単位が％の行の計算"},
        {"fGrpCD", "グループコード"}, {"fGrpMei", "グループ名"},
        {"fYusen", "優先設定"},       {"fTanKu", "単価の基準"},
        {"fZenSei", "前回請求額"},    {"fNyukin", "入金額"},
        {"fCrDate", "作成日"},        {"fEdDate", "更新日"},
        {"fPrDate", "印刷日"},        {"fNyuKu", "入金の入力方法"},
        {"fJyo5", "条件５"},          {"fJyo6", "条件６"},
        {"fGaiyo", "概要"},           {"fHarai", "支払条件"},
        {"fTAdd1", "住所１"},         {"fTAdd2", "住所２"},
        {"fTTel1", "電話番号"},       {"fTTel2", "電話番号２"},
        {"fTYubin", "郵便番号"},      {"fZSyori", "消費税の処理"}};
    static const QHash<QString, QString> lines {{"fHinban", "品番"},
                                                {"fMei", "名称"},
                                                {"fBikou2", "備考２"},
                                                {"fKaMei0", "歩掛名称"},
                                                {"fKaMei1", "ﾏｽﾀ歩掛名称１"},
                                                {"fKaMei2", "ﾏｽﾀ歩掛名称２"},
                                                {"fKaMei3", "ﾏｽﾀ歩掛名称３"},
                                                {"fKaMei4", "ﾏｽﾀ歩掛名称４"},
                                                {"fKaMei5", "ﾏｽﾀ歩掛名称５"},
                                                {"fExpCD1", "外部ｺｰﾄﾞ1"},
                                                {"fExpCD2", "外部ｺｰﾄﾞ2"},
                                                {"fTeiTan", "定価"},
                                                {"fTeiKin", "定価金額"},
                                                {"fRouTan", "労務単価"},
                                                {"fRouGen", "労務原価"},
                                                {"fEKei3", "その他３"},
                                                {"fEGen3", "その他３原価"},
                                                {"fEKei4", "その他４"},
                                                {"fEGen4", "その他４原価"},
                                                {"fHinSu", "品名数量"},
                                                {"fSouTan", "税込単価"},
                                                {"fSouKin", "税込金額"},
                                                {"fDate", "日付"},
                                                {"fMKake3", "ﾏｽﾀ歩掛3"},
                                                {"fMKake4", "ﾏｽﾀ歩掛4"},
                                                {"fMKake5", "ﾏｽﾀ歩掛5"},
                                                {"fTiiki", "単価地域名"},
                                                {"fHokyu", "補給率"},
                                                {"fMasTan", "ﾏｽﾀ単価"},
                                                {"fMasGen", "ﾏｽﾀ原価"},
                                                {"fMKake1", "ﾏｽﾀ歩掛1"},
                                                {"fMKake2", "ﾏｽﾀ歩掛2"},
                                                {"fKake1", "歩区"},
                                                {"fURL", "URL"},
                                                {"fImage", "画像"},
                                                {"fFSiki1", "複合単価式(単価)"},
                                                {"fFSiki2", "複合単価式(原価)"},
                                                {"fFTanCD", "複合単価ｺｰﾄﾞ"}};
    static const QHash<QString, QString> levels {{"fPrtFlg", "印刷の設定"},
                                                 {"fRouTan", "労務単価"},
                                                 {"fRouGen", "労務原価"},
                                                 {"fLayout", "ページの設定"}};
    // This prefix has to be tested before the shorter one, which fits it too. "fPPatS3" gives the
    // number 3 from position 6, "fPPat10" the number 10 from position 5.
    if (field.startsWith(QLatin1String("fPPatS")))
        return QStringLiteral("帳票%1のﾌｧｲﾙ保存").arg(field.mid(6));
    if (field.startsWith(QLatin1String("fPPat")))
        return QStringLiteral("帳票%1").arg(field.mid(5));
    // Schemas are told apart by address, which works because the schema functions return the same
    // object each time. Any schema but those of the cover and the levels gets the captions of the
    // lines.
    const QHash<QString, QString> &map = &schema == &CoverSchema() ? cover
        : &schema == &LevelSchema()                                ? levels
                                                                   : lines;
    return map.value(field, field);
}

// Totals that opening a file computes again from its lines: no loss when a format lacks
// them.
bool isDerivedTotal(const RowSchema &schema, const QString &field)
{
    static const QSet<QString> cover {"fKin",    "fGenka",  "fZai",    "fZGen",   "fRKin",
                                      "fRGen",   "fKKin",   "fKGen",   "fTa0Kin", "fTa0Gen",
                                      "fTa1Kin", "fTa1Gen", "fTa2Kin", "fTa2Gen", "fTa3Kin",
                                      "fTa3Gen", "fTa4Kin", "fTa4Gen", "fZei",    "fBuKin",
                                      "fBuGen",  "fSouKin", "fTeiKin", "fBuKin2", "fBuGen2"};
    if (&schema == &CoverSchema())
        return cover.contains(field);
    // Goes by the prefix alone: a new level field whose name begins with fT would count as a total
    // and never be reported as lost.
    if (&schema == &LevelSchema())
        return field.startsWith(QLatin1String("fT")); // the level's totals
    return field == QLatin1String("fBuKin") || field == QLatin1String("fBuGen");
}

// Whether the user sees something in the value: a text, a number other than 0, a set
// flag, a date, a picture.
bool holdsSomething(const TableValue &v)
{
    switch (v.kind) {
    case TableValue::Null:
        return false;
    case TableValue::Integer:
        return v.integer != 0;
    case TableValue::Real:
        return v.real != 0;
    // Any date counts, whatever its day number, 0 included.
    case TableValue::Days:
        return true;
    case TableValue::Flag:
        return v.flag;
    case TableValue::Text:
    case TableValue::Bytes:
        return v.size > 0;
    case TableValue::Variant:
        break;
    }
    // What is left is a variant, which is judged by the type it holds with the same rules as
    // above.
    const QVariant &x = *v.variant;
    if (x.isNull())
        return false;
    switch (x.typeId()) {
    case QMetaType::Bool:
        return x.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        // Going through double is fine for the integers too, since no integer other than 0 becomes
        // 0 by it.
        return x.toDouble() != 0;
    case QMetaType::QDateTime:
        return x.toDateTime().isValid();
    case QMetaType::QByteArray:
        return !x.toByteArray().isEmpty();
    default:
        return !x.toString().isEmpty();
    }
}

// The row fields of the layouts.
QSet<QString> rowFields(std::initializer_list<const RecordLayout *> layouts)
{
    // A set, so a field that stands in several layouts counts once. Fields filled from the window
    // or the format are left out, as no table holds them.
    QSet<QString> fields;
    for (const RecordLayout *l : layouts)
        for (const FieldSlot &f : l->fields())
            if (f.dest == Dest::Row)
                fields.insert(QString::fromLatin1(f.field));
    return fields;
}

// Slot widths of the row fields of the layouts.
QHash<QString, int> textWidths(std::initializer_list<const RecordLayout *> layouts)
{
    // Widths are bytes of the record, not characters. Where a field stands in several layouts, the
    // last one counts.
    QHash<QString, int> widths;
    for (const RecordLayout *l : layouts)
        for (const FieldSlot &f : l->fields())
            if (f.dest == Dest::Row && (f.enc == Enc::Text || f.enc == Enc::TextZ))
                widths.insert(QString::fromLatin1(f.field), f.width);
    return widths;
}

// Losses of the rows of one table: fields the format lacks that hold something, texts
// longer than the format's slots, values written as others.
void rowLosses(const TableRows &rows, const QList<int> &written,
               std::initializer_list<const RecordLayout *> current,
               std::initializer_list<const RecordLayout *> format, const QString &what,
               QStringList &losses)
{
    const RowSchema &schema = rows.schema();
    const QSet<QString> kept = rowFields(format);
    QStringList dropped;
    // Looks for fields the fuller layouts have and the format has not. The derived totals are
    // passed over, and one written row that holds something is enough to report a field.
    for (const QString &field : rowFields(current)) {
        if (kept.contains(field) || isDerivedTotal(schema, field))
            continue;
        const int c = schema.indexOf(field);
        for (int i : written) {
            if (holdsSomething(rows[i].at(c))) {
                dropped << field;
                break;
            }
        }
    }
    // In the order of the table's fields.
    std::sort(dropped.begin(), dropped.end(), [&](const QString &a, const QString &b) {
        return schema.indexOf(a) < schema.indexOf(b);
    });
    if (!dropped.isEmpty()) {
        QStringList captions;
        for (const QString &f : dropped)
            captions << captionOf(schema, f);
        losses << QStringLiteral("%1の次の項目は保存されません: %2")
                      .arg(what, captions.join(QStringLiteral("、")));
    }
    const QHash<QString, int> wide = textWidths(current);
    const QHash<QString, int> narrow = textWidths(format);
    for (auto it = narrow.cbegin(); it != narrow.cend(); ++it) {
        // Only slots narrower than the current ones can cut a text that fitted before. A field
        // missing from the current layouts has the width 0 here and is passed over as well.
        if (it.value() >= wide.value(it.key()))
            continue;
        const int c = schema.indexOf(it.key());
        int cut = 0;
        // The length is taken after the conversion to CP932, as the slot holds bytes: twelve kanji
        // make 24 bytes and are cut by a slot of 20.
        for (int i : written)
            if (cp932::fromUnicode(rows[i].at(c).toVariant().toString()).size() > it.value())
                ++cut;
        if (cut > 0)
            losses << QStringLiteral("%1の%2は%3ﾊﾞｲﾄまでに切り詰められます (%4 件)。")
                          .arg(what, captionOf(schema, it.key()))
                          .arg(it.value())
                          .arg(cut);
    }
    for (const RecordLayout *l : format) {
        for (int i = 0; i < l->fields().size(); ++i) {
            const FieldSlot &f = l->fields()[i];
            // The same cap that encodeSlot applies when writing; fields without one need no look
            // at the rows.
            if (f.writeMax == 0 || f.dest != Dest::Row)
                continue;
            for (int r : written) {
                const int n = rows[r].at(l->column(i)).toVariant().toInt();
                if (n > f.writeMax) {
                    losses << QStringLiteral("%1の%2「%3」は「%4」として保存されます。")
                                  .arg(what, captionOf(schema, QString::fromLatin1(f.field)))
                                  .arg(n)
                                  .arg(f.writeOver);
                    // One message per field is enough, so it names the first value found above the
                    // cap and not the others.
                    break;
                }
            }
        }
    }
}

QList<int> allRows(const TableRows &rows)
{
    QList<int> all(rows.size());
    std::iota(all.begin(), all.end(), 0);
    return all;
}

} // namespace

// Tells ahead of a write what the format would leave out, cut or change, as messages for the user;
// an empty list means no loss was found. The layouts of Zk7Format serve as the full set to compare
// with. It must follow the writer's own rules, so a change to what Writer skips belongs here too.
QStringList EstimateLosses(const TableEstimate &d, const EstimateFormat &format)
{
    const EstimateFormat &zk7 = Zk7Format();
    static const int levelNoCol = LevelSchema().indexOf(u"fKouNo");
    for (qsizetype i = 0; i < d.levels.size(); ++i) {
        const int kouNo = intOf(d.levels[i].at(levelNoCol));
        // No mere loss but a reason why the estimate cannot be saved in this format, so it throws
        // before any losses are gathered, as writeLevels would.
        if (kouNo > format.maxLevelNumber)
            throw EstimateFileError(
                QStringLiteral("工事項目の番号 %1 はこの形式では保存できません (%2 まで)。")
                    .arg(kouNo)
                    .arg(format.maxLevelNumber));
    }
    QStringList losses;
    rowLosses(d.cover, allRows(d.cover), {&zk7.header1, &zk7.header2, &zk7.header3},
              {&format.header1, &format.header2, &format.header3}, QStringLiteral("表紙"), losses);
    // Asks whether one of the three header layouts has a slot for a value of the window.
    auto windowKept = [&](Dest dest) {
        for (const RecordLayout *l : {&format.header1, &format.header2, &format.header3})
            for (const FieldSlot &f : l->fields())
                if (f.dest == dest)
                    return true;
        return false;
    };
    // A caption is reported only if it has text and the format has no slot for it; one message
    // covers both captions.
    if ((!d.window.memoCaption1.isEmpty() && !windowKept(Dest::MemoCaption1))
        || (!d.window.memoCaption2.isEmpty() && !windowKept(Dest::MemoCaption2)))
        losses << QStringLiteral("メモの見出しは保存されません。");

    static const int hinCol = LineSchema().indexOf(u"fHinCD");
    static const int kindCol = LineSchema().indexOf(u"fGyoKu");
    static const int urlCol = LineSchema().indexOf(u"fURL");
    static const int imageCol = LineSchema().indexOf(u"fImage");
    QList<int> written;
    int kindsLeftOut = 0, pictures = 0, links = 0;
    for (qsizetype i = 0; i < d.lines.size(); ++i) {
        const TableRow line = d.lines[i];
        // The same tests as in writeLines. Lines without a code are not counted as a loss, lines
        // of a kind the format does not take are counted.
        if (isEmptyText(line.at(hinCol)))
            continue;
        if (!format.keepsLineKind(intOf(line.at(kindCol)))) {
            ++kindsLeftOut;
            continue;
        }
        // Only the lines that will be written are checked field by field below, so a line left out
        // is not reported twice.
        written << int(i);
        if (!format.keepsChunks() && !bytesOf(line.at(imageCol)).isEmpty())
            ++pictures;
        if (!format.keepsLinks() && !isEmptyText(line.at(urlCol)))
            ++links;
    }
    if (kindsLeftOut > 0)
        losses << QStringLiteral("入金行など区分が%1を超える明細 (%2 行) は保存されません。")
                      .arg(format.maxLineKind)
                      .arg(kindsLeftOut);
    rowLosses(d.lines, written, {&zk7.line}, {&format.line}, QStringLiteral("明細"), losses);
    if (pictures > 0)
        losses << QStringLiteral("明細の画像 (%1 行) は保存されません。").arg(pictures);
    if (links > 0)
        losses << QStringLiteral("明細のURL (%1 行) は保存されません。").arg(links);

    rowLosses(d.levels, allRows(d.levels), {&zk7.level}, {&format.level},
              QStringLiteral("工事項目"), losses);

    // Without a page byte writeMemoPages writes page 0 only, so a page 1 with text is lost.
    if (format.memo.pageOffset < 0) {
        for (qsizetype i = 0; i < d.memoPages.size(); ++i)
            if (intOf(d.memoPages[i].at(1)) == 1 && !isEmptyText(d.memoPages[i].at(2)))
                losses << QStringLiteral("メモの２ページ目は保存されません。");
    }

    static const int gridKindCol = GridSchema().indexOf(u"fPHyo");
    static const int gridNameCol = GridSchema().indexOf(u"fFldName");
    QStringList columns;
    bool kindsDropped = false;
    auto dropColumn = [&](const QString &field) {
        const QString caption = captionOf(LineSchema(), field);
        // The same field can stand in the layouts of several kinds; its caption is listed once.
        if (!columns.contains(caption))
            columns << caption;
    };
    if (format.gridFromWindow) {
        if (d.window.lineGridColumns)
            for (const LineGridColumn &c : *d.window.lineGridColumns)
                if (format.keepsColumn && !format.keepsColumn(c.fieldName))
                    dropColumn(c.fieldName);
    } else {
        for (qsizetype i = 0; i < d.gridColumns.size(); ++i) {
            const TableRow c = d.gridColumns[i];
            // Here the rows come in table order, not sorted by kind as in writeGridColumns, so the
            // loop must go on after a kind above the limit. Such a kind is reported as a whole and
            // its columns are not listed.
            if (format.gridMaxKind > 0 && intOf(c.at(gridKindCol)) > format.gridMaxKind) {
                kindsDropped = true;
                continue;
            }
            const QString field = c.at(gridNameCol).toVariant().toString();
            if (format.keepsColumn && !format.keepsColumn(field))
                dropColumn(field);
        }
    }
    if (!columns.isEmpty())
        losses << QStringLiteral("明細の次の列は保存されません: %1")
                      .arg(columns.join(QStringLiteral("、")));
    if (kindsDropped)
        losses << QStringLiteral("見積書と請求書以外の明細の列の設定は保存されません。");
    return losses;
}

} // namespace zmio
