/*
 * Bulk work on the lines of an estimate level: scaling prices, quantities and factors, sorting and
 * merging, setting a supplier, and adding up. The conversions share one path inside
 * RunAsOneOperation: walk a row range, skip lines that do not qualify, compute the new figure,
 * call beforeChange ahead of the first write, let finishLine renew and check the line, post it,
 * and recalculate the level at the end. SortLines instead reads the whole level into memory, plans
 * every move and merge there, and writes afterwards. ApplySupplier likewise collects its targets
 * first and then writes them in one transaction. The summing functions only read.
 */
#include "tools/LineTools.h"

#include "core/FieldNumbers.h"
#include "core/FieldRules.h"
#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/myLib50.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace linetools {

using namespace engine;

namespace {

// The eighteen amount fields and the tax-included amount a merge adds up.
constexpr const char *MergedAmounts[]
    = {"fKin",   "fGen",   "fZai",   "fZGen",  "fRoumu", "fRGen",  "fKeihi",
       "fKGen",  "fEKei",  "fEGen",  "fEKei1", "fEGen1", "fEKei2", "fEGen2",
       "fEKei3", "fEGen3", "fEKei4", "fEGen4", "fSouKin"};
// Sizes SortLine's amounts, which run parallel to MergedAmounts. SortLines takes index 0 (fKin)
// and index 1 (fGen) as a 式 group's price and cost, so these two names must stay in front.
constexpr int MergedAmountCount = int(std::size(MergedAmounts));

std::unique_ptr<Table> openTable(QLatin1StringView alias, const char *session, const char *name,
                                 const char *index = nullptr)
{
    auto table = std::make_unique<Table>(alias.toString(), QString::fromLatin1(name),
                                         index ? QString::fromLatin1(index) : QString());
    table->SetSessionName(QString::fromLatin1(session));
    table->Open();
    return table;
}

// The callers here name no index; their FindKey and SetRange calls rely on the table being ordered
// by key, level and row.
std::unique_ptr<Table> openLines(const char *index = nullptr)
{
    return openTable(ZMROINI7, "Session0", "Z9MEISAI.DB", index);
}

Field &field(Table &table, const char *name)
{
    return table.FieldByName(QLatin1StringView(name));
}

// An item line the bulk conversions rewrite: kind 0 or 1 and an item code.
bool convertible(Table &lines)
{
    return intOf(field(lines, "fGyoKu")) <= int(LineKind::Composite)
        && lineCode(field(lines, "fHinCD").AsString()) >= 1000;
}

// The level's lines, sum lines and totals after its lines changed.
void recalcLevel(TFrmDbm &dbm, const QString &key, int level)
{
    // The order counts: sum lines add up other lines, so those are brought up to date first, and
    // the level's total is taken last.
    dbm.RecalcLevelLines(key, level, 0, TFrmDbm::FormulaLines::AfterEdit);
    dbm.RecalcSumLines(key, level);
    dbm.SumLevel(key, level);
}

// Runs beforeChange once, before the first write.
class FirstChange {
public:
    explicit FirstChange(const BeforeChange &beforeChange) : beforeChange_(beforeChange) { }
    void operator()()
    {
        if (done_)
            return;
        done_ = true;
        if (beforeChange_)
            beforeChange_();
    }
    bool happened() const { return done_; }

private:
    // Held by reference, so the callback has to outlive this object; the conversions pass their
    // own parameter, which does.
    const BeforeChange &beforeChange_;
    bool done_ = false;
};

// The amounts of lines in edit state, with the cover's rules and the settings read once, at
// the first line: the bulk conversions change neither.
class LineAmounts {
public:
    LineAmounts(TFrmDbm &dbm, const QString &key) : dbm_(dbm), key_(key) { }
    void operator()(DataSet &line)
    {
        // A flag of its own, because a null rules_ is an answer too: the amounts are then left
        // alone, and the cover is not read again for every further line.
        if (!read_) {
            rules_ = dbm_.ReadLineAmountRules(key_);
            read_ = true;
        }
        if (rules_)
            dbm_.CalcLineAmounts(key_, line, *rules_);
    }

private:
    TFrmDbm &dbm_;
    const QString &key_;
    std::shared_ptr<const TFrmDbm::LineAmountRules> rules_;
    bool read_ = false;
};

// A value of a line read as a number; nothing when its text is no number.
std::optional<Fixed> readable(const Field &f)
{
    // Turns the exception into an empty value, so that a line holding a text is passed over
    // instead of ending the whole run. Other exceptions still get through.
    try {
        return num(f);
    } catch (const NumberError &) {
        return std::nullopt;
    }
}

// A figure computed for the field of the line the cursor stands on, brought to the decimals
// the field keeps by the tool's rounding (to `digits` at most), refused naming the field and
// the line where its rule does not take it.
Fixed computed(Field &target, const QString &place, int rounding, int digits,
               const std::function<Fixed()> &compute)
{
    // The figure is handed over as a function, not as a value, so that an arithmetic error arises
    // inside ComputedAt, which knows the field and the line. The rounding follows on the finished
    // result.
    return BringComputed(target, ComputedAt(target, place, compute), rounding, place, digits);
}

// What follows from a line's changed figures (its amounts, its factor products), then every
// figure against its field's rule: a line that does not fit refuses the run before it is
// posted.
void finishLine(TFrmDbm &dbm, Table &lines, LineAmounts *amounts, const QString &place)
{
    // Expects the line in edit state with its new figures already set. With amounts null only the
    // factor products are renewed, which is enough when nothing but fKake has changed.
    ComputedAt(field(lines, "fKin"), place, [&] {
        if (amounts)
            (*amounts)(lines);
        dbm.CalcFactorProducts(lines);
    });
    CheckLineFigures(lines, place);
}

QString leftTrimmed(const QString &text)
{
    // Strips the plain and the full-width space at the front; tabs and blanks at the end stay.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\x3000'))
        ++i;
    return text.mid(i);
}

} // namespace

