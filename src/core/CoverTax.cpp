/*
 * Turns a cover's amount into the part without tax, the tax and the total. The overload for a
 * table row only reads six fields and hands them on; the other does the arithmetic, and in each
 * mode the part without tax and the tax add up to the total.
 */
#include "core/CoverTax.h"

#include "core/FieldNumbers.h"
#include "core/LineVocabulary.h"
#include "core/myLib50.h"

std::optional<TaxSplit> SplitCoverTax(int taxMode, Fixed amount, Fixed taxIncluded, Fixed storedTax,
                                      int rate, int rounding)
{
    const Fixed hundred = Fixed::fromInt(100);
    TaxSplit split;
    switch (taxMode) {
    case int(TaxMode::Automatic):
        // At a rate of 10, an amount of 1,234 gives 123.4 before rounding. The total adds the
        // rounded tax, so the printed figures agree.
        split.tax = RoundValue(rounding, 0, amount * Fixed::fromInt(rate) / hundred);
        split.exclusive = amount;
        split.total = amount + split.tax;
        return split;
    case int(TaxMode::Manual):
        split.tax = storedTax;
        split.exclusive = amount - storedTax;
        split.total = amount;
        return split;
    case int(TaxMode::Included):
        // The test for -100 keeps the divisor 100 + rate from being 0. At a rate of 10, 1,100
        // gives 1,000 without tax and 100 tax.
        split.tax = rate == -100 ? storedTax
                                 : taxIncluded
                - RoundValue(rounding, 0, taxIncluded * hundred / Fixed::fromInt(100 + rate));
        split.exclusive = taxIncluded - split.tax;
        split.total = taxIncluded;
        return split;
    default:
        return std::nullopt;
    }
}

std::optional<TaxSplit> SplitCoverTax(DataSet &cover)
{
    using engine::fixedOf;
    using engine::intOf;
    return SplitCoverTax(intOf(cover.FieldByName(QStringLiteral("fZSyori"))),
                         fixedOf(cover.FieldByName(QStringLiteral("fKin"))),
                         fixedOf(cover.FieldByName(QStringLiteral("fSouKin"))),
                         fixedOf(cover.FieldByName(QStringLiteral("fZei"))),
                         intOf(cover.FieldByName(QStringLiteral("fZRitsu"))),
                         intOf(cover.FieldByName(QStringLiteral("fZHasu"))));
}
