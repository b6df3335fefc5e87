#pragma once

#include "files/Zmio7.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

namespace zmio {

// Rows print as their non-empty fields, so a failed comparison shows what differs.
inline void PrintTo(const EstimateRow &row, std::ostream *os)
{
    *os << row.schema().table().toStdString() << " {";
    for (int i = 0; i < row.schema().size(); ++i)
        if (!row.at(i).isNull())
            *os << " " << row.schema().field(i).toStdString() << "="
                << row.at(i).toString().left(24).toStdString();
    *os << " }";
}

} // namespace zmio

// Small estimates for the file tests, built as the work tables would hand them over.
namespace zk7test {

using namespace zmio;

inline const QString kKey = QStringLiteral("FrmMis");

inline EstimateRow makeLine(int kouNo, int gyoNo, const QString &code, int kind = 0)
{
    EstimateRow r(LineSchema());
    r.setValue(u"fMisNo", kKey);
    r.setValue(u"fKouNo", kouNo);
    r.setValue(u"fGyoNo", gyoNo);
    r.setValue(u"fHinCD", code);
    r.setValue(u"fGyoKu", kind);
    r.setValue(u"fMei", QStringLiteral("配管工事"));
    return r;
}

inline EstimateRow makeLevel(int kouNo, int parent, int flag = 1)
{
    EstimateRow r(LevelSchema());
    r.setValue(u"fMisNo", kKey);
    r.setValue(u"fKouNo", kouNo);
    r.setValue(u"fOKouNo", parent);
    r.setValue(u"fFLG", flag);
    return r;
}

inline EstimateRow makeGridColumn(int kind, int no, const QString &field, int width = 40)
{
    EstimateRow r(GridSchema());
    r.setValue(u"fMisNo", kKey);
    r.setValue(u"fPHyo", kind);
    r.setValue(u"fNo", no);
    r.setValue(u"fFldName", field);
    r.setValue(u"fWidth", width);
    r.setValue(u"fRead", false);
    r.setValue(u"fTAlign", 2);
    return r;
}

inline EstimateRow makeMemo(int page, const QString &text)
{
    EstimateRow r(MemoSchema());
    r.setValue(u"fMisNo", kKey);
    r.setValue(u"fPage", page);
    r.setValue(u"fMemo", text);
    return r;
}

// A cover and the root level, nothing else.
inline EstimateData basicEstimate()
{
    EstimateData d;
    d.cover.setValue(u"fMisNo", kKey);
    d.cover.setValue(u"fKMei", QStringLiteral("本社改修工事"));
    d.cover.setValue(u"fPHyo", QStringLiteral("1"));
    d.levels << makeLevel(0, 0);
    return d;
}

inline QByteArray bytesOf(int size, char seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(seed + i * 7);
    return b;
}

inline QByteArray write(const EstimateData &d, WriteKind kind = WriteKind::Saved,
                        const QString &repDir = {})
{
    return WriteEstimateBytes(d, Zk7Format(), WriteOptions {kind, repDir});
}

inline ReadResult read(QByteArrayView bytes, ReadMode mode = ReadMode::EstimateFile,
                       const QString &key = kKey)
{
    return ReadEstimateBytes(bytes, Zk7Format(),
                             ReadOptions {key, QStringLiteral("/data/見積.zk7"), mode});
}

inline int recordCount(const QByteArray &b)
{
    return int(b.size() / Zk7RecordSize);
}

inline const char *rec(const QByteArray &b, int i)
{
    return b.constData() + i * Zk7RecordSize;
}

inline char *rec(QByteArray &b, int i)
{
    return b.data() + i * Zk7RecordSize;
}

// The record types of a file, e.g. "0 1 2 3 8 4".
inline std::string recordTypes(const QByteArray &b)
{
    std::string s;
    for (int i = 0; i < recordCount(b); ++i)
        s += (i ? " " : "") + std::to_string(int(quint8(rec(b, i)[0])));
    return s;
}

inline int i16(const char *p)
{
    return qFromLittleEndian<qint16>(p);
}

inline int i32(const char *p)
{
    return qFromLittleEndian<qint32>(p);
}

inline double f64(const char *p)
{
    const quint64 bits = qFromLittleEndian<quint64>(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

inline void setI16(char *p, int v)
{
    qToLittleEndian<qint16>(qint16(v), p);
}

inline void setI32(char *p, qint32 v)
{
    qToLittleEndian<qint32>(v, p);
}

inline void setF64(char *p, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    qToLittleEndian<quint64>(bits, p);
}

// Compares rows field by field, naming each field that differs.
inline void expectSameRows(const QList<EstimateRow> &got, const QList<EstimateRow> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (int i = 0; i < got.size(); ++i)
        for (int c = 0; c < want[i].schema().size(); ++c)
            if (got[i].at(c) != want[i].at(c))
                ADD_FAILURE() << want[i].schema().table().toStdString() << " row " << i << " "
                              << want[i].schema().field(c).toStdString() << ": "
                              << got[i].at(c).toString().toStdString() << " ("
                              << got[i].at(c).typeName() << "), want "
                              << want[i].at(c).toString().toStdString() << " ("
                              << want[i].at(c).typeName() << ")";
}

inline bool allZero(const char *p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i])
            return false;
    return true;
}

} // namespace zk7test
