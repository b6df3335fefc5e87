// The estimate-file reader on arbitrary bytes through the real path into the tables:
// LoadEstimateFile with its table sink and row writer, into the work tables of a scratch
// work folder. A file refused (as no estimate file or as damaged) or one the tables refuse
// leaves no row of its key; one read saves from the tables, and the file saved reads into the
// tables under a second key as the same rows. Both are deleted again for the next input.
#include "FuzzCheck.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "files/Zmio7.h"
#include "files/create0.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace zmio;

namespace {

const QString kKey = QStringLiteral("FrmMis");
const QString kAgain = QStringLiteral("FrmMis_2");

// The rows of an estimate in the tables without their key and file path, as text.
QStringList rowsOf(TFrmDbm &dbm, const QString &key)
{
    const std::optional<TableEstimate> d = FetchEstimate(dbm, key, false);
    CHECK(d.has_value());
    QStringList rows;
    for (const TableRows *table : {&d->cover, &d->lines, &d->levels}) {
        for (qsizetype r = 0; r < table->size(); ++r) {
            QStringList values;
            for (const QString &field : table->schema().fields())
                if (field != QLatin1String("fMisNo") && field != QLatin1String("fPass"))
                    values << (*table)[r].value(field).toString();
            rows << values.join(u'|');
        }
    }
    return rows;
}

// A scratch work folder with empty work tables and a data module whose work alias names it.
struct WorkFolder {
    WorkFolder()
    {
        RecreateWorkTables(folder());
        Database::DropUnusedConnections();
        FrmDbm = &dbm;
        dbm.Session0.AddAlias(ZMROINI7.toString(),
                              {{QStringLiteral("PATH"), folder()},
                               {QStringLiteral("JOURNAL"), QStringLiteral("WAL")}});
        for (Table *t : {&dbm.TblKen, &dbm.TblMei, &dbm.TblKbn})
            t->Open();
    }
    QString folder() const { return dir.path() + QLatin1Char('/'); }

    int rowsOfKey() const
    {
        int rows = 0;
        for (const CatalogTable *t : workTables()) {
            Table table(folder(), t->def.fileName);
            table.Open();
            table.SetRange({kKey}, {kKey});
            rows += table.RecordCount();
        }
        return rows;
    }

    QTemporaryDir dir;
    TFrmDbm dbm;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static WorkFolder w;
    const QString file = w.folder() + QStringLiteral("fuzz.zk7");
    {
        QFile f(file);
        CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        CHECK(f.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }
    CHECK(w.rowsOfKey() == 0);
    bool read = false;
    try {
        LoadEstimateFile(*FrmDbm, file, kKey);
        read = true;
    } catch (const EstimateFileRefused &) {
    } catch (const DbError &) { }
    if (read) {
        CHECK(w.rowsOfKey() > 0);
        const QString saved = w.folder() + QStringLiteral("saved.zk7");
        const std::optional<TableEstimate> d = FetchEstimate(*FrmDbm, kKey, true);
        CHECK(d.has_value());
        WriteEstimateFile(saved, *d, Zk7Format(), {WriteKind::Saved, {}});
        QStringList warnings;
        LoadEstimateFile(*FrmDbm, saved, kAgain, nullptr, &warnings);
        CHECK(warnings.isEmpty());
        CHECK(rowsOf(*FrmDbm, kAgain) == rowsOf(*FrmDbm, kKey));
        w.dbm.DeleteEstimateRows(kAgain);
        w.dbm.DeleteEstimateRows(kKey);
    }
    CHECK(w.rowsOfKey() == 0);
    return 0;
}
