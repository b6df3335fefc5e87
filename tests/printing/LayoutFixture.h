#pragma once

#include "platform/text/Cp932.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtEndian>

#include <cstring>

// Layout files built byte by byte for the tests: one record at a time, values put at the
// offsets of the file format.
class RecordBytes {
public:
    explicit RecordBytes(int size, int kind) : b(size, '\0') { b[0] = char(kind); }
    RecordBytes &u8(int at, int v)
    {
        b[at] = char(v);
        return *this;
    }
    RecordBytes &i16(int at, int v)
    {
        qToLittleEndian<qint16>(qint16(v), b.data() + at);
        return *this;
    }
    RecordBytes &i32(int at, qint32 v)
    {
        qToLittleEndian<qint32>(v, b.data() + at);
        return *this;
    }
    RecordBytes &f32(int at, float v)
    {
        quint32 bits;
        std::memcpy(&bits, &v, 4);
        qToLittleEndian<quint32>(bits, b.data() + at);
        return *this;
    }
    RecordBytes &text(int at, const QString &s)
    {
        const QByteArray bytes = cp932::fromUnicode(s);
        std::memcpy(b.data() + at, bytes.constData(), bytes.size());
        return *this;
    }
    QByteArray b;
};

inline RecordBytes currentRecord(int kind)
{
    return RecordBytes(225, kind);
}

inline RecordBytes oldRecord(int kind)
{
    return RecordBytes(193, kind);
}

// A settings record of the current format: A4 portrait, report kind 1, margins 10 mm,
// header 40 mm, rows of 8 mm, 20 rows on the first page, 25 on the following ones.
inline RecordBytes currentSettings()
{
    RecordBytes r = currentRecord(0);
    r.u8(3, '1').i16(4, 1).i16(10, 100).i16(12, 100).i16(14, 100).i16(16, 100);
    r.i16(18, 400).i16(20, 300).i16(26, 80).i16(28, 80).i16(30, 200).i16(32, 200);
    r.i16(35, 20).i16(37, 25).u8(180, '1');
    return r;
}

inline QString writeLayout(const QString &path, const QList<RecordBytes> &records)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (const RecordBytes &r : records)
        f.write(r.b);
    return path;
}
