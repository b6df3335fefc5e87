#include "core/Fixed.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

using Int128 = __int128;
using UInt128 = unsigned __int128;

constexpr std::int64_t MaxRaw = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t MinRaw = std::numeric_limits<std::int64_t>::min();

Fixed checked(Int128 raw)
{
    if (raw > MaxRaw || raw < MinRaw)
        throw NumberError::overflow();
    return Fixed::fromRaw(std::int64_t(raw));
}

// n / d to the nearest integer, a tie going to the even neighbour; d is not 0.
Int128 divideHalfEven(Int128 n, Int128 d)
{
    Int128 q = n / d;
    const Int128 r = n % d;
    if (r != 0) {
        const UInt128 twiceRem = UInt128(r < 0 ? -r : r) * 2;
        const UInt128 absD = UInt128(d < 0 ? -d : d);
        if (twiceRem > absD || (twiceRem == absD && (q & 1) != 0))
            q += ((n < 0) != (d < 0)) ? -1 : 1;
    }
    return q;
}

// Decimal number text, checked character by character so that nothing a locale or a
// C library would add ("inf", hex, thousands separators) gets through.
Fixed parseDecimal(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';

    std::string digits; // significant digits, leading zeros dropped
    int pointShift = 0; // digits written after the decimal point
    bool anyDigit = false;
    bool afterPoint = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            anyDigit = true;
            if (!digits.empty() || c != u'0')
                digits.push_back(char(c.unicode()));
            if (afterPoint)
                ++pointShift;
        } else if (c == u'.' && !afterPoint) {
            afterPoint = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        throw NumberError::notANumber(text);

    long exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            negativeExponent = text[i++] == u'-';
        const qsizetype first = i;
        for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            if (exponent < 100000) // far beyond any value that fits
                exponent = exponent * 10 + (text[i].unicode() - u'0');
        }
        if (i == first)
            throw NumberError::notANumber(text);
        if (negativeExponent)
            exponent = -exponent;
    }
    while (i < n && text[i] == u' ')
        ++i;
    if (i != n)
        throw NumberError::notANumber(text);
    if (digits.empty())
        return Fixed();

    // raw = digits × 10^shift
    const long shift = exponent - pointShift + 4;
    const long size = long(digits.size());
    const long wholeDigits = size + shift; // digits left of the raw value's unit
    if (wholeDigits > 19)
        throw NumberError::overflow();
    UInt128 raw = 0;
    for (long k = 0; k < std::min(size, std::max(wholeDigits, 0L)); ++k)
        raw = raw * 10 + (digits[k] - '0');
    for (long k = size; k < wholeDigits; ++k)
        raw *= 10;
    if (wholeDigits < size) {
        // Dropped digits: round half to even.
        const long firstDropped = std::max(wholeDigits, 0L);
        // With no digit kept (wholeDigits < 0) the value is under a tenth of a unit.
        const char lead = wholeDigits >= 0 ? digits[firstDropped] : '0';
        const bool restNonZero
            = digits.find_first_not_of('0', firstDropped + 1) != std::string::npos;
        if (lead > '5' || (lead == '5' && (restNonZero || (raw & 1) != 0)))
            ++raw;
    }
    return checked(negative ? -Int128(raw) : Int128(raw));
}

} // namespace

NumberError::NumberError(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message)
{ }

NumberError NumberError::overflow()
{
    return NumberError(Kind::Overflow, QStringLiteral("数値が大きすぎます"));
}

NumberError NumberError::notANumber(QStringView text)
{
    return NumberError(Kind::NotANumber, QStringLiteral("'%1' は数値ではありません").arg(text));
}

Fixed Fixed::fromDouble(double value)
{
    const double scaled = value * Scale;
    // 2^63 is exact in a double; anything from there on does not fit.
    constexpr double Limit = 9223372036854775808.0;
    if (!(scaled < Limit && scaled >= -Limit))
        throw NumberError::overflow();
    // The whole part counted apart: beyond 2^53 units the product is no longer the whole
    // number it stands for (99999999999999 would count as ...990016), up to the largest whole
    // amount (922337203685477, whose fraction may still pass the last unit).
    const double whole = std::trunc(value);
    if (std::fabs(whole) > 922337203685477.0)
        throw NumberError::overflow();
    std::int64_t raw = 0;
    if (__builtin_add_overflow(std::int64_t(whole) * Scale,
                               std::int64_t(std::nearbyint((value - whole) * Scale)), &raw))
        throw NumberError::overflow();
    return fromRaw(raw);
}

Fixed Fixed::parse(QStringView text)
{
    return parseDecimal(text);
}

Fixed Fixed::parse(const char *text)
{
    return parseDecimal(QString::fromUtf8(text));
}

QString Fixed::toString() const
{
    const bool negative = m_raw < 0;
    const std::uint64_t magnitude = negative ? 0 - std::uint64_t(m_raw) : std::uint64_t(m_raw);
    QString text = QString::number(magnitude / Scale);
    std::uint64_t fraction = magnitude % Scale;
    if (fraction != 0) {
        int width = 4;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --width;
        }
        text += u'.' + QStringLiteral("%1").arg(fraction, width, 10, QLatin1Char('0'));
    }
    return negative ? u'-' + text : text;
}

void Fixed::throwOverflow()
{
    throw NumberError::overflow();
}

Fixed Fixed::operator*(Fixed other) const
{
    return checked(divideHalfEven(Int128(m_raw) * other.m_raw, Scale));
}

Fixed Fixed::operator/(Fixed other) const
{
    if (other.m_raw == 0)
        throw NumberError(NumberError::Kind::DivisionByZero, QStringLiteral("0 による除算."));
    return checked(divideHalfEven(Int128(m_raw) * Scale, other.m_raw));
}
