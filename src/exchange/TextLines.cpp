#include "exchange/TextLines.h"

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
        if (end < n && bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n')
            end += 2;
        else if (end < n)
            ++end;
        start = end;
    }
    return out;
}

} // namespace exchange