// ---- Rounding --------------------------------------------------------------------------------

Fixed ScaleByPercent(int percent, Fixed value)
{
    // Multiplies before it divides, so that no decimals of the value are lost to the division
    // first: 90 percent of 1250 is 112500 / 100 = 1125.
    return Fixed::fromInt(percent) * value / Fixed::fromInt(100);
}

// Rounds to a multiple of 10^digits. It works on the magnitude and puts the sign back at the end,
// so both signs round alike: with two digits and half-up, 1250 becomes 1300 and -1250 becomes
// -1300. A kind outside the known ones returns the value untouched.
Fixed RoundToPower(int kind, int digits, Fixed value)
{
    if (kind < 0 || kind > RoundingKind::Up)
        return value;
    // A negative count works as 0, which means whole numbers; the upper bound limits how far unit
    // can grow in the loop below.
    digits = std::clamp(digits, 0, 14);
    std::int64_t unit = Fixed::Scale;
    for (int i = 0; i < digits; ++i)
        unit *= 10;
    const bool negative = value.raw() < 0;
    // Negated as unsigned, since the lowest 64-bit value has no positive counterpart and negating
    // it as signed would overflow.
    const std::uint64_t magnitude
        = negative ? 0 - std::uint64_t(value.raw()) : std::uint64_t(value.raw());
    std::uint64_t whole = magnitude / std::uint64_t(unit);
    const std::uint64_t rest = magnitude % std::uint64_t(unit);
    // Up raises on any remainder, Truncate on none, any other kind from half the unit on. With two
    // digits 1201 becomes 1300 by Up and 1200 otherwise.
    if (kind == RoundingKind::Up
            ? rest > 0
            : kind != RoundingKind::Truncate && rest * 2 >= std::uint64_t(unit))
        ++whole;
    const std::uint64_t result = whole * std::uint64_t(unit);
    // Rounding away from zero can step past the largest value, so the result is compared while
    // still unsigned, before the cast.
    if (result > std::uint64_t(INT64_MAX))
        throw NumberError::overflow();
    return Fixed::fromRaw(negative ? -std::int64_t(result) : std::int64_t(result));
}

// An entry of 0 is not the same as no entry: half-up, 12.6 becomes 13 with the entry 0, while
// without an entry it is rounded to TanSyo decimals.
Fixed RoundConvertedPrice(int kind, std::optional<int> digits, Fixed value)
{
    if (digits)
        return RoundToPower(kind, *digits, value);
    return RoundValue(kind, TanSyo, value);
}

// ---- Cover -----------------------------------------------------------------------------------

CoverFigures ReadCoverFigures(const QString &key)
{
    CoverFigures figures;
    const auto covers = openTable(ZMROINI7, "Session0", "Z9KENMEI.DB");
    // A key without a cover row is no error: the caller gets the figures as CoverFigures
    // initialises them.
    if (!covers->FindKey({key}))
        return figures;
    figures.hasu = intOf(field(*covers, "fHasu"), 1);
    figures.zHasu = intOf(field(*covers, "fZHasu"), 1);
    figures.zRitsu = intOf(field(*covers, "fZRitsu"));
    figures.tRitsu = intOf(field(*covers, "fTRitsu"), 100);
    for (int i = 0; i < 5; ++i)
        figures.labourPrices[i]
            = fixedOf(covers->FieldByName(QStringLiteral("fRoumu%1").arg(i + 1)));
    return figures;
}

// ---- Prices and costs ------------------------------------------------------------------------

namespace {

// The value of the composite formula of the line's class for the line, and in factor the
// master factor (1..5) it used; 0 when the class has no kind row or no formula.
Fixed compositeValue(TFrmDbm &dbm, const QString &key, Table &lines, Table &kinds, Table &formulas,
                     bool priceMode, int source, int &factor)
{
    // The formula is reached in two steps: the line's fHinsyu finds the kind row, and that row's
    // fFTanCD finds the formula row. A gap on the way yields 0, which ConvertPrices takes as a
    // line to skip.
    if (!kinds.FindKey({intOf(field(lines, "fHinsyu"))}))
        return Fixed();
    const Field &code = field(kinds, "fFTanCD");
    if (code.IsNull() || !formulas.FindKey({intOf(code)}))
        return Fixed();
    QString formula = field(formulas, priceMode ? "fSiki1" : "fSiki2").AsString();
    const QString digit = field(formulas, priceMode ? "fMaru1" : "fMaru2").AsString().left(1);
    if (formula.trimmed().isEmpty())
        return Fixed();
    int n = intOf(field(lines, "fKake1"));
    if (n == 0)
        n = 1;
    static constexpr char16_t letters[] = {u'C', u'D', u'Q', u'R', u'S'};
    // T in a formula stands for the line's own factor class: with fKake1 = 3 each T becomes Q, and
    // with 0, counted as class 1, it becomes C. A class outside 1..5 leaves the T for
    // EvalFukFormula to deal with.
    if (n >= 1 && n <= 5)
        formula.replace(QChar(u'T'), QChar(letters[n - 1]));
    return dbm.EvalFukFormula(key, lines, formula, digit, source, factor);
}

} // namespace

