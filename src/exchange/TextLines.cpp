/*
 * Splits raw bytes into lines and judges whether they can be read as Shift-JIS, with the messages
 * that refuse a file. TextLines and LineAt break lines by the same rule, so a line number from one
 * fits the list of the other. NotShiftJisAt asks for UTF-16 first, then lets plain ASCII pass,
 * then looks for UTF-8, and leaves what remains to the CP932 check.
 */
#include "exchange/TextLines.h"

#include "platform/text/Cp932.h"

#include <QStringDecoder>

#include <algorithm>

namespace exchange {

QList<QByteArray> TextLines(const QByteArray &bytes, qsizetype most)
{
    QList<QByteArray> out;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    while (start < n && (most < 0 || out.size() < most)) {
        qsizetype end = start;
        while (end < n && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        out.append(bytes.mid(start, end - start));
        // CR LF is stepped over as one end: "a\r\n\r\nb" gives "a", "" and "b".
        if (end < n && bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n')
            end += 2;
        else if (end < n)
            ++end;
        start = end;
    }
    return out;
}

qsizetype LineAt(QByteArrayView bytes, qsizetype offset)
{
    qsizetype line = 1;
    const qsizetype end = std::min(offset, bytes.size());
    for (qsizetype i = 0; i < end; ++i) {
        // A CR before an LF is not counted, so that CR LF adds one line, at its LF.
        if (bytes[i] == '\n'
            || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')))
            ++line;
    }
    return line;
}

bool IsUtf16Text(QByteArrayView bytes)
{
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff"))
        return true;
    return bytes.contains(QByteArrayView("\r\0\n\0", 4))
        || bytes.contains(QByteArrayView("\0\r\0\n", 4));
}

qsizetype NotShiftJisAt(QByteArrayView bytes)
{
    if (IsUtf16Text(bytes))
        return 0;
    qsizetype beyondAscii = 0;
    while (beyondAscii < bytes.size() && uchar(bytes[beyondAscii]) < 0x80)
        ++beyondAscii;
    if (beyondAscii == bytes.size())
        return -1;
    // Stateless makes a character cut off at the end an error instead of a state kept for a next
    // call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return beyondAscii;
    return cp932::invalidAt(bytes);
}

QString NotShiftJisReason(const QString &fileName)
{
    return QStringLiteral("ﾌｧｲﾙ %1 は Shift-JIS のﾃｷｽﾄではありません。"
                          "Shift-JIS で保存したﾌｧｲﾙを指定してください。")
        .arg(fileName);
}

QString NoRecordsReason(const QString &fileName)
{
    return QStringLiteral("ﾌｧｲﾙ %1 には\r\nﾚｺｰﾄﾞが１件も存在しません").arg(fileName);
}

} // namespace exchange
