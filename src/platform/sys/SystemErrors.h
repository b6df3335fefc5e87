#pragma once

#include <QString>

class QFileDevice;

// The system's reasons for a failed file operation, in the system's language. The C
// library's and Qt's own texts are English; no box shows them.
namespace syserr {

// The reason for a system error number (errno): a sentence ending in "。".
QString text(int errorNumber);

// The error number behind the text of a Qt file's failure, 0 where the text tells none.
int errorNumberOf(const QFileDevice &file);

// The reason a file could not be opened, read, written, renamed or removed: the error number
// behind Qt's text where it tells one, else the kind of failure.
QString fileText(const QFileDevice &file);

} // namespace syserr
