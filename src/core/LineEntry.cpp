#include "core/LineEntry.h"

#include "core/myLib50.h"

#include <cmath>

namespace {

TypedNumber typedNumber(const QString &text, Fixed present, double limit, int digits)
{
    TypedNumber out;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return out;
    if (CheckExpression(trimmed) == 1) {
        out.outcome = TypedNumber::Outcome::Malformed;
        return out;
    }
    QString expression = trimmed;
    if (QStringView(u"*+-/").contains(trimmed.front()))
        expression.prepend(present.toString());
    double result = 0;
    try {
        result = EvalExpression(expression);
    } catch (const NumberError &e) {
        if (e.kind() == NumberError::Kind::DivisionByZero)
            throw;
        out.outcome = TypedNumber::Outcome::Malformed;
        return out;
    }
    if (!std::isfinite(result) || result > limit || result < -limit) {
        out.outcome = TypedNumber::Outcome::OutOfRange;
        return out;
    }
    out.outcome = TypedNumber::Outcome::Value;
    out.value = RoundValue(RoundingKind::HalfUp, digits, Fixed::fromDouble(result));
    return out;
}

} // namespace

TypedNumber TypedQuantity(const QString &text, Fixed present)
{
    return typedNumber(text, present, 999999.999, 3);
}

TypedNumber TypedPrice(const QString &text, Fixed present)
{
    return typedNumber(text, present, 9999999999.9, 1);
}

QString TypedNumberMessage(const TypedNumber &entry, const QString &label, bool price)
{
    switch (entry.outcome) {
    case TypedNumber::Outcome::Malformed:
        return label + QStringLiteral("入力の誤り");
    case TypedNumber::Outcome::OutOfRange:
        return QStringLiteral("項目 '") + label + QStringLiteral("'")
            + (price ? QStringLiteral(" は10桁以内（少数点以下最大1桁）で入力してください")
                     : QStringLiteral(" は6桁以内（少数点以下最大3桁）で入力してください"));
    case TypedNumber::Outcome::Empty:
    case TypedNumber::Outcome::Value:
        break;
    }
    return QString();
}

bool isPercentUnit(const QString &unit)
{
    const QString u = unit.trimmed();
    return u == u"%" || u == u"％";
}

Fixed PriceFromTaxIncluded(int rounding, int digits, int rate, Fixed taxIncluded)
{
    return RoundValue(rounding, digits,
                      taxIncluded * Fixed::fromInt(100) / Fixed::fromInt(100 + rate));
}