// Takes a base figure from each line as c.base says, scales it by c.percent, rounds it, and writes
// it as the price (fMTan) in price mode or as the cost (fMGen) otherwise. Returns the number of
// lines posted; skipped lines are not counted.
int ConvertPrices(TFrmDbm &dbm, const QString &key, int level, LineRange range,
                  const PriceConversion &c, const BeforeChange &beforeChange)
{
    const CoverFigures cover = ReadCoverFigures(key);
    const auto lines = openLines();
    std::unique_ptr<Table> kinds, formulas;
    // Opened only for the composite base, the one case below that dereferences these pointers.
    if (c.base == PriceBase::Composite) {
        kinds = openTable(ZMROTBL7, "Session1", "Z7HINCD.DB");
        formulas = openTable(ZMROTBL7, "Session1", "Z9FUK.DB");
    }
    lines->SetRange({key, level, range.first}, {key, level, range.last});
    FirstChange firstChange(beforeChange);
    LineAmounts amounts(dbm, key);
    int changed = 0;
    dbm.RunAsOneOperation([&] {
        for (lines->First(); !lines->Eof(); lines->Next()) {
            if (!convertible(*lines))
                continue;
            int factor = 0;
            std::optional<Fixed> base;
            // Price and Cost name the field read, whatever field is written: PriceBase::Price with
            // priceMode off derives the cost from the price. Master and Composite follow the mode
            // instead. The first two fields may hold a text, so they go through readable and can
            // leave base empty.
            switch (c.base) {
            case PriceBase::Price:
                base = readable(field(*lines, "fMTan"));
                break;
            case PriceBase::Cost:
                base = readable(field(*lines, "fMGen"));
                break;
            case PriceBase::Master:
                base = fixedOf(field(*lines, c.priceMode ? "fMasTan" : "fMasGen"));
                break;
            case PriceBase::Composite:
                base = compositeValue(dbm, key, *lines, *kinds, *formulas, c.priceMode,
                                      c.compositeSource, factor);
                break;
            case PriceBase::ListPrice:
                base = fixedOf(field(*lines, "fTeiTan"));
                break;
            }
            // A zero base counts as nothing to convert, so a line without a master price or a
            // formula keeps the figure it has instead of being set to 0.
            if (!base || base->isZero())
                continue;
            const QString place = LinePlace(*lines);
            // On a multiple of 10^digits with a digit entry, else to the unit-price decimals,
            // each by the cover's rounding and within the decimals the field keeps.
            const Fixed value = computed(field(*lines, c.priceMode ? "fMTan" : "fMGen"), place,
                                         cover.hasu, c.digits ? 4 : TanSyo, [&] {
                                             // With a digit entry the rounding is finished here,
                                             // and computed is given 4 decimals so as not to round
                                             // to TanSyo as well. 1234 at 90 percent is 1110.6,
                                             // which two digits and half-up bring to 1100. Without
                                             // an entry the plain product goes on to computed.
                                             const Fixed scaled = ScaleByPercent(c.percent, *base);
                                             return c.digits
                                                 ? RoundToPower(cover.hasu, *c.digits, scaled)
                                                 : scaled;
                                         });
            // Reached only when a line has a value to write, so a run in which every line is
            // skipped leaves beforeChange uncalled.
            firstChange();
            lines->Edit();
            if (c.priceMode) {
                Field &taxIncluded = field(*lines, "fSouTan");
                // Derived from the new price by the cover's tax rate and tax rounding, not scaled
                // from the old tax-included price, so the two stay in step. A change of cost
                // leaves fSouTan alone.
                put(taxIncluded, computed(taxIncluded, place, cover.zHasu, TanSyo, [&] {
                        return ApplyRate(cover.zHasu, 4, cover.zRitsu, value);
                    }));
                put(field(*lines, "fMTan"), value);
            } else {
                put(field(*lines, "fMGen"), value);
            }
            if (c.base == PriceBase::Composite) {
                // The line becomes a composite one and takes over the factor class that the
                // formula used. A class outside 1..5 leaves the factor's name and value as they
                // were.
                field(*lines, "fGyoKu").SetAsInteger(int(LineKind::Composite));
                field(*lines, "fKake1").SetAsInteger(factor);
                if (factor >= 1 && factor <= 5) {
                    field(*lines, "fKaMei0")
                        .SetValue(
                            lines->FieldByName(QStringLiteral("fKaMei%1").arg(factor)).Value());
                    const Field &master = field(*lines, FactorFields[factor]);
                    // Source 0 takes the master factor as it stands, even when it is zero; source
                    // 1 takes it only when it is not zero; with other sources the line keeps its
                    // own factor.
                    if (c.compositeSource == 0
                        || (c.compositeSource == 1 && !fixedOf(master).isZero()))
                        field(*lines, "fKake").SetValue(master.Value());
                }
            } else if (c.base == PriceBase::Master) {
                // A price taken from the master is no longer the result of a formula, so a
                // composite line turns back into a normal one.
                field(*lines, "fGyoKu").SetAsInteger(int(LineKind::Normal));
            }
            finishLine(dbm, *lines, &amounts, place);
            lines->Post();
            ++changed;
        }
        // Done once after the loop, since sum lines and totals depend on all the lines, and inside
        // the operation, so that lines and totals are changed as one unit.
        if (changed > 0)
            recalcLevel(dbm, key, level);
    });
    return changed;
}

