/*
 * Appends rows of a source data set to a table inside one transaction, counting them as it goes,
 * and closes the source again if it was closed before.
 */
#include "BatchMove.h"

#include "Connection.h"
#include "DataSet.h"
#include "DbError.h"
#include "Table.h"

void BatchMove::Execute()
{
    moved_ = 0;
    if (!Source || !Destination)
        throw DbError(QStringLiteral("データの移動元と移動先を指定してください。"));
    DataSet &src = *Source;
    Table &dst = *Destination;
    const bool opened = !src.Active();
    src.Open();
    src.CheckBrowseMode();
    src.resolvePending();
    int first = 0;
    int count = src.rowCount();
    if (RecordCount > 0) {
        if (!src.hasCurrent_) {
            count = 0;
        } else {
            src.ensurePosition();
            first = src.pos_ >= 0 ? src.pos_ : 0;
            // With 10 rows, position 7 and RecordCount 5, min(5, 3) moves rows 7 to 9. A
            // RecordCount of 0 or less moves everything from the first row.
            count = std::min(RecordCount, count - first);
        }
    }
    auto conn = static_cast<DataSet &>(dst).folderConnection();
    const auto schema = conn->requireSchema(dst.TableName());
    const int columns = int(schema->fields.size());
    const SqlText &sql = schema->insertRow;
    conn->begin();
    try {
        for (int p = first; p < first + count; ++p) {
            const auto *data = src.fetchRowAt(p);
            if (!data)
                continue;
            Stmt st = conn->prepare(sql, dst.TableName());
            for (int c = 0; c < columns; ++c)
                st.bindStored(c + 1, size_t(c) < data->size() ? (*data)[size_t(c)] : QVariant());
            st.exec();
            ++moved_;
        }
        conn->commit();
    } catch (...) {
        // Records moved before the failing one stay, as the move promises.
        try {
            conn->commit();
            if (dst.Active())
                dst.Refresh();
        } catch (const DbError &) { }
        if (opened)
            src.Close();
        throw;
    }
    if (dst.Active())
        dst.Refresh();
    if (opened)
        src.Close();
}
