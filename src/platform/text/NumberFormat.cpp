/*
 * Formats numbers by patterns of up to three sections (positive, negative, zero) and parses
 * numbers from text. Both reals and scaled integers first become a Decimal, so rounding and layout
 * work on decimal digits and not on binary fractions. format picks a section, scans it, rounds to
 * its decimal places and has applySection fill the placeholders; where no pattern can apply,
 * general writes the plain form. In parsing, toInt and toFloat report failure as nullopt, and
 * strToInt and strToFloat turn that into a ConversionError.
 */
#include "NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace fmt {
namespace {

constexpr int kRealDigits = 18; // significant digits a real carries into formatting
// Fewer than kRealDigits, so that general drops the binary noise: 0.1 arrives as
// 0.100000000000000006 and is written as "0.1".
constexpr int kGeneralDigits = 15;

// A number as significant decimal digits: value = 0.d1d2d3... × 10^exponent.
struct Decimal {
    std::string digits; // no trailing zeros; empty for zero
    // 123.45 is "12345" with exponent 3, and 0.00012 is "12" with exponent -3.
    int exponent = 0;
    bool negative = false;
    enum Kind { Finite, Infinite, NotANumber } kind = Finite;
};

Decimal fromReal(double value)
{
    Decimal d;
    if (std::isnan(value)) {
        d.kind = Decimal::NotANumber;
        return d;
    }
    d.negative = std::signbit(value);
    if (std::isinf(value)) {
        d.kind = Decimal::Infinite;
        return d;
    }
    if (value == 0) {
        // Takes the sign off negative zero, which signbit reports as negative.
        d.negative = false;
        return d;
    }
    char buf[40];
    // One digit stands before the point, so the precision is one less than the digits wanted.
    std::snprintf(buf, sizeof buf, "%.*e", kRealDigits - 1, std::fabs(value));
    // buf: "d.ddd...de+XX"
    const char *e = std::strchr(buf, 'e');
    d.digits.push_back(buf[0]);
    d.digits.append(buf + 2, size_t(e - (buf + 2)));
    // printf puts one digit before the point and Decimal none, hence the extra 1: 123.45 is
    // printed with e+02 and gets exponent 3.
    d.exponent = std::atoi(e + 1) + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

Decimal fromScaled(qint64 scaled, int decimals)
{
    Decimal d;
    if (scaled == 0)
        return d;
    d.negative = scaled < 0;
    // Negated as unsigned, because the smallest qint64 has no positive counterpart.
    const quint64 magnitude = d.negative ? 0 - quint64(scaled) : quint64(scaled);
    d.digits = std::to_string(magnitude);
    // 12345 with 2 decimals gives 5 - 2 = 3, that is 123.45; 5 with 2 decimals gives -1, that is
    // 0.05.
    d.exponent = int(d.digits.size()) - decimals;
    while (d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Rounds to at most `precision` significant digits and `decimals` places after the
// point, halves away from zero. A result of zero is never negative. When every digit
// rounds away below the last place, the exponent stays as it was: the system's
// formatter then writes a zero for each decimal place of the pattern ("#,##0.###" gives
// "0.000" for 0.0004, but "0" for 0.00004), and so does this one.
Decimal rounded(Decimal d, int precision, int decimals)
{
    if (d.kind != Decimal::Finite || d.digits.empty())
        return d;
    // The number of leading digits that survive: 123.45 to one decimal keeps 3 + 1 = 4, and the 5
    // behind them rounds it to 123.5.
    long long keep = (long long)d.exponent + decimals;
    // The first digit lies at least two places below the last one kept, so it cannot round up:
    // 0.004 to one decimal gives keep = -1.
    if (keep < 0) {
        d.digits.clear();
        d.exponent = 0;
        d.negative = false;
        return d;
    }
    keep = std::min<long long>(keep, precision);
    if (keep >= (long long)d.digits.size())
        return d;
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    if (up) {
        // Carries through nines: 9.96 to one decimal loses both nines, becomes "1" and has its
        // exponent raised from 1 to 2, which is 10. With keep at 0 the same path turns 0.05 into
        // 0.1.
        while (!d.digits.empty() && d.digits.back() == '9')
            d.digits.pop_back();
        if (d.digits.empty()) {
            d.digits.assign(1, '1');
            ++d.exponent;
        } else {
            ++d.digits.back();
        }
    } else {
        // Restores the rule that digits has no trailing zeros, on which the test for zero depends.
        while (!d.digits.empty() && d.digits.back() == '0')
            d.digits.pop_back();
        if (d.digits.empty())
            d.negative = false;
    }
    return d;
}

QString general(const Decimal &value)
{
    // The large number of decimals leaves the 15 significant digits as the only limit.
    const Decimal d = rounded(value, kGeneralDigits, 9999);
    QString out;
    if (d.negative)
        out += u'-';
    if (d.kind == Decimal::Infinite)
        return out + QStringLiteral("INF");
    if (d.kind == Decimal::NotANumber)
        return QStringLiteral("NAN");
    const QString digits = QString::fromLatin1(d.digits.data(), qsizetype(d.digits.size()));
    // 1e14 has exponent 15 and is written out, 1e15 becomes "1E15"; at the small end 0.0001 is
    // written out and 0.00001 becomes "1E-5".
    if (d.exponent > kGeneralDigits || d.exponent < -3) {
        out += digits.left(1);
        if (digits.size() > 1)
            out += u'.' + digits.mid(1);
        return out + u'E' + QString::number(d.exponent - 1);
    }
    if (d.exponent <= 0) {
        out += u'0';
        if (!digits.isEmpty())
            out += u'.' + QString(-d.exponent, u'0') + digits;
        return out;
    }
    // Puts back the zeros that Decimal leaves out: "12" with exponent 4 is 1200.
    if (digits.size() <= d.exponent)
        return out + digits + QString(d.exponent - digits.size(), u'0');
    return out + digits.left(d.exponent) + u'.' + digits.mid(d.exponent);
}

bool isQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

// Start of section `index` of the pattern, falling back to the first section when the
// wanted one is missing or empty; nullopt when the section so found is empty.
std::optional<qsizetype> findSection(QStringView pattern, int index)
{
    qsizetype i = 0;
    int section = 0;
    bool found = index == 0;
    while (!found && i < pattern.size()) {
        const QChar c = pattern[i++];
        if (isQuote(c)) {
            // A semicolon inside quotes does not separate sections.
            while (i < pattern.size() && pattern[i] != c)
                ++i;
            if (i >= pattern.size())
                break; // unterminated quote: the section is not there
            ++i;
        } else if (c == u';' && ++section == index) {
            // In "0.0;;'-'" section 1 is empty, so negative numbers fall back to the first
            // section, while section 2 is found.
            found = i < pattern.size() && pattern[i] != u';';
            break;
        }
    }
    if (!found || index == 0)
        i = 0;
    if (i == 0 && (pattern.isEmpty() || pattern[0] == u';'))
        return std::nullopt;
    return i;
}

struct Section {
    qsizetype start = 0;
    int digitCount = 0; // '#' and '0' placeholders
    int decimalIndex = 0; // placeholders before the decimal point
    int firstDigit = 0; // integer places always shown
    int lastDigit = 0; // minus the decimal places always shown
    bool thousands = false;
};

// Counts the section's placeholders before anything is written. "#,##0.00" has six, with
// decimalIndex 4; its first '0' has three before it, so firstDigit is 4 - 3 = 1, and its last '0'
// is the sixth, so lastDigit is 4 - 6 = -2.
Section scanSection(QStringView pattern, qsizetype start)
{
    Section s;
    s.start = start;
    // Larger than the count in a real pattern, so a section without '0' gets firstDigit 0.
    int firstZero = 32767;
    int afterLastZero = 0;
    int decimalIndex = -1;
    int count = 0;
    for (qsizetype i = start; i < pattern.size() && pattern[i] != u';'; ++i) {
        const QChar c = pattern[i];
        if (c == u'#') {
            ++count;
        } else if (c == u'0') {
            firstZero = std::min(firstZero, count);
            afterLastZero = ++count;
        } else if (c == u'.') {
            // Only the first point counts.
            if (decimalIndex < 0)
                decimalIndex = count;
        } else if (c == u',') {
            s.thousands = true;
        } else if (isQuote(c)) {
            // Steps over quoted text, so that a '0' or '#' in it is not taken for a placeholder.
            while (++i < pattern.size() && pattern[i] != c) { }
            if (i >= pattern.size())
                break;
        }
    }
    s.digitCount = count;
    s.decimalIndex = decimalIndex < 0 ? count : decimalIndex;
    s.lastDigit = std::min(0, s.decimalIndex - afterLastZero);
    s.firstDigit = std::max(0, s.decimalIndex - firstZero);
    return s;
}

// Writes the number into the section's pattern, placeholder by placeholder: the first
// placeholder takes every integer digit that has none of its own.
QString applySection(QStringView pattern, const Section &s, const Decimal &d)
{
    QString out;
    int place = std::max(d.exponent, s.decimalIndex); // 1 = units, 0 = first decimal
    // Above zero, this many integer digits have no placeholder of their own; below zero, this many
    // placeholders come before the first digit.
    int delta = d.exponent - s.decimalIndex;
    size_t next = 0;

    const auto put = [&](char16_t digit) {
        // The point is written together with the first decimal, so "0.##" shows 5 as "5" with no
        // point left over.
        if (place == 0) {
            out += u'.';
            out += QChar(digit);
        } else {
            out += QChar(digit);
            // A comma follows the digits at places 4, 7 and so on: 1234567 becomes 1,234,567.
            if (s.thousands && place > 1 && place % 3 == 1)
                out += u',';
        }
    };
    const auto putDigit = [&] {
        if (next < d.digits.size())
            put(char16_t(d.digits[next++]));
        else if (place > s.lastDigit)
            put(u'0');
        --place;
    };
    const auto placeholder = [&] {
        // Placeholders ahead of the number show a zero only from firstDigit down: 7 in "000" gives
        // "007", in "###" just "7".
        if (delta < 0) {
            ++delta;
            if (place <= s.firstDigit)
                put(u'0');
            --place;
            return;
        }
        for (; delta > 0; --delta)
            putDigit();
        putDigit();
    };

    // Only a number written with the first section gets an automatic minus; a negative section of
    // its own has to bring its sign, such as parentheses.
    if (d.negative && s.start == 0)
        out += u'-';
    for (qsizetype i = s.start; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u';')
            break;
        if (c == u'#' || c == u'0') {
            placeholder();
        } else if (c == u'.' || c == u',') {
            // Skipped here because put writes the point and the commas where the digits call for
            // them.
            continue;
        } else if (isQuote(c)) {
            while (++i < pattern.size() && pattern[i] != c)
                out += pattern[i];
            if (i >= pattern.size())
                break;
        } else {
            out += c;
        }
    }
    return out;
}

QString format(QStringView pattern, const Decimal &value)
{
    const bool zero = value.kind == Decimal::Finite && value.digits.empty();
    const auto start = findSection(pattern, zero ? 2 : value.negative ? 1 : 0);
    if (!start || value.kind != Decimal::Finite)
        return general(value);
    Section section = scanSection(pattern, *start);
    const Decimal d = rounded(value, kRealDigits, section.digitCount - section.decimalIndex);
    if (d.exponent > kRealDigits)
        return general(value);
    // A number that rounds to zero moves to the zero section: 0.001 in "0.0;-0.0;'-'" gives "-".
    // Without a zero section findSection returns the first one, so a small negative number also
    // leaves the negative section.
    if (d.digits.empty()) {
        const auto zeroStart = findSection(pattern, 2);
        if (!zeroStart)
            return general(value);
        if (*zeroStart != section.start)
            section = scanSection(pattern, *zeroStart);
    }
    return applySection(pattern, section, d);
}

QString quoted(QStringView text)
{
    return u'\'' + text.toString() + u'\'';
}

} // namespace

ConversionError::ConversionError(const QString &message)
    : std::runtime_error(message.toStdString()), message_(message)
{ }

QString formatFloat(QStringView pattern, double value)
{
    return format(pattern, fromReal(value));
}

QString formatScaled(QStringView pattern, qint64 scaled, int decimals)
{
    // The value never passes through a double, so large amounts keep their exact digits.
    return format(pattern, fromScaled(scaled, decimals));
}

QString formatScaledBlankZero(QStringView pattern, qint64 scaled, int decimals)
{
    const qsizetype point = pattern.indexOf(u'.');
    // Counts every character after the first point, so the pattern has to be a single section that
    // ends with its decimal places.
    const int shown = point < 0 ? 0 : int(pattern.size() - point - 1);
    if (shown < decimals) {
        qint64 unit = 1;
        for (int i = shown; i < decimals; ++i)
            unit *= 10;
        const quint64 magnitude = scaled < 0 ? 0 - quint64(scaled) : quint64(scaled);
        // Tests whether the value would round to zero at the places shown. With 3 decimals and 1
        // shown, unit is 100: 49 gives 99 / 100 = 0 and a blank, 50 gives 1 and is written.
        if ((magnitude + quint64(unit) / 2) / quint64(unit) == 0)
            return {};
    } else if (scaled == 0) {
        return {};
    }
    return formatScaled(pattern, scaled, decimals);
}

QString floatToStr(double value)
{
    return general(fromReal(value));
}

std::optional<int> toInt(QStringView text)
{
    qsizetype i = 0;
    // Only leading spaces are skipped; a trailing one fails as a non-digit.
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    int base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == u'0'
               && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Refuses an empty text and a sign or prefix with nothing behind it.
    if (i == text.size())
        return std::nullopt;
    quint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        // Checked after each digit, so magnitude is below 2^32 before the next multiplication and
        // cannot overflow 64 bits.
        if (magnitude > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (base == 16) { // hexadecimal gives the 32 bits as they stand, as the system reads it
        const quint32 bits = quint32(magnitude);
        // "$FFFFFFFF" gives -1, and so does "-$1".
        return int(negative ? 0u - bits : bits);
    }
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
    if (magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return std::nullopt;
    return negative ? int(-qint64(magnitude)) : int(magnitude);
}

int strToInt(QStringView text)
{
    if (const auto v = toInt(text))
        return *v;
    throw ConversionError(quoted(text) + QStringLiteral(" は有効な整数値ではありません"));
}

std::optional<double> toFloat(QStringView text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b] == u' ')
        ++b;
    while (e > b && text[e - 1] == u' ')
        --e;
    // Collects an ASCII copy in the form std::from_chars accepts; a leading '+' is left out
    // because from_chars refuses it.
    std::string s;
    s.reserve(size_t(e - b));
    qsizetype i = b;
    const auto digits = [&] {
        const size_t before = s.size();
        while (i < e && text[i] >= u'0' && text[i] <= u'9')
            s.push_back(char(text[i++].unicode()));
        return s.size() - before;
    };
    if (i < e && (text[i] == u'-' || text[i] == u'+')) {
        if (text[i] == u'-')
            s.push_back('-');
        ++i;
    }
    size_t mantissa = digits();
    if (i < e && text[i] == u'.') {
        s.push_back('.');
        ++i;
        mantissa += digits();
    }
    // Digits on either side of the point are enough: ".5" and "5." pass, "." does not.
    if (mantissa == 0)
        return std::nullopt;
    if (i < e && (text[i] == u'e' || text[i] == u'E')) {
        s.push_back('e');
        ++i;
        if (i < e && (text[i] == u'-' || text[i] == u'+'))
            s.push_back(char(text[i++].unicode()));
        if (digits() == 0)
            return std::nullopt;
    }
    // Anything left over fails the whole text, so "1,234" is not read as 1.
    if (i != e)
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Also refuses a value outside the range of double, such as "1e999".
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

double strToFloat(QStringView text)
{
    if (const auto v = toFloat(text))
        return *v;
    throw ConversionError(quoted(text) + QStringLiteral(" は有効な浮動小数点数値ではありません"));
}

} // namespace fmt
