#pragma once

#include "core/Fixed.h"
#include "core/LineVocabulary.h"

class DataSet;
class Field;

// The prices of a line that follow from one another, by the cover's tax settings: the tax
// rounding (fZHasu, a RoundingKind), the tax rate (fZRitsu, whole percent) and the decimals
// of unit prices (TanSyo). A payment line carries no tax: its tax-included price is its
// price.
struct LineTax {
    int rounding = 0;
    int rate = 0;
    int digits = 1;
};

// The tax-included price fSouTan of a typed unit price fMTan. A price-text line carries no
// price: its tax-included price is 0.
Fixed TaxIncludedPrice(LineKind kind, const LineTax &tax, Fixed price);

// A unit price put into the line (its fGyoKu the kind) as typing it gives it: first the
// tax-included price fSouTan that follows from it, then fMTan itself, whose handlers may
// compute the amounts from both.
void PutLinePrice(DataSet &line, const LineTax &tax, Fixed price);

// A figure a command computes for the line's cell, put as typing it there puts it: into the
// price, cost, list price or amount of a price-text line as the price text its plain decimal
// text makes (PutPriceText; false, and nothing changed, when that text is too long), into
// the price of another line with its tax-included price (PutLinePrice), into any other cell
// as it is, brought to the decimals the cell's field keeps by the command's rounding kind
// (-1: the field's own; BringComputed). A figure beyond the range of the cell's field is
// refused before anything is written (CommandRefusal naming the field and the line).
bool PutLineFigure(DataSet &line, Field &cell, const LineTax &tax, Fixed value, int rounding = -1);

// A typed tax-included price: the figure kept in fSouTan (half up to `souTanDigits`
// decimals) and the unit price fMTan inside it.
struct PricesOfTaxIncluded {
    Fixed taxIncluded;
    Fixed price;
};
PricesOfTaxIncluded PricesFromTaxIncluded(LineKind kind, const LineTax &tax, int souTanDigits,
                                          Fixed typed);

// A decimal held exactly: units × 10^-decimals. A sum of products keeps every decimal of
// its terms until the one rounding of the figure that is written.
struct ExactDecimal {
    __int128 units = 0;
    int decimals = 0;

    // Rounded by a RoundingKind to `digits` decimals as RoundValue rounds (0 or 1 half away
    // from zero, 2 toward zero, 3 away from zero when a fraction remains), once, from the
    // exact value; digits of 4 or more (or an unknown kind) give the nearest four-decimal
    // figure. Throws NumberError (Overflow) beyond Fixed.
    Fixed Rounded(int kind, int digits) const;
    // × (100 + rate) / 100, exactly: the value with a whole-percent rate added.
    ExactDecimal WithRate(int rate) const;
};

// The miscellaneous-material sum of a level (雑材率): over the level's lines of kind 0 to 3
// except the current line, each line's source (fZai, the material amount, or fZGen, its
// cost) times its own rate (fRitsu1 or fRitsu2, percent) / 100, summed exactly; the caller
// rounds it once for each figure it writes. `lines` is positioned on the level's first
// line and walked while fMisNo and fKouNo match.
struct MiscMaterialSource {
    bool cost = false; // fZGen, else fZai
    int rate = 1; // fRitsu1 or fRitsu2
};
ExactDecimal MiscMaterialSum(DataSet &lines, const QString &key, int level, int currentLine,
                             const MiscMaterialSource &source);
