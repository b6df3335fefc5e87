// The estimate-file reader on arbitrary bytes through the real path into the tables:
// LoadEstimateFile with its table sink and row writer, into the work tables of a scratch
// work folder. A file refused (as no estimate file or as damaged) or one the tables refuse
// leaves no row of its key; one read is deleted again for the next input.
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
        w.dbm.DeleteEstimateRows(kKey);
    }
    CHECK(w.rowsOfKey() == 0);
    return 0;
}
