// The estimate window's print commands: the print dialog on this estimate.
#include "estimate/ZM50Mis.h"

#include "printing/ZMPg1.h"

#include "ui_ZM50Mis.h"

#include <QDir>
#include <QLabel>

EstimatePrintTarget TFrmMis::PrintTarget()
{
    EstimatePrintTarget target;
    target.estimate.key = Key();
    target.estimate.caption = windowTitle();
    target.estimate.amountRounding = AmountRounding;
    target.estimate.summaryLevels = SummaryLevels;
    target.cover = &TblKen;
    target.levels = &TblKbn;
    target.summaryShown = ui->PgcMis->currentWidget() == ui->Tbs4;
    target.showPrintDate = [this](const QString &text) {
        if (statusPanels_.size() > 2)
            statusPanels_[2]->setText(text);
    };
    return target;
}

void TFrmMis::PrintSetup1Click()
{
    if (CheckTotals())
        return;
    const QString folder = QDir::currentPath();
    const EstimatePrintTarget target = PrintTarget();
    ShowEstimatePrintDialog(target, target.summaryShown ? u'2' : u'1', this);
    QDir::setCurrent(folder);
}

void TFrmMis::PrintCostDetail()
{
    if (CheckTotals())
        return;
    ShowEstimatePrintDialog(PrintTarget(), u'3', this);
}
