/*
 * Computes new prices, factors and texts for bookmarked items and writes them as one transaction.
 * Each change function opens a BulkRun, moves the data set to one bookmark after another, logs an
 * item before its first edit and posts through the data set. The commit is the last step, so an
 * exception from any row leaves before it. The rounding and replacing functions touch no data and
 * can be followed on their own.
 */
#include "masters/ItemBulk.h"

#include "core/FieldNumbers.h"
#include "core/FieldRules.h"
#include "core/myLib50.h"
#include "masters/ItemLogs.h"
#include "platform/db/Database.h"
#include "platform/text/Cp932.h"
#include "platform/text/NumberFormat.h"

#include <algorithm>

namespace hin {

namespace {

// x on a multiple of unitRaw (a raw Fixed) by the rounding kind, on its magnitude.
Fixed roundToPriceUnit(int kind, std::int64_t unitRaw, Fixed x)
{
    // The remainder takes the sign of x, so subtracting it truncates towards zero, and the step up
    // goes away from zero. For 125 at unit 10 the raw values are 1250000 and 100000: the rest is
    // 50000, twice that reaches the unit, and half up gives 130. A kind other than Up or Truncate
    // counts as half up.
    const std::int64_t rest = x.raw() % unitRaw;
    const std::int64_t restSize = rest < 0 ? -rest : rest;
    const std::int64_t truncated = x.raw() - rest;
    const bool up = kind == RoundingKind::Up ? restSize != 0
        : kind == RoundingKind::Truncate     ? false
                                             : restSize * 2 >= unitRaw;
    if (!up)
        return Fixed::fromRaw(truncated);
    return Fixed::fromRaw(truncated + (x.raw() < 0 ? -unitRaw : unitRaw));
}

// The log of one change: the item log afresh with an empty set-link log; the rows' changes
// and the log commit together.
class BulkRun {
public:
    explicit BulkRun(DataSet &items)
        : items_(items), tx_(items), log_(SideFile::ItemLog), setLog_(SideFile::SetLog)
    {
        // Done after the members exist: if one of them throws while being built, the destructor
        // does not run and could not enable the controls again.
        items_.DisableControls();
    }
    // Runs after a commit and after an exception alike. The body comes before the members are
    // destroyed, so an edit left open is cancelled while the transaction still exists.
    ~BulkRun()
    {
        if (items_.State() == DataSetState::Edit || items_.State() == DataSetState::Insert)
            items_.Cancel();
        items_.EnableControls();
    }
    // Records the item the data set stands on, so it must be called before the edit to keep the
    // former state.
    void log() { log_.addItem(items_, ExistedStill); }
    void commit() { CommitWithLogs(tx_, {&log_, &setLog_}); }

private:
    DataSet &items_;
    Transaction tx_;
    LogStream log_;
    LogStream setLog_; // empty: a bulk change moves no set rows
};

} // namespace

Fixed PercentOf(int percent, Fixed x)
{
    // The percentage becomes a raw factor: 80 gives 8000, which is 0.8, so 1250 becomes 1000.
    // Widening before the multiplication keeps a large percentage from overflowing int.
    return x * Fixed::fromRaw(std::int64_t(percent) * (Fixed::Scale / 100));
}

Fixed RoundPrice(int kind, int position, Fixed x)
{
    if (x.isZero())
        return x;
    if (position <= OneDecimal)
        return RoundValue(kind, 1, x);
    if (position == Whole)
        return RoundValue(kind, 0, x);
    // One factor of ten per position above Whole: Tens gives 10, LastPricePosition gives
    // 10,000,000, and a higher position stays at that unit.
    std::int64_t unit = 1;
    for (int m = Whole; m < std::min(position, int(LastPricePosition)); ++m)
        unit *= 10;
    // Keeps small prices from collapsing to zero or jumping to a full unit. At unit 100, half up,
    // 84.26 becomes 84.3, while 184.26 goes on to the unit rounding and becomes 200.
    if (x <= Fixed::fromRaw(unit * Fixed::Scale))
        return RoundValue(kind, 1, x);
    return roundToPriceUnit(kind, unit * Fixed::Scale, x);
}

Fixed RoundFactor(int kind, int position, Fixed x)
{
    // The list runs from fine to coarse, so the position is subtracted from four: 0 keeps four
    // decimals, 3 keeps one. Positions outside 0 to 4 take the nearest end.
    const int decimals = 4 - std::clamp(position, 0, 4);
    return RoundValue(kind, decimals, x);
}

std::optional<int> PercentEntry(const QString &text)
{
    // In the change functions no percentage and a percentage of 0 end alike, with 0 in the target.
    if (text.isEmpty())
        return std::nullopt;
    return fmt::strToInt(text);
}

QString ReplaceAll(QStringView s, QStringView p, QStringView r, bool caseSensitive, int *count)
{
    // Cleared before the early return, so the caller's count is set even when there is nothing to
    // search.
    if (count)
        *count = 0;
    if (s.isEmpty() || p.isEmpty())
        return s.toString();
    // Changes one code unit for one, so positions found in the folded copy are also valid in s. A
    // full Unicode upper-casing could lengthen the text and shift them.
    const auto upper = [caseSensitive](QStringView t) {
        QString u = t.toString();
        if (!caseSensitive) {
            for (QChar &c : u) {
                if (c >= u'a' && c <= u'z')
                    c = QChar(c.unicode() - u'a' + u'A');
            }
        }
        return u;
    };
    const QString hay = upper(s);
    const QString needle = upper(p);
    QString out;
    qsizetype from = 0;
    // The search resumes behind the match: "aa" replaced by "b" in "aaa" gives "ba" with a count
    // of 1. The parts between matches are copied from s and so keep their own case.
    for (qsizetype at; (at = hay.indexOf(needle, from)) >= 0; from = at + needle.size()) {
        out += s.sliced(from, at - from);
        out += r;
        if (count)
            ++*count;
    }
    out += s.sliced(from);
    return out;
}

namespace {

// The item the data set stands on, as a refusal names it.
QString itemPlace(DataSet &items)
{
    return QStringLiteral("品ｺｰﾄﾞ %1").arg(items.FieldByName("fCD").AsString());
}

} // namespace

void ChangePrices(DataSet &items, const QList<Bookmark> &rows, const PriceChange &change)
{
    // Source and target may be the same field, since each row's price is read before it is
    // written. With 110 percent, half up and position Tens, 1250 becomes 1375 and then 1380.
    BulkRun run(items);
    for (const Bookmark &row : rows) {
        items.GotoBookmark(row);
        run.log();
        Field &target = items.FieldByName(change.target);
        Fixed x = engine::fixedOf(items.FieldByName(change.source));
        x = change.percent
            ? RoundPrice(change.rounding, change.position, PercentOf(*change.percent, x))
            : Fixed();
        // A price the field does not hold refuses the run, naming the field and the item.
        x = BringComputed(target, x, change.rounding, itemPlace(items));
        // Opened only once the value has been accepted, so a refusal leaves no edit pending on
        // this row.
        items.Edit();
        engine::put(target, x);
        items.Post();
    }
    run.commit();
}

void ChangeFactors(DataSet &items, const QList<Bookmark> &rows, const FactorChange &change)
{
    // A number outside 1 to 5 takes the nearest factor field: 0 means fKake1, 7 means fKake5.
    const QString source = QStringLiteral("fKake%1").arg(std::clamp(change.source, 1, 5));
    const QString target = QStringLiteral("fKake%1").arg(std::clamp(change.target, 1, 5));
    BulkRun run(items);
    for (const Bookmark &row : rows) {
        items.GotoBookmark(row);
        run.log();
        Fixed x = engine::fixedOf(items.FieldByName(source));
        // The percentage is applied first and its result rounded: 90 percent of 0.85 is 0.765,
        // which at position 2, half up, becomes 0.77.
        x = change.percent
            ? RoundFactor(change.rounding, change.position, PercentOf(*change.percent, x))
            : Fixed();
        x = BringComputed(items.FieldByName(target), x, change.rounding, itemPlace(items));
        items.Edit();
        engine::put(items.FieldByName(target), x);
        items.Post();
    }
    run.commit();
}

int ReplaceTexts(DataSet &items, const QList<Bookmark> &rows, const TextReplacement &change,
                 QStringList *cuts)
{
    struct Slot {
        bool on;
        const char *field;
    };
    const Slot texts[]
        = {{change.name, "fMei"}, {change.partNumber, "fHinban"}, {change.unit, "fTani"}};
    BulkRun run(items);
    int changed = 0;
    for (const Bookmark &row : rows) {
        items.GotoBookmark(row);
        // Set per item, so an item changed in both name and unit is logged once, in its state
        // before either change, and counted once. An item without a match is neither logged nor
        // counted.
        bool logged = false;
        for (const Slot &slot : texts) {
            if (!slot.on)
                continue;
            Field &field = items.FieldByName(slot.field);
            const QString before = field.AsString();
            int replaced = 0;
            QString after = ReplaceAll(before, change.oldText, change.newText, change.caseSensitive,
                                       &replaced);
            // Decided by matches and not by a difference in the text: replacing a word by itself
            // still counts as a change. An empty search text matches nothing.
            if (replaced == 0)
                continue;
            // The field keeps the whole characters of its width (in CP932 bytes), each cut said
            // after the run; a text the field refuses otherwise (a character outside Shift-JIS)
            // refuses the run, which then writes nothing.
            const QString place
                = QStringLiteral("品ｺｰﾄﾞ %1").arg(items.FieldByName("fCD").AsString());
            // The width is in bytes: three kanji take six in CP932, so a field of five keeps two
            // of them. A size of 0 or less sets no limit here.
            if (field.Size() > 0 && cp932::byteLength(after) > field.Size()) {
                const QString cut = cp932::leftBytes(after, field.Size());
                if (cuts)
                    *cuts << QStringLiteral("%1 の%2：%3 → %4")
                                 .arg(place, field.MessageLabel(), after, cut);
                after = cut;
            }
            // Checked after the cut, so that length alone does not refuse the text, and before
            // logging and editing. The exception skips the commit for the earlier items too.
            if (const QString refusal = FieldRuleRefusal(field, after, place); !refusal.isEmpty())
                throw CommandRefusal(refusal);
            if (!logged) {
                run.log();
                logged = true;
                ++changed;
            }
            // Each field is posted by itself, so the data set's post rules can run up to three
            // times for one item.
            items.Edit();
            field.SetAsString(after);
            items.Post();
        }
    }
    // Reached even when nothing matched; the item log then receives no record from this run.
    run.commit();
    return changed;
}

QString ReplacementCutsWarning(const QStringList &cuts)
{
    if (cuts.isEmpty())
        return {};
    // A run over many items names the first cuts: the box stays on the screen.
    constexpr qsizetype kShown = 20;
    // With 25 cuts the box holds the heading, the first 20 and a closing line that counts the
    // other 5.
    QStringList lines {
        QStringLiteral("次の置換後の文字列は項目の長さを超えるため、切り詰めました。")};
    lines << cuts.first(std::min(kShown, cuts.size()));
    if (cuts.size() > kShown)
        lines << QStringLiteral("ほか %1 件").arg(cuts.size() - kShown);
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace hin
