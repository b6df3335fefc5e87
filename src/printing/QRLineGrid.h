#pragma once

#include "printing/QRComponents.h"

#include <QList>

// Pixels at a resolution as millimetres rounded to one decimal (halves to even), and
// millimetres as pixels (halves to even): the conversions of the report components.
float PixelsToMm(int pixels, int dpi);
int MmToPixels(int dpi, float mm);

// The ruled box grid of a layout: rows spread evenly, column lines at given places. The
// design view's painting and column dragging have no user in this program and are not
// built; the report drawing draws the grid from these properties (ZMSys).
class TQRLineGrid : public TQRPrintable {
public:
    TQRLineGrid();
    QRKind kind() const override { return QRKind::LineGrid; }

    print::Brush Brush;
    print::Pen TopPen, LeftPen, BottomPen, RightPen, HorPen, VerPen;
    // Limits on the page in 0.1 mm, 0 for none (old layouts only).
    double ClipLeft = 0, ClipTop = 0, ClipRight = 0, ClipBottom = 0;
    // The control's size in pixels (the design view's), which spaces new column lines.
    int PixelWidth = 321;
    int PixelHeight = 65;

    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }
    // 1 to 20; discards both column arrays and spaces the lines evenly.
    void SetColCount(int n);
    // Values below 1 become 1.
    void SetRowCount(int n);

    void SetColPixels(int index, int x);
    void SetColTenthMm(int index, float value);
    // A line's 0.1 mm position, or 64 when the index is not below ColCount or the line
    // is missing.
    float GetColTenthMm(int index) const;
    const QList<int> &ColPixels() const { return colPixels_; }

private:
    int colCount_ = 5;
    int rowCount_ = 5;
    QList<int> colPixels_;
    QList<float> colTenthMm_;
};
