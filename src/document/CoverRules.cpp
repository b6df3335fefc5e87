#include "document/CoverRules.h"

#include "core/Fixed.h"
#include "core/myLib50.h"
#include "platform/text/SystemText.h"

TypedLabourPrice TypeLabourPrice(const QString &typed, const QString &present, int width)
{
    using Outcome = TypedLabourPrice::Outcome;
    // Digits typed full-width (the input method on) are the same digits.
    const QString text = systext::plainKeys(typed);
    if (text.isEmpty())
        return {Outcome::Empty, QStringLiteral("0"), {}};
    if (CheckExpression(text) != 0)
        return {Outcome::Malformed, {}, {}};
    QString expression = text;
    if (QStringLiteral("*+-/").contains(text.at(0))) {
        const QString now = present.trimmed();
        expression = (now.isEmpty() ? QStringLiteral("0") : now) + text;
    }
    double value = 0;
    try {
        value = EvalExpression(expression);
    } catch (const NumberError &error) {
        if (error.kind() == NumberError::Kind::NotANumber)
            return {Outcome::Malformed, {}, {}};
        return {Outcome::Refused, {}, error.message()};
    }
    for (int digits = 3; digits >= 0; --digits) {
        const QString candidate
            = RoundValue(RoundingKind::HalfUp, digits, Fixed::fromDouble(value)).toString();
        if (candidate.size() <= width)
            return {Outcome::Value, candidate, {}};
    }
    return {Outcome::Malformed, {}, {}};
}
