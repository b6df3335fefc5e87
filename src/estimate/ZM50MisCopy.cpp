// 見積書を複製 and 請求繰越処理: the estimate goes to a scratch file that the main window's
// roads open as a new, untitled window.
#include "estimate/ZM50Mis.h"

#include "estimate/EstimateCopies.h"
#include "estimate/Kurikosi.h"
#include "files/Zmio7.h"
#include "platform/ui/BusyCursor.h"

#include <QFile>

namespace {

// Posts what the window is editing: the cover, the current line and the level row.
void postEdits(TFrmMis &window)
{
    for (Table *table : {&window.TblKen, &window.TblMei, &window.TblKbn}) {
        if (table->Active()
            && (table->State() == DataSetState::Edit || table->State() == DataSetState::Insert))
            table->Post();
    }
}

// The scratch file goes whatever happens to the copy.
struct ScratchFile {
    QString path = ScratchEstimateFile();
    ~ScratchFile() { QFile::remove(path); }
};

} // namespace

void TFrmMis::MnCopy2Click()
{
    postEdits(*this);
    ScratchFile scratch;
    {
        ui::BusyCursor busy;
        TblMei.DisableControls();
        struct Resume {
            Table &lines;
            ~Resume() { lines.EnableControls(); }
        } resume {TblMei};
        zmio::SaveEstimateFile(scratch.path, Key(), Context().state);
    }
    OpenCopyOfEstimate(scratch.path, windowTitle(), QStringLiteral("コピー"));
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
    ScratchFile scratch;
    {
        ui::BusyCursor busy;
        zmio::SaveEstimateFile(scratch.path, Key(), Context().state);
    }
    CarryOverEstimate(scratch.path, windowTitle(), option);
}
