/*
 * Rounds fixed-point figures and evaluates the arithmetic typed into numeric cells. An expression
 * is worked from the inside out: EvalGroups swaps each innermost group for a letter and an index,
 * and EvalFlat walks what is left, asking a callback for each factor. The group results lie in a
 * vector that the factor callback reads by that index. Nothing is kept between calls, and a
 * failure leaves as NumberError. The evaluator does not call CheckExpression itself.
 */
#include "core/myLib50.h"

#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

bool isOperator(QChar c)
{
    return c == u'+' || c == u'-' || c == u'*' || c == u'/';
}

double checkedFinite(double value)
{
    if (!std::isfinite(value))
        throw NumberError::overflow();
    return value;
}

// "A" and the canonical decimal index of an evaluated group, optionally signed.
double factorValue(QStringView factor, std::span<const double> groups)
{
    QStringView text = factor.trimmed();
    double sign = 1;
    if (text.size() > 1 && (text[0] == u'+' || text[0] == u'-') && text[1] == u'A') {
        sign = text[0] == u'-' ? -1 : 1;
        text = text.mid(1);
    }
    if (text.isEmpty() || text[0] != u'A')
        return ParseFactorNumber(factor);
    const QStringView index = text.mid(1);
    bool ok = false;
    const uint g = index.toUInt(&ok);
    // Comparing with the canonical text keeps digits written after a group from changing its
    // index: "(2)0" becomes "A00", which toUInt would read as group 0.
    if (!ok || g >= groups.size() || index != QString::number(g))
        throw NumberError::notANumber(factor);
    return sign * groups[g];
}

} // namespace

Fixed RoundValue(int kind, int digits, Fixed value)
{
    if (kind < 0 || kind > 3 || digits >= 4)
        return value;
    std::int64_t unit = Fixed::Scale; // the raw size of the last place kept
    // Digits of 0 or below skip the loop, so the unit stays one whole.
    for (int d = 0; d < digits; ++d)
        unit /= 10;
    const std::int64_t rest = value.raw() % unit; // carries the value's sign
    const Fixed truncated = Fixed::fromRaw(value.raw() - rest);
    const std::int64_t restSize = rest < 0 ? -rest : rest;
    // Kind 0 falls through to the half-up test. With a Scale of 10000, -2.345 to 2 digits has unit
    // 100 and rest -50; twice 50 reaches 100, so -2.34 steps on to -2.35.
    const bool up = kind == RoundingKind::Up ? restSize != 0
        : kind == RoundingKind::Truncate     ? false
                                             : restSize * 2 >= unit;
    if (!up)
        return truncated;
    // The direction comes from the value, since -0.6 truncates to 0 and its sign would be lost.
    return truncated + Fixed::fromRaw(value.raw() < 0 ? -unit : unit);
}

Fixed ApplyRate(int kind, int digits, int rate, Fixed value)
{
    // The factor is built in raw units without a division of the rate: 10 gives 110 hundredths,
    // that is 1.1.
    const Fixed factor = Fixed::fromRaw((std::int64_t(100) + rate) * (Fixed::Scale / 100));
    return RoundValue(kind, digits, value * factor);
}

std::optional<QString> FitDecimalText(Fixed value, int width, int maxDecimals)
{
    for (int digits = maxDecimals; digits >= 0; --digits) {
        // Each try rounds the value itself, not the previous try: 2.449 gives 2.4 at one decimal,
        // where going through 2.45 would give 2.5. The length is tested after rounding because a
        // carry can add a digit.
        QString text = RoundValue(RoundingKind::HalfUp, digits, value).toString();
        if (text.size() <= width)
            return text;
    }
    return std::nullopt;
}

