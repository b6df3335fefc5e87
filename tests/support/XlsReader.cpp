/*
 * Turns the bytes of a BIFF8 .xls workbook into a sheet::Workbook plus lists of shapes, record ids
 * and problems. streamOf takes the Workbook stream out of the compound file, and read cuts it into
 * records, collects the workbook-wide tables (fonts, formats, cell formats, strings, sheet
 * positions) and then fills each sheet from them. That order is needed because cells hold nothing
 * but indexes into those tables. Damage is noted as text in File::problems instead of being
 * thrown. The functions at the end run LibreOffice and pdftotext, so that a file can also be seen
 * through another program's eyes.
 */
#include "XlsReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <map>

namespace xlsread {
namespace {

// The three getters check no bounds: the caller makes sure that the bytes are there, through
// Cursor::need or a size test of its own. They accept unaligned addresses, which the offsets
// inside records often are.
quint16 get16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}
quint32 get32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}
// The eight bytes are put in the host's order as an integer first and then copied bit for bit into
// the double; a cast would convert the number instead of reinterpreting it.
double getF64(const char *p)
{
    const quint64 bits = qFromLittleEndian<quint64>(p);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

struct Record {
    quint16 id = 0;
    QByteArray data;
    // Offset of the record's header in the Workbook stream. The sheet list names each sheet by
    // this offset, so it is the key that leads from a sheet's name to its records.
    qsizetype position = 0;
};

// Reads byte fields of one record, failing softly past its end.
struct Cursor {
    // A reference, not a copy: the bytes must outlive the cursor and stay unchanged while it
    // reads.
    const QByteArray &data;
    qsizetype at = 0;
    bool bad = false;
    // A read that does not fit leaves the position alone, yields 0 and sets bad, which nothing
    // clears again. Callers may therefore read a whole record without tests in between and look at
    // bad once at the end.
    bool need(qsizetype n)
    {
        if (at + n > data.size()) {
            bad = true;
            return false;
        }
        return true;
    }
    quint8 u8() { return need(1) ? quint8(data[at++]) : 0; }
    quint16 u16()
    {
        if (!need(2))
            return 0;
        const quint16 v = get16(data.constData() + at);
        at += 2;
        return v;
    }
    quint32 u32()
    {
        if (!need(4))
            return 0;
        const quint32 v = get32(data.constData() + at);
        at += 4;
        return v;
    }
    double f64()
    {
        if (!need(8))
            return 0;
        const double v = getF64(data.constData() + at);
        at += 8;
        return v;
    }
    // The count is in characters, not bytes: 5 characters take 10 bytes when wide and 5 when
    // narrow. The test of bad ends the loop early when a damaged count promises more than the
    // record holds.
    QString chars(int count, bool wide)
    {
        QString s;
        for (int i = 0; i < count && !bad; ++i)
            s += QChar(wide ? u16() : u8());
        return s;
    }
    // The length comes before the flags, and it takes one byte for sheet names but two for number
    // formats. Bit 0 of the flags selects two-byte characters; the other bits are ignored here.
    QString string(bool shortLength)
    {
        const int count = shortLength ? u8() : u16();
        const quint8 flags = u8();
        return chars(count, flags & 1);
    }
};

// A four-bit field can hold up to 15, but codes above 8 have no line style here and count as no
// line, so the cast never leaves the range 0 to 8.
sheet::Line lineOf(int code)
{
    return code >= 0 && code <= 8 ? sheet::Line(code) : sheet::Line::None;
}

// One cell format with its fields already decoded. The font and the format stay numbers, because
// they are looked up only when the format is applied to a cell.
struct Xf {
    int font = 0;
    int format = 0;
    sheet::HAlign hAlign = sheet::HAlign::General;
    sheet::VAlign vAlign = sheet::VAlign::Bottom;
    bool shrinkToFit = false;
    sheet::Line left = sheet::Line::None, right = sheet::Line::None, top = sheet::Line::None,
                bottom = sheet::Line::None;
};

// Used for format numbers that the workbook does not define itself; a number not listed here falls
// back to General.
QString builtInFormat(int number)
{
    switch (number) {
    case 0:
        return QStringLiteral("General");
    case 1:
        return QStringLiteral("0");
    case 2:
        return QStringLiteral("0.00");
    case 3:
        return QStringLiteral("#,##0");
    case 4:
        return QStringLiteral("#,##0.00");
    case 49:
        return QStringLiteral("@");
    default:
        return QStringLiteral("General");
    }
}

// The Escher records of a drawing: the rectangles with their anchors and colours.
void readShapes(const QByteArray &drawing, std::vector<Shape> &out, QStringList &problems)
{
    qsizetype at = 0;
    Shape *current = nullptr;
    std::vector<qsizetype> ends;
    // Each record has an 8-byte header: version and instance, type, length. A container is entered
    // by stepping over its header alone, so the nested tree is walked as one flat sequence and no
    // depth has to be tracked.
    while (at + 8 <= drawing.size()) {
        const char *h = drawing.constData() + at;
        const quint16 verInst = get16(h);
        const quint16 type = get16(h + 2);
        const quint32 length = get32(h + 4);
        at += 8;
        if ((verInst & 0xF) == 0xF) { // a container: its records follow
            if (type == 0xF004) {
                out.push_back({});
                // The pointer goes into the vector, and push_back may move the elements, so it is
                // taken anew after each addition. The records that follow describe this shape
                // until the next shape container begins.
                current = &out.back();
            }
            continue;
        }
        if (at + qsizetype(length) > drawing.size()) {
            problems << QStringLiteral("drawing record past its end");
            return;
        }
        const char *b = drawing.constData() + at;
        if (current && type == 0xF00A && length >= 8) {
            // The low four bits are the version and the upper twelve the instance, which for this
            // record is the kind of shape: 0x0012 gives shape type 1.
            current->shapeType = verInst >> 4;
            if (get32(b + 4) & 0x0004) // the group of the sheet, no shape
                current->shapeType = -1;
        } else if (current && type == 0xF00B) {
            // For a property table the instance is the number of properties. Each takes 6 bytes,
            // an id and a value, so the second condition keeps a wrong count from reading past the
            // record: with a length of 12 at most two are read.
            const int n = verInst >> 4;
            for (int i = 0; i < n && qsizetype(6 * i + 6) <= qsizetype(length); ++i) {
                // The two highest bits of the id are flags and not part of the property's number.
                const quint16 id = get16(b + 6 * i) & 0x3FFF;
                const quint32 value = get32(b + 6 * i + 2);
                // Colours are stored with red in the lowest byte; red and blue change places to
                // give the usual RRGGBB. A stored 0x0000FF becomes 0xFF0000.
                const quint32 rgb
                    = ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
                if (id == 0x0181)
                    current->fillColor = rgb;
                else if (id == 0x01C0)
                    current->lineColor = rgb;
                else if (id == 0x01CB)
                    current->lineWeight = value / 12700.0;
            }
        } else if (current && type == 0xF010 && length >= 18) {
            // The first two bytes of the anchor are skipped. Rows and columns stay zero-based as
            // stored, unlike the cells in read, which are counted from 1.
            current->column1 = get16(b + 2);
            current->dx1 = get16(b + 4);
            current->row1 = get16(b + 6);
            current->dy1 = get16(b + 8);
            current->column2 = get16(b + 10);
            current->dx2 = get16(b + 12);
            current->row2 = get16(b + 14);
            current->dy2 = get16(b + 16);
        }
        at += length;
    }
    // The sheet's own group was marked with -1 above. It has to go before read pairs shapes with
    // objects by their order, or each shape would get its neighbour's object type.
    out.erase(
        std::remove_if(out.begin(), out.end(), [](const Shape &s) { return s.shapeType < 0; }),
        out.end());
}

} // namespace

