#pragma once

#include "printing/ZMMeisaiGridEx.h"

// The take-off grid: columns in pairs, all even columns sharing one width and all odd
// columns another. The layout loader creates it; no report draws it, and its design
// view's painting and dragging have no user in this program.
class TZMHiroiGrid : public TQRPrintable {
public:
    TZMHiroiGrid();
    QRKind kind() const override { return QRKind::TakeOffGrid; }

    print::Brush Brush;
    print::Pen TopPen, LeftPen, BottomPen, RightPen, HorPen, VerPen;
    QString LinkObject;
    quint16 LinkNo = 0;
    struct {
        double Height = 0, Left = 0, Top = 0, Width = 0;
    } Size;
    int PixelWidth = 0;

    int ColCount() const { return colCount_; }
    int HColCount() const { return colCount_ / 2; }
    int RowCount() const { return rowCount_; }
    void SetColCount(int n);
    void SetHColCount(int n);
    void SetRowCount(int n) { rowCount_ = std::max(1, n); }

    double GetColumnWidth(int index) const;
    // Sets the width of every column of the index's parity.
    void SetColumnWidth(int index, double width);

private:
    void fit();
    int colCount_ = 4;
    int rowCount_ = 5;
    QList<TMeiColumn> columns_;
};