// ---- Quantities and factors ------------------------------------------------------------------

int ConvertQuantities(TFrmDbm &dbm, const QString &key, int level, LineRange range,
                      const QuantityConversion &c, const BeforeChange &beforeChange)
{
    const auto lines = openLines();
    lines->SetRange({key, level, range.first}, {key, level, range.last});
    FirstChange firstChange(beforeChange);
    LineAmounts amounts(dbm, key);
    int changed = 0;
    // To the decimals asked for, within those the field keeps, by the quantity rounding.
    const auto scaled = [&](Field &target, Fixed value) {
        return computed(target, LinePlace(*lines), c.rounding, c.digits,
                        [&] { return ScaleByPercent(c.percent, value); });
    };
    dbm.RunAsOneOperation([&] {
        for (lines->First(); !lines->Eof(); lines->Next()) {
            if (!convertible(*lines))
                continue;
            Field &estimate = field(*lines, "fMSu");
            Field &cost = field(*lines, "fGSu");
            // With Both, each quantity is scaled from itself, and a line is skipped only when both
            // are zero: 0 and 5 at 200 percent give 0 and 10. If either is no number, neither is
            // changed.
            if (c.target == QuantityTarget::Both) {
                const std::optional<Fixed> e = readable(estimate);
                const std::optional<Fixed> g = readable(cost);
                if (!e || !g || (e->isZero() && g->isZero()))
                    continue;
                // Both results are computed before the line is opened for editing, so a refusal of
                // the second finds the first still unwritten.
                const Fixed newEstimate = scaled(estimate, *e);
                const Fixed newCost = scaled(cost, *g);
                firstChange();
                lines->Edit();
                put(estimate, newEstimate);
                put(cost, newCost);
            } else {
                // Source and target may differ: source Estimate with target Cost fills fGSu from
                // fMSu. Only the source decides whether the line is skipped; what the target held
                // before is not looked at.
                const std::optional<Fixed> s
                    = readable(c.source == QuantitySource::Estimate ? estimate : cost);
                if (!s || s->isZero())
                    continue;
                Field &target = c.target == QuantityTarget::Estimate ? estimate : cost;
                const Fixed value = scaled(target, *s);
                firstChange();
                lines->Edit();
                put(target, value);
            }
            finishLine(dbm, *lines, &amounts, LinePlace(*lines));
            lines->Post();
            ++changed;
        }
        if (changed > 0)
            recalcLevel(dbm, key, level);
    });
    return changed;
}

int ConvertFactors(TFrmDbm &dbm, const QString &key, int level, LineRange range, int percent,
                   int rounding, const BeforeChange &beforeChange)
{
    const auto lines = openLines();
    lines->SetRange({key, level, range.first}, {key, level, range.last});
    FirstChange firstChange(beforeChange);
    int changed = 0;
    dbm.RunAsOneOperation([&] {
        for (lines->First(); !lines->Eof(); lines->Next()) {
            if (!convertible(*lines))
                continue;
            Field &factor = field(*lines, "fKake");
            const Fixed k = fixedOf(factor);
            if (k.isZero())
                continue;
            const QString place = LinePlace(*lines);
            // At most three decimals are kept: 0.125 at 90 percent is 0.1125, which half-up gives
            // 0.113.
            const Fixed value
                = computed(factor, place, rounding, 3, [&] { return ScaleByPercent(percent, k); });
            firstChange();
            lines->Edit();
            put(factor, value);
            // No amounts are passed, since only fKake changed; the products with the factor are
            // still renewed.
            finishLine(dbm, *lines, nullptr, place);
            lines->Post();
            ++changed;
        }
        if (changed > 0)
            recalcLevel(dbm, key, level);
    });
    return changed;
}

// ---- Sort and merge --------------------------------------------------------------------------

