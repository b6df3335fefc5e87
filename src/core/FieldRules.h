#pragma once

#include "core/Fixed.h"
#include "platform/db/FieldDomain.h"

#include <QString>
#include <QStringList>

#include <utility>

class DataSet;
class Field;
class SettingsStore;

// The rule of every field a user or a file can write, declared once, beside the table
// catalog: its caption, kind, width in Shift-JIS bytes (the catalog's), decimals and their
// rounding, range, list (codes and names) and character set. The table layer keeps it on
// every write (Field); the roads read it from here:
// - typing and pasting (the grid's cells, the boxes, a paste): a value outside it is refused
//   naming the caption, nothing stored (the table layer does it);
// - reading (a file, an import, the settings, an older master): dbdomain::bring, then one
//   warning per run with the notes;
// - a command: each figure it computes brought to the field's decimals (BringComputed), then
//   FieldRuleRefusal / Field::CheckDomain / CheckComputed before it writes anything.
// A rule across a row's fields (RowRule) is declared here too and kept by the table layer
// once per row write.
// To change one field's rule, change its line in FieldRules.cpp (and the test's row).

// The rule of a field of a catalogued table (the work tables and their clipboard copies share
// theirs); nullptr for a table or field the catalog does not hold.
const FieldDomain *FieldRule(const QString &table, const QString &field);
// The same by the catalog's spelling; the table and field must be declared.
const FieldDomain &FieldRuleOf(const char *table, const char *field);
// The rule across a row's fields of a catalogued table (RowDomain: the lines' prices hold an
// item line's range but on a level row); nullptr for a table that declares none. The table
// layer keeps it once per row write; a reading road brings a row into it (the readers).
const RowDomain *RowRule(const QString &table);

// Puts the field's declared range on the field itself (Field::SetMinValue, SetMaxValue), for a
// window whose typing keeps it with the field's range message.
void ApplyRuleRange(Field &field);

// The value of a field as its rule keeps it: the value itself when it fits, else what a
// reading road brings it to (dbdomain::bring: rounded, cut, or the field's default). For a
// road that gives a value read elsewhere to another field (the settings onto a new cover).
QVariant KeptValue(const Field &field);

// The names of the settings file's values that have a rule (FieldRule(fieldrule::SettingsFile,
// name)), in the settings dialog's order.
QStringList SettingsFileValues();
// A value of the settings file as its rule keeps it (`missing` when the file holds none).
QString KeptSettingsValue(const SettingsStore &file, const char *name, const QString &missing);

// Gives the table layer the declarations (dbdomain::install); installTableVocabulary does it
// with the names at start.
void installFieldRules();

// What a command is about to write into `field`, checked against its rule: empty when it
// fits, else the message naming the field's caption and `place` ("3 行目", "品ｺｰﾄﾞ 3912").
QString FieldRuleRefusal(const Field &field, const QVariant &value, const QString &place);

// ---- What a command computes ------------------------------------------------------------------
// A command (the bulk conversions, the amount setting, a set's expansion, a master's values
// onto a line, the full recalculation) brings each figure it computed to its field's decimals
// and checks it before it is stored (BringComputed) and refuses its whole run with
// CommandRefusal, naming the field's caption and the line or item; its transaction leaves the
// estimate as it was.
class CommandRefusal : public NumberError {
public:
    explicit CommandRefusal(const QString &message) : NumberError(Kind::Overflow, message) { }
};

// The place of an estimate line in a refusal, as the readers' warnings name it
// ("工事項目 1, 行 3"), and of the line a cursor of the lines stands on.
QString LinePlace(int level, int row);
QString LinePlace(const QString &level, const QString &row);
QString LinePlace(DataSet &line);
// The place of a level's record (its totals) in a refusal: "工事項目 1". The cover's is
// CoverPlace.
QString LevelPlace(int level);
inline constexpr const char16_t *CoverPlace = u"表紙";

// Refuses a figure beyond the range of the field's rule (no rule, or one without a range:
// nothing). A field's range kept by its table's rule across a row (Field::RangeByRow) is
// checked only where its record's row holds it (not on a level row).
void CheckComputed(const FieldDomain *rule, Fixed value, const QString &place);
void CheckComputed(const Field &field, Fixed value, const QString &place);
// The figures of an item line being computed in a cursor (quantities, prices, list price,
// amount) against their fields' rules; a price text in place of a price is no figure.
void CheckLineFigures(DataSet &line, const QString &place);

// A figure a command computed for a field, brought to what the field keeps before it is stored
// and then checked as CheckComputed does: rounded once, by the command's rounding kind
// (RoundingKind; another value, such as -1 where the command gives none, rounds as the field's
// rule does), to the fewest of `digits` (the decimals the command rounds to; 4 where it names
// none), the decimals the rule keeps and, for a number kept as text, those its width holds
// beside the figure's whole digits. A figure the field does not hold even so is refused
// (CommandRefusal) naming the field and `place`.
Fixed BringComputed(const FieldDomain *rule, Fixed value, int rounding, const QString &place,
                    int digits = 4);
Fixed BringComputed(const Field &field, Fixed value, int rounding, const QString &place,
                    int digits = 4);
// The decimals the field's rule keeps (4 without a rule).
int KeptDecimals(const Field &field);

// Runs the computation of one line's or item's figure for the field of `rule`: a figure beyond
// what the engine computes with is refused as beyond the field's range, naming the place.
// The field, where there is one, is named as its other messages name it.
[[noreturn]] void RefuseOverflow(const FieldDomain *rule, const QString &place);
[[noreturn]] void RefuseOverflow(const Field &field, const QString &place);
// The same for a total of a level row, a level or the cover, which holds what its field's width
// holds (a level row's price holds its level's total).
[[noreturn]] void RefuseTotalOverflow(const Field &field, const QString &place);
template<class What, class F>
decltype(auto) ComputedAt(const What &rule, const QString &place, F &&compute)
{
    try {
        return std::forward<F>(compute)();
    } catch (const CommandRefusal &) {
        throw;
    } catch (const NumberError &e) {
        if (e.kind() != NumberError::Kind::Overflow)
            throw;
        RefuseOverflow(rule, place);
    }
}

// The names of the estimate tables' rules, shared by the windows and the readers.
namespace fieldrule {
inline constexpr const char *Cover = "Z9kenmei.DB";
inline constexpr const char *Lines = "Z9meisai.DB";
inline constexpr const char *Levels = "Z9kbn.DB";
inline constexpr const char *Settings = "Z9drv.DB";
// The settings file's values (SettingsStore) that the settings dialog edits.
inline constexpr const char *SettingsFile = "SettingsStore";
inline constexpr const char *Items = "Z9HINMEI.DB";
inline constexpr const char *Sets = "Z9HINSET.DB";
inline constexpr const char *Customers = "Z8TIS.DB";
} // namespace fieldrule
