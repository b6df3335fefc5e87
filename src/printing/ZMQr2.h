#pragma once

#include "printing/ZMQr0.h"
#include "printing/ZMQrItem.h"

#include <QStringList>

// What the reports on the material summary share: the rows of the summary as the estimate
// window shows them (the report never recomputes them), the grid row to print next, the
// data items of a row and the drawing of the page's header, rows and footer.
class TFrmQrSummary : public TFrmQr0, protected ReportPages {
    Q_OBJECT
public:
    TFrmQrSummary(const ReportEstimate &estimate, QObject *parent = nullptr);

    // Runs the report; leaves Tag 0 (done), 1 (cancelled) or 4 (print asked for from the
    // preview).
    void Execute();

    const ReportEstimate &Estimate() const { return estimate_; }
    // The grid row to print next: row 0 of the grid is its title row, so 1 at creation.
    int GridRow = 1;
    // The grid's row count, its title row included.
    int GridRowCount() const { return int(estimate_.summaryRows.size()) + 1; }

protected:
    int EstimatePrintTitle() const override;
    void FillEstimateHeaderItems(int band) override;
    // The row being drawn decides the negative colour (quantity 2, price 5, amount 6).
    bool LineValueNegative(int which) const override;

    // The cells of a grid row (1 …), or none beyond the last.
    const QStringList *Row(int gridRow) const;
    // The band-2 and band-3 design digits of the page being drawn.
    int RowDesign() const;
    int FooterDesign() const;
    // Every label of band 2's container whose name begins with the prefix gets a blank.
    void BlankLabels(const QString &prefix);
    // Page numbers, bands 1 and 4 clipped from the left margin, band 2's grid backgrounds.
    void DrawPageHeader(int y) override;
    // The row's items, then band 2 clipped to the row; the grid row moves on.
    void DrawRow(int y) override;
    // The footer's items, then band 3 clipped from y to the page's bottom.
    void DrawPageFooter(int y) override;
    // The items of band 2 for GridRow; none for a blank row.
    virtual void FillDetailItems() = 0;
    virtual void FillFooterItems() { }
    // Items 068 and 026 (with 150, 323 and the repeated names) of a row.
    void FillCodeAndName(int bk, const QStringList &cells);
    // The number and text items of a row (325 and 326 only withList).
    void FillRowItems(int bk, const QStringList &cells, bool withList);
    // A whole amount: "#" with BlankZeroAmount, else "#0".
    QString WholeAmount(qint64 value) const;
    print::Rect ClipRect(double left, int y, int height) const;
    // The row drawn now (for the negative colour); none for blank rows.
    const QStringList *Drawing = nullptr;

private:
    ReportEstimate estimate_;
    int printTitle_ = 0;
};

// The material-summary report (材料集計表, report kind 2): one continuous list of the
// summary's rows, its headings and subtotal rows included; the last page is filled with
// blank rows.
class TFrmQr2 : public TFrmQrSummary {
    Q_OBJECT
public:
    explicit TFrmQr2(const ReportEstimate &estimate, QObject *parent = nullptr);

protected:
    Next NextPage() override;
    void FillDetailItems() override;
};
