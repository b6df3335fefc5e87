#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Table;

// The item-code range tools of the item master window: the range check of 範囲指定, the move
// of a range of items to new codes (with their set rows, logged for the item undo) and the
// emptying of chosen fields over a range. They work on the item master in use.
namespace hin {

// A refused entry: its message, the box it is shown in and the entry that takes the focus.
struct Refusal {
    enum Focus { None, First, Last, New };
    QString text;
    bool error = false; // an error box; a warning otherwise
    Focus focus = None;
};

// The codes a range may hold: classCode×1000+1 .. classCode×1000+999, or 1001 .. 90999 for 0.
std::pair<int, int> AllowedCodes(int classCode);

// The range check: none when first and last are whole numbers within the allowed codes and
// last is not below first.
std::optional<Refusal> CheckCodeRange(int classCode, const QString &first, const QString &last);

struct CodeMove {
    int first = 0; // S
    int last = 0; // E
    int newCode = 0; // N
    bool renumber = false;
};

// The items S..E (E lowered to the highest item not above it) in code order with their
// targets: N + k renumbered, else code + (N − S).
QList<std::pair<int, int>> CodeMoveTargets(const CodeMove &move);

// The checks of the code change after the range check, in their order; none when the move may
// run. newCode is the text of the new-code box.
std::optional<Refusal> CheckCodeMove(int classCode, const QString &first, const QString &last,
                                     const QString &newCode, bool renumber);

// Moves the items with their pictures and set rows: the item undo log gets each moved item
// (kind '0') and each new one (kind '1'), the set-link log each moved set row (kind 2). One
// transaction: an error leaves items, set rows and the former logs as they were. Returns the
// last code written (0 when nothing moved).
int MoveItemCodes(const CodeMove &move);

// The fields of 削除項目 by their check boxes: CMei, CTani, … (the field names below).
// Empties them in every item of first..last through the data set given (the item grid's
// table, whose post rules apply), logging each item first (kind '2'). One transaction.
// Returns the items changed.
int EmptyItemFields(Table &items, int first, int last, const QStringList &fields);

} // namespace hin