namespace {

// One line as read at the start, together with what SortLines plans for it. row stays the old
// number throughout, because the later writes find lines by it; stretch, newRow, the merge fields
// and the group's price and cost are filled in while planning.
struct SortLine {
    int row = 0;
    int kind = 0;
    int code = 0;
    int hinsyu = 0;
    qint64 itemCode = 0;
    // Kept as texts, because a merge compares them as they are written: "100" and "100.0" count as
    // different prices.
    QString price, cost;
    bool oneShiki = false; // quantity "1" and unit "式"
    bool readable = true; // every figure a merge adds reads as a number
    std::array<Fixed, MergedAmountCount> amounts {};
    Fixed su, gsu, buKin, buGen;
    Fixed groupPrice, groupCost; // a 式 group's totals as its first line's price and cost
    int stretch = 0; // lines are sorted and merged only within their stretch
    int newRow = 0;
    int mergedInto = 0; // the row of the line it was merged into; 0 while it stays
    bool mergeTarget = false;
    bool groupOneShiki = false;
    int sumFirst = 0, sumLast = 0; // a subtotal or tax line's row range
};

SortLine readSortLine(Table &lines)
{
    SortLine l;
    l.row = field(lines, "fGyoNo").AsInteger();
    l.kind = intOf(field(lines, "fGyoKu"));
    l.code = lineCode(field(lines, "fHinCD").AsString());
    l.hinsyu = intOf(field(lines, "fHinsyu"));
    const Field &itemCode = field(lines, "fSHin");
    l.itemCode = itemCode.IsNull() ? 0 : itemCode.AsInteger();
    l.price = field(lines, "fMTan").AsString();
    l.cost = field(lines, "fMGen").AsString();
    // Compared as text, so a quantity of "1.0" does not count; the unit may have blanks in front
    // of it.
    l.oneShiki = field(lines, "fMSu").AsString() == QStringLiteral("1")
        && leftTrimmed(field(lines, "fTani").AsString()) == QStringLiteral("式");
    // Subtotal and tax lines keep the first and last row they cover in the two quantity fields, so
    // these are not read as quantities.
    if (isSumLine(l.kind)) {
        l.sumFirst = intOf(field(lines, "fMSu"));
        l.sumLast = intOf(field(lines, "fGSu"));
    }
    // These lines are never merged, so their figures are not needed and stay 0; SortLines leaves
    // them out by the same test. They are still sorted.
    if (l.code < 1000 || l.kind > int(LineKind::AutoFormula))
        return l;
    const auto read = [&](const char *name, Fixed &into) {
        // One figure that is no number bars the line from merging, but not from being moved.
        if (const std::optional<Fixed> value = readable(field(lines, name)))
            into = *value;
        else
            l.readable = false;
    };
    for (int i = 0; i < MergedAmountCount; ++i)
        read(MergedAmounts[i], l.amounts[i]);
    read("fMSu", l.su);
    read("fGSu", l.gsu);
    read("fBuKin", l.buKin);
    read("fBuGen", l.buGen);
    return l;
}

} // namespace

