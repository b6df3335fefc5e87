#pragma once

#include "printing/ZMQr2.h"

#include <memory>

class Table;

// The purchase order (発注書, report kind 5): the item rows of the material summary of one
// supplier, numbered, with the kind of the heading above each, the supplier in the page
// header, the item's picture and running totals in the page footer. A page starts only at
// an item row.
class TFrmQr6 : public TFrmQrSummary {
    Q_OBJECT
public:
    explicit TFrmQr6(const ReportEstimate &estimate, QObject *parent = nullptr);
    ~TFrmQr6() override;

    void DrawPageHeader(int y) override;
    void FillDetailItems() override;
    void FillFooterItems() override;

    int LineNumber = 1; // item 024 of the next row drawn
    int KindCode = 0; // item 067: the kind of the last heading met
    // Running sums of the printed item rows (fixed point), never reset: each footer shows
    // the totals of every item row printed so far.
    qint64 AmountTotal = 0, CostTotal = 0, LabourTotal = 0;

    // What a grid row is to the purchase order.
    enum class RowKind { Item, Heading, Skipped };
    static RowKind KindOf(const QStringList &cells);

protected:
    // A page begins at an item row: headings set the kind printed with the items below
    // them, and neither they nor rows without a code take a place on a page.
    Next NextPage() override;
    void DrawRow(int y) override;

private:
    // Moves GridRow past the rows that take no place.
    void passOverRows();
    // The picture of the row's item: that of the first line of the estimate with its code.
    QByteArray pictureOf(const QString &code);
    bool itemRowsAfter(int gridRow) const;
    std::unique_ptr<Table> byCode_;
};
