#pragma once

#include "files/ZMio.h"

#include <QList>
#include <QString>

// The report-layout files an estimate file keeps as "rep" chunks, taken out again. The walk
// takes each file's chunks in order, whatever records lie between them, until the file's
// size is used up; a chunk's payload beyond that size is not the file's.
namespace zmio {

// The record size the chunks are read in, by the extension of the estimate file: .zk7 844,
// .zk6 788, any other 586 (the files of versions 5 and 4).
int KeptLayoutRecordSize(const QString &estimatePath);

// The complete layout files of the bytes, in file order. Each name is reduced to its base
// name (a name with a folder in it keeps what follows the last separator), so that no
// file is ever written outside the folder chosen; a file whose name leaves nothing usable
// ("", ".", "..", control characters) or whose chunks end before its size is used up is
// left out.
QList<EmbeddedLayout> KeptLayoutFiles(QByteArrayView bytes, int recordSize);

// The same from the estimate file. Throws IoError when it cannot be read.
QList<EmbeddedLayout> ReadKeptLayoutFiles(const QString &estimatePath);

} // namespace zmio
