/*
 * Builds the backup's file name and shortens only its caption when the encoded name is too long.
 * With 3 bytes to a kanji, a caption of 79 kanji and its time just fit (2 + 237 + 12 + 4 = 255);
 * one of 80 is cut to 76 to make room for the 9-byte mark.
 */
#include "files/BackupName.h"

#include <QFile>
#include <QRegularExpression>

namespace zmio {

namespace {

constexpr qsizetype MaxBackupNameBytes = 255;

qsizetype utf8Length(const QString &name)
{
    return QFile::encodeName(name).size();
}

// FNV-1a of the text's bytes: the same caption gives the same mark in every process.
QString markOf(const QString &text)
{
    quint32 hash = 2166136261u;
    for (const char c : text.toUtf8()) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return u'~' + QString::number(hash, 16).rightJustified(8, u'0');
}

} // namespace

QString BackupFileName(const QString &backupName)
{
    const QString prefix = QStringLiteral("~=");
    const QString extension = QStringLiteral(".zk7");
    const QString whole = prefix + backupName + extension;
    if (utf8Length(whole) <= MaxBackupNameBytes)
        return whole;
    static const QRegularExpression openedAt(QStringLiteral(" \\d{4}_\\d{6}$"));
    const QRegularExpressionMatch match = openedAt.match(backupName);
    // Without a time at the end the whole name counts as caption.
    const qsizetype split = match.hasMatch() ? match.capturedStart() : backupName.size();
    QString caption = backupName.left(split);
    // The mark is taken before the cut, so it depends on the full caption.
    const QString kept = markOf(caption) + backupName.mid(split) + extension;
    while (!caption.isEmpty() && utf8Length(prefix + caption + kept) > MaxBackupNameBytes) {
        caption.chop(1);
        // Removing the low half of a surrogate pair leaves the high half, which must go too.
        if (!caption.isEmpty() && caption.back().isHighSurrogate())
            caption.chop(1);
    }
    return prefix + caption + kept;
}

} // namespace zmio