// Gives the named stream of a compound file, or an empty array when the file is no such container,
// its tables point outside it or the name is not found. The name is compared without regard to
// case.
QByteArray streamOf(const QByteArray &file, const QString &streamName)
{
    static const unsigned char signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (file.size() < 512 || std::memcmp(file.constData(), signature, 8) != 0)
        return {};
    const char *h = file.constData();
    const int shift = get16(h + 30);
    if (shift < 7 || shift > 16)
        return {};
    // The header fills the first sector, so sector n begins at (n + 1) * size; with a shift of 9
    // sector 0 is at byte 512. A trailing part of a sector is not counted.
    const qsizetype size = qsizetype(1) << shift;
    const qsizetype sectorCount = (file.size() - size) / size;
    const auto sectorAt = [&](quint32 n) -> const char * {
        if (qsizetype(n) >= sectorCount)
            return nullptr;
        return h + size + qsizetype(n) * size;
    };
    const qsizetype perSector = size / 4;
    std::vector<quint32> fatSectors;
    const quint32 fatCount = get32(h + 44);
    // The header has room for the numbers of the first 109 sectors of the allocation table; a
    // larger file lists the others in a chain of sectors of their own.
    for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(get32(h + 76 + 4 * i));
    quint32 difat = get32(h + 68);
    // The values from 0xFFFFFFFA up are markers, not sector numbers. The guard ends a chain that
    // runs in a circle, since no true chain has more links than the file has sectors.
    for (qsizetype guard = 0;
         difat < 0xFFFFFFFA && fatSectors.size() < fatCount && guard < sectorCount; ++guard) {
        const char *p = sectorAt(difat);
        if (!p)
            return {};
        // The last entry of such a sector is the number of the next one, hence one entry fewer is
        // taken: 127 of 128 with 512-byte sectors.
        for (qsizetype i = 0; i < perSector - 1 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(get32(p + 4 * i));
        difat = get32(p + 4 * (perSector - 1));
    }
    std::vector<quint32> fat;
    for (quint32 s : fatSectors) {
        const char *p = sectorAt(s);
        if (!p)
            return {};
        for (qsizetype i = 0; i < perSector; ++i)
            fat.push_back(get32(p + 4 * i));
    }
    // Follows a stream from sector to sector through the allocation table. The end marker is
    // larger than any index into the table, so the same test ends a finished chain and a broken
    // one. Whole sectors are gathered and then cut to the limit: 5000 bytes in 512-byte sectors
    // take 10 sectors, 5120 bytes, of which 5000 are returned.
    const auto chain = [&](quint32 start, qsizetype limit) {
        QByteArray out;
        quint32 s = start;
        for (qsizetype guard = 0; s < fat.size() && guard <= sectorCount && out.size() < limit;
             ++guard) {
            const char *p = sectorAt(s);
            if (!p)
                break;
            out.append(p, size);
            s = fat[s];
        }
        return out.left(limit);
    };
    const QByteArray dir = chain(get32(h + 48), sectorCount * size);
    QByteArray ministream;
    std::vector<quint32> minifat;
    for (qsizetype off = 0; off + 128 <= dir.size(); off += 128) {
        const char *e = dir.constData() + off;
        // The name's length is in bytes and includes the closing null character, so "Workbook" is
        // stored as 18 and the loop reads the 16 bytes before the null.
        const int nameBytes = std::min<int>(get16(e + 64), 64);
        QString name;
        for (int i = 0; i < nameBytes - 2; i += 2)
            name += QChar(get16(e + i));
        const quint8 type = quint8(e[66]);
        const quint32 start = get32(e + 116);
        const qsizetype length = qsizetype(get32(e + 120));
        // The root entry owns the container of the small streams, and their own allocation table
        // is named in the header. The root is the first entry of a directory, so both are ready
        // when a small stream is met further on.
        if (type == 5) {
            ministream = chain(start, length);
            const QByteArray mf = chain(get32(h + 60), qsizetype(get32(h + 64)) * size);
            for (qsizetype i = 0; i + 4 <= mf.size(); i += 4)
                minifat.push_back(get32(mf.constData() + i));
            continue;
        }
        if (type != 2 || name.compare(streamName, Qt::CaseInsensitive) != 0)
            continue;
        // Streams shorter than the header's cutoff are kept in 64-byte pieces inside the root's
        // stream; their start number counts those pieces, not sectors. The length therefore
        // decides which of the two tables applies.
        if (quint32(length) >= get32(h + 56))
            return chain(start, length);
        QByteArray out;
        quint32 s = start;
        for (qsizetype guard = 0;
             s < minifat.size() && out.size() < length && guard <= qsizetype(minifat.size());
             ++guard) {
            if ((qsizetype(s) + 1) * 64 > ministream.size())
                break;
            out.append(ministream.constData() + qsizetype(s) * 64, 64);
            s = minifat[s];
        }
        return out.left(length);
    }
    return {};
}

// Problems found on the way are collected and reading goes on where it can. When the stream, its
// opening record or the sheet list is missing, the result comes back early and no book has been
// made.
File read(const QByteArray &bytes)
{
    File file;
    const QByteArray stream = streamOf(bytes, QStringLiteral("Workbook"));
    if (stream.isEmpty()) {
        file.problems << QStringLiteral("no Workbook stream");
        return file;
    }
    std::vector<Record> records;
    // A record is a two-byte id, a two-byte length and the data. A length that points past the end
    // stops the split, and the records before it are still used.
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        Record r;
        r.id = get16(stream.constData() + at);
        const quint16 length = get16(stream.constData() + at + 2);
        r.position = at;
        if (at + 4 + length > stream.size()) {
            file.problems << QStringLiteral("record past the stream's end");
            break;
        }
        // 8224 bytes is the most that BIFF8 allows in one record; longer data must go on in
        // continuing records. The record is reported but read all the same.
        if (length > 8224)
            file.problems << QStringLiteral("record %1 longer than 8224").arg(r.id, 4, 16);
        r.data = stream.mid(at + 4, length);
        records.push_back(r);
        at += 4 + length;
    }
    std::map<qsizetype, std::size_t> byPosition;
    for (std::size_t i = 0; i < records.size(); ++i)
        byPosition[records[i].position] = i;

    std::vector<int> fontSizes; // twentieths, by font number
    std::map<int, QString> formats;
    std::vector<Xf> xfs;
    std::vector<QString> strings;
    // The name of each sheet with the stream offset of its opening record.
    std::vector<std::pair<QString, qsizetype>> sheets;
    std::size_t i = 0;
    if (records.empty() || records[0].id != 0x0809) {
        file.problems << QStringLiteral("no BOF");
        return file;
    }
    for (++i; i < records.size() && records[i].id != 0x000A; ++i) {
        const Record &r = records[i];
        Cursor c {r.data};
        switch (r.id) {
        case 0x0031: {
            const int height = c.u16();
            // The numbering of fonts leaves out 4, so the fifth font record is number 5. The 0 put
            // in its place keeps the vector's index equal to the font number, and applyXf takes a
            // size of 0 as none.
            if (fontSizes.size() == 4)
                fontSizes.push_back(0); // font number 4 does not exist
            fontSizes.push_back(height);
            break;
        }
        case 0x041E: {
            const int number = c.u16();
            formats[number] = c.string(false);
            break;
        }
        case 0x00E0: {
            Xf x;
            x.font = c.u16();
            x.format = c.u16();
            // The unused reads, here and in the records below, step over fields that are not
            // needed; dropping one would shift all that follows.
            c.u16();
            const quint8 align = c.u8();
            c.u8();
            x.shrinkToFit = (c.u16() & 0x0010) != 0;
            const quint32 b1 = c.u32();
            c.u32();
            c.u16();
            static const sheet::HAlign h[] = {sheet::HAlign::General, sheet::HAlign::Left,
                                              sheet::HAlign::Center, sheet::HAlign::Right};
            // The low three bits are the horizontal alignment and bits 4 to 6 the vertical one:
            // 0x12 means centred both ways, 0x20 general and at the bottom. Values without a
            // counterpart become General and Bottom.
            x.hAlign = (align & 7) < 4 ? h[align & 7] : sheet::HAlign::General;
            const int v = (align >> 4) & 7;
            x.vAlign = v == 0 ? sheet::VAlign::Top
                : v == 1      ? sheet::VAlign::Center
                              : sheet::VAlign::Bottom;
            // One four-bit line code for each side, from the lowest bits up: left, right, top,
            // bottom. 0x1100 means lines at the top and bottom only.
            x.left = lineOf(b1 & 0xF);
            x.right = lineOf((b1 >> 4) & 0xF);
            x.top = lineOf((b1 >> 8) & 0xF);
            x.bottom = lineOf((b1 >> 12) & 0xF);
            xfs.push_back(x);
            break;
        }
        case 0x0085: {
            const qsizetype position = qsizetype(c.u32());
            c.u8();
            c.u8();
            sheets.emplace_back(c.string(true), position);
            break;
        }
        case 0x00FC: {
            // The strings, read across the continuing records; a string cut between two
            // records takes its flags again at the start of the next one.
            QByteArray data = r.data;
            std::vector<qsizetype> starts {0};
            // The continuing records are joined to the first one here, with the offset of each
            // join kept. The outer loop still visits them afterwards, where they fall to the
            // default case.
            for (std::size_t k = i + 1; k < records.size() && records[k].id == 0x003C; ++k) {
                starts.push_back(data.size());
                data += records[k].data;
            }
            Cursor s {data};
            s.u32();
            const quint32 unique = s.u32();
            for (quint32 n = 0; n < unique && !s.bad; ++n) {
                const int count = s.u16();
                const quint8 flags = s.u8();
                bool wide = flags & 1;
                if (flags & 0x0C)
                    file.problems << QStringLiteral("rich or phonetic string");
                QString text;
                while (text.size() < count && !s.bad) {
                    // At a join in the middle of a string the new flags byte may change the width,
                    // so it must be read as flags and not as a character. With joins at 0 and
                    // 8224, a string that reaches offset 8224 with text already read takes its
                    // flags there.
                    if (std::find(starts.begin(), starts.end(), s.at) != starts.end() && s.at != 0
                        && !text.isEmpty())
                        wide = s.u8() & 1;
                    text += QChar(wide ? s.u16() : s.u8());
                }
                strings.push_back(text);
            }
            // This case reads through its own cursor, so the check after the switch would not
            // notice the failure.
            if (s.bad)
                file.problems << QStringLiteral("shared strings cut short");
            break;
        }
        default:
            break;
        }
        if (c.bad)
            file.problems << QStringLiteral("record %1 cut short").arg(r.id, 4, 16);
    }
    if (sheets.empty()) {
        file.problems << QStringLiteral("no sheets");
        return file;
    }

    // The workbook is created with its first sheet, which is why an empty list had to return
    // before this. The others are added in file order, so the index s means the same sheet in the
    // book, in sheets and in the shapes.
    file.book = std::make_unique<sheet::Workbook>(sheets[0].first);
    for (std::size_t s = 1; s < sheets.size(); ++s)
        file.book->addSheet(sheets[s].first);
    file.shapes.resize(sheets.size());

    for (std::size_t s = 0; s < sheets.size(); ++s) {
        sheet::Worksheet &ws = file.book->sheet(int(s));
        const auto start = byPosition.find(sheets[s].second);
        if (start == byPosition.end() || records[start->second].id != 0x0809) {
            file.problems << QStringLiteral("sheet %1 has no BOF at its position").arg(s);
            continue;
        }
        QByteArray drawing;
        std::vector<int> objectTypes;
        // Puts the cell format with this index on one cell. Size, number format, alignment and
        // shrinking are set only when they differ from the default; the four borders are always
        // set. A format defined in the workbook goes before the built-in one of the same number.
        const auto applyXf = [&](int row, int column, int index) {
            if (index < 0 || index >= int(xfs.size())) {
                file.problems << QStringLiteral("cell format %1 missing").arg(index);
                return;
            }
            const Xf &x = xfs[std::size_t(index)];
            const sheet::Range cell = sheet::Range::cell(row, column);
            if (x.font >= 0 && x.font < int(fontSizes.size()) && fontSizes[std::size_t(x.font)])
                ws.setFontSize(cell, fontSizes[std::size_t(x.font)] / 20.0);
            if (x.format)
                ws.setNumberFormat(
                    cell, formats.count(x.format) ? formats[x.format] : builtInFormat(x.format));
            if (x.hAlign != sheet::HAlign::General)
                ws.setHorizontalAlignment(cell, x.hAlign);
            if (x.vAlign != sheet::VAlign::Bottom)
                ws.setVerticalAlignment(cell, x.vAlign);
            if (x.shrinkToFit)
                ws.setShrinkToFit(cell);
            ws.setBorder(cell, sheet::Edge::Left, x.left);
            ws.setBorder(cell, sheet::Edge::Right, x.right);
            ws.setBorder(cell, sheet::Edge::Top, x.top);
            ws.setBorder(cell, sheet::Edge::Bottom, x.bottom);
        };
        for (std::size_t k = start->second + 1; k < records.size() && records[k].id != 0x000A;
             ++k) {
            const Record &r = records[k];
            // The order of the records is kept for the first sheet only, as hexadecimal ids
            // without leading zeros.
            if (s == 0)
                file.records << QString::number(r.id, 16);
            Cursor c {r.data};
            switch (r.id) {
            case 0x00FD: { // shared-string cell
                // Declarations in one statement are evaluated from left to right, so the reads
                // follow the order in the record. Rows and columns are stored from 0 and counted
                // from 1 in the worksheet.
                const int row = c.u16() + 1, column = c.u16() + 1, xf = c.u16();
                const quint32 index = c.u32();
                if (index >= strings.size())
                    file.problems << QStringLiteral("string %1 missing").arg(index);
                else
                    ws.setText(row, column, strings[index]);
                applyXf(row, column, xf);
                break;
            }
            case 0x0203: { // number
                const int row = c.u16() + 1, column = c.u16() + 1, xf = c.u16();
                ws.setNumber(row, column, c.f64());
                applyXf(row, column, xf);
                break;
            }
            case 0x0201: { // blank
                const int row = c.u16() + 1, column = c.u16() + 1, xf = c.u16();
                applyXf(row, column, xf);
                break;
            }
            case 0x00E5: { // merged cells
                const int n = c.u16();
                for (int m = 0; m < n && !c.bad; ++m) {
                    // The record gives both rows before both columns, while the range takes top,
                    // left, bottom, right. Each area is compared with those merged before it; an
                    // overlap is reported and the area is still merged.
                    const int top = c.u16() + 1, bottom = c.u16() + 1, left = c.u16() + 1,
                              right = c.u16() + 1;
                    for (const sheet::Range &a : ws.merges()) {
                        if (a.intersects({top, left, bottom, right}))
                            file.problems << QStringLiteral("overlapping merged areas");
                    }
                    ws.merge({top, left, bottom, right});
                }
                break;
            }
            case 0x007D: { // column widths
                const int first = c.u16() + 1, last = c.u16() + 1, units = c.u16();
                c.u16();
                const quint16 flags = c.u16();
                if (flags & 0x0002) {
                    // Widths come in 1/256 of a character, taken as 8 pixels wide: 2560 units are
                    // 80 pixels. Five of these are padding, so the width is (80 - 5) / 8 = 9.375
                    // characters. Below 13 pixels the width is a plain share of 13; both formulas
                    // give 1 at 13 pixels, so there is no jump.
                    const double pixels = units / 256.0 * 8;
                    const double chars = pixels < 13 ? pixels / 13 : (pixels - 5) / 8;
                    for (int col = first; col <= last && col <= sheet::MaxColumns; ++col)
                        ws.setColumnWidth(col, chars);
                }
                break;
            }
            case 0x0208: { // row
                const int row = c.u16() + 1;
                c.u16();
                c.u16();
                // The height is in twentieths of a point, without the highest bit, which is a
                // flag: 300 means 15 points. It is passed on only when the row's flags mark it as
                // set by hand.
                const int height = c.u16() & 0x7FFF;
                c.u16();
                c.u16();
                const quint32 flags = c.u32();
                if (flags & 0x40)
                    ws.setRowHeight(row, row, height / 20.0);
                break;
            }
            case 0x001B: { // manual page breaks
                const int n = c.u16();
                for (int b = 0; b < n && !c.bad; ++b) {
                    ws.addPageBreak(c.u16() + 1);
                    c.u16();
                    c.u16();
                }
                break;
            }
            case 0x0026:
                // Margins are stored in inches and kept in points: 0.75 becomes 54.
                ws.pageSetup().leftMargin = c.f64() * 72;
                break;
            case 0x0027:
                ws.pageSetup().rightMargin = c.f64() * 72;
                break;
            case 0x0028:
                ws.pageSetup().topMargin = c.f64() * 72;
                break;
            case 0x0029:
                ws.pageSetup().bottomMargin = c.f64() * 72;
                break;
            case 0x00A1: { // page set-up
                sheet::PageSetup &p = ws.pageSetup();
                p.paperSize = c.u16();
                p.scale = c.u16();
                c.u16();
                c.u16();
                c.u16();
                // The bit stands for portrait, so landscape is its absence.
                p.landscape = !(c.u16() & 0x0002);
                c.u16();
                c.u16();
                p.headerMargin = c.f64() * 72;
                p.footerMargin = c.f64() * 72;
                break;
            }
            case 0x00EC:
                // A sheet's drawing is spread over several records with the object records in
                // between, and a container may begin in one and go on in the next. The pieces are
                // therefore joined and read after the loop.
                drawing += r.data;
                break;
            case 0x005D: { // object: its first part names the kind
                c.u16();
                c.u16();
                objectTypes.push_back(c.u16());
                break;
            }
            default:
                break;
            }
            if (c.bad)
                file.problems << QStringLiteral("record %1 cut short").arg(r.id, 4, 16);
        }
        readShapes(drawing, file.shapes[s], file.problems);
        if (objectTypes.size() != file.shapes[s].size())
            file.problems << QStringLiteral("%1 shapes but %2 objects")
                                 .arg(file.shapes[s].size())
                                 .arg(objectTypes.size());
        // The nth shape belongs to the nth object record; when the numbers differ, which was
        // reported above, only the common part is paired.
        for (std::size_t n = 0; n < file.shapes[s].size() && n < objectTypes.size(); ++n)
            file.shapes[s][n].objectType = objectTypes[n];
    }
    return file;
}

File readFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        File file;
        file.problems << QStringLiteral("cannot open ") + fileName;
        return file;
    }
    return read(f.readAll());
}

QString libreOffice()
{
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// The result has one entry for each input, in the same order, and an empty string stands for a
// file that was not converted. Without LibreOffice, or after three minutes, all entries are empty.
QStringList convertWithLibreOffice(const QStringList &fileNames, const QString &format,
                                   const QString &outDir)
{
    const QString program = libreOffice();
    if (program.isEmpty())
        return QStringList(fileNames.size(), QString());
    QDir().mkpath(outDir);
    const QString profile = QDir(outDir).filePath(QStringLiteral(".lo-profile"));
    // LibreOffice as installed: the fonts the system has stand for the workbook's font.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program,
            QStringList {QStringLiteral("-env:UserInstallation=file://") + profile,
                         QStringLiteral("--headless"), QStringLiteral("--convert-to"), format,
                         QStringLiteral("--outdir"), outDir}
                + fileNames);
    if (!p.waitForFinished(180000)) {
        p.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while it
        // still runs.
        p.waitForFinished();
        return QStringList(fileNames.size(), QString());
    }
    QStringList converted;
    for (const QString &fileName : fileNames) {
        // Success is judged by the file being there, not by the exit code. The ending is the part
        // of the format before the first colon: "csv:Text..." gives "csv".
        const QString out = QDir(outDir).filePath(QFileInfo(fileName).completeBaseName() + u'.'
                                                  + format.section(u':', 0, 0));
        converted.append(QFileInfo::exists(out) ? out : QString());
    }
    return converted;
}

