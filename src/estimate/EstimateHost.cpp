/*
 * Gives the data module one shared host that shows warnings in message boxes and lets the user
 * choose a factor row; a host set earlier stays in place.
 */
#include "estimate/EstimateHost.h"

#include "core/ZMTbl.h"
#include "core/controls/SelKake.h"
#include "document/EstimateNotices.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>

namespace {

class EstimateHost : public EstimateNotices {
public:
    void ShowWarning(const QString &text, bool yesButton, bool beep) override
    {
        if (beep)
            ui::beep(ui::Beep::Information);
        ui::messageDlg(text, ui::BoxKind::Warning, yesButton ? ui::Buttons::Yes : ui::Buttons::Ok);
    }
    int ChooseFactor(const FactorChoice &choice) override
    {
        TFrSelKake dialog(QApplication::activeWindow());
        dialog.LoadFactors(choice);
        // 0 is the answer when run() gives false.
        return dialog.run() ? dialog.SelectedRow() : 0;
    }
};

} // namespace

void InstallEstimateHost(TFrmDbm &dbm)
{
    // Static, so the pointer left in dbm.Host stays valid after this function returns.
    static EstimateHost host;
    if (!dbm.Host)
        dbm.Host = &host;
}
