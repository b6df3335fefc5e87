// The estimate window's print commands: the print dialog on this estimate.
#include "estimate/ZM50Mis.h"

#include "printing/ZMPg1.h"
#include "tools/MaterialSummary.h"

#include "ui_ZM50Mis.h"

#include <QDir>
#include <QLabel>

EstimatePrintTarget TFrmMis::PrintTarget()
{
    EstimatePrintTarget target;
    target.estimate.key = Key();
    target.estimate.caption = windowTitle();
    target.estimate.amountRounding = AmountRounding();
    target.estimate.summaryLevels = summaryLevels_;
    target.estimate.summaryRows = SummaryRows();
    if (!target.estimate.summaryRows.empty()) {
        const QStringList &total = target.estimate.summaryRows.back();
        target.estimate.summaryAmount = total.value(summary::Amount);
        target.estimate.summaryCost = total.value(summary::CostAmount);
    }
    target.estimate.supplierCode
        = ui->CbHat->currentIndex() > 0 ? summary::SupplierCodeOf(ui->CbHat->currentText()) : 0;
    target.cover = &TblKen;
    target.levels = &TblKbn;
    target.summaryShown = ui->PgcMis->currentWidget() == ui->Tbs4;
    target.showPrintDate = [this](const QString &text) {
        if (statusPanels_.size() > 2)
            statusPanels_[2]->setText(text);
    };
    return target;
}

namespace {

// The current folder as it was before a print dialog, back however the dialog ends.
struct CurrentFolderKept {
    QString folder = QDir::currentPath();
    ~CurrentFolderKept() { QDir::setCurrent(folder); }
};

} // namespace

void TFrmMis::PrintSetup1Click()
{
    if (CheckTotals())
        return;
    // On the summary page the summary is what is printed, made first when there is none yet.
    if (ui->PgcMis->currentWidget() == ui->Tbs4 && !SummaryToPrint())
        return;
    const CurrentFolderKept kept;
    // What a print notes in the cover (the slot last used, the date printed) is no change the
    // user made.
    const EstimateDocument::Unmarked noted(*document_);
    ShowEstimatePrintDialog(PrintTarget(), EstimatePrintRoad::PrintCommand, this);
}

void TFrmMis::PrintCostDetail()
{
    if (CheckTotals())
        return;
    const CurrentFolderKept kept;
    // What a print notes in the cover (the slot last used, the date printed) is no change the
    // user made.
    const EstimateDocument::Unmarked noted(*document_);
    ShowEstimatePrintDialog(PrintTarget(), EstimatePrintRoad::CostDetail, this);
}
