// 見積書を複製 and 請求繰越処理: the estimate goes to a scratch file that the main window's
// roads open as a new, untitled window.
#include "estimate/ZM50Mis.h"

#include "estimate/EstimateCopies.h"
#include "estimate/Kurikosi.h"
#include "files/LeftBehind.h"
#include "files/Zmio7.h"
#include "platform/ui/BusyCursor.h"

namespace {

// Posts what the window is editing: the cover, the current line and the level row.
void postEdits(TFrmMis &window)
{
    for (Table *table :
         {&window.Document().TblKen, &window.Document().TblMei, &window.Document().TblKbn}) {
        if (table->Active()
            && (table->State() == DataSetState::Edit || table->State() == DataSetState::Insert))
            table->Post();
    }
}

} // namespace

void TFrmMis::MnCopy2Click()
{
    postEdits(*this);
    zmio::ScratchEstimate scratch;
    {
        ui::BusyCursor busy;
        TblMei.DisableControls();
        struct Resume {
            Table &lines;
            ~Resume() { lines.EnableControls(); }
        } resume {TblMei};
        scratch.write(Document().DataModule(), Key(), Context().state);
    }
    OpenCopyOfEstimate(dbm(), scratch.path(), windowTitle(), QStringLiteral("コピー"));
}

void TFrmMis::MnKuriClick()
{
    CarryOver option = CarryOver::NoLines;
    {
        TFrKuri1 dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        option = CarryOver(dialog.Option());
    }
    postEdits(*this);
    zmio::ScratchEstimate scratch;
    {
        ui::BusyCursor busy;
        scratch.write(Document().DataModule(), Key(), Context().state);
    }
    CarryOverEstimate(dbm(), scratch.path(), windowTitle(), option);
}
