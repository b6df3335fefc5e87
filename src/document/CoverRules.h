#pragma once

#include <QString>

class DataSet;

// The cover about to be stored: the date it is written on (fYY1, fMM1, fDD1, with the era
// of the settings, fNengo1 and fWa1, and fWa2 when the submission date has none), every empty
// number 0, and the labour prices and the print pattern "0" when empty. `settings` is the
// settings record (its era), read when open.
void CompleteCoverForStore(DataSet &cover, DataSet &settings);

// A labour unit price typed on the cover (fRoumu1 … fRoumu5). The cover keeps it as text
// of at most `width` characters: the most decimals (three at most) that fit, half up; a
// price whose whole part does not fit is refused rather than cut. A text beginning with
// "*", "+", "-" or "/" works on the present price ("+500" adds 500); anything else is an
// expression of the cell calculator.
struct TypedLabourPrice {
    enum class Outcome {
        Empty, // nothing typed: the price is "0"
        Value, // stored is the text to keep
        Malformed, // refused as "労務単価入力の誤り"
        Refused, // refused with message (a division by zero, a number too large)
    };
    Outcome outcome = Outcome::Empty;
    QString stored;
    QString message;
};
TypedLabourPrice TypeLabourPrice(const QString &text, const QString &present, int width);
