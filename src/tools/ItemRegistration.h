#pragma once

// Registering an item line of an estimate in the item master in use (品登録), headless: the
// checks of the line number and the code, and the item row written from the line.

#include <QString>

#include <functional>
#include <optional>

namespace itemreg {

// Why a registration is refused and which box takes the focus.
struct Refusal {
    enum Focus { LineNumber, ItemCode };
    QString text;
    Focus focus;
};

// The checks in order: the line number within 1..lineCount, the code within 1001..90999, the
// code's class in the class table, the line an item line (not a level row or special line).
std::optional<Refusal> CheckRegistration(const QString &key, int level, int lineNo, int lineCount,
                                         int code);

// "\r\n行番号は 1 から N までの値が許されます"
QString LineNumberMessage(int lineCount);
// The line (key, level, lineNo) carries an item code.
bool IsItemLine(const QString &key, int level, int lineNo);

enum class Outcome { Registered, Refused, Cancelled };

struct Result {
    Outcome outcome = Outcome::Refused;
    std::optional<Refusal> refusal;
};

// Checks, asks confirmOverwrite (with the question's text) when the code exists, and writes
// the item row from the line: names, prices, the master factors with the line's own factor
// in its productivity class, kind, picture and codes; the colour cleared; every other number
// field left empty set to 0. A price that is no number throws NumberError before anything is
// written.
Result RegisterLine(const QString &key, int level, int lineNo, int lineCount, int code,
                    const std::function<bool(const QString &question)> &confirmOverwrite);

} // namespace itemreg
