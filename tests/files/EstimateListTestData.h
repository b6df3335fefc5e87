#pragma once

#include "files/DirSel3Scan.h"
#include "platform/text/Cp932.h"

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstring>

// Estimate files as the estimate list reads them: the first two records of a file, with
// the cover values the list shows, in the record size of the file's extension.
namespace estlisttest {

struct Header {
    QString misNo = QStringLiteral("M-1");
    QString subject = QStringLiteral("工事");
    QString customer1 = QStringLiteral("提出先");
    QString customer2 {};
    QString staff {};
    int yy2 = 2003, wa2 = 1988, mm2 = 4, dd2 = 1; // submission date
    int yy1 = 0, mm1 = 0, dd1 = 0; // created date of versions 1-3
    int pHyo = 1, jyuKu = 1, teiCD = 0, tanCD = 0, syaCD = 0;
    double created = 0, edited = 0, printed = 0; // days since 1899-12-30
    int records = 2; // records written
    int type = 0; // type byte of record 1
};

inline double daysOf(int y, int m, int d)
{
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

inline void text(char *p, const QString &s, int width)
{
    const QByteArray b = cp932::fromUnicode(s);
    std::memcpy(p, b.constData(), size_t(std::min<qsizetype>(b.size(), width)));
}

inline void putDouble(char *p, double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    qToLittleEndian(bits, p);
}

// The bytes of a file of that extension (lower case, with the dot).
inline QByteArray headerBytes(const QString &extension, const Header &h)
{
    const int size = estlist::HeaderRecordSize(extension);
    QByteArray bytes(size * h.records, '\0');
    char *r1 = bytes.data();
    r1[0] = char(h.type);
    text(r1 + 1, h.misNo, 12);
    qToLittleEndian<qint16>(qint16(h.yy1), r1 + 17);
    r1[21] = char(h.mm1);
    r1[22] = char(h.dd1);
    qToLittleEndian<qint16>(qint16(h.yy2), r1 + 27);
    qToLittleEndian<qint16>(qint16(h.wa2), r1 + 29);
    r1[31] = char(h.mm2);
    r1[32] = char(h.dd2);
    qToLittleEndian<qint16>(qint16(h.teiCD), r1 + 33);
    text(r1 + 35, h.customer1, 64);
    text(r1 + 99, h.customer2, 64);
    text(r1 + 177, h.subject, 64);
    qToLittleEndian<qint16>(qint16(h.tanCD), r1 + 305);
    text(r1 + 307, h.staff, 20);
    r1[327] = char(h.pHyo);
    qToLittleEndian<qint16>(qint16(h.syaCD), r1 + 330);
    if (h.records >= 2) {
        char *r2 = r1 + size;
        r2[0] = 1;
        r2[15] = char(h.jyuKu);
        const int dates = size == 844 ? 592 : size == 346 ? -1 : 400;
        if (dates > 0) {
            putDouble(r2 + dates, h.created);
            putDouble(r2 + dates + 8, h.edited);
            putDouble(r2 + dates + 16, h.printed);
        }
    }
    return bytes;
}

inline QString extensionOf(const QString &name)
{
    return name.mid(name.lastIndexOf(u'.')).toLower();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// A file of the list's kind by its name's extension.
inline void writeEstimate(const QString &path, const Header &h = {})
{
    writeFile(path, headerBytes(extensionOf(path), h));
}

} // namespace estlisttest
