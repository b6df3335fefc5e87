/*
 * Converts an item between a data set row and a packed little-endian record, and between records
 * and a byte stream in which each record is followed by its picture. The slot tables tie each
 * field name to its offset, and packing and unpacking both loop over them, so a field added to a
 * table goes both ways. The picture itself is not part of the record: packing stores only its
 * length, which the stream reader later uses to find the next record. Packing zeroes the record
 * first, and the text terminators and the empty values rely on that.
 */
#include "masters/ZMHinRec.h"

#include "platform/db/DataSet.h"
#include "platform/text/Cp932.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// The texts of the record: field, offset and the field's size (the record holds size + 1).
struct TextSlot {
    // Offset plus size + 1 gives the start of the next field: fMei at 5 with size 80 fills bytes 5
    // to 85, and fTani starts at 86.
    const char *field;
    int offset;
    int size;
};
constexpr TextSlot textSlots[] = {
    {"fMei", ItemRecord::Mei, 80},       {"fTani", ItemRecord::Tani, 4},
    {"fHinban", ItemRecord::Hinban, 64}, {"fTiiki", ItemRecord::Tiiki, 20},
    {"fSymbol", ItemRecord::Symbol, 8},  {"fURL", ItemRecord::URL, 128},
    {"fExpCD1", ItemRecord::ExpCD1, 32}, {"fExpCD2", ItemRecord::ExpCD2, 18},
};

struct FloatSlot {
    const char *field;
    int offset;
};
constexpr FloatSlot floatSlots[] = {
    {"fTanka", ItemRecord::Tanka},      {"fGenka", ItemRecord::Genka},
    {"fKake1", ItemRecord::Kake1},      {"fKake2", ItemRecord::Kake1 + 8},
    {"fKake3", ItemRecord::Kake1 + 16}, {"fKake4", ItemRecord::Kake1 + 24},
    {"fKake5", ItemRecord::Kake1 + 32}, {"fHokyu", ItemRecord::Hokyu},
    {"fTeika", ItemRecord::Teika},      {"fHinSu1", ItemRecord::HinSu1},
};

// These values take 2 bytes each, not 8. They share the slot type of the doubles because a name
// and an offset are all that is needed; the loop that uses the table decides the width.
constexpr FloatSlot shortSlots[] = {
    {"fHinsyu", ItemRecord::Hinsyu}, {"fLMode", ItemRecord::LMode}, {"fPen", ItemRecord::Pen},
    {"fLine", ItemRecord::Line},     {"fClip", ItemRecord::Clip},   {"fRi1", ItemRecord::Ri1},
    {"fRi2", ItemRecord::Ri2},
};

// The one-character texts kept as their first byte.
constexpr FloatSlot charSlots[] = {{"fType1", ItemRecord::Type1}, {"fSetFlg", ItemRecord::SetFlg}};

// Fields sit at odd offsets too (the code at 1, the first price at 91), so they are reached as
// bytes through Qt's endian functions, never through a cast to int or double, which would need
// alignment.
uchar *at(ItemRecord &r, int offset)
{
    return reinterpret_cast<uchar *>(r.bytes.data() + offset);
}
const uchar *at(const ItemRecord &r, int offset)
{
    return reinterpret_cast<const uchar *>(r.bytes.data() + offset);
}

} // namespace

qint32 ItemRecord::code() const
{
    return qFromLittleEndian<qint32>(at(*this, CD));
}

qint32 ItemRecord::pictureSize() const
{
    return qFromLittleEndian<qint32>(at(*this, PictureSize));
}

