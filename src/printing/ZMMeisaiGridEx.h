#pragma once

#include "printing/QRComponents.h"

#include <QList>

// Position and size of a detail grid on the report, in whole 0.1 mm.
struct TZMPrintableSize {
    qint16 Height = 0;
    qint16 Left = 0;
    qint16 Top = 0;
    qint16 Width = 0;
    // Index 0 height, 1 left, 2 top, 3 width; other indexes are ignored.
    void SetValue(int index, qint16 value);
};

// One column of a detail grid. In a layout report its width is the layout's 0.1 mm.
struct TMeiColumn {
    double Width = 20.0;
    QString Caption;
    int ItemCode = -1;
    int HAlign = 0;
    int VAlign = 0;
    ReportFont Font;
    bool ThousandsSeparator = false;
    bool YenMark = false;
    int CharSpacing = 0;
};

// The detail grid: a ruled box of rows and columns with one width per column. The layout
// loader sets its pens, brush, counts, size and widths, the page drawing its row count and
// height; the design view's painting, captions and dragging have no user in this program
// and are not built.
class TZMMeisaiGridEx : public TQRPrintable {
public:
    TZMMeisaiGridEx();
    QRKind kind() const override { return QRKind::DetailGrid; }

    print::Brush Brush;
    print::Pen TopPen, LeftPen, BottomPen, RightPen, HorPen, VerPen;
    QString LinkObject;
    quint16 LinkNo = 0;
    TZMPrintableSize Size;
    int PixelWidth = 0; // the design view's width in screen pixels
    int PixelHeight = 65;

    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }
    void SetColCount(int n);
    void SetRowCount(int n) { rowCount_ = std::max(1, n); }

    double GetColumnWidth(int index) const;
    void SetColumnWidth(int index, double width);
    void ResetColumn(int index);
    const QList<TMeiColumn> &Columns() const { return columns_; }

private:
    double sumOfWidths(int count) const;
    int colCount_ = 5;
    int rowCount_ = 5;
    QList<TMeiColumn> columns_;
};
