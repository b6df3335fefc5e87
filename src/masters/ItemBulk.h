#pragma once

#include "core/Fixed.h"
#include "platform/db/DataSet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The bulk changes of the item master window over the selected items: a price or a
// productivity factor set to a percentage of another, and a text replaced in the name, the
// part number and the unit. Each writes the items' former state to the item undo log (kind
// '2' records with their pictures; an empty set-link log) and posts every change through the
// data set it is given, so that the data set's own post rules apply. The changes and the log
// are one piece: a failure leaves the items as they were and the former undo log in place.
namespace hin {

// ---- Rules -----------------------------------------------------------------------------------

// n % of x, taken to four decimals.
Fixed PercentOf(int percent, Fixed x);

// The rounding positions of the price change, in the order of its list: "小数点第一位",
// "整数値", "10", "100", "1,000", "10,000", "100,000", "1,000,000", "10,000,000".
enum PricePosition : int { OneDecimal = 0, Whole = 1, Tens = 2, LastPricePosition = 8 };
// x rounded to the position by the rounding kind (1 half up, 2 truncate, 3 up). At "10" and
// above a value not above the unit (a negative one always) is rounded to one decimal.
Fixed RoundPrice(int kind, int position, Fixed x);

// The decimals of the factor change, in the order of its list: "0.0001", "0.001", "0.01",
// "0.1", "整数値" (4, 3, 2, 1, 0 decimals).
Fixed RoundFactor(int kind, int position, Fixed x);

// The percentage box: empty gives none (the target becomes 0); a text that is not a whole
// number throws fmt::ConversionError.
std::optional<int> PercentEntry(const QString &text);

// Every non-overlapping occurrence of p in s, from left to right, replaced by r; the new text
// is never searched again. Without caseSensitive the letters a to z match their capitals (no
// other character changes case). An empty s or p gives s. count, when given, takes the
// number of occurrences replaced.
QString ReplaceAll(QStringView s, QStringView p, QStringView r, bool caseSensitive,
                   int *count = nullptr);

// ---- Changes over the selected rows ---------------------------------------------------------

struct PriceChange {
    QString target; // "fTanka", "fGenka" or "fTeika"
    QString source; // the same three
    std::optional<int> percent; // none: the target becomes 0
    int position = Whole;
    int rounding = 1;
};
void ChangePrices(DataSet &items, const QList<Bookmark> &rows, const PriceChange &change);

struct FactorChange {
    int target = 1; // 1..5
    int source = 1; // 1..5
    std::optional<int> percent;
    int position = 0; // RoundFactor's position
    int rounding = 1;
};
void ChangeFactors(DataSet &items, const QList<Bookmark> &rows, const FactorChange &change);

struct TextReplacement {
    bool name = true; // fMei
    bool partNumber = true; // fHinban
    bool unit = true; // fTani
    QString oldText;
    QString newText;
    bool caseSensitive = false;
};
// Returns the number of items changed (each logged once). A text longer than its field keeps
// the whole characters the field holds, each such cut added to `cuts` ("品ｺｰﾄﾞ 3912 の品名：
// replaced → kept"); a text the field refuses otherwise throws CommandRefusal naming the field
// and the item, and nothing is written.
int ReplaceTexts(DataSet &items, const QList<Bookmark> &rows, const TextReplacement &change,
                 QStringList *cuts = nullptr);
// The one box that says the cuts of a run (empty when there were none).
QString ReplacementCutsWarning(const QStringList &cuts);

} // namespace hin
