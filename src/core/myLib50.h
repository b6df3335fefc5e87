#pragma once

#include "core/Fixed.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <span>

// The arithmetic every amount, price and quantity passes through, and the small calculator
// of the numeric cells. Headless: a failure comes back to the caller as NumberError, whose
// message() the window shows.

// Rounding kinds as settings and cover fields store them (fHasu, fZHasu, fKinHa). 0 comes
// from callers passing an unset value and rounds like HalfUp; any other value, negative
// ones included, leaves a value unrounded.
namespace RoundingKind {
constexpr int HalfUp = 1; // 四捨五入, half away from zero
constexpr int Truncate = 2; // 切り捨て, toward zero
constexpr int Up = 3; // 切り上げ, away from zero whenever a fraction remains
} // namespace RoundingKind

// Rounds the magnitude to `digits` decimals and keeps the sign (-2.5 → -3 half up, -2.1 → -3
// up). Digits of 0 or below mean whole units; 4 or more leave the value as it is.
// Throws NumberError (Overflow) only at the very edge of the range.
Fixed RoundValue(int kind, int digits, Fixed value);

// RoundValue of value × (100 + rate) / 100, the product first taken to four decimals with a
// tie going to the even neighbour; rate is a whole percent and may be zero or negative.
// Used for tax-included prices and for price and cost percentages.
Fixed ApplyRate(int kind, int digits, int rate, Fixed value);

// The value as the decimal text of a field of `width` characters keeps it: the most decimals
// (maxDecimals at most) that fit, the last rounded half up; none when not even the whole part
// fits. Every road that puts a figure into such a field (the cover's labour prices typed, taken
// from the settings, read from a file) keeps it so, never cut to other digits.
std::optional<QString> FitDecimalText(Fixed value, int width, int maxDecimals);

// The value of an expression typed into a numeric cell: decimal numbers, "+", "-", "*",
// "/" and parentheses, "*" and "/" before "+" and "-", left to right; innermost groups
// first. Callers check the text with CheckExpression first. Throws NumberError:
//  - DivisionByZero, message "ぜろで割ろうとした": the entry is refused;
//  - NotANumber: a factor that is no number (12a, 1,000), an empty group or a trailing
//    operator, a ")" with no "(" before it; callers refuse it like a malformed text;
//  - Overflow: the result is beyond a double.
double EvalExpression(const QString &text);

// Evaluates the innermost parenthesised group first, puts groupLetter and the group's index
// in its place, and so on out to the whole text; flat evaluates a text without parentheses
// given the values of the groups so far. NumberError (NotANumber) for a ")" with no "(".
double EvalGroups(const QString &text, QChar groupLetter,
                  const std::function<double(QStringView, std::span<const double>)> &flat);

// A number as a factor of an expression: optional sign, digits with an optional point,
// optional exponent, nothing else ("inf", "1,000" and "12a" are NotANumber).
double ParseFactorNumber(QStringView factor);

// An expression without parentheses: factors between "+", "-", "*" and "/", "*" and "/"
// before "+" and "-", left to right; factor gives a factor's value (a sign at the start or
// after an operator is part of the factor). A division by zero ends the evaluation with
// what divisionByZero answers (or throws). Overflow when the result is not finite.
double EvalFlat(QStringView text, const std::function<double(QStringView)> &factor,
                const std::function<double()> &divisionByZero);

// One expression without parentheses. A factor "A" followed by a number is the value of
// that evaluated group; a sign written at the start of the text belongs to the first
// factor (-5+3 gives -2, -A0 negates group 0). Throws as EvalExpression.
double EvalFlatExpression(QStringView text, std::span<const double> groups = {});

// 1 when the text is malformed: "(" and ")" differ in number, or two of "+", "-", "*", "/"
// stand next to each other; else 0. Nothing else is checked.
int CheckExpression(QStringView text);

// Removes every full-width space "　" and every half-width blank.
void StripSpaces(QString &text);
