#pragma once

#include "core/Fixed.h"

#include <optional>

class DataSet;

// The cover's amount split by its tax handling (fZSyori, TaxMode): what the bill details, the
// carry-over, the report header items and the subject list show and carry as the amount
// without tax, the tax and the amount with tax.
struct TaxSplit {
    Fixed exclusive; // without tax
    Fixed tax;
    Fixed total; // with tax: what the bill asks for
};

// amount is the cover's fKin, taxIncluded its fSouKin, storedTax its fZei, rate its fZRitsu
// (whole percent), rounding its fZHasu (RoundingKind).
//   Automatic (1): tax = amount × rate / 100 rounded to whole units; total = amount + tax.
//   Manual (2): the tax lines' stored tax is part of the amount; exclusive = amount − tax.
//   Included (3): exclusive = taxIncluded × 100 / (100 + rate) rounded to whole units, tax the
//   rest. A rate of −100 % leaves nothing to divide by: the stored tax stands.
// Any other mode gives none; each caller shows what it shows for a cover without a mode.
std::optional<TaxSplit> SplitCoverTax(int taxMode, Fixed amount, Fixed taxIncluded, Fixed storedTax,
                                      int rate, int rounding);
// The same from the current row of a cover table (Z9KENMEI.DB), its fields read leniently.
std::optional<TaxSplit> SplitCoverTax(DataSet &cover);