void PackItemRecord(DataSet &items, ItemRecord &record)
{
    record.bytes.fill(0);
    qToLittleEndian<qint32>(items.FieldByName("fCD").AsInteger(), at(record, ItemRecord::CD));
    for (const TextSlot &t : textSlots) {
        const QByteArray text
            = cp932::fixedField(items.FieldByName(t.field).AsString(), t.size, '\0');
        // Copies exactly size bytes; the one after them keeps the 0 from fill() and ends a text
        // that uses the whole field.
        std::memcpy(record.bytes.data() + t.offset, text.constData(), size_t(t.size));
    }
    for (const FloatSlot &f : floatSlots)
        qToLittleEndian<double>(items.FieldByName(f.field).AsFloat(), at(record, f.offset));
    for (const FloatSlot &s : shortSlots)
        qToLittleEndian<qint16>(qint16(items.FieldByName(s.field).AsInteger()),
                                at(record, s.offset));
    const Field &color = items.FieldByName("fColor");
    // A null colour stays 0 in the record, the value that unpacking skips.
    if (!color.IsNull())
        qToLittleEndian<qint32>(color.AsInteger(), at(record, ItemRecord::Color));
    for (const FloatSlot &c : charSlots) {
        const QByteArray text = cp932::fromUnicode(items.FieldByName(c.field).AsString());
        if (!text.isEmpty())
            record.bytes[c.offset] = text.front();
    }
    const Field &image = items.FieldByName("fImage");
    const qint32 pictureSize = image.IsNull() ? 0 : qint32(image.AsBytes().size());
    qToLittleEndian<qint32>(pictureSize, at(record, ItemRecord::PictureSize));
}

int UnpackItemRecord(DataSet &items, const ItemRecord &record, bool withCode)
{
    if (withCode)
        items.FieldByName("fCD").SetAsInteger(record.code());
    for (const TextSlot &t : textSlots) {
        // Reads the terminator byte along with the text, the + 1 that packing left at 0.
        items.FieldByName(t.field).SetAsString(
            cp932::fromField(QByteArrayView(record.bytes.data() + t.offset, t.size + 1)));
    }
    for (const FloatSlot &f : floatSlots)
        items.FieldByName(f.field).SetAsFloat(qFromLittleEndian<double>(at(record, f.offset)));
    for (const FloatSlot &s : shortSlots)
        items.FieldByName(s.field).SetAsInteger(qFromLittleEndian<qint16>(at(record, s.offset)));
    // Every colour but 0 comes back, whatever its low-order byte (a red part of 0 included).
    const qint32 color = qFromLittleEndian<qint32>(at(record, ItemRecord::Color));
    if (color != 0)
        items.FieldByName("fColor").SetAsInteger(color);
    for (const FloatSlot &c : charSlots) {
        const char ch = record.bytes[c.offset];
        // A byte of 0 means that the text was empty when packed, so it comes back as an empty
        // string and not as a character of code 0.
        items.FieldByName(c.field).SetAsString(ch == 0 ? QString()
                                                       : cp932::toUnicode(QByteArrayView(&ch, 1)));
    }
    return record.pictureSize();
}

void ForEachItemStreamEntry(QByteArrayView stream,
                            const std::function<void(const ItemRecord &, QByteArrayView)> &f)
{
    qsizetype pos = 0;
    // One record is reused for all entries, so the reference handed to f holds this entry only
    // during the call; a callback that keeps it has to copy it.
    ItemRecord record;
    while (stream.size() - pos >= ItemRecord::Size) {
        std::memcpy(record.bytes.data(), stream.data() + pos, ItemRecord::Size);
        pos += ItemRecord::Size;
        // A negative size counts as no picture, which keeps pos from moving backwards.
        const qint32 size = std::max<qint32>(record.pictureSize(), 0);
        if (stream.size() - pos < size)
            break;
        // With a first record whose picture size is 10, f gets the view of bytes 471 to 480 and
        // the next record is read from 481.
        f(record, stream.sliced(pos, size));
        pos += size;
    }
}

QList<ItemStreamEntry> ReadItemStream(QByteArrayView stream)
{
    QList<ItemStreamEntry> entries;
    ForEachItemStreamEntry(stream, [&entries](const ItemRecord &record, QByteArrayView picture) {
        // Both parts are copied here, so the entries stay valid after the stream's buffer is gone.
        entries.append({record, picture.toByteArray()});
    });
    return entries;
}

QByteArray ItemStreamBytes(const ItemRecord &record, const QByteArray &picture)
{
    // Works on a copy: the caller's record keeps its own picture size, while the one written
    // always matches the bytes appended, as the reader needs to find the following record.
    ItemRecord r = record;
    qToLittleEndian<qint32>(qint32(picture.size()), at(r, ItemRecord::PictureSize));
    QByteArray bytes(r.bytes.data(), ItemRecord::Size);
    bytes += picture;
    return bytes;
}
