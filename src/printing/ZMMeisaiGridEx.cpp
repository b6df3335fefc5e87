/*
 * Keeps the columns of a detail grid, each with a width of its own, and its size. PixelWidth is
 * derived from the widths of the counted columns at 96 dpi, so widths should be changed through
 * SetColumnWidth, which recomputes it.
 */
#include "printing/ZMMeisaiGridEx.h"

#include "printing/QRLineGrid.h"

namespace {
constexpr int ScreenDpi = 96;
}

void TZMPrintableSize::SetValue(int index, qint16 value)
{
    switch (index) {
    case 0:
        Height = value;
        break;
    case 1:
        Left = value;
        break;
    case 2:
        Top = value;
        break;
    case 3:
        Width = value;
        break;
    default:
        break;
    }
}

TZMMeisaiGridEx::TZMMeisaiGridEx()
{
    columns_.resize(colCount_);
    // Five columns of 20 make 100 mm, so PixelWidth starts at 378.
    PixelWidth = MmToPixels(ScreenDpi, float(sumOfWidths(colCount_)));
}

double TZMMeisaiGridEx::sumOfWidths(int count) const
{
    double sum = 0;
    // The list can be longer than the count after a reduction to one column; columns past the
    // count must not add to the sum.
    for (int i = 0; i < count && i < columns_.size(); ++i)
        sum += columns_[i].Width;
    return sum;
}

double TZMMeisaiGridEx::GetColumnWidth(int index) const
{
    if (index < 0 || index >= columns_.size())
        return 0;
    return columns_[index].Width;
}

void TZMMeisaiGridEx::SetColumnWidth(int index, double width)
{
    if (index < 0 || index >= columns_.size())
        return;
    columns_[index].Width = width;
    PixelWidth = MmToPixels(ScreenDpi, float(sumOfWidths(colCount_)));
}

void TZMMeisaiGridEx::ResetColumn(int index)
{
    if (index < 0 || index >= columns_.size())
        return;
    TMeiColumn &c = columns_[index];
    const double width = c.Width;
    // Everything but the width goes back to the defaults of a new column.
    c = TMeiColumn();
    c.Width = width;
}

void TZMMeisaiGridEx::SetColCount(int n)
{
    if (n == colCount_)
        return;
    n = std::max(1, n);
    if (n == 1) {
        // Only the count changes here; the list keeps its columns and their widths.
        colCount_ = 1;
        return;
    }
    if (n < colCount_) {
        columns_.resize(n);
        colCount_ = n;
        return;
    }
    const int old = colCount_;
    columns_.resize(n);
    colCount_ = n;
    for (int i = old; i < n; ++i) {
        // Columns from the old count on start at the default width, also where the list still held
        // them from before a reduction to one.
        columns_[i].Width = 20.0;
        ResetColumn(i);
    }
    PixelWidth = MmToPixels(ScreenDpi, float(sumOfWidths(n)));
}
