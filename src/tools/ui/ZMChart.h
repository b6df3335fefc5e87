#pragma once

#include "tools/MaterialSummary.h"

#include <QDialog>
#include <QList>
#include <QPair>

namespace Ui {
class TFrmChr;
}
class QPieSeries;
class QHorizontalStackedBarSeries;

namespace summary {

// What the chart of a material summary shows: a pie slice per material major kind (its
// amount from the major-kind subtotals, in row order) and per cost category that had a
// subtotal row, and one bar split into material and expenses.
struct ChartData {
    QList<QPair<QString, qint64>> slices; // label, amount
    qint64 material = 0;
    qint64 total = 0;
    QString materialLabel; // "材料費　" and its share
    QString expenseLabel; // "経費　" and its share
};
ChartData BuildChartData(const std::vector<QStringList> &rows, const QStringList &subtotals,
                         const QStringList &totals, const CategorySettings &settings);

} // namespace summary

// グラフ表示: the chart of the last material summary of the estimate window.
class TFrmChr : public QDialog {
    Q_OBJECT
public:
    explicit TFrmChr(const summary::ChartData &data, QWidget *parent = nullptr);
    ~TFrmChr() override;

    Ui::TFrmChr *ui;
    QPieSeries *Series1 = nullptr;
    QHorizontalStackedBarSeries *Bars = nullptr; // Series2 (material) and Series3 (expenses)

    void b3DClick();
    void bTitleClick();
    void Button1Click(); // the legend to the next side: left, right, top, bottom
    void bLegendClick();
    void bMarkClick();
    void bPrintClick();
    void bCopyClick();
    // The pie as the clipboard and the printer get it: the chart's size, on white.
    QImage ChartImage() const;
};
