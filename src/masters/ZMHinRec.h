#pragma once

#include "core/LineVocabulary.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <array>
#include <functional>

class DataSet;

// The item master's code rules and the fixed-size item record in which items travel through
// the item clipboard, the item undo logs and the item-code change.
namespace hin {

constexpr int FirstClass = 1;
constexpr int LastClass = 90;
// Item kinds, shared by every item master; kind 0 stands for "the classification's kind".
constexpr int FirstKind = 1;
constexpr int LastKind = 9999;
// The numbers of the item masters in the list of masters.
constexpr int FirstMasterNumber = 1;
constexpr int LastMasterNumber = 9999;

// An item code is classification × 1000 + n with n 1..999 (itemClassOf gives the class).
constexpr int FirstCodeOfClass(int classCode)
{
    return classCode * 1000 + 1;
}
constexpr int LastCodeOfClass(int classCode)
{
    return classCode * 1000 + 999;
}
} // namespace hin

// One item of Z9HINMEI.DB as 471 packed little-endian bytes. Texts are CP932, zero-terminated
// and zero-filled to the field's size + 1; empty numbers pack as 0. In a stream each record is
// followed by its picture bytes when the size at offset 387 is above 0.
struct ItemRecord {
    static constexpr int Size = 471;

    // Offsets of the fields.
    enum Offset : int {
        Kind = 0,
        CD = 1,
        Mei = 5,
        Tani = 86,
        Tanka = 91,
        Genka = 99,
        Kake1 = 107, // … Kake5 at 139, 8 bytes apart
        Hinsyu = 147,
        Hinban = 149,
        Tiiki = 214,
        Color = 235,
        Type1 = 239,
        LMode = 240,
        Pen = 242,
        Line = 244,
        Clip = 246,
        Symbol = 248,
        SetFlg = 257,
        URL = 258,
        PictureSize = 387,
        ExpCD1 = 391,
        ExpCD2 = 424,
        Ri1 = 443,
        Ri2 = 445,
        Hokyu = 447,
        Teika = 455,
        HinSu1 = 463,
    };

    std::array<char, Size> bytes {};

    char kind() const { return bytes[Kind]; }
    void setKind(char kind) { bytes[Kind] = kind; }
    qint32 code() const;
    qint32 pictureSize() const;
    QByteArrayView view() const { return QByteArrayView(bytes.data(), Size); }
};

// Fills the record from the current row of a data set over Z9HINMEI.DB. The record is zeroed
// first and its kind byte left 0 for the caller.
void PackItemRecord(DataSet &items, ItemRecord &record);

// Writes the record into the current row of a data set over Z9HINMEI.DB that the caller put
// into edit or insert state: fCD only when withCode, every other field from the record, the
// colour only when its stored value is not 0. The picture is left alone. Returns the size of
// the picture that follows the record in its stream.
int UnpackItemRecord(DataSet &items, const ItemRecord &record, bool withCode);

// A record with the picture that follows it.
struct ItemStreamEntry {
    ItemRecord record;
    QByteArray picture;
};

// The entries of a stream of item records; a record or a picture cut short by the end of the
// stream ends the reading and is left out.
QList<ItemStreamEntry> ReadItemStream(QByteArrayView stream);
// The same entries walked in place, each record copied out and its picture a view into the
// stream: a log of tens of thousands of items is never held twice.
void ForEachItemStreamEntry(QByteArrayView stream,
                            const std::function<void(const ItemRecord &, QByteArrayView)> &f);
// The bytes of one entry: the record (its picture size set from the picture) and the picture.
QByteArray ItemStreamBytes(const ItemRecord &record, const QByteArray &picture);
