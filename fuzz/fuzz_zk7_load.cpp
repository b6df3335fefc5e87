// The estimate-file reader on arbitrary bytes through the real path into the tables:
// LoadEstimateFile with its table sink and row writer, into the work tables of a scratch
// work folder. A file refused (as no estimate file or as damaged) or one the tables refuse
// leaves no row of its key; one read saves from the tables, and the file saved reads into the
// tables under a second key as the same rows. Both are deleted again for the next input.
#include "FuzzCheck.h"
#include "FuzzRows.h"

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

// The rows of an estimate in the tables (cover, lines, levels), without their key and file
// path, read back against those first read as they were saved (FuzzRows.h); the first field
// that differs is named.
bool sameAsSaved(TFrmDbm &dbm, const QString &first, const QString &back)
{
    const std::optional<TableEstimate> a = FetchEstimate(dbm, first, false);
    const std::optional<TableEstimate> b = FetchEstimate(dbm, back, false);
    CHECK(a.has_value() && b.has_value());
    const TableRows *tablesA[] = {&a->cover, &a->lines, &a->levels};
    const TableRows *tablesB[] = {&b->cover, &b->lines, &b->levels};
    for (int t = 0; t < 3; ++t) {
        if (tablesA[t]->size() != tablesB[t]->size())
            return false;
        for (qsizetype r = 0; r < tablesA[t]->size(); ++r) {
            for (const QString &field : tablesA[t]->schema().fields()) {
                if (field == u"fMisNo" || field == u"fPass")
                    continue;
                const QVariant va = (*tablesA[t])[r].value(field);
                const QVariant vb = (*tablesB[t])[r].value(field);
                if (!SameAsSaved(va, vb, field)) {
                    std::fprintf(stderr, "%s: %s, %s\n", qPrintable(field),
                                 qPrintable(va.toString()), qPrintable(vb.toString()));
                    return false;
                }
            }
        }
    }
    return true;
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
        CHECK(sameAsSaved(*FrmDbm, kKey, kAgain));
        w.dbm.DeleteEstimateRows(kAgain);
        w.dbm.DeleteEstimateRows(kKey);
    }
    CHECK(w.rowsOfKey() == 0);
    return 0;
}
