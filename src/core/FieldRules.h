#pragma once

#include "platform/db/FieldDomain.h"

#include <QString>
#include <QStringList>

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
// - a command: FieldRuleRefusal / Field::CheckDomain before it writes anything.
// To change one field's rule, change its line in FieldRules.cpp (and the test's row).

// The rule of a field of a catalogued table (the work tables and their clipboard copies share
// theirs); nullptr for a table or field the catalog does not hold.
const FieldDomain *FieldRule(const QString &table, const QString &field);
// The same by the catalog's spelling; the table and field must be declared.
const FieldDomain &FieldRuleOf(const char *table, const char *field);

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
