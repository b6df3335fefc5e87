/*
 * Converts between pixels and millimetres and keeps the inner column lines of a ruled grid. A grid
 * of n columns has n - 1 lines, held in two lists of equal length. Setting the column count
 * rebuilds both, so single lines must be placed after it.
 */
#include "printing/QRLineGrid.h"

#include <cmath>

float PixelsToMm(int pixels, int dpi)
{
    if (dpi == 0)
        return 0;
    // Rounds in tenths: 100 pixels at 96 dpi are 26.458 mm, 264.58 tenths, which gives 26.5.
    return float(std::nearbyint(double(pixels) * 25.4 / dpi * 10.0) / 10.0);
}

int MmToPixels(int dpi, float mm)
{
    return int(std::nearbyint(double(dpi) * double(mm) / 25.4));
}

TQRLineGrid::TQRLineGrid()
{
    colPixels_ = {64, 128, 192, 256};
    colTenthMm_ = {64, 128, 192, 256};
}

void TQRLineGrid::SetColCount(int n)
{
    n = std::clamp(n, 1, 20);
    colCount_ = n;
    colPixels_.clear();
    colTenthMm_.clear();
    if (n > 1) {
        // Five columns in the default width of 321 give a step of 320 / 5 = 64 and lines at 64,
        // 128, 192 and 256, the constructor's values.
        const int step = int(std::nearbyint(double(PixelWidth - 1) / n));
        for (int i = 0; i < n - 1; ++i) {
            colPixels_.append((i + 1) * step);
            colTenthMm_.append(float((i + 1) * step));
        }
    }
}

void TQRLineGrid::SetRowCount(int n)
{
    rowCount_ = std::max(1, n);
}

void TQRLineGrid::SetColPixels(int index, int x)
{
    if (index >= 0 && index < colPixels_.size())
        colPixels_[index] = x;
}

void TQRLineGrid::SetColTenthMm(int index, float value)
{
    if (index >= 0 && index < colTenthMm_.size() && colTenthMm_[index] != value)
        colTenthMm_[index] = value;
}

float TQRLineGrid::GetColTenthMm(int index) const
{
    if (index < 0 || index >= colCount_ || index >= colTenthMm_.size())
        return 64;
    return colTenthMm_[index];
}
