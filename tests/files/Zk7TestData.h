/*
 * Builds estimates in memory, turns them into file bytes and back, and takes those bytes apart
 * record by record. The row builders feed the two estimate builders, whose EstimateData goes
 * through write(), and read() uses the same format for the way back. Tests can change raw records
 * through rec() and the little-endian helpers, then compare rows with expectSameRows. The richer
 * estimate also puts a layout file on disk, so its directory has to exist beforehand.
 */
#pragma once

#include "core/FieldRules.h"
#include "core/TableCatalog.h"
#include "files/Zmio7.h"
#include "platform/text/Cp932.h"

#include <QFile>

#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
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
    d.cover.setValue(u"fZRitsu", 10);
    d.levels << makeLevel(0, 0);
    return d;
}

// Each byte is 7 more than the one before, wrapping at 256: seed 1 gives 1, 8, 15. The pattern
// repeats only after 256 bytes, so a chunk shifted by less shows in a comparison.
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

// The path is the one richEstimate puts in the cover's fPass, so change the two together.
inline ReadResult read(QByteArrayView bytes, ReadMode mode = ReadMode::EstimateFile,
                       const QString &key = kKey)
{
    return ReadEstimateBytes(bytes, Zk7Format(),
                             ReadOptions {key, QStringLiteral("/data/見積.zk7"), mode});
}

// A partial record at the end is not counted, because the division drops the remainder.
inline int recordCount(const QByteArray &b)
{
    return int(b.size() / Zk7RecordSize);
}

inline const char *rec(const QByteArray &b, int i)
{
    return b.constData() + i * Zk7RecordSize;
}

// Chosen for a non-const array. data() detaches from shared copies first, so writing here leaves
// those unchanged, and pointers fetched earlier may refer to the old buffer.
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

// Keeps the low 16 bits of v: 40000 comes back from i16 as -25536.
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

// Gives every field of the layout a value of its own that the file and the field can carry
// whole.
// The value, or one its field's declared rule takes in its place: the figures the data makes
// up stay where the field takes them.
inline QVariant takenByTheField(const RowSchema &schema, const QString &field, const QVariant &v)
{
    const FieldDomain *d = ::FieldRule(schema.table(), field);
    if (!d || dbdomain::refusal(*d, v).isEmpty())
        return v;
    // For codes and numbers, the replacement is text if the value was text and an int otherwise.
    const bool text = v.typeId() == QMetaType::QString;
    switch (d->kind) {
    case FieldDomain::Kind::Code:
        return text ? QVariant(d->choices.first().code) : QVariant(d->choices.first().code.toInt());
    case FieldDomain::Kind::Number: {
        const qint64 whole = d->high / 10000;
        return text ? QVariant(QString::number(whole)) : QVariant(int(whole));
    }
    default:
        return d->digitsOnly ? QVariant(QStringLiteral("1")) : v;
    }
}

// Values come from the seed plus the field's position, so they tend to differ from field to field,
// and callers space their seeds to tell rows apart. What the layout covers is overwritten, so set
// keys and other fixed values after this call. The layout's column numbers must belong to the
// row's schema.
inline void fill(EstimateRow &row, const RecordLayout &layout, int seed)
{
    const TableDef &table = catalogDef(row.schema().table());
    for (int i = 0; i < layout.fields().size(); ++i) {
        const FieldSlot &f = layout.fields()[i];
        if (f.dest != Dest::Row || (f.rules & BackupOnly))
            continue;
        const int n = seed + i;
        QVariant v;
        switch (f.enc) {
        case Enc::Int8:
        case Enc::UInt8:
            v = n % 100 + 1;
            break;
        case Enc::Int16:
        case Enc::UInt16:
            // From 1 to 30000, which fits a signed 16-bit number: n = 10 gives 371.
            v = n * 37 % 30000 + 1;
            break;
        case Enc::Int32:
            v = n * 100003 + 1;
            break;
        case Enc::Real:
            // The fraction 0.125 is exact in binary, so the value can be compared without a
            // tolerance: n = 11 gives 2000011.125.
            v = n + 0.125 + (n % 3) * 1e6;
            break;
        case Enc::DateTime:
            v = QDateTime(QDate(2020, 1, 1).addDays(n), QTime(10, n % 60, 0, 500), Qt::UTC);
            break;
        case Enc::Flag:
            v = true;
            break;
        case Enc::Text:
        case Enc::TextZ:
            // Mixes one-byte and two-byte characters, 153 bytes for n = 10, then cuts to the
            // smaller of the slot's width and the table column's size. TextZ gives up one byte of
            // its width.
            v = cp932::leftBytes(
                QStringLiteral("工%1ｱ見積書の明細").arg(n).repeated(9),
                std::min(
                    f.enc == Enc::Text ? f.width : f.width - 1,
                    table.fields[fieldIndex(table, row.schema().field(layout.column(i)))].size));
            break;
        case Enc::Int8Text:
        case Enc::UInt8Text:
            v = QString::number(n % 3 + 1); // a code of one digit, of every code's range
            break;
        case Enc::Int16Text:
            v = QString::number((n * 3 + 1) % 1000); // as narrow as the staff code
            break;
        case Enc::Int32Text:
            v = QString::number(n * 1000 + 7);
            break;
        case Enc::RealText:
            v = NumberText(n * 1.5 + 0.25);
            break;
        case Enc::FirstChar:
            v = QStringLiteral("B");
            break;
        case Enc::MbfSingle:
        case Enc::MbfSingleText:
        case Enc::MbfDouble:
        case Enc::MbfDoubleText:
            break; // never written
        }
        // Cases that set nothing arrive here too, with v still an invalid QVariant.
        row.setAt(layout.column(i),
                  takenByTheField(row.schema(), row.schema().field(layout.column(i)), v));
    }
}

