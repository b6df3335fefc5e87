#pragma once

#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <limits>
#include <stdexcept>

// Why a number could not be had. message() is the text the window shows in its box;
// what() carries the same text in UTF-8.
class NumberError : public std::runtime_error {
public:
    enum class Kind {
        NotANumber, // a text that is no decimal number, or an expression that cannot be read
        Overflow, // a value beyond the range of Fixed, or beyond a double
        DivisionByZero,
    };

    NumberError(Kind kind, const QString &message);
    static NumberError overflow(); // "数値が大きすぎます"
    static NumberError notANumber(QStringView text); // "'12a' は数値ではありません"

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }

private:
    Kind m_kind;
    QString m_message;
};

// Amounts, prices and quantities of the engine: a signed 64-bit count of ten-thousandths,
// so sums are exact. Every operation whose result the type cannot hold throws
// NumberError (Overflow) instead of wrapping, so an entry that overflows is refused with a
// message and no stored value changes.
class Fixed {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Fixed() = default;

    static constexpr Fixed fromRaw(std::int64_t raw)
    {
        Fixed f;
        f.m_raw = raw;
        return f;
    }
    // Every 32-bit whole number fits.
    static constexpr Fixed fromInt(int whole) { return fromRaw(std::int64_t(whole) * Scale); }

    // The real times 10000 (a double product), rounded to the nearest integer with a tie
    // going to the even neighbour: 0.00005 becomes 0 and 0.00035 becomes 0.0004. NaN,
    // infinities and values beyond the range throw Overflow.
    static Fixed fromDouble(double value);

    // Decimal text as the tables store it: blanks around it, an optional sign, digits with
    // an optional decimal point, an optional exponent ("1.5E3"). Decimals beyond the fourth
    // round half to even. Anything else throws NotANumber, a value beyond the range
    // Overflow.
    static Fixed parse(QStringView text);
    static Fixed parse(const char *text);

    constexpr std::int64_t raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / Scale; }
    // The shortest decimal text: no trailing zeros, no point for whole values ("-12.5",
    // "1234", "0.0001").
    QString toString() const;

    constexpr bool isZero() const { return m_raw == 0; }

    // Inline, as a level's sums add every line at each post; out of range throws as below.
    Fixed operator-() const
    {
        if (m_raw == std::numeric_limits<std::int64_t>::min())
            throwOverflow();
        return fromRaw(-m_raw);
    }
    Fixed operator+(Fixed other) const
    {
        std::int64_t sum;
        if (__builtin_add_overflow(m_raw, other.m_raw, &sum))
            throwOverflow();
        return fromRaw(sum);
    }
    Fixed operator-(Fixed other) const
    {
        std::int64_t difference;
        if (__builtin_sub_overflow(m_raw, other.m_raw, &difference))
            throwOverflow();
        return fromRaw(difference);
    }
    // The product and the quotient are taken to four decimals, a tie going to the even
    // neighbour. A zero divisor throws DivisionByZero.
    Fixed operator*(Fixed other) const;
    Fixed operator/(Fixed other) const;
    Fixed &operator+=(Fixed other) { return *this = *this + other; }
    Fixed &operator-=(Fixed other) { return *this = *this - other; }
    Fixed &operator*=(Fixed other) { return *this = *this * other; }
    Fixed &operator/=(Fixed other) { return *this = *this / other; }

    friend constexpr bool operator==(Fixed, Fixed) = default;
    friend constexpr std::strong_ordering operator<=>(Fixed, Fixed) = default;

private:
    [[noreturn]] static void throwOverflow();

    std::int64_t m_raw = 0;
};
