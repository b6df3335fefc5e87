/*
 * Writes a number by a display format. FormatFloat() cuts the format into sections and picks one
 * by the value's sign. formatSection() then walks that section once to gather its literal text,
 * digit counts and grouping, has digitsOf() round the value to that many decimals, and puts the
 * pieces together.
 */
#include "DisplayFormat.h"

#include <QStringList>

#include <cmath>

namespace {

// Splits a format into its sections at semicolons outside quotes.
QStringList sections(QStringView format)
{
    QStringList out(1);
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            out << QString();
            continue;
        }
        // The quote marks are copied too, because formatSection() reads them again to tell literal
        // text from digit marks.
        out.last() += c;
    }
    return out;
}

// The decimal digits of |value| rounded half away from zero to the given decimals.
void digitsOf(double value, int decimals, QString &whole, QString &frac)
{
    // Fifteen significant digits first, as the value was meant, then the rounding.
    QString text = QString::number(
        std::fabs(value), 'f',
        qMax(0, 15 - int(std::floor(std::log10(qMax(std::fabs(value), 1e-300)))) - 1));
    if (text.contains(QLatin1Char('e')))
        text = QString::number(std::fabs(value), 'f', decimals);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    whole = point < 0 ? text : text.left(point);
    frac = point < 0 ? QString() : text.mid(point + 1);
    if (frac.size() > decimals) {
        // The first dropped digit decides alone. 1.005 is a little less in binary, but its fifteen
        // digits read 1.00500000000000, so at two decimals the dropped 5 rounds it up to 1.01.
        const bool up = frac[decimals].unicode() >= '5';
        frac.truncate(decimals);
        if (up) {
            // Whole and decimal digits carry as one string: 9.996 at two decimals is 999 plus one,
            // which turns to 000, gains a leading 1 and splits into 10 and 00.
            QString digits = whole + frac;
            int i = int(digits.size()) - 1;
            while (i >= 0) {
                if (digits[i] == QLatin1Char('9')) {
                    digits[i] = QLatin1Char('0');
                    --i;
                } else {
                    digits[i] = QChar(digits[i].unicode() + 1);
                    break;
                }
            }
            if (i < 0)
                digits.prepend(QLatin1Char('1'));
            whole = digits.left(digits.size() - decimals);
            frac = digits.right(decimals);
        }
    }
    while (frac.size() < decimals)
        frac += QLatin1Char('0');
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
}

QString formatSection(const QString &section, double value, bool minus)
{
    QString prefix, suffix;
    int intZeros = 0, decimals = 0, minDecimals = 0;
    bool grouping = false, seenPoint = false, seenDigit = false;
    QChar quote;
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (seenDigit ? suffix : prefix) += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            seenDigit = true;
            // Literal text between two digit marks is dropped; what follows the last mark stays as
            // the suffix.
            suffix.clear();
            if (seenPoint) {
                ++decimals;
                // Trailing zeros may be cut back to the last "0" mark: "0.0#" shows 1.25 in full
                // and 2 as 2.0.
                if (c == QLatin1Char('0'))
                    minDecimals = decimals;
            } else if (c == QLatin1Char('0') || intZeros > 0) {
                // A "#" after a "0" counts as a required digit, so "0#" shows 5 as 05.
                ++intZeros;
            }
        } else if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
            seenDigit = true;
        } else if (c == QLatin1Char(',') && !seenPoint) {
            grouping = true;
        } else {
            (seenDigit ? suffix : prefix) += c;
        }
    }
    QString whole, frac;
    digitsOf(value, decimals, whole, frac);
    while (frac.size() > minDecimals && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (whole == QLatin1String("0") && intZeros == 0)
        whole.clear();
    while (whole.size() < intZeros)
        whole.prepend(QLatin1Char('0'));
    // Grouping comes after the zero padding, so "0,000" shows 12 as 0,012.
    if (grouping)
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char(','));
    QString number = whole;
    if (!frac.isEmpty())
        number += QLatin1Char('.') + frac;
    // A negative value that rounds to zero loses its minus: -0.001 in "0.00" is 0.00.
    const bool nonZero = std::any_of(number.begin(), number.end(),
                                     [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); });
    return prefix + (minus && nonZero ? QStringLiteral("-") : QString()) + number + suffix;
}

} // namespace

QString FormatFloat(QStringView format, double value)
{
    if (format.isEmpty())
        return QString::number(value, 'g', 15);
    const QStringList parts = sections(format);
    if (value == 0 && parts.size() > 2 && !parts[2].isEmpty())
        return formatSection(parts[2], 0, false);
    // The section's own text has to show the sign here, since no minus is added.
    if (value < 0 && parts.size() > 1 && !parts[1].isEmpty())
        return formatSection(parts[1], value, false);
    return formatSection(parts[0], value, value < 0);
}
