/*
 * Replaces the work and clipboard tables of the work folder with empty ones, after a refusal while
 * estimates are open, a question, and the closing of the session tables.
 */
#include "files/create0.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "platform/db/Database.h"

void RecreateWorkTables(const QString &workFolder)
{
    // The list only selects; the loop over the catalog sets the order of creation.
    const QList<const CatalogTable *> work = workTables() + clipboardTables();
    for (const CatalogTable &table : tableCatalog()) {
        if (work.contains(&table))
            Database::CreateTable(workFolder, table.def);
    }
}

void RepairWorkFolder(TFrmDbm &dbm, bool estimateWindowOpen, const RepairPrompts &prompts)
{
    if (estimateWindowOpen) {
        prompts.warn(QStringLiteral("\r\n表示中の見積書があります。修復作業を行うには全ての見積書"
                                    "を閉じてください。"));
        return;
    }
    if (!prompts.confirm(QStringLiteral("\r\n作業ﾌｫﾙﾀﾞを修復しますか？")))
        return;
    dbm.CloseSessionTables(0);
    RecreateWorkTables(AliasDir(dbm, ZMROINI7.toString()));
    prompts.inform(QStringLiteral("\r\n修復が終了しました。作業を続ける場合は一度ザムリオを終了"
                                  "してください。"));
}