// An estimate as the work tables would hold it after reading it: every line kind,
// nested and detached levels, pictures across chunk edges, links, a long memo, grid
// columns of two layout kinds and a kept layout file.
inline EstimateData richEstimate(int links, const QString &repDir)
{
    const EstimateFormat &f = Zk7Format();
    EstimateData d;
    d.formatVersion = 703;
    d.window = {1, 12, QStringLiteral("メモ欄"), QStringLiteral("特記事項")};
    // A column found in more than one header keeps the last value. The fixed values below have to
    // come after this loop.
    for (const RecordLayout *l : {&f.header1, &f.header2, &f.header3})
        fill(d.cover, *l, 10);
    d.cover.setValue(u"fHasu", 2); // a rounding kind
    d.cover.setValue(u"fMisNo", kKey);
    d.cover.setValue(u"fPass", QStringLiteral("/data/見積.zk7"));
    // Only fPPatS3 is true; fPPat3 below holds the name of the layout file made at the end,
    // without its extension.
    for (int n = 1; n <= 10; ++n)
        d.cover.setValue(QStringLiteral("fPPatS%1").arg(n), n == 3);
    d.cover.setValue(u"fPPat3", QStringLiteral("見積A"));

    // Number, parent and flag. Levels 1, 2 and 3 nest one inside the other under the root, level 4
    // names a parent, 1000, that is not in the list, and level 5 has flag 0.
    const int parents[][3] = {{0, 0, 1}, {1, 0, 1}, {2, 1, 1}, {3, 2, 1}, {4, 1000, 1}, {5, 3, 0}};
    for (auto [kouNo, parent, flag] : parents) {
        EstimateRow l = makeLevel(kouNo, parent, flag);
        fill(l, f.level, kouNo * 50);
        l.setValue(u"fKouNo", kouNo);
        l.setValue(u"fOKouNo", parent);
        l.setValue(u"fFLG", flag);
        d.levels << l;
    }

    struct Kind {
        int kind;
        const char *code;
    };
    // The order matters: it gives the line numbers from 1, and the pictures further down go to
    // lines by index.
    const Kind kinds[]
        = {{0, "1"},     {0, "1001"},  {1, "2002"}, {2, "3003"},  {3, "4004"},   {4, "91002"},
           {5, "91001"}, {6, "91003"}, {7, "5005"}, {8, "91000"}, {11, "91004"}, {0, "2"}};
    int gyoNo = 0;
    for (const Kind &k : kinds) {
        ++gyoNo;
        const int kouNo = gyoNo <= 6 ? 0 : gyoNo <= 11 ? 1 : 2;
        EstimateRow l = makeLine(kouNo, gyoNo, QString::fromLatin1(k.code), k.kind);
        fill(l, f.line, gyoNo * 80);
        l.setValue(u"fKouNo", kouNo);
        l.setValue(u"fGyoNo", gyoNo);
        l.setValue(u"fHinCD", QString::fromLatin1(k.code));
        l.setValue(u"fSHin", QString::fromLatin1(k.code).toInt());
        l.setValue(u"fGyoKu", k.kind);
        if (k.kind == 4)
            for (auto field : {u"fGen", u"fZai", u"fZGen", u"fRoumu", u"fRGen", u"fKeihi", u"fKGen",
                               u"fEKei", u"fEGen", u"fEKei1", u"fEGen1", u"fEKei2", u"fEGen2"})
                l.setValue(field, 0.0);
        if (gyoNo <= links)
            l.setValue(u"fURL", QStringLiteral("https://example.jp/見積/%1").arg(gyoNo));
        d.lines << l;
    }
    d.lines[2].setValue(u"fImage", bytesOf(451, 1));
    d.lines[3].setValue(u"fImage", bytesOf(452, 2));
    d.lines[7].setValue(u"fImage", bytesOf(1000, 3));

    d.memoPages << makeMemo(0, QString(350, QChar(0x898B))) // 700 bytes
                << makeMemo(1, QStringLiteral("ﾒﾓ2ページ目"));
    // These columns share a field name; their widths run from 11 to 29, so one out of place shows.
    for (int i = 1; i <= 19; ++i)
        d.gridColumns << makeGridColumn(1, i, QStringLiteral("fMei"), 10 + i);
    for (int i = 1; i <= 3; ++i)
        d.gridColumns << makeGridColumn(2, i,
                                        i == 1 ? QStringLiteral("fKin") : QStringLiteral("fMTan"));
    d.gridKindsReplaced = {1, 2};
    for (EstimateRow &c : d.gridColumns)
        c.setValue(u"fRead", c.value(u"fNo").toInt() % 2 == 0);

    // The file on disk and the embedded copy below hold the same 1200 bytes, so change both
    // together. If the file cannot be opened, the estimate is still returned.
    QFile layout(repDir + QStringLiteral("/見積A.rp6"));
    if (layout.open(QIODevice::WriteOnly))
        layout.write(bytesOf(1200, 4));
    d.layouts << EmbeddedLayout {QStringLiteral("見積A.rp6"), bytesOf(1200, 4)};
    return d;
}

// Compares rows field by field, naming each field that differs.
inline void expectSameRows(const QList<EstimateRow> &got, const QList<EstimateRow> &want)
{
    // Leaves this function only, not the calling test, and keeps the loop from indexing past the
    // shorter list.
    ASSERT_EQ(got.size(), want.size());
    // Columns are matched by number, so both lists need the same schema. The type names tell apart
    // values that print alike, such as 1 and the text 1.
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
