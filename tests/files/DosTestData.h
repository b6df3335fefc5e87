#pragma once

#include "files/ZMioDos.h"
#include "platform/text/Cp932.h"

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <cstring>

// Character-mode estimate files built record by record for the import tests.
namespace dostest {

using namespace zmio;

// The MBF bytes of a value, exponent byte last (natural order).
inline QByteArray mbfSingle(float x)
{
    quint32 bits;
    std::memcpy(&bits, &x, sizeof bits);
    quint32 w = 0;
    if (x != 0)
        w = ((bits >> 23 & 0xFF) + 2) << 24 | (bits >> 31) << 23 | (bits & 0x7FFFFF);
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(w, b.data());
    return b;
}

inline QByteArray mbfDouble(double x)
{
    quint64 bits;
    std::memcpy(&bits, &x, sizeof bits);
    QByteArray b(8, '\0');
    if (x == 0)
        return b;
    const quint64 mantissa = bits & ((quint64(1) << 52) - 1);
    const quint32 e = quint32(bits >> 52 & 0x7FF) - 894;
    const quint32 hi = e << 24 | quint32(bits >> 63) << 23 | quint32(mantissa >> 29);
    const quint32 lo = quint32(mantissa << 3);
    qToLittleEndian<quint32>(lo, b.data());
    qToLittleEndian<quint32>(hi, b.data() + 4);
    return b;
}

inline QByteArray reversed(QByteArray b)
{
    std::reverse(b.begin(), b.end());
    return b;
}

// One 256-byte record, written by offset.
class Record {
public:
    explicit Record(int type = 0) : b_(DosRecordSize, '\0') { b_[0] = char(type); }

    Record &bytes(int at, const QByteArray &bytes)
    {
        std::memcpy(b_.data() + at, bytes.constData(), size_t(bytes.size()));
        return *this;
    }
    Record &text(int at, const QString &text) { return bytes(at, cp932::fromUnicode(text)); }
    Record &le16(int at, int v)
    {
        qToLittleEndian<qint16>(qint16(v), b_.data() + at);
        return *this;
    }
    Record &be16(int at, int v)
    {
        qToBigEndian<qint16>(qint16(v), b_.data() + at);
        return *this;
    }
    Record &single(int at, float v) { return bytes(at, mbfSingle(v)); }
    Record &dbl(int at, double v) { return bytes(at, mbfDouble(v)); }
    Record &headerReal(int at, double v) { return bytes(at, reversed(mbfDouble(v))); }
    const QByteArray &data() const { return b_; }

private:
    QByteArray b_;
};

// A level record: 253 in use, 254 and 255 not.
inline Record level(int kouNo, int parent, int type = 253)
{
    Record r(type);
    r.le16(1, kouNo).le16(3, parent);
    return r;
}

// A line record of the kind with its code, quantity, price and amount.
inline Record line(int kind, int code, float quantity = 0, double price = 0, double amount = 0)
{
    Record r(kind);
    r.le16(1, code).text(23, QStringLiteral("配管工事"));
    r.single(63, quantity).single(67, quantity).dbl(79, price).dbl(119, amount);
    return r;
}

// A file: the three cover records (a subject in the first), then the records given.
inline QByteArray file(const QList<Record> &records = {}, Record header1 = Record(),
                       Record header2 = Record(), Record header3 = Record())
{
    if (header1.data().mid(128, 42).count('\0') == 42)
        header1.text(128, QStringLiteral("旧事務所改修"));
    if (header1.data().mid(243, 2).count('\0') == 2)
        header1.be16(243, 100); // a tax rate of 10 %
    QByteArray b = header1.data() + header2.data() + header3.data();
    for (const Record &r : records)
        b += r.data();
    return b;
}

inline const QString kKey = QStringLiteral("FrmMis");

inline ReadResult import(QByteArrayView bytes, DosImportRules rules = {})
{
    return ReadDosEstimateBytes(
        bytes, ReadOptions {kKey, QStringLiteral("/data/旧見積.zv4"), ReadMode::EstimateFile},
        rules);
}

} // namespace dostest
