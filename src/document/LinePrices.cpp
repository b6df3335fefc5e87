/*
 * Derives a line's unit price and its tax-included price from each other, and sums percentages of
 * material exactly. PutLineFigure sends a computed figure down one of three paths: price text,
 * PutLinePrice for a unit price, or a plain field write. PricesFromTaxIncluded works the other way
 * and only returns its pair, writing nothing. MiscMaterialSum builds an ExactDecimal, which stays
 * unrounded through WithRate until Rounded turns it into a Fixed.
 */
#include "document/LinePrices.h"

#include "core/FieldNumbers.h"
#include "core/FieldRules.h"
#include "core/LineEntry.h"
#include "core/myLib50.h"
#include "document/LineRules.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <algorithm>
#include <limits>

Fixed TaxIncludedPrice(LineKind kind, const LineTax &tax, Fixed price)
{
    if (kind == LineKind::Payment)
        return price;
    if (kind == LineKind::PriceText)
        return Fixed();
    return ApplyRate(tax.rounding, tax.digits, tax.rate, price);
}

void PutLinePrice(DataSet &line, const LineTax &tax, Fixed price)
{
    const auto kind = LineKind(engine::intOf(line.FieldByName("fGyoKu")));
    engine::put(line.FieldByName("fSouTan"), TaxIncludedPrice(kind, tax, price));
    engine::put(line.FieldByName("fMTan"), price);
}

bool PutLineFigure(DataSet &line, Field &cell, const LineTax &tax, Fixed value, int rounding)
{
    const bool price = cell.FieldName() == QLatin1StringView("fMTan");
    if (engine::intOf(line.FieldByName("fGyoKu")) == int(LineKind::PriceText)
        && (price || cell.FieldName() == QLatin1StringView("fMGen")
            || cell.FieldName() == QLatin1StringView("fTeiTan")
            || cell.FieldName() == QLatin1StringView("fKin"))) {
        const QString text = value.toString();
        // The length is tested before PutPriceText runs, so a false return leaves the line
        // untouched.
        if (!PriceTextFits(text))
            return false;
        PutPriceText(line, price, text);
        return true;
    }
    // A figure the cell's field does not hold refuses the command before anything is
    // written, naming the field and the line.
    value = BringComputed(cell, value, rounding, LinePlace(line));
    // The value already has the price field's decimals here, so the tax-included price follows
    // from the figure that is stored, not from the unrounded one.
    if (price) {
        PutLinePrice(line, tax, value);
    } else {
        engine::put(cell, value);
    }
    return true;
}

PricesOfTaxIncluded PricesFromTaxIncluded(LineKind kind, const LineTax &tax, int souTanDigits,
                                          Fixed typed)
{
    PricesOfTaxIncluded prices;
    // Rounding comes first, so the unit price is worked out from the tax-included figure that is
    // kept rather than from the digits typed.
    prices.taxIncluded = RoundValue(RoundingKind::HalfUp, souTanDigits, typed);
    prices.price = kind == LineKind::Payment
        ? prices.taxIncluded
        : PriceFromTaxIncluded(tax.rounding, tax.digits, tax.rate, prices.taxIncluded);
    return prices;
}

namespace {

__int128 powerOfTen(int n)
{
    __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

Fixed ExactDecimal::Rounded(int kind, int digits) const
{
    if (kind < 0 || kind > 3 || digits >= 4) {
        kind = RoundingKind::HalfUp;
        digits = 4;
    }
    // Negative digits count as 0. With the cap of 4 above, this keeps the later exponent 4 -
    // digits from going below zero.
    digits = std::max(digits, 0);
    __int128 magnitude = units < 0 ? -units : units;
    // Kept as they are: no more decimals than asked for.
    __int128 kept = magnitude * powerOfTen(std::max(digits - decimals, 0));
    // For 12.345 (units 12345, decimals 3) to 2 digits, unit is 10, kept 1234 and rest 5. Half up
    // gives 1235, truncation 1234. Working on the magnitude makes -12.345 round to -12.35 in the
    // same way.
    if (decimals > digits) {
        const __int128 unit = powerOfTen(decimals - digits);
        const __int128 rest = magnitude % unit;
        kept = magnitude / unit;
        const bool up = kind == RoundingKind::Up ? rest != 0
            : kind == RoundingKind::Truncate     ? false
                                                 : rest * 2 >= unit;
        if (up)
            ++kept;
    }
    const __int128 raw = kept * powerOfTen(4 - digits);
    // raw is still a magnitude here, so this one test covers both signs before the narrowing to 64
    // bits.
    if (raw > std::numeric_limits<std::int64_t>::max())
        throw NumberError::overflow();
    return Fixed::fromRaw(std::int64_t(units < 0 ? -raw : raw));
}

ExactDecimal ExactDecimal::WithRate(int rate) const
{
    // Two more decimals stand for the division by 100, so nothing is lost: 50 at rate 10 becomes
    // 5500 with 2 decimals, which is 55.
    return {units * (100 + rate), decimals + 2};
}

ExactDecimal MiscMaterialSum(DataSet &lines, const QString &key, int level, int currentLine,
                             const MiscMaterialSource &source)
{
    using engine::intOf;
    using engine::realNum;
    const char *sourceField = source.cost ? "fZGen" : "fZai";
    const char *rateField = source.rate == 2 ? "fRitsu2" : "fRitsu1";
    // source × rate / 100 of raw figures of four decimals each: ten decimals, exact. A
    // level's sum stays far inside 128 bits.
    ExactDecimal sum {0, 10};
    for (; !lines.Eof() && lines.FieldByName("fMisNo").AsString() == key
         && lines.FieldByName("fKouNo").AsInteger() == level;
         lines.Next()) {
        // A skipped line still reaches Next() in the loop header. The walk leaves the cursor on
        // the first row outside the level, or at the end.
        if (intOf(lines.FieldByName("fGyoKu")) > int(LineKind::AutoFormula)
            || lines.FieldByName("fGyoNo").AsInteger() == currentLine)
            continue;
        // 1000 at 5 percent adds 10000000 × 50000 = 500000000000 units, which at ten decimals is
        // 50. Widening the first factor makes the product 128 bits wide.
        sum.units += __int128(realNum(lines.FieldByName(sourceField)).raw())
            * realNum(lines.FieldByName(rateField)).raw();
    }
    return sum;
}
