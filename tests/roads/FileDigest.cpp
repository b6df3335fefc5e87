// The digest of a saved estimate file, with what differs from run to run blanked.
#include "Roads.h"

#include "files/ZMio.h"
#include "files/ZMioL1.h"
#include "files/ZMioT1.h"
#include "files/ZMioT2.h"
#include "files/Zmio4.h"
#include "files/Zmio5.h"
#include "files/Zmio6.h"
#include "files/Zmio7.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>

#include <cstring>

namespace roads {

namespace {

// Goes by the last extension alone, in any case of letters: 見本_zk6.zk7 is read as zk7. An
// extension outside the table gives null, and noteFile then digests the bytes as they are.
const zmio::EstimateFormat *formatOf(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    // Holds the functions and not the formats, so only the one whose suffix matches is called.
    static const QList<QPair<QString, const zmio::EstimateFormat &(*)()>> formats {
        {QStringLiteral("zk7"), zmio::Zk7Format}, {QStringLiteral("zk6"), zmio::Zk6Format},
        {QStringLiteral("zk5"), zmio::Zk5Format}, {QStringLiteral("zk4"), zmio::Zk4Format},
        {QStringLiteral("zk3"), zmio::Zk3Format}, {QStringLiteral("zq2"), zmio::Zq2Format},
        {QStringLiteral("zq1"), zmio::Zq1Format}, {QStringLiteral("zw1"), zmio::Zw1Format}};
    for (const auto &[suffix, format] : formats) {
        if (suffix == extension)
            return &format();
    }
    return nullptr;
}

// Reads one little-endian field, widened so that signed and unsigned ones compare alike.
qint64 integerAt(const char *at, zmio::Enc enc)
{
    switch (enc) {
    case zmio::Enc::Int8:
        return qint8(*at);
    case zmio::Enc::UInt8:
        return quint8(*at);
    case zmio::Enc::Int16:
        return qFromLittleEndian<qint16>(at);
    case zmio::Enc::UInt16:
        return qFromLittleEndian<quint16>(at);
    case zmio::Enc::Int32:
        return qFromLittleEndian<qint32>(at);
    default:
        // No year, month or day is -1, so a field in another encoding never passes for today's
        // date.
        return -1;
    }
}

// What of a file differs from run to run: the dates and times of today (the cover's made and
// saved dates, a line's date) and the file's own path; blanked, and named.
void blankRunValues(QByteArray &bytes, const zmio::EstimateFormat &format, QStringList &blanked)
{
    const QDate today = QDate::currentDate();
    const int size = format.recordSize;
    // Records have one fixed size and start with a byte telling their type. A shorter rest at the
    // end of the file is left as it is, as are records of other types.
    for (qsizetype at = 0; at + size <= bytes.size(); at += size) {
        char *record = bytes.data() + at;
        const zmio::RecordLayout *layout = nullptr;
        switch (quint8(record[0])) {
        case zmio::rtHeader1:
            layout = &format.header1;
            break;
        case zmio::rtHeader2:
            layout = &format.header2;
            break;
        case zmio::rtHeader3:
            layout = &format.header3;
            break;
        case zmio::rtLine:
            layout = &format.line;
            break;
        default:
            break;
        }
        if (!layout)
            continue;
        // A year field finds its month and day through their names, wherever they stand in the
        // layout.
        QHash<QString, const zmio::FieldSlot *> byName;
        for (const zmio::FieldSlot &slot : layout->fields())
            byName.insert(QString::fromLatin1(slot.field), &slot);
        // Zeroes the field in place, so the file keeps its length and the other fields their
        // offsets. A field reaching past the record is left alone, and a name is listed once
        // however many records have it.
        const auto blank = [&](const zmio::FieldSlot &slot) {
            if (slot.offset + slot.width > size)
                return;
            std::memset(record + slot.offset, 0, size_t(slot.width));
            if (!blanked.contains(QString::fromLatin1(slot.field)))
                blanked.append(QString::fromLatin1(slot.field));
        };
        for (const zmio::FieldSlot &slot : layout->fields()) {
            const QString field = QString::fromLatin1(slot.field);
            // The bounds are tested here as well, because the value is read before blank() makes
            // its own test.
            if (slot.enc == zmio::Enc::DateTime && slot.width == 8 && slot.offset + 8 <= size) {
                double days;
                std::memcpy(&days, record + slot.offset, 8);
                days = qFromLittleEndian(days);
                const auto when = zmio::DateTimeFromDays(days);
                // Only today's date is blanked; another date stays in the digest, so a change in
                // it still shows.
                if (when && when->date() == today)
                    blank(slot);
            } else if (field == QLatin1StringView("fPass")) {
                // Blanked whatever it holds, unlike the dates.
                blank(slot);
            } else if (field.startsWith(QLatin1StringView("fYY"))) {
                // What follows fYY ties the three together: fYY2 goes with fMM2 and fDD2, and a
                // bare fYY with fMM and fDD.
                const QString n = field.mid(3);
                const zmio::FieldSlot *month = byName.value(QStringLiteral("fMM") + n);
                const zmio::FieldSlot *day = byName.value(QStringLiteral("fDD") + n);
                // All three must agree with today before any is blanked; the same year with
                // another month or day is kept.
                if (month && day && integerAt(record + slot.offset, slot.enc) == today.year()
                    && integerAt(record + month->offset, month->enc) == today.month()
                    && integerAt(record + day->offset, day->enc) == today.day()) {
                    blank(slot);
                    blank(*month);
                    blank(*day);
                }
            }
        }
    }
}

} // namespace

// Notes one line for the file: name, size, digest and the names of the blanked fields. A file
// without bytes gets a note of its own and no digest.
void noteFile(const QString &path)
{
    QByteArray bytes = fileBytes(path);
    const QString name = QFileInfo(path).fileName();
    if (bytes.isEmpty()) {
        note(QStringLiteral("file %1: not written").arg(name));
        return;
    }
    QStringList blanked;
    if (const zmio::EstimateFormat *format = formatOf(path))
        blankRunValues(bytes, *format, blanked);
    // Sorted, so that the line does not depend on the order in which the records brought up the
    // names.
    blanked.sort();
    note(QStringLiteral("file %1: %2 bytes, sha1 %3%4")
             .arg(name)
             .arg(bytes.size())
             .arg(QString::fromLatin1(
                 QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()))
             .arg(blanked.isEmpty() ? QString()
                                    : QStringLiteral(" (blanked: ") + blanked.join(u' ') + u')'));
}

} // namespace roads
