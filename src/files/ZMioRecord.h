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

} // namespace zmio::record

namespace zmio {

// True for day numbers of the years 1 to 9999.
bool DaysInRange(double days);

} // namespace zmio
