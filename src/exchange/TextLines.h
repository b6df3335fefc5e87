#pragma once

#include <QByteArray>
#include <QList>

namespace exchange {

// Text lines, each without its line end (CR LF, LF or CR); a final line without one counts.
// With most >= 0 no more than that many lines are taken.
QList<QByteArray> TextLines(const QByteArray &bytes, qsizetype most = -1);

} // namespace exchange
