#pragma once

#include "core/Fixed.h"
#include "printing/ZMQr1.h"

#include <array>
#include <memory>

// The cost detail (原価明細書): every level in use with its lines' costs, master prices,
// margins, labour factors and cost breakdown, and at the foot of every page the level's
// totals so far.
class TFrmQr3 : public TFrmQrEstimate {
    Q_OBJECT
public:
    explicit TFrmQr3(const ReportEstimate &estimate, QObject *parent = nullptr);
    ~TFrmQr3() override;

    // 1: a level row's labour factors include those of composite-price lines (fMKake4,
    // fMKake5); 0: the plain ones (fMasTan, fMasGen).
    int IncludeCompositeFactors = 0;

    bool StartLevel() override;
    void DrawPageHeader(int y) override;
    void DrawDetailRow(int y) override;
    void FillDetailItems();
    void SumSubtotalRange();
    void DrawPageFooter(int y) override;
    void FillFooterItems();

    // The running sums of the level printed so far.
    struct Sums {
        Fixed amountWithTax, amount, cost, list;
        std::array<Fixed, 16> breakdown {}; // fZai … fEGen4 in the order of items 111-122, 343-346
        Fixed factor1, factor2; // items 074, 075
        Fixed rate1, rate2; // items 077, 079
        Fixed master1, master2; // items 092, 093
        Fixed margin1, margin2; // items 096, 097
        Fixed tax; // of a subtotal's range: its tax lines and the tax its level rows carry
    };
    Sums LevelSums;
    // Of one subtotal line's range: the labour factors, rate, master and margin amounts.
    Sums SubtotalSums;

protected:
    void PrepareRun() override;

private:
    Fixed round(Fixed value) const; // by the estimate's amount rounding, to whole units

    std::unique_ptr<Table> TblMei9;
};
