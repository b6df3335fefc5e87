#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

// Numbers as text in the system's own dialect (Japanese settings: '.' decimal point,
// ',' thousands separator).
namespace fmt {

// A text that is not a number where one is needed. Its message is the text the
// application's error box shows.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString &message);
    QString message() const { return message_; }

private:
    QString message_;
};

// A value formatted by a float-format pattern of the system:
//   up to three sections "positive;negative;zero": a missing or empty negative section
//   uses the positive one with a leading '-', a missing or empty zero section the
//   positive one; a value that rounds to zero in its section takes the zero section;
//   '0' a digit always shown, '#' a digit shown when significant; the first '.' places
//   the decimal point; a ',' anywhere turns on thousands separators; text in '...' or
//   "..." and every other character are copied as they stand ('\' included, the yen
//   mark of the code page); halves round away from zero.
// An empty pattern or positive section, and values of 1E18 or more, give the general
// 15-digit form (floatToStr). Exponent sections ("E+00") are not used by the system and
// not supported: 'E' is copied as text.
// The value is taken as a real number is: to 18 significant digits (2.675 is stored
// just below 2.675 and gives "2.67" with "0.00").
QString formatFloat(QStringView pattern, double value);

// The same for a fixed-point value (`scaled` = value × 10^decimals), taken exactly as
// the decimal number it holds (2.675 gives "2.68" with "0.00").
QString formatScaled(QStringView pattern, qint64 scaled, int decimals = 4);

// As formatScaled for a one-section pattern of '#' digits (",#", ",#.#", ",#.###"), but
// nothing at all for a value that rounds to zero at the pattern's decimals, where the
// system's formatter would write the point and a zero for each decimal place.
QString formatScaledBlankZero(QStringView pattern, qint64 scaled, int decimals = 4);

// The general form: the shortest text of at most 15 significant digits, with an
// exponent ("1.5E20", "1E-5") only below 0.0001 or from 1E15 up.
QString floatToStr(double value);

// Whole number (32-bit) as the system reads it: leading blanks, an optional sign, decimal
// digits or hexadecimal after '$' or "0x"; nothing may follow.
std::optional<int> toInt(QStringView text);
// As toInt, throwing ConversionError with the system's message.
int strToInt(QStringView text);

// Real number as the system reads it: blanks around, an optional sign, digits with at
// most one '.', an optional exponent; no thousands separators.
std::optional<double> toFloat(QStringView text);
// As toFloat, throwing ConversionError with the system's message.
double strToFloat(QStringView text);

} // namespace fmt
