/*
 * Converts the list's kept choices and its folder history to and from the bytes of their files.
 * The settings go through toBytes and fromBytes, which must agree on every offset; the history is
 * CP932 text with one folder a line. Reading answers a missing or unreadable file with nothing,
 * and writing hands the complete content to replaceFile.
 */
#include "files/DirSel3Settings.h"

#include "files/ZMioRecord.h"
#include "platform/sys/FileWrite.h"
#include "platform/text/Cp932.h"

#include <QFile>

namespace estlist {

using zmio::record::load;
using zmio::record::store;

QByteArray ListSettings::toBytes() const
{
    // The zero fill covers the bytes not set below: 5, 28, 29 and 49 to 51. The eleven widths take
    // bytes 6 to 27, the last one starting at 6 + 2 × 10 = 26.
    QByteArray bytes(Size, '\0');
    char *p = bytes.data();
    store<qint32>(p, sortColumn);
    p[4] = char(sortReverse);
    for (int i = 0; i < WidthCount; ++i)
        store<quint16>(p + 6 + 2 * i, widths[size_t(i)]);
    p[30] = char(quint8(filter.jyuKu));
    p[31] = char(quint8(filter.pHyo));
    store<qint32>(p + 32, filter.from);
    store<qint32>(p + 36, filter.to);
    store<qint16>(p + 40, filter.teiCD);
    store<qint16>(p + 42, filter.tanCD);
    store<qint16>(p + 44, filter.syaCD);
    p[46] = currentKinds ? 1 : 0;
    p[47] = olderKinds ? 1 : 0;
    p[48] = subfolders ? 1 : 0;
    return bytes;
}

std::optional<ListSettings> ListSettings::fromBytes(QByteArrayView bytes)
{
    if (bytes.size() < Size)
        return std::nullopt;
    const char *p = bytes.data();
    ListSettings s;
    s.sortColumn = load<qint32>(p);
    for (int i = 0; i < WidthCount; ++i)
        s.widths[size_t(i)] = load<quint16>(p + 6 + 2 * i);
    s.filter.jyuKu = quint8(p[30]);
    s.filter.pHyo = quint8(p[31]);
    s.filter.from = load<qint32>(p + 32);
    s.filter.to = load<qint32>(p + 36);
    s.filter.teiCD = load<qint16>(p + 40);
    s.filter.tanCD = load<qint16>(p + 42);
    s.filter.syaCD = load<qint16>(p + 44);
    s.currentKinds = p[46] != 0;
    s.olderKinds = p[47] != 0;
    s.subfolders = p[48] != 0;
    return s;
}

QString ListSettings::kinds() const
{
    QString kinds;
    if (currentKinds)
        kinds += QLatin1StringView(CurrentKinds);
    if (olderKinds)
        kinds += QLatin1StringView(OlderKinds);
    // With both flags off the string is empty, and ListFile then lists no file.
    return kinds;
}

std::optional<ListSettings> ReadListSettings(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(ListSettings::Size);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return ListSettings::fromBytes(bytes);
}

void WriteListSettings(const QString &path, const ListSettings &settings)
{
    filewrite::replaceFile(path, settings.toBytes());
}

std::optional<QStringList> ReadFolderHistory(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringList folders;
    // The bytes can be split before decoding because the second byte of a CP932 character is never
    // as low as LF or CR.
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // The CR LF after the last folder leaves an empty piece, which is dropped here.
        if (!line.isEmpty())
            folders << cp932::toUnicode(line);
    }
    return folders;
}

void WriteFolderHistory(const QString &path, const QStringList &folders)
{
    QByteArray bytes;
    // The newest folder comes first, so a longer list loses its oldest ones.
    for (const QString &folder : folders.mid(0, FolderHistoryMax))
        bytes += cp932::fromUnicode(folder) + "\r\n";
    filewrite::replaceFile(path, bytes);
}

} // namespace estlist