QString convertWithLibreOffice(const QString &fileName, const QString &format,
                               const QString &outDir)
{
    return convertWithLibreOffice(QStringList {fileName}, format, outDir).value(0);
}

std::map<QString, QList<QStringList>> sheetsThroughLibreOffice(const QString &fileName,
                                                               const QString &outDir)
{
    std::map<QString, QList<QStringList>> sheets;
    // UTF-8, the cells as shown, every sheet into a file "<name>-<sheet>.csv".
    const QString csv
        = convertWithLibreOffice(fileName,
                                 QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,"
                                                "false,true,true,false,false,-1"),
                                 outDir);
    Q_UNUSED(csv); // named after the workbook alone only when it has a single sheet
    const QString prefix = QFileInfo(fileName).completeBaseName() + u'-';
    const QDir dir(outDir);
    for (const QString &name : dir.entryList({prefix + QStringLiteral("*.csv")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        QList<QStringList> rows;
        QStringList fields;
        QString field;
        bool quoted = false;
        // A small CSV reader: inside quotes commas and line ends belong to the field, and a
        // doubled quote stands for one, so "a ""b""" in quotes gives a "b". Outside them carriage
        // returns are dropped, so both kinds of line end work.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (quoted) {
                if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                    field += text[++i];
                else if (c == u'"')
                    quoted = false;
                else
                    field += c;
            } else if (c == u'"') {
                quoted = true;
            } else if (c == u',') {
                fields << field;
                field.clear();
            } else if (c == u'\n') {
                rows << (fields << field);
                fields.clear();
                field.clear();
            } else if (c != u'\r') {
                field += c;
            }
        }
        // The last row may lack a line end. After a closing line end both are empty, and no extra
        // row is added.
        if (!field.isEmpty() || !fields.isEmpty())
            rows << (fields << field);
        // The sheet's name is what lies between the prefix and ".csv": in "book-Sheet1.csv" 15 - 5
        // - 4 = 6 characters, "Sheet1".
        sheets[name.mid(prefix.size(), name.size() - prefix.size() - 4)] = rows;
    }
    return sheets;
}

QString pdfText(const QString &fileName)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (program.isEmpty())
        return {};
    QProcess p;
    // The final "-" sends the text to standard output. Standard error stays a separate channel, so
    // warnings do not get into the text.
    p.start(program,
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), fileName, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Counts matches in the raw bytes, read as Latin-1 so that each byte is one character, binary
// parts included. -1 means the file could not be opened, 0 that no page object was found.
int pdfPageCount(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Page objects: "/Type /Page", not the "/Pages" of the page tree.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![A-Za-z])"));
    int pages = 0;
    for (auto it = page.globalMatch(QString::fromLatin1(f.readAll())); it.hasNext(); it.next())
        ++pages;
    return pages;
}

} // namespace xlsread
