#include "estimate/EstimateHost.h"

#include "core/ZMTbl.h"
#include "core/controls/SelKake.h"
#include "core/links/MainWindowHost.h"
#include "estimate/ZM50Mis.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

class EstimateHost : public TFrmDbm::EngineHost {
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
        return dialog.run() ? dialog.SelectedRow() : 0;
    }
    void CoverChanged(const QString &key) override
    {
        if (TFrmMis *window = EstimateWindowOf(key))
            window->Document().RefreshCover();
    }
    void MarkLevelNode(const QString &key, int level, int value) override
    {
        TFrmMis *window = EstimateWindowOf(key);
        if (!window)
            return;
        for (QTreeWidgetItemIterator node(window->LevelTree()); *node; ++node) {
            if ((*node)->parent() && (*node)->data(0, Qt::UserRole).toInt() == level) {
                const int image = value != 0 ? 52 : 0;
                (*node)->setData(0, ImageIndexRole, image);
                (*node)->setData(0, SelectedIndexRole, image);
                if (MainWindowHost *main = mainWindowHost())
                    (*node)->setIcon(0, main->Image(image));
                return;
            }
        }
    }
    QList<int> SummaryLevels(const QString &key) override
    {
        QList<int> levels;
        if (TFrmMis *window = EstimateWindowOf(key)) {
            for (const QString &level : window->SummaryLevels())
                levels.append(level.toInt());
        }
        return levels;
    }
};

} // namespace

void InstallEstimateHost(TFrmDbm &dbm)
{
    static EstimateHost host;
    if (!dbm.Host)
        dbm.Host = &host;
}