// Read without the C locale so that a decimal comma in the user's locale changes nothing.
double ParseFactorNumber(QStringView factor)
{
    const QStringView text = factor.trimmed();
    QVarLengthArray<char, 64> bytes;
    qsizetype i = 0;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        // Only the minus is passed on; from_chars accepts no leading plus.
        if (text[0] == u'-')
            bytes.append('-');
        ++i;
    }
    // from_chars would take "inf" and "nan"; a number starts with a digit or the point.
    if (i == text.size() || !(text[i].isDigit() || text[i] == u'.'))
        throw NumberError::notANumber(factor);
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // isDigit also accepts digits outside ASCII, which the cast to char below would turn into
        // other bytes.
        if (c > 0x7f)
            throw NumberError::notANumber(factor);
        bytes.append(char(c));
    }
    double value = 0;
    const char *end = bytes.data() + bytes.size();
    const auto [ptr, ec] = std::from_chars(bytes.data(), end, value);
    if (ec == std::errc::result_out_of_range)
        throw NumberError::overflow();
    // from_chars succeeds on a valid beginning alone, so the end pointer is what refuses "12a".
    if (ec != std::errc() || ptr != end)
        throw NumberError::notANumber(factor);
    return value;
}

double EvalFlat(QStringView text, const std::function<double(QStringView)> &factor,
                const std::function<double()> &divisionByZero)
{
    qsizetype pos = 0;
    // The character at the current position always belongs to the factor, so a sign
    // directly after an operator or at the start is part of the number.
    auto nextFactor = [&]() {
        const qsizetype start = pos;
        if (pos < text.size())
            ++pos;
        while (pos < text.size() && !isOperator(text[pos]))
            ++pos;
        return factor(text.mid(start, pos - start));
    };

    double sum = 0;
    double termSign = 1;
    // The open term is held back until "+" or "-" closes it, which gives "*" and "/" their
    // precedence. For 2-3*4+1 the sum goes 0, 2, -10 and the last term makes it -9.
    double term = nextFactor();
    while (pos < text.size()) {
        const QChar op = text[pos++];
        if (op == u'*') {
            term *= nextFactor();
        } else if (op == u'/') {
            const double divisor = nextFactor();
            if (divisor == 0)
                return divisionByZero();
            term /= divisor;
        } else {
            sum += termSign * term;
            termSign = op == u'-' ? -1 : 1;
            term = nextFactor();
        }
    }
    return checkedFinite(sum + termSign * term);
}

double EvalFlatExpression(QStringView text, std::span<const double> groups)
{
    return EvalFlat(
        text, [&](QStringView f) { return factorValue(f, groups); },
        []() -> double {
            throw NumberError(NumberError::Kind::DivisionByZero,
                              QStringLiteral("ぜろで割ろうとした"));
        });
}

double EvalGroups(const QString &text, QChar groupLetter,
                  const std::function<double(QStringView, std::span<const double>)> &flat)
{
    QString work = text;
    std::vector<double> groups;
    for (;;) {
        qsizetype open = -1;
        qsizetype close = -1;
        // The last "(" before the first ")" encloses a group with no parentheses inside.
        // (1+2)*(3-(1)) becomes A0*(3-(1)), A0*(3-A1), then A0*A2, which is 6.
        for (qsizetype i = 0; i < work.size() && close < 0; ++i) {
            if (work[i] == u'(')
                open = i;
            else if (work[i] == u')')
                close = i;
        }
        if (close < 0)
            return flat(work, groups);
        if (open < 0)
            throw NumberError::notANumber(text);
        // The group is evaluated before the replacement below, which changes the text the view
        // points into.
        groups.push_back(flat(QStringView(work).mid(open + 1, close - open - 1), groups));
        work.replace(open, close - open + 1, groupLetter + QString::number(groups.size() - 1));
    }
}

// Groups are held in double precision and without a limit on their number, so a value
// such as (999999.999) keeps every digit.
double EvalExpression(const QString &text)
{
    // The letter must stay the one factorValue looks for.
    return EvalGroups(text, u'A', [](QStringView flat, std::span<const double> groups) {
        return EvalFlatExpression(flat, groups);
    });
}

int CheckExpression(QStringView text)
{
    // Only the counts are compared, so ")(" passes here and is refused by EvalGroups. "2*-3" is
    // refused here, although EvalFlat could read it.
    qsizetype opening = 0;
    qsizetype closing = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'(')
            ++opening;
        else if (text[i] == u')')
            ++closing;
        else if (i > 0 && isOperator(text[i]) && isOperator(text[i - 1]))
            return 1;
    }
    return opening != closing ? 1 : 0;
}

void StripSpaces(QString &text)
{
    text.remove(QChar(0x3000));
    text.remove(u' ');
}