SortResult SortLines(TFrmDbm &dbm, const QString &key, int level, LineRange range, bool merge,
                     const BeforeChange &beforeChange)
{
    // The whole level is read, not just the chosen range: a sum line anywhere in it may cover rows
    // that move, and lines behind the range close up after a merge.
    const auto lines = openLines();
    lines->SetRange({key, level}, {key, level});
    std::vector<SortLine> all;
    for (lines->First(); !lines->Eof(); lines->Next())
        all.push_back(readSortLine(*lines));
    SortResult result;
    if (all.empty())
        return result;
    const int lastRow = all.back().row;
    const int first = std::max(1, range.first);
    const int last = std::min(range.last, lastRow);
    if (first > last)
        return result;

    // A sort only reorders: subtotal and tax lines keep their places and no line crosses the
    // edge of a row range, so every sum covers the lines it covered and the level adds up to
    // what it did. The range falls into stretches at those places and edges; each stretch is
    // put in order of class and item code, ties in line order.
    std::set<int> edges; // the rows at which a stretch begins
    // Sum lines outside the chosen range count too. One at row 10 covering rows 3 to 9 yields the
    // edges 3, 10 and 11, so rows 3 to 9 form a stretch and row 10 has one to itself.
    for (const SortLine &l : all) {
        if (isSumLine(l.kind))
            edges.insert({l.row, l.row + 1, l.sumFirst, l.sumLast + 1});
    }
    std::vector<SortLine *> sorted;
    for (SortLine &l : all) {
        if (l.row >= first && l.row <= last) {
            // The stretch is the number of edges at or before the row: with edges 3, 10 and 11,
            // row 2 is in stretch 0, row 5 in 1, row 10 in 2 and row 12 in 3. The pointers kept in
            // sorted stay valid because no line is added to or removed from all after this.
            l.stretch = int(std::distance(edges.begin(), edges.upper_bound(l.row)));
            sorted.push_back(&l);
        }
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const SortLine *a, const SortLine *b) {
        return std::tie(a->stretch, a->hinsyu, a->itemCode)
            < std::tie(b->stretch, b->hinsyu, b->itemCode);
    });

    if (merge) {
        SortLine *group = nullptr;
        for (SortLine *l : sorted) {
            // A line that cannot be merged is passed over without closing the group, so equal
            // lines on either side of it can still meet.
            if (l->code < 1000 || l->kind > int(LineKind::AutoFormula) || !l->readable)
                continue;
            const bool equal = group
                && std::tie(l->stretch, l->hinsyu, l->itemCode, l->price, l->cost)
                    == std::tie(group->stretch, group->hinsyu, group->itemCode, group->price,
                                group->cost);
            // Each line is compared with the current group only, so prices 100, 200, 100 under one
            // item code stay three lines. A line that is not 式 cannot join a 式 group and opens an
            // ordinary one, even if all else is equal; the other way round, a 式 line may join an
            // ordinary group.
            if (!equal || (group->groupOneShiki && !l->oneShiki)) {
                group = l;
                group->groupOneShiki = equal ? false : l->oneShiki;
                continue;
            }
            for (int i = 0; i < MergedAmountCount; ++i)
                group->amounts[i] += l->amounts[i];
            // An ordinary group adds its quantities and keeps the price: 3 and 4 at 100 become 7
            // at 100. A 式 group keeps the quantity 1 and takes the total as its price: two lines
            // of 1 式 at 5000 become 1 式 at 10000.
            if (!group->groupOneShiki) {
                group->su += l->su;
                group->gsu += l->gsu;
                group->buKin += l->buKin;
                group->buGen += l->buGen;
            }
            group->mergeTarget = true;
            // 0 can mean "not merged" because the rows in the chosen range start at 1.
            l->mergedInto = group->row;
            ++result.merged;
        }
    }

    // New numbers: the range in sorted order from its first line; with merged lines gone the
    // following lines close up.
    int next = first;
    // next runs on into the loop after this one. With range 3 to 6 and one line merged away, the
    // rest become 3, 4 and 5, and old row 7 becomes 6.
    for (SortLine *l : sorted) {
        if (!l->mergedInto)
            l->newRow = next++;
    }
    // Lines before the range never move. Those behind it are renumbered only after a merge;
    // otherwise they keep their numbers, gaps included.
    for (SortLine &l : all) {
        if (l.row < first)
            l.newRow = l.row;
        else if (l.row > last)
            l.newRow = result.merged > 0 ? next++ : l.row;
    }
    std::map<int, int> renumbered; // old row → new row, merged lines → their group's
    for (const SortLine &l : all)
        renumbered[l.row] = l.newRow;
    // Needs a pass of its own: a merged line has no new number, and its group's number is certain
    // to be in the map only once the first pass is complete.
    for (const SortLine &l : all) {
        if (l.mergedInto)
            renumbered[l.row] = renumbered[l.mergedInto];
    }
    int newLast = 0;
    for (const SortLine &l : all) {
        if (!l.mergedInto)
            newLast = std::max(newLast, l.newRow);
    }

    // The row ranges of subtotal and tax lines follow the lines they covered.
    std::vector<std::tuple<SortLine *, int, int>> ranges;
    for (SortLine &l : all) {
        if (l.mergedInto || !isSumLine(l.kind))
            continue;
        int low = 0, high = 0;
        // Takes the lowest and highest new number among the lines once covered; low stays 0 when
        // none of them exists, and the range is then left as it is. If rows 3 to 6 shrank to 3 to
        // 5 through a merge, a sum over 3 to 6 becomes 3 to 5.
        for (auto it = renumbered.lower_bound(l.sumFirst);
             it != renumbered.end() && it->first <= l.sumLast; ++it) {
            low = low ? std::min(low, it->second) : it->second;
            high = std::max(high, it->second);
        }
        if (!low)
            continue;
        // A range reaching past the end is tied to the new last line: 1 to 999 on a level ending
        // at row 20 becomes 1 to 20 when no line is merged away.
        if (l.sumLast > lastRow)
            high = newLast;
        if (low != l.sumFirst || high != l.sumLast)
            ranges.emplace_back(&l, low, high);
    }
    // Counts the lines that close up behind the range as well as those that were sorted.
    for (const SortLine &l : all) {
        if (!l.mergedInto && l.newRow != l.row)
            ++result.moved;
    }
    // Leaves before beforeChange is called, so sorting a level already in order writes nothing.
    if (result.moved == 0 && result.merged == 0 && ranges.empty())
        return result;

    // A merged figure is brought to the decimals its field keeps (a 式 group's total as its
    // price); one its field does not hold (quantities or a price added beyond the field's
    // range) refuses the run before anything is written, naming the field and the line merged
    // into.
    for (SortLine &l : all) {
        if (!l.mergeTarget)
            continue;
        const QString place = LinePlace(level, l.row);
        const auto brought = [&place](const char *name, Fixed value) {
            return BringComputed(&FieldRuleOf(fieldrule::Lines, name), value, -1, place);
        };
        for (int i = 0; i < MergedAmountCount; ++i)
            l.amounts[i] = brought(MergedAmounts[i], l.amounts[i]);
        if (l.groupOneShiki) {
            // Taken after the loop above, so the group's price and cost start from amounts already
            // brought to their fields' decimals.
            l.groupPrice = brought("fMTan", l.amounts[0]);
            l.groupCost = brought("fMGen", l.amounts[1]);
        } else {
            l.su = brought("fMSu", l.su);
            l.gsu = brought("fGSu", l.gsu);
        }
    }

    const CoverFigures cover = ReadCoverFigures(key);
    // The plan already shows that something will be written, so the callback is called directly,
    // without the FirstChange the conversions use.
    if (beforeChange)
        beforeChange();
    dbm.RunAsOneOperation([&] {
        lines->CancelRange();
        // Every write finds its line anew, since deleting and renumbering move the cursor. A
        // missing row throws and ends the run, so that the edit that follows cannot land on some
        // other line.
        const auto locate = [&](int row) {
            if (!lines->FindKey({key, level, row}))
                throw NumberError(NumberError::Kind::NotANumber,
                                  QStringLiteral("行 %1 が見つかりません").arg(row));
        };
        // Merged figures come first, then the deletions, then the renumbering: both earlier steps
        // find their lines by the old row number, which the renumbering changes.
        for (const SortLine &l : all) {
            if (!l.mergeTarget)
                continue;
            locate(l.row);
            lines->Edit();
            for (int i = 0; i < MergedAmountCount; ++i)
                put(field(*lines, MergedAmounts[i]), l.amounts[i]);
            if (l.groupOneShiki) {
                // The group's total as its price, with the tax-included price that typing
                // that price gives (not the sum of rounded tax-included amounts, which a
                // recalculation would move).
                put(field(*lines, "fMTan"), l.groupPrice);
                put(field(*lines, "fMGen"), l.groupCost);
                put(field(*lines, "fSouTan"),
                    ApplyRate(cover.zHasu, TanSyo, cover.zRitsu, l.groupPrice));
            } else {
                put(field(*lines, "fMSu"), l.su);
                put(field(*lines, "fGSu"), l.gsu);
                put(field(*lines, "fBuKin"), l.buKin);
                put(field(*lines, "fBuGen"), l.buGen);
            }
            // The amounts as the line's quantity and price give them, as a full recalculation
            // computes them.
            dbm.CalcLineAmounts(key, *lines);
            dbm.CalcFactorProducts(*lines);
            lines->Post();
        }
        for (const SortLine &l : all) {
            if (!l.mergedInto)
                continue;
            locate(l.row);
            lines->Delete();
        }
        // Through the band 1000..1999, so that no two lines meet on a number.
        constexpr int Band = 1000;
        // If rows 4 and 5 change places, neither can take its new number while the other still
        // holds it. Both first move to 1005 and 1004, and only when this loop is through does the
        // next one bring them down to 5 and 4. This relies on the level's row numbers staying
        // below 1000.
        for (const SortLine &l : all) {
            if (l.mergedInto || l.newRow == l.row)
                continue;
            locate(l.row);
            lines->Edit();
            field(*lines, "fGyoNo").SetAsInteger(Band + l.newRow);
            lines->Post();
        }
        for (const SortLine &l : all) {
            if (l.mergedInto || l.newRow == l.row)
                continue;
            locate(Band + l.newRow);
            lines->Edit();
            field(*lines, "fGyoNo").SetAsInteger(l.newRow);
            lines->Post();
        }
        // The sum lines have themselves been renumbered by now, hence the search by newRow.
        for (const auto &[l, low, high] : ranges) {
            locate(l->newRow);
            lines->Edit();
            field(*lines, "fMSu").SetAsString(QString::number(low));
            field(*lines, "fGSu").SetAsString(QString::number(high));
            lines->Post();
        }
        // Comes last, because the sum lines are computed from the row ranges just written.
        recalcLevel(dbm, key, level);
    });
    return result;
}

