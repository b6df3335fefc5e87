#pragma once

#include "exchange/EstimateExport.h"

#include <QList>
#include <QString>

namespace sheet {
class Workbook;
}

// The workbook kind of the estimate export: the chosen cover items on a sheet "件名" and one
// sheet "明細"n per level in use, headed by the chosen line labels, one row per line (tax,
// subtotal and note lines left out).
struct EstimateWorkbookRequest {
    QString key; // the estimate's fMisNo
    bool coverSheet = true; // CbHyousi
    QList<ExportItem> coverItems; // the chosen cover list, in order (rows under its header)
    QList<ExportItem> lineItems; // the chosen line list
    ExportWindowTexts windowTexts;
    QString fileName;
};

// Builds the workbook from the data module's tables (the caller has run ClearFlagsByAncestors
// on the estimate, as the export run does for every kind).
void BuildEstimateWorkbook(TFrmDbm &dbm, const EstimateWorkbookRequest &request,
                           sheet::Workbook &book);

// Builds it and saves it under the request's file name, through a work file. Database, number
// and file errors reach the caller; nothing is written then.
void WriteEstimateWorkbook(TFrmDbm &dbm, const EstimateWorkbookRequest &request);

// The column width of a line item's field on a level sheet, in characters.
int EstimateWorkbookColumnWidth(Table &lines, const QString &field);
