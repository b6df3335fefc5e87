#pragma once

#include "exchange/EstimateExport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What an export of the estimate writes: the estimate, the kind, the cover option and the two
// chosen lists of the export dialog, and what the estimate window shows of its cover.
struct EstimateExportRequest {
    QString key; // the estimate's fMisNo
    int kind = 0; // 0 TAB text, 1 CSV, 2 web page, 3 workbook
    bool coverOption = true; // CbHyousi
    QList<ExportItem> coverItems; // the chosen cover list, in order; empty for none
    QList<ExportItem> lineItems; // the chosen line list
    ExportWindowTexts windowTexts;
};

// The TAB text (kind 0) or CSV (any other kind) of the estimate, in CP932 with CR LF: one line
// per chosen cover item when the cover option is on, then one record per line of each level
// in use (tax, subtotal and note lines left out). CSV values are quoted as RFC 4180 has it where
// they need it; a TAB, CR or LF inside a value of the TAB text becomes a blank. The caller has
// run ClearFlagsByAncestors on the estimate where the export asks for it.
QByteArray EstimateTextBytes(TFrmDbm &dbm, const EstimateExportRequest &request);

// The web page of the estimate, in CP932 with CR LF and its charset declared: a table of the
// chosen cover items, then one table per level in use with a heading row of the chosen line
// labels and one row per line. Every value is escaped for the page.
QByteArray EstimateWebPageBytes(TFrmDbm &dbm, const EstimateExportRequest &request);

// A value of the TAB text (`csv` false: a TAB, CR or LF becomes a blank) or of the CSV
// (quoted as RFC 4180 has it where it needs it), as its reader takes it back whole.
QString ExportTextValue(const QString &value, bool csv);
// The lines in CP932, each ended by CR LF.
QByteArray ExportTextLines(const QStringList &lines);

// Write them to the file through a work file (the file is either as it was or complete).
void WriteEstimateText(TFrmDbm &dbm, const EstimateExportRequest &request, const QString &fileName);
void WriteEstimateWebPage(TFrmDbm &dbm, const EstimateExportRequest &request,
                          const QString &fileName);

// The value cell's alignment ("left", "right") and width of a line item on the web page, and
// the width of its heading cell.
struct WebColumn {
    const char *align;
    int width;
};
WebColumn EstimateWebValueColumn(const QString &field);
int EstimateWebHeadingWidth(const QString &field);
