#include "estimate/EstimateCommands.h"

#include "core/links/MainWindowHost.h"
#include "estimate/EstimateRoads.h"
#include "estimate/ZM50Mis.h"
#include "masters/ui/Image1.h"
#include "platform/db/Field.h"
#include "platform/ui/DbGrid.h"

#include <QAction>

#include <initializer_list>

namespace {

// The estimate window the main window shows as active and that is the current estimate.
TFrmMis *openEstimate(const MainWindowHost &main)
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

void bindCommands(MainWindowHost &main, TFrmDbm &dbm)
{
    for (const char *name : {"New1", "SpBtn3"})
        main.BindCommand(QString::fromLatin1(name), [&dbm] { NewEstimate(dbm); });

    // Commands of the current estimate window.
    const auto forCurrent = [&main](const char *name, void (*command)(TFrmMis &)) {
        main.BindCommand(QString::fromLatin1(name), [command] {
            if (auto *window = dynamic_cast<TFrmMis *>(FrmMis))
                command(*window);
        });
    };
    forCurrent("SpSave", [](TFrmMis &window) { window.Save1Click(); });
    forCurrent("SpHaba", [](TFrmMis &window) { window.MnYokoMaxClick(); });
    forCurrent("SpFuEdit", [](TFrmMis &window) { window.Item("MnFuEdit")->trigger(); });
    forCurrent("SpUekai", [](TFrmMis &window) { window.MnUeKaiClick(); });
    forCurrent("SpSitakai", [](TFrmMis &window) { window.MnSitaKaiClick(); });
    forCurrent("SpPrt", [](TFrmMis &window) { window.PrintSetup1Click(); });
    forCurrent("MnLstGen", [](TFrmMis &window) { window.PrintCostDetail(); });
    forCurrent("SpSai", [](TFrmMis &window) { window.K11Click(true); });
    forCurrent("SpMail", [](TFrmMis &window) { window.Send1Click(); });
    forCurrent("SpKinSet", [](TFrmMis &window) { window.MnKinClick(); });
    forCurrent("SpKin", [](TFrmMis &window) { window.K6Click(); });
    // 材料集計表: the summary page (its entry makes the summary the first time), then its print
    // button, which makes the summary when the page still shows none.
    forCurrent("MnLstZai", [](TFrmMis &window) {
        if (window.Item("K5") && window.ShownPage() != EstimateWindow::Page::Summary) {
            window.Item("K5")->trigger();
            if (window.SummaryEmpty())
                return;
        }
        window.BtnPrt1Click();
    });
    // 明細の画像: the picture dialog of the current line, captioned with its name.
    forCurrent("MnImage", [](TFrmMis &window) {
        if (!window.Document().TblMei.Active() || window.Document().TblMei.IsEmpty())
            return;
        TFrImage dialog(&window);
        dialog.LoadLinePicture(window.Document().TblMei,
                               window.LineGrid()->Options() & DBGrid::RowSelect);
        dialog.setWindowTitle(window.Document().TblMei.FieldByName("fMei").AsString());
        dialog.exec();
    });
    // 発注書: the print dialog on the purchase order of the supplier chosen.
    forCurrent("MnLstHat", [](TFrmMis &window) {
        ShowEstimatePrintDialog(window.PrintTarget(), EstimatePrintRoad::PurchaseOrder, &window);
    });

    // Tool buttons that run a command of the estimate window the main window shows as
    // active; a button whose condition fails does nothing, without a message.
    const auto forward = [&main](const char *name, std::function<bool(TFrmMis &)> condition,
                                 std::function<void(TFrmMis &)> command) {
        MainWindowHost *host = &main;
        main.BindCommand(QString::fromLatin1(name),
                         [host, condition = std::move(condition), command = std::move(command)] {
                             TFrmMis *window = openEstimate(*host);
                             if (window && condition(*window))
                                 command(*window);
                         });
    };
    const auto open = [](TFrmMis &) { return true; };
    const auto priceColumn = [](TFrmMis &w) { return selectedColumnIs(w, {"fMTan", "fMGen"}); };
    const auto codeColumn = [](TFrmMis &w) { return selectedColumnIs(w, {"fHinCD"}); };

    forward("SpBtn24", priceColumn, [](TFrmMis &w) { w.MnZai1Click(1); });
    forward("SpBtn25", priceColumn, [](TFrmMis &w) { w.MnZai1Click(2); });
    forward("SpSum", codeColumn, [](TFrmMis &w) { w.SpecialLineClick(SpecialLineCode::Subtotal); });
    forward("SpZei", codeColumn, [](TFrmMis &w) { w.SpecialLineClick(SpecialLineCode::Tax); });
    forward("SpRem", codeColumn, [](TFrmMis &w) { w.SpecialLineClick(SpecialLineCode::Note); });
    forward("SpNyu", codeColumn, [](TFrmMis &w) { w.SpecialLineClick(SpecialLineCode::Payment); });
    forward(
        "SpPEdit", [](TFrmMis &w) { return w.ShownPage() == EstimateWindow::Page::Lines; },
        [](TFrmMis &w) { w.MnMEditClick(); });
    // The menu item's check flips as a click on it would, whatever its enabling of the moment.
    forward("SpDEdit", open, [](TFrmMis &w) {
        QAction *item = w.Item("MnDEdit");
        item->setChecked(!item->isChecked());
        w.MnDEditClick();
    });
    forward(
        "SBKake1", [](TFrmMis &w) { return selectedColumnIs(w, {"fKake"}); },
        [](TFrmMis &w) { w.MnKakeClick(); });
    forward("SpFuku", open, [](TFrmMis &w) {
        QAction *item = w.Item("MnFuk");
        item->setChecked(!item->isChecked());
        w.MnFukClick();
    });
    forward("SpSort", open, [](TFrmMis &w) { w.SMnSort1Click(); });
    forward("SpTanHen", open, [](TFrmMis &w) { w.MnTanHenClick(w.Item("MnTanHen")); });
    forward("SpGenHen", open, [](TFrmMis &w) { w.MnTanHenClick(w.Item("MnGenHen")); });
    forward("SpSuHen", open, [](TFrmMis &w) { w.MnSuHenClick(); });
    forward("SpMSuHen", open, [](TFrmMis &w) { w.MnMSuHenClick(w.Item("MnMSuHen")); });
    forward("SpGSuHen", open, [](TFrmMis &w) { w.MnMSuHenClick(w.Item("MnGSuHen")); });
    forward("SpKakeHen", open, [](TFrmMis &w) { w.MnKakeHenClick(); });
    forward("SpBtn21", priceColumn, [](TFrmMis &w) { w.MnRoumClick(); });
    forward("SpBtn22", priceColumn, [](TFrmMis &w) { w.MnKeiClick(); });
    forward("SpBtn23", priceColumn, [](TFrmMis &w) { w.MnHaniPClick(); });
    // The calculators of one value look at the current estimate, open or not.
    const std::pair<const char *, const char *> calculators[] = {{"SpKinP", "MnKinP"},
                                                                 {"SpTanP", "MnTanP"},
                                                                 {"SpGenP", "MnGenP"},
                                                                 {"SpTeiP", "MnTeiP"},
                                                                 {"SpKakeP", "MnKakeP"}};
    for (const auto &calculator : calculators) {
        const char *item = calculator.second;
        main.BindCommand(QString::fromLatin1(calculator.first), [item] {
            if (auto *window = dynamic_cast<TFrmMis *>(FrmMis))
                window->MnKinPClick(window->Item(item));
        });
    }
    // 単価文字 needs no open estimate of its own; the command looks at the current one.
    main.BindCommand(QStringLiteral("SpTMoji"), [] {
        if (auto *window = dynamic_cast<TFrmMis *>(FrmMis)) {
            // The menu item's check flips as a click on it would flip it.
            QAction *item = window->Item("MnTMoji");
            item->setChecked(!item->isChecked());
            window->MnTMojiClick();
        }
    });
}

} // namespace

void InstallEstimateCommands(TFrmDbm &dbm)
{
    OpenEstimateRoutine
        = [&dbm](const QString &fileName, EstimateOpenMode mode, const QString &commandPath) {
              OpenEstimate(dbm, fileName, mode, commandPath);
          };
    addMainCommandInstaller([&dbm](MainWindowHost &main) { bindCommands(main, dbm); });
}
