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

// The value read for the column of the schema as the field keeps it (see DecodeSlot, which puts
// every value it decodes through this; a reader puts a value it makes of the record's bytes
// itself the same way); a change is added to kept when given.
void KeepInField(FileValue &value, const RowSchema &schema, int column, KeptValues *kept);
// The values of the fields whose range a rule across the row keeps (RowRule), which DecodeSlot
// leaves as read, brought into their rules as KeepInField brings a field's, by the row's kind:
// a line's price beyond an item line's range on an item line becomes the field's default, a
// level row keeps the total in its place as wide as the field. Once every value of the row is
// decoded (and set by the reader itself), before the row is handed on.
void KeepRowInRule(FileRow &row, KeptValues *kept);

// Decodes slot `slot` of the record by the layout into row; values that are not fields
// (window state, format version) go to data when given. Every value goes into its field as
// the field keeps it (a field a rule across the row keeps once KeepRowInRule brings the row): a
// figure whole, or rounded to the decimals that fit its text; a figure that cannot be held at all
// (beyond the amounts the program counts, not finite, too wide even without decimals), a date
// outside the years 1 to 9999 and a code outside its field's range become the field's default. Each
// such value is added to kept when given.
void DecodeSlot(const RecordLayout &layout, int slot, const char *rec, FileRow &row,
                EstimateData *data, KeptValues *kept);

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
                     const QString &key, EstimateWindowState *loaded, QStringList *warnings,
                     OpeningNotes *notes);

} // namespace zmio
