#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <utility>

// What values a field takes: the rule the program declares once per field (its caption,
// width, digits, decimals and their rounding, range, list and character set). Every
// assignment to a field keeps what no stored value may break (a text's characters within
// Shift-JIS, a code of digits, a code kept as text within its list), refused with an error
// naming the caption; the whole rule is asked by the roads (Field::CheckDomain, bring). The
// layer knows no fields of its own: the program installs the source of the declarations once
// (dbdomain::install), and a data set resolves each field's rule when it lays its fields out,
// so that a write costs no look-up.

// One value of a field's list: its code as stored and the name shown beside it.
struct FieldChoice {
    QString code;
    QString name;
};

// How a number with more decimals than its field keeps is brought to them.
enum class DomainRounding : quint8 {
    HalfUp, // 四捨五入: half away from zero
    Down, // 切り捨て: toward zero
    Up, // 切り上げ: away from zero when a fraction remains
};

struct FieldDomain {
    enum class Kind : quint8 {
        Text, // any text of the width in Shift-JIS
        Number, // a number (also kept as decimal text: quantities, prices, amounts)
        Code, // one of `choices`
        Other, // dates, logical values, pictures: the type's own rule
    };

    QString caption; // what the user knows the field by
    Kind kind = Kind::Other;
    int width = 0; // Shift-JIS bytes of a text (0: any length)
    // Numbers: decimals kept (0 to 4) and how more are brought to them; the range in units
    // of 1/10000 (low > high: none beyond the type's). Whole digits follow from the range.
    int decimals = 4;
    // Decimals a typed value, and one a reading road brings in, is rounded to (a price keeps
    // the master's four decimals but is typed with one).
    int entryDecimals = 4;
    DomainRounding rounding = DomainRounding::HalfUp;
    qint64 low = 1;
    qint64 high = 0;
    // A range of several pieces (a line's code: 1 to 999, 1001 to 90999, 91000 to 91004), each
    // low … high in units, within low … high above: a value between two pieces is refused.
    QList<std::pair<qint64, qint64>> pieces;
    // A number kept as text may hold a text that is no number instead (a price-text line's
    // price); such a text keeps only the text rules.
    bool textInPlace = false;
    // Codes: the values of the list. A code kept as text of digits only (提出先No.) has
    // `digitsOnly` and no list.
    QList<FieldChoice> choices;
    bool zeroIsEmpty = false; // "0" (or 0) stands for no choice and is kept
    bool digitsOnly = false;
    // Texts: characters outside Shift-JIS (an en dash, an emoji) are refused.
    bool shiftJis = true;
    // A text no user types and no file carries that the program writes from elsewhere (the
    // path of the estimate's file) keeps what fits its width; every other text wider than its
    // field is refused.
    bool keepsWhatFits = false;
    // What a reading road puts for a value it cannot bring into the domain (null: empty).
    QVariant fallback;

    bool hasRange() const { return low <= high; }
    // Whether a number of `units` lies within the range (and its pieces).
    bool inRange(qint64 units) const
    {
        return units >= low && units <= high && (pieces.isEmpty() || inPieces(units));
    }
    bool inPieces(qint64 units) const;
    // The code of the list entry a text stands for: the code itself, the entry's text
    // ("1 ｾｯﾄ"), the name, or the code it begins with, in plain keys or full-width; empty
    // when none.
    QString choiceOf(const QString &text) const;
    // "1 ｾｯﾄ": the list's entries as a pick list shows them.
    QStringList entries() const;
};

// A rule across a row's fields, kept once per row write (a post, a row appended), after all
// its fields are set, as a CHECK constraint is. The kind the program declares: some fields
// hold their declared range (their FieldDomain's low … high, with its decimals) only on the
// rows of one kind, told by another field of the row; a row of the other kind holds something
// else in their place (a level row's prices hold its level's totals), as wide as the field,
// which every write of the field keeps.
struct RowDomain {
    // A row is of the other kind when `kindField` holds a whole number from `otherLow` to
    // `otherHigh` (as a number, or as the decimal text of one).
    QString kindField;
    qint64 otherLow = 1, otherHigh = 0;
    // The fields whose range holds on every other row.
    QStringList fields;
    // How a refusal names the row: `place` with %1, %2 … the values of `placeFields`
    // ("工事項目 %1, 行 %2").
    QString place;
    QStringList placeFields;

    // Whether the fields hold their range on a row whose kind field holds `kind`.
    bool holdsRange(qint64 kind) const { return kind < otherLow || kind > otherHigh; }
    bool holdsRange(const QVariant &kind) const;
    bool governs(const QString &field) const { return fields.contains(field, Qt::CaseInsensitive); }
};

namespace dbdomain {

using Source = std::function<const FieldDomain *(const QString &table, const QString &field)>;
void install(Source source);
// The rule of a field of a table, nullptr when none is declared.
const FieldDomain *find(const QString &table, const QString &field);

using RowSource = std::function<const RowDomain *(const QString &table)>;
void installRows(RowSource source);
// The rule across the rows of a table, nullptr when none is declared.
const RowDomain *findRow(const QString &table);

// Why the value (as a field holds it: text, qint64 or double) lies outside the domain, as the
// end of a message after the field's name ("'AB' は数字ではありません。", for the range "は 0
// から 100 の範囲が許されます" as the system says it); empty when it fits. `rounded` receives the
// value brought to the field's decimals when that is all it needs (a number with more decimals):
// the value then fits.
QString refusal(const FieldDomain &domain, const QVariant &value, QVariant *rounded = nullptr);

// A value read by a road that keeps what it can (a file, an import, the settings, an older
// master), brought to the domain: kept when it fits, rounded to the field's entry decimals
// as a typed value is, a text too wide cut to the width, else the field's fallback. `note` says
// what happened for the road's one warning (empty when the value was kept as it was).
struct Brought {
    QVariant value;
    bool changed = false;
    QString note; // "見積数 '12345678' は -999999.999 から 999999.999 の範囲が許されます → '0'"
};
Brought bring(const FieldDomain &domain, const QVariant &value);

// The ends of the messages of a text wider than `width` Shift-JIS bytes and of a number with
// more decimals than the field keeps ("'1.2345' は小数点以下 3 桁までが許されます。").
QString widthRefusal(int width, const QString &text);
QString decimalsRefusal(const FieldDomain &domain, const QString &shown);

// Texts of numbers in units of 1/10000 as the messages show them ("999999.999").
QString unitsText(qint64 units);
// The field's range as the system says it after a value: "は -999 から 999 の範囲が許されます".
QString rangeText(const FieldDomain &domain);

} // namespace dbdomain
