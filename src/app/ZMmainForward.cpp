// Tool buttons that run a command of the current estimate window.
#include "app/ZMmain.h"

#include "estimate/ZM50Mis.h"
#include "platform/db/Field.h"
#include "platform/ui/DbGrid.h"

#include "ui_ZMmain.h"

namespace {

// The estimate window the main window shows as active and that is the current estimate.
TFrmMis *openEstimate(const TFrmMain &main)
{
    EstimateWindow *active = main.ActiveEstimateWindow();
    return active && active == FrmMis ? dynamic_cast<TFrmMis *>(active) : nullptr;
}

// The line grid's selected column is one of the fields.
bool selectedColumnIs(TFrmMis &window, std::initializer_list<const char *> fields)
{
    const DBGrid *grid = window.LineGrid();
    const Field *selected = grid ? grid->SelectedField() : nullptr;
    if (!selected)
        return false;
    for (const char *field : fields) {
        if (selected->FieldName() == QLatin1StringView(field))
            return true;
    }
    return false;
}

} // namespace

void TFrmMain::connectForwarders()
{
    // A button whose condition fails does nothing, without a message.
    const auto forward = [this](QAction *button, std::function<bool(TFrmMis &)> condition,
                                std::function<void(TFrmMis &)> command) {
        BindCommand(button, [this, condition = std::move(condition), command = std::move(command)] {
            TFrmMis *window = openEstimate(*this);
            if (window && condition(*window))
                command(*window);
        });
    };
    const auto open = [](TFrmMis &) { return true; };
    const auto priceColumn = [](TFrmMis &w) { return selectedColumnIs(w, {"fMTan", "fMGen"}); };
    const auto codeColumn = [](TFrmMis &w) { return selectedColumnIs(w, {"fHinCD"}); };

    forward(ui->SpBtn24, priceColumn, [](TFrmMis &w) { w.MnZai1Click(1); });
    forward(ui->SpBtn25, priceColumn, [](TFrmMis &w) { w.MnZai1Click(2); });
    forward(ui->SpSum, codeColumn, [](TFrmMis &w) { w.SpecialLineClick(91001); });
    forward(ui->SpZei, codeColumn, [](TFrmMis &w) { w.SpecialLineClick(91002); });
    forward(ui->SpRem, codeColumn, [](TFrmMis &w) { w.SpecialLineClick(91003); });
    forward(ui->SpNyu, codeColumn, [](TFrmMis &w) { w.SpecialLineClick(91004); });
    forward(
        ui->SpPEdit,
        [](TFrmMis &w) {
            const QWidget *lines = w.findChild<QWidget *>(QStringLiteral("Tbs2"));
            return lines && lines->isVisible();
        },
        [](TFrmMis &w) { w.MnMEditClick(); });
    forward(ui->SpFuku, open, [](TFrmMis &w) {
        QAction *item = w.Item("MnFuk");
        item->setChecked(!item->isChecked());
        w.MnFukClick();
    });
    // 単価文字 needs no open estimate of its own; the command looks at the current one.
    BindCommand(ui->SpTMoji, [] {
        if (auto *window = dynamic_cast<TFrmMis *>(FrmMis))
            window->MnTMojiClick();
    });
}
