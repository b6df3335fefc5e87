#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace exchange {

// Text lines, each without its line end (CR LF, LF or CR); a final line without one counts.
// With most >= 0 no more than that many lines are taken.
QList<QByteArray> TextLines(const QByteArray &bytes, qsizetype most = -1);

// The line (from 1, as TextLines counts them) on which the byte at offset stands.
qsizetype LineAt(QByteArrayView bytes, qsizetype offset);

// Where the bytes stop being a Shift-JIS text, -1 when they are one: the first byte that opens
// no CP932 character or, in a text whose every byte decodes but that is UTF-8 through and
// through with characters beyond ASCII (a UTF-8 file read as CP932 gives other characters
// without a fault), its first byte beyond ASCII.
qsizetype NotShiftJisAt(QByteArrayView bytes);

// The reason an import gives for such a file.
QString NotShiftJisReason(const QString &fileName);

} // namespace exchange
