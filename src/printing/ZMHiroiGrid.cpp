/*
 * Keeps the columns of a grid in which columns of the same parity share a width. Columns 0 and 1
 * act as the masters from which the others are copied, and fit turns the sum of the widths into
 * PixelWidth at 96 dpi.
 */
#include "printing/ZMHiroiGrid.h"

#include "printing/QRLineGrid.h"

TZMHiroiGrid::TZMHiroiGrid()
{
    VerPen.style = print::PenStyle::Dot;
    columns_.resize(colCount_);
    // Four columns of 20 make 80 mm, so PixelWidth starts at 302.
    fit();
}

void TZMHiroiGrid::fit()
{
    double sum = 0;
    for (int i = 0; i < colCount_ && i < columns_.size(); ++i)
        sum += columns_[i].Width;
    PixelWidth = MmToPixels(96, float(sum));
}

double TZMHiroiGrid::GetColumnWidth(int index) const
{
    if (index < 0 || index >= columns_.size())
        return 0;
    return columns_[index].Width;
}

void TZMHiroiGrid::SetColumnWidth(int index, double width)
{
    if (index < 0 || index >= columns_.size())
        return;
    // Index 3 writes column 1; the loop then copies columns 0 and 1 over all columns of their
    // parity.
    columns_[index & 1].Width = width;
    for (qsizetype i = 0; i < columns_.size(); ++i)
        columns_[i].Width = columns_[i & 1].Width;
    fit();
}

void TZMHiroiGrid::SetColCount(int n)
{
    if (n == colCount_)
        return;
    n = std::max(1, n);
    if (n == 1) {
        // The column list is not shortened, so the odd width is still there when the count grows
        // again.
        colCount_ = 1;
        return;
    }
    const int old = colCount_;
    columns_.resize(n);
    colCount_ = n;
    if (n > old) {
        for (int i = old; i < n; ++i)
            columns_[i].Width = columns_[i & 1].Width;
        fit();
    }
}

void TZMHiroiGrid::SetHColCount(int n)
{
    if (n != HColCount())
        SetColCount(2 * n);
}
