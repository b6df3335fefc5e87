/*
 * Moves item master records between the table and CP932 text in fixed-width, tab or CSV form.
 * ExportItems walks a code range, turns each record into values with ItemValues, lays them out
 * with Record and writes the file at the end. Detect looks at the head of a file and proposes a
 * kind and layout. Import cuts the file with Records, splits each with Parse, picks every mapped
 * value with FieldText and posts the item, all inside one transaction that is committed after the
 * last record. An error on the way leaves as ImportFailed with the record reached and the counts
 * so far.
 */
#include "exchange/ItemText.h"

#include "exchange/CommaText.h"
#include "exchange/ImportWarning.h"
#include "exchange/TextLines.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/FieldDomain.h"
#include "platform/db/Table.h"
#include "platform/sys/FileWrite.h"
#include "platform/text/Cp932.h"
#include "platform/text/NumberFormat.h"
#include "platform/text/SystemText.h"
#include "platform/text/TextCells.h"

#include <algorithm>
#include <cmath>

namespace itemtext {

namespace {

constexpr int UsableCodeLimit = 90999; // 91000 and above are the special line codes

// Takes in NUL, tab and the other control characters besides the space. The full-width space
// U+3000 is not among them; TrimFullWidthSpaces handles that one.
bool isBlank(QChar c)
{
    return c.unicode() <= u' ';
}

QString trimRight(QString text)
{
    qsizetype n = text.size();
    while (n > 0 && isBlank(text[n - 1]))
        --n;
    text.truncate(n);
    return text;
}

QString trimLeft(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return text.mid(i);
}

// The first `width` bytes of the value in CP932, cut before a double-byte character that
// would not fit whole and padded with blanks.
QByteArray fixedValue(const QString &value, int width)
{
    const QByteArray bytes = cp932::fromUnicode(value);
    // Moves on by whole characters: with width 3, two double-byte characters give the first and
    // one blank, since 2 + 2 is over 3. A lead byte with nothing after it counts as a single byte.
    qsizetype end = 0;
    while (end < bytes.size()) {
        const qsizetype step
            = cp932::isLeadByte(uchar(bytes[end])) && end + 1 < bytes.size() ? 2 : 1;
        if (end + step > width)
            break;
        end += step;
    }
    QByteArray field = bytes.left(end);
    if (field.size() < width)
        field.append(QByteArray(width - field.size(), ' '));
    return field;
}

int countOf(const QByteArray &line, char c)
{
    return int(std::count(line.begin(), line.end(), c));
}

// The commas of a CSV line that separate items: those inside an item in double quotes (as
// the item export writes a value holding a comma) do not count. A line that ends inside its
// quotes is counted comma by comma. Quotes and commas are never a byte of a double-byte
// character, so the bytes are counted as they are.
int csvCommas(const QByteArray &line)
{
    // The line "a,b",c gives 1: the quoted item is passed over whole, then the comma behind it
    // counts. An unclosed "a,b also gives 1, this time by the plain count.
    int commas = 0;
    qsizetype i = 0;
    const qsizetype n = line.size();
    for (;;) {
        // Blanks before an opening quote are allowed. A quote further inside an item opens
        // nothing.
        qsizetype first = i;
        while (first < n && line[first] == ' ')
            ++first;
        if (first < n && line[first] == '"') {
            i = first + 1;
            for (;; ++i) {
                if (i >= n)
                    return countOf(line, ',');
                if (line[i] == '"') {
                    // A doubled quote is a quote character in the text and does not close the
                    // item.
                    if (i + 1 < n && line[i + 1] == '"') {
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
            }
        }
        // Whatever stands between a closing quote and the next comma belongs to the same item.
        const qsizetype comma = line.indexOf(',', i);
        if (comma < 0)
            return commas;
        ++commas;
        i = comma + 1;
    }
}

// The count of the delimiter in the first preview line, when the second line (if any) has as
// many: a file of one record (an export of one item) is read as it was written.
int delimiterCount(const QList<QByteArray> &preview,
                   const std::function<int(const QByteArray &)> &count)
{
    // -1 means the lines are not divided by this delimiter. Counts of 3 and 3 give 3, while 3 and
    // 2 give -1, as does a first line without any. Lines after the second are not compared.
    if (preview.isEmpty())
        return -1;
    const int first = count(preview[0]);
    if (first == 0 || (preview.size() >= 2 && count(preview[1]) != first))
        return -1;
    return first;
}

QString dbMessage(const std::exception &error)
{
    // A DbError carries its text as a QString; other exceptions only have what(), read in the
    // local 8-bit encoding.
    if (const auto *db = dynamic_cast<const DbError *>(&error))
        return db->Message();
    return QString::fromLocal8Bit(error.what());
}

// A figure of the file its field's declared rule does not take stops the run, as a typed one
// is refused: the table itself keeps no range on a write.
void refuseBeyondRule(const Field &field)
{
    // Called after the field has taken the text, because it checks the converted value. Text
    // fields, fields without a declared rule and null values pass.
    const FieldDomain *domain = field.Domain();
    if (!domain || domain->kind != FieldDomain::Kind::Number)
        return;
    // The value the field took from the text (its own conversion refuses what is no number,
    // naming the field).
    if (field.IsNull())
        return;
    const double value = field.AsFloat();
    if (field.DomainRefusal(QVariant(value)).isEmpty())
        return;
    // The bounds are held in ten-thousandths, so 1.5 is compared as 15000. A value out of range
    // gets a message with the figure in it; other refusals, such as a value that is not finite,
    // are left to CheckDomain.
    const double scaled = value * 10000.0;
    if (domain->hasRange() && std::isfinite(value)
        && !(scaled >= double(domain->low) && scaled <= double(domain->high)))
        throw DbError(
            QStringLiteral("項目 '%1' : '%2' ").arg(field.MessageLabel(), fmt::floatToStr(value))
            + dbdomain::rangeText(*domain));
    field.CheckDomain(QVariant(value));
}

bool isNamePart(const QString &field)
{
    // fMei2 and fMei3 are names of the mapping only: Import does not look them up in the table but
    // joins the three parts into fMei.
    return field == u"fMei" || field == u"fMei2" || field == u"fMei3";
}

QString labelOf(const QString &field)
{
    for (const ImportField &f : ImportFields()) {
        if (f.field == field)
            return f.label;
    }
    // A field outside the import list is shown by its own name.
    return field;
}

} // namespace

// ---- Export ------------------------------------------------------------------------------

const QList<ExportField> &ExportFields()
{
    // The numbers are widths in CP932 bytes, not characters: the 80 of fMei hold 40 double-byte
    // characters. A change here also changes DefaultRecordLength.
    static const QList<ExportField> fields {
        {QStringLiteral("fCD"), QStringLiteral("ｺｰﾄﾞ"), 5},
        {QStringLiteral("fMei"), QStringLiteral("品名"), 80},
        {QStringLiteral("fTani"), QStringLiteral("単位"), 4},
        {QStringLiteral("fTanka"), QStringLiteral("単価"), 10},
        {QStringLiteral("fGenka"), QStringLiteral("原価"), 10},
        {QStringLiteral("fKake1"), QStringLiteral("歩掛１"), 10},
        {QStringLiteral("fKake2"), QStringLiteral("歩掛２"), 10},
        {QStringLiteral("fKake3"), QStringLiteral("歩掛３"), 10},
        {QStringLiteral("fKake4"), QStringLiteral("歩掛４"), 10},
        {QStringLiteral("fKake5"), QStringLiteral("歩掛５"), 10},
        {QStringLiteral("fHinsyu"), QStringLiteral("品種"), 4},
        {QStringLiteral("fHinban"), QStringLiteral("品番"), 64},
        {QStringLiteral("fHikCD"), QStringLiteral("ﾏｽﾀ管理No."), 4},
        {QStringLiteral("fURL"), QStringLiteral("URL"), 128},
        {QStringLiteral("fTiiki"), QStringLiteral("地域名"), 20},
        {QStringLiteral("fExpCD1"), QStringLiteral("外部ｺｰﾄﾞ1"), 32},
        {QStringLiteral("fExpCD2"), QStringLiteral("外部ｺｰﾄﾞ2"), 18},
        {QStringLiteral("fHokyu"), QStringLiteral("補給率"), 10},
        {QStringLiteral("fRi1"), QStringLiteral("率１"), 10},
        {QStringLiteral("fRi2"), QStringLiteral("率２"), 10},
        {QStringLiteral("fTeika"), QStringLiteral("定価"), 10},
        {QStringLiteral("fHinSu1"), QStringLiteral("数量"), 10},
    };
    return fields;
}

int DefaultRecordLength()
{
    // The widths listed above add up to 479, and two bytes for the line end make 481.
    int sum = 0;
    for (const ExportField &f : ExportFields())
        sum += f.bytes;
    return sum + 2;
}

QByteArray Record(const QStringList &values, const ExportOptions &options)
{
    QByteArray record;
    // Fixed records are built from bytes, column by column, and stop at the shorter of the two
    // lists. A negative width counts as 0.
    if (options.kind == Fixed) {
        for (qsizetype i = 0; i < values.size() && i < options.columns.size(); ++i)
            record += fixedValue(values[i], std::max(0, options.columns[i].bytes));
        // recordLength includes the line end: a length of 100 with crlf is padded to 98 before the
        // two bytes follow. Columns that together exceed this are not cut, so the record then
        // becomes longer.
        const int usable = options.crlf ? options.recordLength - 2 : options.recordLength;
        if (record.size() < usable)
            record.append(QByteArray(usable - record.size(), ' '));
        if (options.crlf)
            record += "\r\n";
        return record;
    }
    QStringList cells;
    // Each value goes through the cell function of its kind before joining, so that a delimiter
    // within a value is dealt with there. The joined line is converted to CP932 once, and the line
    // end is added whatever crlf says.
    for (const QString &value : values)
        cells << (options.kind == Tab ? textcells::tab(value) : textcells::csv(value));
    return cp932::fromUnicode(cells.join(options.kind == Tab ? u'\t' : u',')) + "\r\n";
}

QStringList ItemValues(Table &items, const QList<ExportColumn> &columns, int masterNumber)
{
    QStringList values;
    values.reserve(columns.size());
    for (const ExportColumn &column : columns) {
        // The master number comes from the caller, not from a field of the table.
        if (column.field == u"fHikCD") {
            values << QString::number(masterNumber);
            continue;
        }
        const Field &field = items.FieldByName(column.field);
        // A null field becomes an empty text, so the values stay in step with the columns.
        values << (field.IsNull() ? QString() : field.AsString());
    }
    return values;
}

int ExportItems(Table &items, const ExportOptions &options, int masterNumber,
                const QString &fileName)
{
    items.SetRange({options.first}, {options.last});
    // The text is gathered in memory and the file replaced only after the last record, so an error
    // while reading leaves an existing file as it was. A range without items gives empty output
    // and a count of 0.
    QByteArray out;
    int count = 0;
    for (items.First(); !items.Eof(); items.Next()) {
        out += Record(ItemValues(items, options.columns, masterNumber), options);
        ++count;
    }
    items.CancelRange();
    filewrite::replaceFile(fileName, out);
    return count;
}

// ---- Detection ---------------------------------------------------------------------------

Detection Detect(const QByteArray &head, qint64 fileSize)
{
    Detection d;
    const QByteArray first = head.left(1024);
    if (first.isEmpty())
        return d;
    // No line end in the first 1024 bytes means fixed records without line ends. Their length
    // cannot be told from the data, so only the kind is set.
    if (!first.contains("\r\n")) {
        d.empty = false;
        d.kind = Fixed;
        return d;
    }
    const QList<QByteArray> preview = exchange::TextLines(head, 5);
    if (preview.isEmpty())
        return d;
    d.empty = false;
    for (const QByteArray &line : preview)
        d.preview << cp932::toUnicode(line);
    const auto tabCount = [](const QByteArray &line) { return countOf(line, '\t'); };
    // Tabs are tried before commas, so a file where both counts agree is taken as Tab. There is
    // one item more than delimiters: 21 commas make 22 items.
    if (const int tabs = delimiterCount(preview, tabCount); tabs > 0) {
        d.kind = Tab;
        d.items = tabs + 1;
    } else if (const int commas = delimiterCount(preview, csvCommas); commas > 0) {
        d.kind = Csv;
        d.items = commas + 1;
    } else {
        d.kind = Fixed;
        d.lineEnds = true;
        // Neither delimiter fits, so the lines are fixed records. The length is that of the last
        // preview line and its line end: 479 + 2 is 481, and a file of 48100 bytes is given 100
        // records.
        d.recordLength = int(preview.last().size()) + 2;
        d.recordCount = fileSize / d.recordLength;
    }
    return d;
}

// ---- Import ------------------------------------------------------------------------------

const QList<ImportField> &ImportFields()
{
    // These are the fields a mapping row is labelled from. Names other than the name parts have to
    // exist in the items table, since Import looks them up there.
    static const QList<ImportField> fields {
        {QStringLiteral("fCD"), QStringLiteral("コード")},
        {QStringLiteral("fHinban"), QStringLiteral("品番")},
        {QStringLiteral("fMei"), QStringLiteral("品名")},
        {QStringLiteral("fMei2"), QStringLiteral("品名２")},
        {QStringLiteral("fMei3"), QStringLiteral("品名３")},
        {QStringLiteral("fTani"), QStringLiteral("単位")},
        {QStringLiteral("fTanka"), QStringLiteral("単価")},
        {QStringLiteral("fGenka"), QStringLiteral("原価")},
        {QStringLiteral("fKake1"), QStringLiteral("歩掛１")},
        {QStringLiteral("fKake2"), QStringLiteral("歩掛２")},
        {QStringLiteral("fKake3"), QStringLiteral("歩掛３")},
        {QStringLiteral("fKake4"), QStringLiteral("歩掛４")},
        {QStringLiteral("fKake5"), QStringLiteral("歩掛５")},
        {QStringLiteral("fHinsyu"), QStringLiteral("品種")},
        {QStringLiteral("fURL"), QStringLiteral("URL")},
        {QStringLiteral("fTiiki"), QStringLiteral("地域名")},
        {QStringLiteral("fExpCD1"), QStringLiteral("外部ｺｰﾄﾞ1")},
        {QStringLiteral("fExpCD2"), QStringLiteral("外部ｺｰﾄﾞ2")},
        {QStringLiteral("fHokyu"), QStringLiteral("補給率")},
        {QStringLiteral("fRi1"), QStringLiteral("率１")},
        {QStringLiteral("fRi2"), QStringLiteral("率２")},
        {QStringLiteral("fTeika"), QStringLiteral("定価")},
        {QStringLiteral("fHinSu1"), QStringLiteral("数量")},
    };
    return fields;
}

// what() holds the reason in UTF-8, while the reason member keeps the text itself. A record of 0
// says that the run stopped before it reached any record.
ImportFailed::ImportFailed(const QString &reason, int record, const Counts &counts,
                           const QString &fileName)
    : std::runtime_error(reason.toStdString()), reason(reason), record(record), counts(counts),
      fileName(fileName)
{ }

QString ImportFailed::Message() const
{
    QString text = reason;
    // The place is named only when a record was reached, and the file only when its name is known.
    // The closing sentence, that the master is unchanged, rests on Import committing nothing
    // before its last record.
    if (record > 0) {
        text += QStringLiteral("\r\n");
        if (!fileName.isEmpty())
            text += QStringLiteral("ﾌｧｲﾙ %1 の ").arg(fileName);
        text += QStringLiteral("%1 件目のﾚｺｰﾄﾞで入力を中止しました。").arg(record);
    }
    return text + QStringLiteral("\r\n品名ﾏｽﾀは変更されていません。");
}

int NextCode(int code)
{
    // Codes that are a multiple of 1000 are left out: 1998 is followed by 1999, and 1999 by 2001.
    ++code;
    if (code % 1000 == 0)
        ++code;
    return code;
}

QString JoinName(const QString &part1, const QString &part2, const QString &part3,
                 const QString &join)
{
    // With "_" the parts A, B, C give A_B_C. An empty second part keeps its place, so A and C
    // alone give A__C, while an empty third part adds nothing.
    QString name = part1;
    if (!part2.isEmpty())
        name += join + part2;
    if (!part3.isEmpty())
        name += (part2.isEmpty() ? join + join : join) + part3;
    return name;
}

QString TrimFullWidthSpaces(const QString &text)
{
    // Works from the end only and stops at the first other character, an ordinary space included.
    // Full-width spaces inside or before the text stay.
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == QChar(0x3000))
        --n;
    return text.left(n);
}

QList<QByteArray> Records(const QByteArray &file, Kind kind, int recordLength)
{
    if (kind != Fixed)
        return exchange::TextLines(file);
    QList<QByteArray> out;
    // Without a length there is nothing to cut, and a step of 0 would never end the loop below.
    if (recordLength <= 0)
        return out;
    // Only whole records are taken: 250 bytes with a length of 100 give two, and the last 50 bytes
    // are dropped.
    for (qsizetype at = 0; at + recordLength <= file.size(); at += recordLength)
        out.append(file.mid(at, recordLength));
    return out;
}

ParsedRecord Parse(const QByteArray &record, const ImportOptions &options)
{
    ParsedRecord parsed;
    // Fixed records stay bytes, because positions and widths count bytes and decoding first would
    // shift them behind a double-byte character.
    if (options.kind == Fixed) {
        parsed.bytes = record;
        return parsed;
    }
    const QString line = cp932::toUnicode(record);
    // Only quotedCsv gives quotes a meaning; otherwise they are ordinary characters and each comma
    // divides.
    if (options.kind == Csv && options.quotedCsv)
        parsed.items = commatext::splitCsv(line);
    else
        parsed.items = line.split(options.kind == Tab ? u'\t' : u',');
    return parsed;
}

std::optional<QString> FieldText(const ParsedRecord &record, const ImportRow &row,
                                 const ImportOptions &options, bool numeric)
{
    // The position counts from 1, in bytes for Fixed and in items for the other kinds. A place
    // outside the record gives an empty text, except in quoted CSV.
    QString text;
    if (options.kind == Fixed) {
        const qsizetype from = row.position - 1;
        if (from >= 0 && from < record.bytes.size() && row.bytes > 0) {
            // A field running past the end takes what is there: position 95 with 10 bytes in a
            // record of 100 gives 6 bytes. wholeChars then keeps the ends from splitting a
            // double-byte character.
            const qsizetype bytes = std::min<qsizetype>(row.bytes, record.bytes.size() - from);
            // NULs that pad a field are trimmed as blanks; one before other characters stays,
            // for the import to refuse rather than cut the text there.
            text = trimLeft(cp932::toUnicode(
                cp932::wholeChars(QByteArrayView(record.bytes).sliced(from, bytes))));
        }
    } else if (row.position >= 1 && row.position <= record.items.size()) {
        text = record.items[row.position - 1];
    } else if (options.kind == Csv && options.quotedCsv) {
        // No value at all, unlike an empty one: Import leaves the field as it is instead of
        // clearing it.
        return std::nullopt;
    }
    text = trimRight(text);
    return numeric ? trimLeft(text) : text;
}

// Resolves the mapping to fields once, checks the encoding of the whole file, then posts record
// after record. Problems found in the first two steps are thrown as record or setting errors
// before the transaction starts.
Counts Import(const QByteArray &file, const ImportOptions &options, Table &items, Table *units,
              const std::function<void(int record)> &progress)
{
    struct Part {
        ImportRow row;
        QString label; // the caption of the field grid
        Field *field = nullptr; // null for the name parts
        int namePart = 0;
        bool numeric = false;
    };
    // Points into options.rows, which therefore must not change during the run. If several rows
    // name fCD, the last one counts.
    const ImportRow *codeRow = nullptr;
    QList<Part> parts;
    bool rebuildName = false;
    for (const ImportRow &row : options.rows) {
        // A row without a position, or in a fixed file without a width, is not mapped, and its
        // field is not touched.
        if (row.position <= 0 || (options.kind == Fixed && row.bytes <= 0))
            continue;
        if (row.field == u"fCD") {
            codeRow = &row;
            continue;
        }
        Part part {row, labelOf(row.field)};
        if (isNamePart(row.field)) {
            rebuildName = true;
            part.namePart = row.field == u"fMei" ? 1 : row.field == u"fMei2" ? 2 : 3;
        } else {
            part.field = &items.FieldByName(row.field);
            part.numeric = isNumberType(part.field->DataType());
            // The table's own conversion messages name the field as the grid does.
            part.field->SetDisplayLabel(part.label);
        }
        parts.append(part);
    }
    // Codes taken from the file need a mapped fCD; there is no numbering to fall back on.
    if (options.fileCodes && !codeRow)
        throw ImportFailed(QStringLiteral("入力ファイルの品ｺｰﾄﾞ位置が設定されていません"), 0, {});

    if (const qsizetype at = exchange::NotShiftJisAt(file); at >= 0) {
        // Turns the byte offset into a record number from 1: offset 250 with a length of 100 is
        // record 3. Files with lines use the line number instead.
        const qsizetype record = options.kind == Fixed && options.recordLength > 0
            ? at / options.recordLength + 1
            : exchange::LineAt(file, at);
        throw ImportFailed(exchange::NotShiftJisReason(options.fileName), int(record), {});
    }
    const QList<QByteArray> records = Records(file, options.kind, options.recordLength);
    // Gathered from the whole table, not from the mapping, for the step before Post that turns
    // nulls into 0.
    std::vector<Field *> numberFields;
    for (int i = 0; i < items.FieldCount(); ++i) {
        if (isNumberType(items.Fields(i).DataType()))
            numberFields.push_back(&items.Fields(i));
    }
    Field &mei = items.FieldByName("fMei");

    Counts counts;
    exchange::ImportWarning warning;
    const auto place = [](int code) { return QStringLiteral("品名ｺｰﾄﾞ %1").arg(code); };
    // Covers the entire loop. Commit stands behind it, so an exception passes it by.
    Transaction transaction(items);
    int recNo = std::max(1, options.startRecord);
    // Numbering starts at 1001 at the lowest and not on a multiple of 1000, the rule NextCode
    // keeps from then on: a start of 2000 becomes 2001.
    int code = options.fileCodes ? 1001 : std::max(1001, options.startCode);
    if (code % 1000 == 0)
        ++code;
    // Numbers given out here stay at or below 90999, even when the caller asks for more, so they
    // do not reach the special line codes.
    const int endCode = options.fileCodes ? 99999 : std::min(options.endCode, UsableCodeLimit);
    for (qsizetype i = recNo - 1;
         i < records.size() && recNo <= options.endRecord && code <= endCode; ++i) {
        const ParsedRecord record = Parse(records[i], options);
        ++counts.read;
        int itemCode = code;
        if (options.fileCodes) {
            const std::optional<QString> text = FieldText(record, *codeRow, options, true);
            if (!text)
                continue;
            bool ok = false;
            itemCode = text->toInt(&ok);
            // A code that is blank, no whole number or outside 1001 to 90999 skips the record and
            // goes on, so a heading line does not stop the run. Errors in the other fields do stop
            // it.
            if (!ok || itemCode < 1001 || itemCode > UsableCodeLimit) {
                ++counts.skipped;
                ++recNo;
                continue;
            }
        }
        try {
            // An item already there is edited, so its unmapped fields keep their values; otherwise
            // a new one is appended with this code.
            if (items.FindKey({itemCode})) {
                items.Edit();
            } else {
                items.Append();
                items.FieldByName("fCD").SetAsInteger(itemCode);
            }
            QString name[3];
            for (const Part &part : parts) {
                std::optional<QString> text = FieldText(record, part.row, options, part.numeric);
                // Leaves the field's present value alone, or null in a new item.
                if (!text)
                    continue;
                if (text->contains(QChar(0)))
                    throw DbError(
                        QStringLiteral("項目 '%1' : 文字コード 0 (NUL) を含む値は入力できません。")
                            .arg(part.label));
                if (part.namePart > 0) {
                    // Only collected here; the parts may be mapped in any order and are joined
                    // once all of them have been read.
                    name[part.namePart - 1] = TrimFullWidthSpaces(*text);
                    continue;
                }
                // The file holds a unit number, which is replaced by the name found in units. An
                // unknown number gives an empty text, so the field is cleared below, while a text
                // that is no number stops the run. Without units the text is stored as read.
                if (part.row.field == u"fTani" && options.convertUnits && units
                    && !text->isEmpty()) {
                    bool ok = false;
                    const int unit = text->trimmed().toInt(&ok);
                    if (!ok)
                        throw DbError(
                            QStringLiteral("項目 '単位' : '%1' は有効な整数値ではありません。")
                                .arg(*text));
                    *text = units->FindKey({unit}) ? units->FieldByName("fTan").AsString()
                                                   : QString();
                } else if (part.row.field == u"fTiiki") {
                    *text = TrimFullWidthSpaces(*text);
                }
                // An empty text clears the field. If it is a number field, the loop before Post
                // makes it 0.
                if (text->isEmpty()) {
                    part.field->Clear();
                    continue;
                }
                // A number beyond its field's rule is refused (the file is the program's own
                // export or made for it), after what the field's type refuses itself; a text too
                // wide keeps what fits, said.
                part.field->SetAsString(
                    part.numeric ? *text
                                 : warning.bring(*part.field, *text, place(itemCode)).toString());
                if (part.numeric)
                    refuseBeyondRule(*part.field);
            }
            // One mapped part is enough to replace the whole fMei; parts that are not mapped count
            // as empty. The width rule is applied to the joined name, not to each part.
            if (rebuildName)
                mei.SetAsString(warning
                                    .bring(mei, JoinName(name[0], name[1], name[2], options.join),
                                           place(itemCode))
                                    .toString());
            // Covers unmapped number fields too, so a newly appended item has no null figures.
            for (Field *field : numberFields) {
                if (field->IsNull())
                    field->SetAsInteger(0);
            }
            items.Post();
        } catch (const std::exception &error) {
            // Ends the open edit before the error leaves, so the table is not left in the middle
            // of a record. The counts sent along do not include the record that failed.
            if (items.State() == DataSetState::Edit || items.State() == DataSetState::Insert)
                items.Cancel();
            throw ImportFailed(dbMessage(error), recNo, counts, options.fileName);
        }
        ++counts.posted;
        ++recNo;
        // The running number moves on only after a record has been posted, so no number is used up
        // by one that was skipped.
        code = NextCode(code);
        if (progress)
            progress(recNo);
    }
    transaction.Commit();
    // Values that were cut to fit do not fail the run; they are reported here, and the text is
    // empty if there were none.
    counts.warning = warning.text();
    return counts;
}

} // namespace itemtext
