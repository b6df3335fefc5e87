/*
 * Fills in the cover's fields before it is stored and turns a typed labour price into the text the
 * cover keeps. The price passes through key normalising, the syntax check, the calculator and the
 * fitting to the field's width, and the outcome tells the caller which of these ended it.
 */
#include "document/CoverRules.h"

#include "core/FieldNumbers.h"
#include "core/Fixed.h"
#include "core/myLib50.h"
#include "platform/db/DataSet.h"
#include "platform/text/SystemText.h"

#include <QDate>

void CompleteCoverForStore(DataSet &cover, DataSet &settings)
{
    // Read once, so that year, month and day belong to the same date even around midnight.
    const QDate today = QDate::currentDate();
    cover.FieldByName("fNengo1").SetAsString(
        settings.Active() ? settings.FieldByName("fNengo").AsString() : QString());
    cover.FieldByName("fYY1").SetAsInteger(today.year());
    cover.FieldByName("fMM1").SetAsInteger(today.month());
    cover.FieldByName("fDD1").SetAsInteger(today.day());
    const int era = settings.Active() ? settings.FieldByName("fWa").AsInteger() : 0;
    cover.FieldByName("fWa1").SetAsInteger(era);
    if (cover.FieldByName("fWa2").AsInteger() == 0)
        cover.FieldByName("fWa2").SetAsInteger(era);
    engine::zeroNullNumbers(cover);
    for (const char *name : {"fRoumu1", "fRoumu2", "fRoumu3", "fRoumu4", "fRoumu5", "fPPatNo"}) {
        Field &field = cover.FieldByName(name);
        if (field.IsNull())
            field.SetAsString(QStringLiteral("0"));
    }
}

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
    // The present price goes in front as the first operand: "+500" on 1200 is evaluated as
    // "1200+500", giving 1700. "-500" therefore subtracts and does not enter a negative price.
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
    // With a width of 7, 12345.678 is kept as "12345.7".
    if (const std::optional<QString> kept = FitDecimalText(Fixed::fromDouble(value), width, 3))
        return {Outcome::Value, *kept, {}};
    return {Outcome::Malformed, {}, {}};
}
