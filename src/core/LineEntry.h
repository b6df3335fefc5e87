#pragma once

#include "core/Fixed.h"

#include <QString>

// What a number typed into a line's quantity or price cell gives, before the line is stored.
// A text that begins with "*", "+", "-" or "/" works on the cell's present value ("+2" adds 2,
// "*3" triples, "-1" subtracts 1); anything else is an expression of the cell calculator.
struct TypedNumber {
    enum class Outcome {
        Empty, // an empty text: the cell is emptied
        Value, // value is the number to store
        Malformed, // refused with the label and "入力の誤り"
        OutOfRange, // refused with the cell's range message
    };
    Outcome outcome = Outcome::Empty;
    Fixed value;
};

// Quantities (fMSu, fGSu): within ±999,999.999, stored half up to 3 decimals. A division by
// zero in the expression throws NumberError (DivisionByZero), whose message the window shows.
TypedNumber TypedQuantity(const QString &text, Fixed present);
// Prices (fMTan, fMGen, fKin, fTeiTan): within ±9,999,999,999.9, stored half up to 1 decimal.
TypedNumber TypedPrice(const QString &text, Fixed present);
// The text of the box that refuses an entry, for the cell's label ("見積数", "単　価" …);
// empty for an entry that is taken.
QString TypedNumberMessage(const TypedNumber &entry, const QString &label, bool price);

// Whether a line's unit is the percent sign ("%" or "％", blanks around it ignored): under the
// cover's percent rule such a line's amounts are divided by 100.
bool isPercentUnit(const QString &unit);

// The unit price inside a tax-included price: taxIncluded × 100 / (100 + rate), taken to four
// decimals, then rounded to `digits` decimals by the tax rounding.
Fixed PriceFromTaxIncluded(int rounding, int digits, int rate, Fixed taxIncluded);
