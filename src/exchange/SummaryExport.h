#pragma once

#include "exchange/EstimateExport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace sheet {
class Workbook;
}

// The exports of the material summary as the estimate window shows it: the summary table
// ("材料集計表ﾃｷｽﾄ出力": TAB text, CSV, web page, workbook) and the purchase order of one
// supplier ("発注書ﾃｷｽﾄ出力": TAB text, CSV, web page). Both read the summary grid's rows as
// they stand and the estimate's cover from the data module's cover table.

// The grid that the exports read: its data rows (the grid's rows 1 …, every column as shown)
// and the pixel widths of its columns.
struct SummaryGrid {
    std::vector<QStringList> rows;
    QList<int> columnWidths;
};

// The summary table's export. A line item's field is its item code in decimal ("68", "26"…).
struct SummaryExportRequest {
    QString key; // the estimate's fMisNo
    int kind = 0; // 0 TAB text, 1 CSV, 2 web page, 3 workbook
    bool coverOption = true; // CbHyousi
    QList<ExportItem> coverItems; // the chosen cover list, in order; empty for none
    QList<ExportItem> lineItems; // the chosen line list
    ExportWindowTexts windowTexts;
    SummaryGrid grid;
    QString levelNumber; // LKouNo: the level the window's lines page shows
    QString levelName; // LKouName
};

// The 19 line items and the 34 cover items the summary export offers, in their order.
const QList<ExportItem> &SummaryLineItems();
const QList<ExportItem> &SummaryCoverItems();
// The summary column a line item writes; -1 for none.
int SummaryColumnOf(const QString &item);

// The TAB text (kind 0) or CSV (any other kind) in CP932 with CR LF: one line per chosen cover
// item holding its value, then one record per grid row; numbers lose their separators and
// trailing zeros ("1,234.50" → "1234.5"), an empty cell stays empty. CSV values are quoted as
// RFC 4180 has it where they need it; a TAB, CR or LF inside a value of the TAB text becomes a
// blank. A cover row that is not there is refused with "ファイルの出力に失敗しました。".
QByteArray SummaryTextBytes(TFrmDbm &dbm, const SummaryExportRequest &request);
// The web page: the cover items in a table, the shown level's number and name, then the grid
// rows as shown under a heading row of the chosen labels; charset declared, values escaped.
QByteArray SummaryWebPageBytes(TFrmDbm &dbm, const SummaryExportRequest &request);
// The workbook: the cover items on "件名" (with the cover option; else the table goes on
// "明細1"), the table on "材料集計" headed by the chosen labels.
void BuildSummaryWorkbook(TFrmDbm &dbm, const SummaryExportRequest &request, sheet::Workbook &book);
// Writes the request's kind to the file through a work file (complete or as it was).
void WriteSummaryExport(TFrmDbm &dbm, const SummaryExportRequest &request, const QString &fileName);

// The purchase order. A field is the item's number in decimal ("24", "67"…).
struct OrderExportRequest {
    QString key; // the estimate's fMisNo
    int kind = 0; // 0 TAB text, 1 CSV, 2 web page
    QList<ExportItem> coverItems; // the chosen cover list; empty for none
    QList<ExportItem> lineItems;
    QString submissionDate; // the window's date entries joined with 年, 月, 日
    SummaryGrid grid; // the summary of the chosen supplier
};

// The 20 line items and the 35 cover items the purchase order offers, in their order.
const QList<ExportItem> &OrderLineItems();
const QList<ExportItem> &OrderCoverItems();

// A grid text as a CSV number: separators removed, written in plain decimals; an empty text
// and a text with any character but digits, "-", "." and "," are "0"; a text of those
// characters that is no number ("1.2.3") is refused with the system's conversion message.
QString OrderNumberText(const QString &text);

// Whether the purchase order writes a summary row: it has a code and a quantity, a price or
// an amount.
bool OrderWritesRow(const QStringList &row);

// The TAB text or CSV of the purchase order (cover values, then one record per written row;
// CSV converts the amounts and quantities with OrderNumberText and quotes as RFC 4180 has it).
QByteArray OrderTextBytes(TFrmDbm &dbm, const OrderExportRequest &request);
// The web page of the purchase order; charset declared, values escaped.
QByteArray OrderWebPageBytes(TFrmDbm &dbm, const OrderExportRequest &request);
void WriteOrderExport(TFrmDbm &dbm, const OrderExportRequest &request, const QString &fileName);
