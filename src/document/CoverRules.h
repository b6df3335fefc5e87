#pragma once

#include <QString>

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
