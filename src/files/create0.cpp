#include "files/create0.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "core/myLib50Ui.h"
#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"

void RecreateWorkTables(const QString &workFolder)
{
    const QList<const CatalogTable *> work = workTables() + clipboardTables();
    for (const CatalogTable &table : tableCatalog()) {
        if (work.contains(&table))
            Database::CreateTable(workFolder, table.def);
    }
}

void RepairWorkFolder(bool estimateWindowOpen)
{
    if (estimateWindowOpen) {
        ui::alert(ui::Beep::Information,
                  QStringLiteral("\r\n表示中の見積書があります。修復作業を行うには全ての見積書を"
                                 "閉じてください。"),
                  ui::BoxKind::Warning);
        return;
    }
    if (ui::alert(ui::Beep::Information, QStringLiteral("\r\n作業ﾌｫﾙﾀﾞを修復しますか？"),
                  ui::BoxKind::Confirmation, ui::Buttons::YesNo)
        == ui::Answer::No)
        return;
    FrmDbm->CloseSessionTables(0);
    RecreateWorkTables(AliasDir(ZMROINI7.toString()));
    ui::alert(ui::Beep::Information,
              QStringLiteral("\r\n修復が終了しました。作業を続ける場合は一度ザムリオを終了してく"
                             "ださい。"),
              ui::BoxKind::Information);
}