// ---- Supplier --------------------------------------------------------------------------------

namespace {

void collectSupplierLines(Table &lines, const QString &key, int level, LineRange range,
                          int supplier, bool intoLevels, std::set<int> &visited,
                          std::vector<std::pair<int, int>> &targets)
{
    // Each level is entered once, so a level reached through two rows is not collected twice, and
    // one that leads back to itself does not recurse forever.
    if (!visited.insert(level).second)
        return;
    lines.SetRange({key, level, range.first}, {key, level, range.last});
    // The levels below are noted and entered only after the loop: all calls share one table, and a
    // SetRange in the middle of the walk would take the cursor away from this level.
    std::vector<int> below;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        const int kind = intOf(field(lines, "fGyoKu"));
        if (kind > int(LineKind::AutoFormula) && kind != int(LineKind::PriceText))
            continue;
        const int code = lineCode(field(lines, "fHinCD").AsString());
        if (code > LastLevelCode) {
            const Field &current = field(lines, "fHatCD");
            // Lines that already have the supplier are left out, so they are neither written nor
            // counted. An empty field always counts as different, even from supplier 0.
            if (current.IsNull() || intOf(current) != supplier)
                targets.emplace_back(level, field(lines, "fGyoNo").AsInteger());
        } else if (intoLevels && isLevelRowCode(code)) {
            // A level row's code serves as the number of the level it leads to.
            below.push_back(code);
        }
    }
    // The chosen row range applies to the starting level only; the levels below are taken whole.
    for (int sub : below)
        collectSupplierLines(lines, key, sub, {1, 9999}, supplier, intoLevels, visited, targets);
}

} // namespace

int ApplySupplier(const QString &key, int level, LineRange range, int supplier, bool intoLevels,
                  const BeforeChange &beforeChange)
{
    const auto lines = openLines();
    std::set<int> visited;
    std::vector<std::pair<int, int>> targets;
    collectSupplierLines(*lines, key, level, range, supplier, intoLevels, visited, targets);
    if (targets.empty())
        return 0;
    // A supplier code the lines do not hold (an older supplier master's) refuses before
    // anything is written, naming the field and the supplier.
    CheckComputed(&FieldRuleOf(fieldrule::Lines, "fHatCD"), Fixed::fromInt(supplier),
                  QStringLiteral("発注先ｺｰﾄﾞ %1").arg(supplier));
    // The table still has the range of the level collected last, while the targets may lie in
    // other levels.
    lines->CancelRange();
    Transaction transaction(*lines);
    if (beforeChange)
        beforeChange();
    for (const auto &[lineLevel, row] : targets) {
        if (!lines->FindKey({key, lineLevel, row}))
            continue;
        lines->Edit();
        field(*lines, "fHatCD").SetAsInteger(supplier);
        lines->Post();
    }
    // Reached only after the last Post, so an exception on the way leaves without committing. No
    // recalculation is needed, as fHatCD is the only field changed.
    transaction.Commit();
    return int(targets.size());
}

