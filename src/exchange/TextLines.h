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

// Whether the bytes are UTF-16 text: a byte-order mark, or line ends written in UTF-16 (CR
// and LF each beside a NUL), which no Shift-JIS text has. Its ASCII characters and many of
// its kanji are bytes a Shift-JIS text may hold: read as one it shows no fault, and without
// a CR LF of single bytes it looks like fixed-length records.
bool IsUtf16Text(QByteArrayView bytes);

// Where the bytes stop being a Shift-JIS text, -1 when they are one: 0 for UTF-16 text, the
// first byte that opens no CP932 character or, in a text whose every byte decodes but that is
// UTF-8 through and through with characters beyond ASCII (a UTF-8 file read as CP932 gives
// other characters without a fault), its first byte beyond ASCII.
qsizetype NotShiftJisAt(QByteArrayView bytes);

// The reason an import gives for such a file.
QString NotShiftJisReason(const QString &fileName);

// The refusal of a chosen file without a single record, naming it.
QString NoRecordsReason(const QString &fileName);

} // namespace exchange
