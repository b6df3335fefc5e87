#pragma once

#include <QByteArray>
#include <QString>

// The compound file ("structured storage", version 3, 512-byte sectors) that holds the
// streams of a classic workbook file.
namespace sheet {

// A compound file holding one stream under the root storage. Streams shorter than 4096 bytes
// are padded with zeros to that size, so that every stream lies in whole sectors and the file
// needs no mini stream (the workbook stream ends with its own end record, so readers stop
// before the padding).
QByteArray compoundFile(const QString &streamName, QByteArray stream);

} // namespace sheet
