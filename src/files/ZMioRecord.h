#pragma once

// The bytes of a record as the codec's reader and writer take them apart and put them
// together; for the units of the codec only (ZMio.h is the codec's face).

#include <QByteArrayView>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace zmio::record {
template<typename T>
inline T load(const char *p)
{
    return qFromLittleEndian<T>(p);
}

template<typename T>
inline void store(char *p, T v)
{
    qToLittleEndian<T>(v, p);
}

inline double loadDouble(const char *p)
{
    const quint64 bits = load<quint64>(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

inline void storeDouble(char *p, double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    store<quint64>(p, bits);
}

// The bytes of a text slot up to its first zero byte.
inline QByteArrayView slotBytes(const char *p, int width)
{
    const void *z = std::memchr(p, 0, size_t(width));
    return QByteArrayView(p, z ? static_cast<const char *>(z) - p : width);
}

// Copies at most max bytes of the text into a fixed field, adding no terminator.
inline void CopyToFixedFieldMax(char *dest, QByteArrayView bytes, int max)
{
    if (!bytes.isEmpty())
        std::memcpy(dest, bytes.data(), size_t(std::min<qsizetype>(bytes.size(), max)));
}

// Microsoft Binary Format reals of the character-mode edition, the exponent byte last, as
// IEEE values. A single whose exponent is below 2, or a double whose exponent is 0, is 0;
// the double loses the three lowest bits of its mantissa (no rounding).
inline float MbfSingleToIeee(const char *p)
{
    const quint32 w = load<quint32>(p);
    const quint32 e = w >> 24;
    const quint32 bits = e < 2 ? 0 : ((w >> 23) & 1) << 31 | (e - 2) << 23 | (w & 0x7FFFFF);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline double MbfDoubleToIeee(const char *p)
{
    const quint32 lo = load<quint32>(p);
    const quint32 hi = load<quint32>(p + 4);
    const quint32 e = hi >> 24;
    quint64 bits = 0;
    if (e != 0) {
        const quint32 newHi = ((hi >> 23) & 1) << 31 | (e + 894) << 20 | ((hi >> 3) & 0xFFFFF);
        const quint32 newLo = hi << 29 | lo >> 3;
        bits = quint64(newHi) << 32 | newLo;
    }
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

} // namespace zmio::record

namespace zmio {

// True for day numbers of the years 1 to 9999.
bool DaysInRange(double days);

} // namespace zmio
