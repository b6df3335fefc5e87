/*
 * Takes embedded layout files out of the fixed-size records of an estimate file. The file is read
 * whole, its extension gives the record size, and one pass over the records joins the chunks. The
 * first chunk of a layout carries its size and name before its data, later ones carry data alone,
 * so the pass has to remember whether it is inside a layout and how many bytes are still due.
 */
#include "files/KeptLayouts.h"

#include "files/ZMioRecord.h"
#include "files/Zmio5.h"
#include "files/Zmio6.h"
#include "files/Zmio7.h"
#include "platform/sys/IoError.h"
#include "platform/sys/SystemErrors.h"
#include "platform/text/Cp932.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace zmio {

namespace {

// The base name of a name the file gives, or nothing when none is usable.
QString baseNameOf(const QString &name)
{
    // Both separators count on any platform: "C:\form\a.rep" gives "a.rep". Without one the
    // position is -1 and the whole name is kept.
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const QString base = name.mid(slash + 1);
    if (base.isEmpty() || base == u"." || base == u"..")
        return {};
    for (QChar c : base)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return {};
    return base;
}

} // namespace

int KeptLayoutRecordSize(const QString &estimatePath)
{
    const QString extension = QFileInfo(estimatePath).suffix().toLower();
    if (extension == u"zk7")
        return Zk7RecordSize;
    if (extension == u"zk6")
        return Zk6RecordSize;
    return Zk5RecordSize;
}

QList<EmbeddedLayout> KeptLayoutFiles(QByteArrayView bytes, int recordSize)
{
    const ChunkLayout c = Zk7Format().chunk; // the same in every record size
    QList<EmbeddedLayout> files;
    EmbeddedLayout file;
    bool collecting = false;
    qint64 remaining = 0;
    // The division drops a partial record at the end, and a record size of zero or less gives no
    // records.
    const qsizetype count = recordSize > 0 ? bytes.size() / recordSize : 0;
    for (qsizetype i = 0; i < count; ++i) {
        const char *rec = bytes.data() + i * recordSize;
        if (quint8(rec[0]) != rtChunk || record::slotBytes(rec + c.tagOffset, c.tagWidth) != "rep")
            continue;
        const char *payload = rec + c.payloadOffset;
        if (!collecting) {
            const qint64 size = record::load<qint32>(rec + c.sizeOffset);
            const int nameBytes = quint8(payload[0]);
            file.fileName = cp932::toUnicode(QByteArrayView(payload + 1, nameBytes));
            const qint64 first = c.payloadBytes - 1 - nameBytes;
            file.data = QByteArray(payload + 1 + nameBytes,
                                   qsizetype(std::clamp<qint64>(size, 0, first)));
            // With a size of 1000, a payload of 400 and a 9-byte name, the first chunk gives 390
            // bytes and 610 remain; the next gives 400, the third only 210, and remaining falls to
            // -190, which ends the file.
            remaining = size - first;
            collecting = true;
        } else {
            file.data.append(payload, qsizetype(std::min<qint64>(c.payloadBytes, remaining)));
            remaining -= c.payloadBytes;
        }
        if (remaining <= 0) {
            collecting = false;
            file.fileName = baseNameOf(file.fileName);
            if (!file.fileName.isEmpty())
                files << std::move(file);
            // Resets the moved-from value, and equally one whose name was refused, before the next
            // layout begins.
            file = {};
        }
    }
    return files;
}

QList<EmbeddedLayout> ReadKeptLayoutFiles(const QString &estimatePath)
{
    QFile file(estimatePath);
    if (!file.open(QIODevice::ReadOnly))
        throw IoError(estimatePath,
                      estimatePath + QStringLiteral(" を開けません。\r\n")
                          + syserr::fileText(file));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw IoError(estimatePath,
                      estimatePath + QStringLiteral(" を読み込めません。\r\n")
                          + syserr::fileText(file));
    return KeptLayoutFiles(bytes, KeptLayoutRecordSize(estimatePath));
}

} // namespace zmio