// ---- Calculator sums -------------------------------------------------------------------------

bool RangeItemIsPercent(int item)
{
    // These are the places where SumRange adds up fKin, fGen and fTeiKin; places 1, 2, 4 and 5
    // hold quantities.
    return item == 0 || item == 3 || item == 6;
}

RangeTotals SumRange(const QString &key, int level, LineRange range)
{
    RangeTotals totals {};
    const auto lines = openLines();
    lines->SetRange({key, level, range.first}, {key, level, range.last});
    for (lines->First(); !lines->Eof(); lines->Next()) {
        const int kind = intOf(field(*lines, "fGyoKu"));
        const bool priced = kind <= int(LineKind::AutoFormula);
        if (!priced && kind != int(LineKind::PriceText))
            continue;
        const Fixed su = fixedOf(field(*lines, "fMSu"));
        const Fixed gsu = fixedOf(field(*lines, "fGSu"));
        const Fixed kake = fixedOf(field(*lines, "fKake"));
        // Quantities are added plain and multiplied by the line's factor: 3 with a factor of 0.5
        // adds 3 to item 1 and 1.5 to item 2. Price-text lines count here, but not in the amounts
        // below.
        totals[1] += su;
        totals[2] += su * kake;
        totals[4] += gsu;
        totals[5] += gsu * kake;
        if (priced) {
            totals[0] += fixedOf(field(*lines, "fKin"));
            totals[3] += fixedOf(field(*lines, "fGen"));
            totals[6] += fixedOf(field(*lines, "fTeiKin"));
        }
    }
    return totals;
}

LevelTotals SumOtherLines(const QString &key, int level, int currentRow)
{
    static constexpr const char *fields[]
        = {"fKin",  "fZai",  "fRoumu", "fKeihi", "fEKei1", "fEKei2", "fEKei3", "fEKei4", "fGen",
           "fZGen", "fRGen", "fKGen",  "fEGen1", "fEGen2", "fEGen3", "fEGen4", "fTeiKin"};
    LevelTotals totals {};
    const auto lines = openLines();
    lines->SetRange({key, level}, {key, level});
    for (lines->First(); !lines->Eof(); lines->Next()) {
        // Kinds from Tax upwards are left out, and so is the current row, whatever its kind.
        if (intOf(field(*lines, "fGyoKu")) >= int(LineKind::Tax)
            || field(*lines, "fGyoNo").AsInteger() == currentRow)
            continue;
        // The order of fields fixes what each total means: 0 is fKin, 8 is fGen and 16 is fTeiKin.
        // A change to the list shifts the totals for the callers.
        for (int i = 0; i < 17; ++i)
            totals[i] += fixedOf(field(*lines, fields[i]));
        // A level row enters total 0 with its fKin less its fMKake1; the other totals take the
        // row's figures in full.
        if (isLevelRowCode(lineCode(field(*lines, "fHinCD").AsString())))
            totals[0] -= fixedOf(field(*lines, "fMKake1"));
    }
    return totals;
}

FactorTotals SumLabourFactors(const QString &key, int level)
{
    FactorTotals totals {};
    const auto lines = openLines();
    lines->SetRange({key, level}, {key, level});
    for (lines->First(); !lines->Eof(); lines->Next()) {
        const int kind = intOf(field(*lines, "fGyoKu"));
        if (kind > int(LineKind::AutoFormula) && kind != int(LineKind::PriceText))
            continue;
        const int code = lineCode(field(*lines, "fHinCD").AsString());
        // These rows bring their four figures ready-made, so nothing is multiplied here, and
        // fMasTan and fMasGen are added as labour totals, not used as master prices.
        if (code <= LastLevelCode) {
            totals[0] += fixedOf(field(*lines, "fMKake4"));
            totals[1] += fixedOf(field(*lines, "fMasTan"));
            totals[2] += fixedOf(field(*lines, "fMKake5"));
            totals[3] += fixedOf(field(*lines, "fMasGen"));
            continue;
        }
        const Field &kake = field(*lines, "fKake");
        if (kake.IsNull())
            continue;
        const Fixed estimate = fixedOf(field(*lines, "fMSu")) * fixedOf(kake);
        const Fixed cost = fixedOf(field(*lines, "fGSu")) * fixedOf(kake);
        totals[0] += estimate;
        totals[2] += cost;
        // Totals 1 and 3 leave composite lines out. With both quantities 2 and a factor of 0.5, a
        // composite line adds 1 to totals 0 and 2 and nothing to the other two.
        if (kind != int(LineKind::Composite)) {
            totals[1] += estimate;
            totals[3] += cost;
        }
    }
    // Rounded once at the end and not line by line, so the small remainders of many lines still
    // add up.
    for (Fixed &total : totals)
        total = RoundValue(RoundingKind::HalfUp, 4, total);
    return totals;
}

Fixed CalcResult(int rounding, Fixed factor, Fixed value, bool percent)
{
    // The division comes before the rounding: factor 90 and value 1250 give 112500, or 1125 as a
    // percentage.
    Fixed r = factor * value;
    if (percent)
        r = r / Fixed::fromInt(100);
    return RoundValue(rounding, TanSyo, r);
}

} // namespace linetools
