#pragma once

// What the codec's readers share besides the byte access; for the units of the codec only
// (ZMio.h is the codec's face).

#include "files/ZMio.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace zmio {

// A file found damaged or hostile: the reader stops, and nothing it read is kept.
struct Refusal {
    QString message;
};

// "ﾌｧｲﾙが壊れているため読み込めません。", the first line of every refusal's message.
QString DamagedFileMessage();

// The warning for bytes after the last whole record: the file seems cut off.
QString CutOffWarning(const QString &filePath, qsizetype strayBytes);

// Decodes slot `slot` of the record by the layout into row; values that are not fields
// (window state, format version) go to data when given. Throws Refusal naming the record
// (recordIndex counts from 0) for a value no field can take.
void DecodeSlot(const RecordLayout &layout, int slot, const char *rec, FileRow &row,
                EstimateData *data, qsizetype recordIndex);

// The whole-number (true) and real (false) columns of a work table, as the catalog
// defines them.
const QList<std::pair<int, bool>> &NumberColumns(const RowSchema &schema);

// The number fields a record left unset become 0.
void ZeroNullNumbers(FileRow &row);

// A reader of a whole file's bytes, handing lines and levels to the sink.
using FileReading = std::function<ReadResult(QByteArrayView bytes, const ReadOptions &options,
                                             EstimateSink *sink)>;

// LoadEstimate with a reader of its own: the file read into the work tables under the key
// inside one transaction, as LoadEstimate describes; the result is the FormatVersion read.
int LoadEstimateWith(TFrmDbm &dbm, const FileReading &read, const QString &fileName,
                     const QString &key, EstimateWindowState *loaded, QStringList *warnings);

} // namespace zmio
