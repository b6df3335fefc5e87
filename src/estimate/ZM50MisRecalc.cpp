// The estimate window's full recalculation and the tax-rate check of its cover.
#include "estimate/ZM50Mis.h"

#include "core/ZMGlobals.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"

#include "ui_ZM50Mis.h"

#include <QLabel>

void TFrmMis::Recalculate(int taxMode, int compositeOption, bool takeSnapshot)
{
    ui::BusyCursor busy;
    const bool onLines = ui->PgcMis->currentWidget() == ui->Tbs2;
    const int row = onLines && !TblMei.IsEmpty() ? TblMei.FieldByName("fGyoNo").AsInteger() : 0;

    document_->RecalculateAll(taxMode, compositeOption, takeSnapshot);
    if (!ui->LKouNo->text().isEmpty() || onLines) {
        const int level = ui->LKouNo->text().toInt();
        ShowLevel(level);
        if (onLines && row > 0)
            TblMei.FindKey({Key(), level, row});
    }
}

void TFrmMis::TblKenfZRitsuValidate()
{
    if (TblKen.FieldByName("fZSyori").AsString() != QStringLiteral("2"))
        return;
    if (!document_->HasTaxLines())
        return;
    if (ui::alert(
            ui::Beep::Information,
            QStringLiteral(
                "この見積書は消費税行を含んでいます。新しい消費税の設定で見積書を再計算しますか？"),
            ui::BoxKind::Confirmation, ui::Buttons::OkCancel)
        != ui::Answer::Ok)
        return;
    // The engine computes with the stored rate: a rate being typed is posted first, as typed.
    const bool editing
        = TblKen.State() == DataSetState::Edit || TblKen.State() == DataSetState::Insert;
    document_->PostCoverQuietly(false);
    K11Click(false);
    if (editing)
        TblKen.Edit();
}
