#pragma once

// Reading and writing the numbers of the tables' fields: quantities, prices and amounts kept
// as decimal text or as reals, codes and rates kept as one-digit text or as integers. Shared by
// the engine, the windows and the reports.

#include "core/Fixed.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"

#include <QString>

#include <array>

namespace engine {

// ---- Strict: what the engine computes with -------------------------------------------------

// A number field's value, or a text field's decimal text; null and empty count as 0. A text
// that is no number throws NumberError (NotANumber), a value beyond Fixed Overflow.
Fixed num(const Field &field);
Fixed textNum(const QString &text);
Fixed realNum(const Field &field);

// A whole number (a row of a range); empty counts as 0, a fraction is a conversion error.
int wholeNum(const Field &field);
int wholeNum(const QString &text);

// A line code as a number; empty or no number gives 0 (a line that is neither a level row
// nor an item).
int lineCode(const QString &text);

// ---- Lenient: what a row may lack or hold as odd text --------------------------------------

// A small whole number of a number or text field (codes, rates, kinds, modes); null, empty or
// a text that is no whole number gives fallback.
int intOf(const Field &field, int fallback = 0);
// A fixed-point value of a number or text field (amounts as the reports show them); null,
// empty or a text that is no number gives 0, and thousands separators in a text are ignored.
Fixed fixedOf(const Field &field);
// The same for a value read straight from a row (Table::Reader); a real gives its nearest
// whole number, and one that fits no int (or no Fixed) gives fallback (0).
int intOf(const QVariant &value, int fallback = 0);
Fixed fixedOf(const QVariant &value);

// ---- Writing -------------------------------------------------------------------------------

// Writes the value: decimal text into a text field, refused with NumberError (Overflow, naming
// the field) when the text would not fit the field's width (the field would cut it); a real
// otherwise.
void put(Field &field, Fixed value);
// Decimal text with four decimals where they fit the width, else the shortest exact text.
void putFourDecimals(Field &field, Fixed value);
// Writes the value where the field is null or holds another value; returns whether it wrote.
bool putIfDifferent(Field &field, Fixed value);
// Posts an edit that changed something and cancels one that did not.
void postIfModified(DataSet &dataSet);
// Every number field of the record being edited or inserted that is still empty becomes 0,
// without its validation (a record about to be stored, whose figures are then all there).
// Left empty: a field whose own range leaves out 0 (the post would be refused), read-only
// and calculated fields.
void zeroNullNumbers(DataSet &record);

// A line's productivity factors fMKake1 … fMKake5 by factor number ([0] unused).
inline constexpr std::array<const char *, 6> FactorFields
    = {nullptr, "fMKake1", "fMKake2", "fMKake3", "fMKake4", "fMKake5"};

// Keeps an open table's index and current record across work that moves it (callers walk
// the level table while asking the engine to spread flags).
class CursorKeeper {
public:
    explicit CursorKeeper(Table &table);
    ~CursorKeeper();
    CursorKeeper(const CursorKeeper &) = delete;
    CursorKeeper &operator=(const CursorKeeper &) = delete;

private:
    Table &table_;
    QString index_;
    Bookmark bookmark_;
};

} // namespace engine
