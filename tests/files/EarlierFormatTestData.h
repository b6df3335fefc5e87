#pragma once

#include "Zk7TestData.h"

#include "files/Zmio4.h"
#include "files/Zmio5.h"
#include "files/Zmio6.h"

// The earlier estimate formats side by side, for tests that run over all of them.
namespace oldfmttest {

using namespace zk7test;

struct Format {
    const char *name;
    const EstimateFormat &(*format)();
    int recordSize;
    int version;
    int versionOffset; // in rtHeader3
};

inline const Format kV6 {"V6", Zk6Format, 788, 600, 453};
inline const Format kV5 {"V5", Zk5Format, 586, 500, 453};
inline const Format kV4 {"V4", Zk4Format, 586, 400, 453};
inline const Format kV3 {"V3", Zk3Format, 346, 300, 325};

inline std::string formatName(const ::testing::TestParamInfo<Format> &info)
{
    return info.param.name;
}

inline QByteArray writeIn(const Format &f, const EstimateData &d, const QString &repDir = {})
{
    return WriteEstimateBytes(d, f.format(), WriteOptions {WriteKind::Saved, repDir});
}

inline ReadResult readIn(const Format &f, QByteArrayView bytes, const QString &key = kKey)
{
    return ReadEstimateBytes(
        bytes, f.format(),
        ReadOptions {key, QStringLiteral("/data/見積.zk7"), ReadMode::EstimateFile});
}

inline int recordsIn(const Format &f, const QByteArray &b)
{
    return int(b.size() / f.recordSize);
}

inline const char *recordOf(const Format &f, const QByteArray &b, int i)
{
    return b.constData() + i * f.recordSize;
}

inline char *recordOf(const Format &f, QByteArray &b, int i)
{
    return b.data() + i * f.recordSize;
}
// A record points into the bytes: a temporary's would be freed at the end of the statement.
char *recordOf(const Format &f, QByteArray &&b, int i) = delete;

// The records of a type, in file order.
inline QList<const char *> recordsOfType(const Format &f, const QByteArray &b, int type)
{
    QList<const char *> out;
    for (int i = 0; i < recordsIn(f, b); ++i)
        if (quint8(recordOf(f, b, i)[0]) == type)
            out << recordOf(f, b, i);
    return out;
}
QList<const char *> recordsOfType(const Format &f, QByteArray &&b, int type) = delete; // likewise

inline std::string typesIn(const Format &f, const QByteArray &b)
{
    std::string s;
    for (int i = 0; i < recordsIn(f, b); ++i)
        s += (i ? " " : "") + std::to_string(int(quint8(recordOf(f, b, i)[0])));
    return s;
}

inline QByteArray textAt(const char *p, int width)
{
    const QByteArray bytes(p, width);
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

// Texts that earlier formats cut become ASCII, so that the cut falls between characters
// and what is read back writes the same bytes again.
inline void makeCutsWhole(EstimateData &d)
{
    for (int n = 1; n <= 10; ++n)
        if (n != 3) // names the kept layout file
            d.cover.setValue(QStringLiteral("fPPat%1").arg(n), QString(40, QLatin1Char('a' + n)));
    for (EstimateRow &l : d.lines) {
        l.setValue(u"fMei", QString(70, QLatin1Char('m')));
        l.setValue(u"fHinban", QString(20, QLatin1Char('h')));
    }
}

// The current format beside the earlier ones.
inline const Format kV7 {"V7", Zk7Format, Zk7RecordSize, Zk7Version, 453};

// The value put straight into the field's slot of the first record of the type (rtHeader1,
// rtHeader2 or rtLine): a figure as its real, a one-byte code as its byte, a 16-bit number as its
// word, whatever the field could hold.
inline void putIntoSlot(const Format &f, QByteArray &b, int recordType, const char *field,
                        double value)
{
    const EstimateFormat &format = f.format();
    const FieldSlot *slot = (recordType == rtHeader1       ? format.header1
                                 : recordType == rtHeader2 ? format.header2
                                                           : format.line)
                                .find(QString::fromLatin1(field));
    ASSERT_TRUE(slot) << field;
    for (int i = 0; i < recordsIn(f, b); ++i) {
        char *record = recordOf(f, b, i);
        if (quint8(record[0]) != recordType)
            continue;
        if (slot->width == 1) {
            record[slot->offset] = char(int(value));
        } else if (slot->width == 2) {
            const qint16 whole = qint16(value);
            std::memcpy(record + slot->offset, &whole, sizeof whole);
        } else {
            std::memcpy(record + slot->offset, &value, sizeof value);
        }
        return;
    }
    ADD_FAILURE() << "no record of type " << recordType;
}

} // namespace oldfmttest
