/*
 * Brings the total of an estimate level to a target by multiplying the adjustable prices below it
 * by one exact ratio and letting a remainder line take up the rounding difference. ScaleFactor
 * derives the ratio by splitting the current total into a fixed and a scalable part.
 * ApplyAmountSetting then has Run walk the levels inside a transaction, sum them, adjust the
 * remainder and measure the result, and keeps or undoes it as asked. The walk follows lines read
 * once at the start, while changes go through the shared line table. Band and exclusion choices
 * are loaded from and saved to a small text file.
 */
#include "core/AmountSetting.h"

#include "core/FieldNumbers.h"
#include "core/FieldRules.h"
#include "core/LineVocabulary.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/myLib50.h"
#include "platform/db/Database.h"
#include "platform/sys/FileWrite.h"
#include "platform/text/NumberFormat.h"

#include <QFile>

#include <cstdlib>
#include <functional>
#include <memory>

namespace amount {

namespace {

using engine::intOf;
using engine::num;
using engine::put;
using engine::textNum;

using Wide = __int128;

// An n of 0 or less gives 1. The largest usable n is 38, since 10^39 no longer fits a signed
// 128-bit integer.
Wide power10(int n)
{
    Wide p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// n ÷ d (d > 0) to a whole number by the rounding kind; kinds that do not round (any value
// but 0 to 3) give the quotient half to even, as Fixed's own arithmetic does.
Wide roundRatio(Wide n, Wide d, int kind)
{
    // Rounding is done on the magnitude and the sign put back last, so negative values mirror
    // positive ones: -5 ÷ 2 gives -3 by HalfUp and Up, -2 by Truncate, and -2 by the default
    // branch, because the quotient 2 is already even.
    const bool negative = n < 0;
    const Wide m = negative ? -n : n;
    Wide q = m / d;
    const Wide r = m % d;
    switch (kind) {
    case 0:
    case RoundingKind::HalfUp:
        if (2 * r >= d)
            ++q;
        break;
    case RoundingKind::Truncate:
        break;
    case RoundingKind::Up:
        if (r > 0)
            ++q;
        break;
    default:
        if (2 * r > d || (2 * r == d && (q % 2) != 0))
            ++q;
        break;
    }
    return negative ? -q : q;
}

Fixed fromWide(Wide raw)
{
    // The range is tested before the narrowing cast, which would otherwise drop the high bits and
    // yield a wrong price without any error.
    if (raw > Wide(INT64_MAX) || raw < Wide(INT64_MIN))
        throw NumberError::overflow();
    return Fixed::fromRaw(std::int64_t(raw));
}

QString yen(Fixed amount)
{
    return fmt::formatScaled(u"#,##0", amount.raw());
}

bool digitsOnly(const QString &text)
{
    // Only the ASCII digits pass, not the other digits Unicode knows. An empty text passes too,
    // which lets ReadKinSettings accept an exclusion slot left blank.
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// ---- The estimate's lines, read once ---------------------------------------------------------

struct Line {
    // For a row that stands for a sub-level, code holds the number of that level; for an item it
    // is the item code. Quantities and amount stay text until textNum converts them where they are
    // used, while gen is converted on reading.
    int level = 0;
    int row = 0;
    int kind = 0; // LineKind
    int code = 0;
    int hinsyu = 0;
    QString mSu, gSu, kin;
    Fixed gen;
};

// The lines of a key by level, each level's in row order.
using LevelLines = std::map<int, std::vector<Line>>;

// A table of the work folder through the data module's session, apart from its components.
std::unique_ptr<Table> workTable(TFrmDbm &dbm, const char *name)
{
    // A separate table object has its own position, so readers such as CurrentTotals can seek
    // without moving TblMei, which a run uses for editing. Session and database are copied from
    // TblMei so that both look at the same data.
    auto table = std::make_unique<Table>();
    table->SetSessionName(dbm.TblMei.SessionName());
    table->SetDatabaseName(dbm.TblMei.DatabaseName());
    table->SetTableName(QString::fromLatin1(name));
    table->Open();
    return table;
}

LevelLines readLines(TFrmDbm &dbm, const QString &key)
{
    const std::unique_ptr<Table> table = workTable(dbm, "Z9MEISAI.DB");
    Table &lines = *table;
    // Fields are looked up by name once, before the walk, and the references are reused for each
    // row. They belong to the table, which is declared first and so outlives them.
    const auto field = [&lines](const char *name) -> const Field & {
        return lines.FieldByName(QString::fromLatin1(name));
    };
    const Field &kouNo = field("fKouNo"), &gyoNo = field("fGyoNo"), &gyoKu = field("fGyoKu"),
                &hinCD = field("fHinCD"), &hinsyu = field("fHinsyu"), &mSu = field("fMSu"),
                &gSu = field("fGSu"), &kin = field("fKin"), &gen = field("fGen");
    LevelLines result;
    Table::RowWalk walk(lines, {key},
                        {&kouNo, &gyoNo, &gyoKu, &hinCD, &hinsyu, &mSu, &gSu, &kin, &gen});
    while (walk.next()) {
        Line l;
        l.level = intOf(kouNo);
        l.row = intOf(gyoNo);
        l.kind = intOf(gyoKu);
        l.code = engine::lineCode(hinCD.AsString());
        l.hinsyu = intOf(hinsyu);
        l.mSu = mSu.AsString();
        l.gSu = gSu.AsString();
        l.kin = kin.AsString();
        l.gen = num(gen);
        result[l.level].push_back(std::move(l));
    }
    return result;
}

bool isMaterialItem(const Line &l)
{
    // Kinds 1 to 9899 with a code of at least 1000 count as material; the rest of a total is
    // treated as fixed by ScaleFactor.
    return l.code >= 1000 && l.hinsyu > 0 && l.hinsyu < 9900;
}

// The lines a run looks at: the priced kinds, formula lines included.
bool walked(const Line &l)
{
    // Relies on the order of LineKind: a kind placed after AutoFormula is left out of scaling,
    // exclusion sums and the search for level rows alike.
    return l.kind <= int(LineKind::AutoFormula);
}

// The quantity a sub-level's amount is carried up by.
Fixed carryQuantity(const Line &row, Mode mode)
{
    return textNum(mode == Mode::Cost && GSyori == 1 ? row.gSu : row.mSu);
}

Fixed amountOf(const Line &l, Mode mode)
{
    return mode == Mode::Cost ? l.gen : textNum(l.kin);
}

// These defaults apply as they stand when the estimate has no cover row.
struct CoverFigures {
    int amountRounding = 1;
    int priceRounding = 0;
    int taxRounding = 0;
    int taxRate = 0;
};

// The material out-parameter is written only when the cover row is found, so the caller has to
// initialise it. Mode matters only together with it, choosing between fZGen and fZai.
CoverFigures readCover(TFrmDbm &dbm, const QString &key, Fixed *material = nullptr,
                       Mode mode = Mode::Estimate)
{
    const std::unique_ptr<Table> table = workTable(dbm, "Z9KENMEI.DB");
    Table &cover = *table;
    CoverFigures figures;
    if (!cover.FindKey({key}))
        return figures;
    figures.amountRounding = intOf(cover.FieldByName(QStringLiteral("fKinHa")), 1);
    figures.priceRounding = intOf(cover.FieldByName(QStringLiteral("fHasu")));
    figures.taxRounding = intOf(cover.FieldByName(QStringLiteral("fZHasu")));
    figures.taxRate = intOf(cover.FieldByName(QStringLiteral("fZRitsu")));
    if (material)
        *material = num(cover.FieldByName(mode == Mode::Cost ? QStringLiteral("fZGen")
                                                             : QStringLiteral("fZai")));
    return figures;
}

// Sums what a run leaves unscaled among the material of a level and its sub-levels. A sub-level's
// sum is multiplied by the quantity of the row that carries it and then rounded: an excluded 300
// under a row with quantity 2 counts as 600 here.
Fixed excludedAmount(const LevelLines &lines, int level, const Choices &choices, int rounding,
                     std::set<int> &visited)
{
    Fixed sum;
    // A level already entered adds nothing, which ends the recursion when levels refer to each
    // other in a circle.
    if (!visited.insert(level).second)
        return sum;
    const auto found = lines.find(level);
    if (found == lines.end())
        return sum;
    for (const Line &l : found->second) {
        if (!walked(l))
            continue;
        // Tested before the material check, so a row that stands for a level is never counted as
        // an item as well.
        if (isLevelRowCode(l.code)) {
            const Fixed sub = excludedAmount(lines, l.code, choices, rounding, visited);
            sum += RoundValue(rounding, 0, carryQuantity(l, choices.mode) * sub);
        } else if (isMaterialItem(l) && !IsAdjustable(choices.exclusions, l.hinsyu, l.code)) {
            sum += amountOf(l, choices.mode);
        }
    }
    return sum;
}

// One run: the lines read once, written through the data module's line table.
class Run {
public:
    // Choices and pos are held by reference and must outlive the run. Through pos the caller
    // receives the remainder line that was found, or supplies one already known.
    Run(TFrmDbm &dbm, const QString &key, int shown, const Factor &factor, const Choices &choices,
        RemainderPos &pos)
        : dbm_(dbm), key_(key), shown_(shown), factor_(factor), choices_(choices), pos_(pos),
          lines_(readLines(dbm, key)), cover_(readCover(dbm, key))
    { }

    // Goes depth first: a sub-level is rescaled and summed before the level that contains it, so
    // the upper sums build on finished figures. The shown level is left out at the end; the caller
    // sums it through totalShown.
    void scaleLevel(int level)
    {
        if (!visited_.insert(level).second)
            return;
        const auto found = lines_.find(level);
        if (found != lines_.end()) {
            for (const Line &l : found->second) {
                if (!walked(l))
                    continue;
                // The first matching line in walking order wins, and a position passed in by the
                // caller is kept. Being the remainder does not exempt a line from the rescaling
                // below.
                if (!pos_.known() && isRemainder(l))
                    pos_ = {l.level, l.row};
                if (isLevelRowCode(l.code))
                    scaleLevel(l.code);
                else if (isMaterialItem(l) && IsAdjustable(choices_.exclusions, l.hinsyu, l.code))
                    rescale(l);
            }
        }
        if (level != shown_)
            totalLevel(level);
    }

    // The remainder line takes the difference between the target and the shown level's total
    // (as the run measured it before: CurrentTotals); the shown level is summed first.
    void adjustRemainder()
    {
        if (!pos_.known())
            return;
        // The total is read back from the tables, so every level must have been summed before.
        // With a target of 100000, a total of 99997 and a price of 500, the new price is 503; this
        // hits the target only if the line counts once in the shown level.
        const Fixed total = CurrentTotals(dbm_, key_, shown_)[int(choices_.mode)];
        Table &lines = dbm_.TblMei;
        if (!lines.FindKey({key_, pos_.level, pos_.row}))
            return;
        lines.Edit();
        Field &price = lines.FieldByName(choices_.mode == Mode::Cost ? QStringLiteral("fMGen")
                                                                     : QStringLiteral("fMTan"));
        const QString place = LinePlace(pos_.level, pos_.row);
        put(price, computed(price, place, [&] { return num(price) + (choices_.target - total); }));
        writeAmounts(lines, place);
        if (pos_.level != shown_)
            totalLevel(pos_.level);
        totalShown();
    }

    void totalShown() { totalLevel(shown_); }

    // Why a run left the shown level's total off its target.
    Shortfall shortfall() const
    {
        // The tests go from the setting to the data: no usable item configured, no line with that
        // item, a line that counts other than once, and last a line that counts once and still did
        // not close the gap.
        if (lineCodeRange(choices_.remainderCode) != LineCodeRange::Item)
            return Shortfall::NoRemainderItem;
        if (!pos_.known())
            return Shortfall::NoRemainderLine;
        return carriedQuantity() == Fixed::fromInt(1) ? Shortfall::Remainder
                                                      : Shortfall::RemainderQuantity;
    }

private:
    // The quantity the remainder line counts by in the shown level: its own, times the
    // quantities of the level rows that carry its level up to the shown one.
    Fixed carriedQuantity() const
    {
        // Tells how far the total moves when the remainder price changes by 1: quantity 2, in a
        // level carried by a row with quantity 3, gives 6. An unknown line counts as 1.
        const Line *remainder = lineAt(pos_.level, pos_.row);
        if (!remainder)
            return Fixed::fromInt(1);
        Fixed quantity = carryQuantity(*remainder, choices_.mode);
        int level = pos_.level;
        // Climbs one level per step. The bound on steps ends the loop when levels refer to each
        // other in a circle and the shown one is never met.
        for (size_t steps = 0; level != shown_ && steps <= lines_.size(); ++steps) {
            const Line *row = levelRowOf(level);
            if (!row)
                break;
            quantity *= carryQuantity(*row, choices_.mode);
            level = row->level;
        }
        return quantity;
    }

    // The pointer refers into lines_, which is not changed after construction, so it stays valid
    // as long as the run does.
    const Line *lineAt(int level, int row) const
    {
        const auto found = lines_.find(level);
        if (found == lines_.end())
            return nullptr;
        for (const Line &l : found->second) {
            if (l.row == row)
                return &l;
        }
        return nullptr;
    }

    // If several rows carry the same level, the first in order of level and row is used.
    const Line *levelRowOf(int level) const
    {
        for (const auto &[number, lines] : lines_) {
            for (const Line &l : lines) {
                if (walked(l) && isLevelRowCode(l.code) && l.code == level)
                    return &l;
            }
        }
        return nullptr;
    }

    bool isRemainder(const Line &l) const
    {
        return lineCodeRange(choices_.remainderCode) == LineCodeRange::Item
            && l.hinsyu == choices_.remainderKind && l.code == choices_.remainderCode;
    }

    // The line is sought again by its key and the price taken from the table, not from the lines
    // read at the start; those only decide which lines are visited. A line no longer found is
    // passed over.
    void rescale(const Line &l)
    {
        Table &lines = dbm_.TblMei;
        if (!lines.FindKey({key_, l.level, l.row}))
            return;
        lines.Edit();
        Field &price = lines.FieldByName(choices_.mode == Mode::Cost ? QStringLiteral("fMGen")
                                                                     : QStringLiteral("fMTan"));
        const QString place = LinePlace(l.level, l.row);
        put(price, computed(price, place, [&] {
                return NewPrice(num(price), factor_, choices_.bands, cover_.priceRounding,
                                std::min<int>(TanSyo, KeptDecimals(price)));
            }));
        writeAmounts(lines, place);
    }

    // A new price computed for the field of the line, brought to the decimals the field keeps
    // by the cover's price rounding, refused naming the field and the line where its rule does
    // not take it: the run then keeps nothing.
    Fixed computed(Field &field, const QString &place, const std::function<Fixed()> &compute) const
    {
        // Two steps: ComputedAt evaluates the formula for this field and place, then BringComputed
        // fits the result to the field. Both get the place, so a refusal can name the line.
        return BringComputed(field, ComputedAt(field, place, compute), cover_.priceRounding, place);
    }

    // The tax-included price from the price, and the line's amounts from its prices as line
    // entry computes them, each figure within its field's rule.
    void writeAmounts(Table &lines, const QString &place)
    {
        // The tax-included price is derived from fMTan in cost mode too, although fMGen was the
        // price changed there. It is stored before CalcLineAmounts runs.
        Field &price = lines.FieldByName(QStringLiteral("fMTan"));
        ComputedAt(lines.FieldByName(QStringLiteral("fKin")), place, [&] {
            put(lines.FieldByName(QStringLiteral("fSouTan")),
                ApplyRate(cover_.taxRounding, TanSyo, cover_.taxRate, num(price)));
            dbm_.CalcLineAmounts(key_, lines);
        });
        // The check stands before Post, so a figure that breaks its rule leaves the row unposted,
        // and the guard in ApplyAmountSetting cancels the edit.
        CheckLineFigures(lines, place);
        lines.Post();
    }

    void totalLevel(int level)
    {
        dbm_.RecalcSumLines(key_, level);
        dbm_.SumLevel(key_, level);
    }

    TFrmDbm &dbm_;
    QString key_;
    int shown_;
    Factor factor_;
    const Choices &choices_;
    RemainderPos &pos_;
    LevelLines lines_;
    CoverFigures cover_;
    // Filled by scaleLevel and never cleared, so one Run scales a level at most once; a second
    // pass would multiply its prices again.
    std::set<int> visited_;
};

} // namespace

// The bands are 0 to 99, 100 to 999, 1000 to 9999 and so on, each upper limit being ten times the
// lower one less 1. The choice minus 1 is the power of ten to round to: choice 1 gives whole
// units, 2 gives tens, and 0 gives -1, no band rounding. A price outside the bands, such as a
// negative one or 99.5, also gets -1.
int BandDigits(const BandChoices &bands, Fixed price)
{
    Fixed low;
    Fixed high = Fixed::fromInt(99);
    for (int band = 0; band < BandCount; ++band) {
        if (low <= price && price <= high)
            return bands[band] - 1;
        low = high + Fixed::fromInt(1);
        high = low * Fixed::fromInt(10) - Fixed::fromInt(1);
    }
    return -1;
}

// A 0 in a pair matches anything: kind 3 with code 0 excludes the whole kind, kind 0 with code
// 1200 excludes that code in each kind. A pair of two zeros is an empty slot and is skipped, as it
// would otherwise exclude everything.
bool IsAdjustable(const Exclusions &exclusions, int kind, int code)
{
    for (const ExclusionPair &p : exclusions) {
        if (p.kind == 0 && p.code == 0)
            continue;
        if ((p.kind == 0 || p.kind == kind) && (p.code == 0 || p.code == code))
            return false;
    }
    return true;
}

// The ratio is kept as two numbers instead of a quotient, so a scaled price is rounded once, at
// the end, and not already in the factor.
Factor::Factor(Fixed numerator, Fixed denominator)
    : numerator_(numerator), denominator_(denominator)
{ }

// A floating-point approximation; scaleRounded works from the two stored numbers instead.
double Factor::value() const
{
    return denominator_.isZero() ? 0.0 : numerator_.toDouble() / denominator_.toDouble();
}

Fixed Factor::scaleRounded(Fixed price, int exponent, int roundingKind) const
{
    if (isZero())
        return Fixed();
    // n ÷ d is the product in whole units; it is rounded to a multiple of 10^e.
    Wide n = Wide(price.raw()) * numerator_.raw();
    // The scales of numerator and denominator cancel out, which leaves only that of the price;
    // dividing by Fixed::Scale turns n ÷ d into whole units. The sign is then moved to n because
    // roundRatio needs a positive divisor.
    Wide d = Wide(denominator_.raw()) * Fixed::Scale;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    // Fixed keeps four decimals, so nothing finer than 10^-4 can be stored; the limit also keeps
    // the power 4 + exponent from going below 0.
    exponent = std::max(exponent, -4);
    // Price 1234 times 11/10 at exponent 1: 1357.4 ÷ 10 is 135.74, rounded half up to 136, and 136
    // × 10^5 is the raw form of 1360. Below 0 the power moves to the other side: 12.34 times 11/10
    // at exponent -2 gives 1357.4, then 1357, and 1357 × 10^2 is the raw form of 13.57.
    if (exponent >= 0)
        return fromWide(roundRatio(n, d * power10(exponent), roundingKind) * power10(exponent + 4));
    return fromWide(roundRatio(n * power10(-exponent), d, roundingKind) * power10(4 + exponent));
}

Fixed NewPrice(Fixed price, const Factor &factor, const BandChoices &bands, int priceRounding,
               int priceDecimals)
{
    // The band is chosen by the old price, not the scaled one: 950 raised to 1045 is still rounded
    // as a price of the 100 to 999 band. Without a band choice the price keeps priceDecimals
    // decimals.
    const int digits = BandDigits(bands, price);
    return digits >= 0 ? factor.scaleRounded(price, digits, priceRounding)
                       : factor.scaleRounded(price, -priceDecimals, priceRounding);
}

// ---- kinset.dat -------------------------------------------------------------------------------

std::optional<KinSettings> ReadKinSettings(const QString &path, const BandChoices &defaults)
{
    // Only a file that cannot be opened gives no result. A short or partly invalid one still gives
    // settings in which each unusable item keeps its default.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    KinSettings settings;
    settings.bands = defaults;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Asking for a line beyond the end gives an empty list, so both loops below simply do nothing
    // for it.
    const auto items = [&lines](int n) {
        return n < lines.size() ? QString::fromLatin1(lines[n].trimmed()).split(u',')
                                : QStringList();
    };
    const QStringList bands = items(0);
    for (int i = 0; i < BandCount && i < bands.size(); ++i) {
        bool ok = false;
        const int index = bands[i].trimmed().toInt(&ok);
        // The choice is later used as an index and a rounding power, so a number outside the
        // band's item count is dropped and the default stays.
        if (ok && index >= 0 && index < BandItemCounts[i])
            settings.bands[i] = index;
    }
    const QStringList exclusions = items(1);
    for (int i = 0; i < 10 && i < exclusions.size(); ++i) {
        const QString text = exclusions[i].trimmed();
        // Kinds and codes alternate: even positions hold a kind of up to 4 digits, odd ones a code
        // of up to 5. Anything else leaves the slot empty.
        if (digitsOnly(text) && text.size() <= (i % 2 == 0 ? 4 : 5))
            settings.exclusions[i] = text;
    }
    return settings;
}

void WriteKinSettings(const QString &path, const KinSettings &settings)
{
    // The first line holds the bands and the second the exclusions, both comma separated, which is
    // the order ReadKinSettings expects.
    QStringList bands;
    for (int band : settings.bands)
        bands << QString::number(band);
    QByteArray text = bands.join(u',').toLatin1() + "\r\n";
    text
        += QStringList(settings.exclusions.begin(), settings.exclusions.end()).join(u',').toLatin1()
        + "\r\n";
    // The text goes to a work file, and replace comes last, after write and finish, so an error on
    // the way does not reach the replacing step.
    filewrite::WorkFile work(path);
    work.write(text);
    work.finish();
    work.replace();
}

Exclusions ExclusionsOf(const std::array<QString, 10> &texts)
{
    Exclusions pairs;
    // Pair i comes from texts 2i and 2i + 1, so pair 1 uses texts 2 and 3. A blank text converts
    // to 0, which IsAdjustable reads as "any", or as an unused pair when both are blank.
    for (int i = 0; i < 5; ++i) {
        pairs[i].kind = texts[2 * i].trimmed().toInt();
        pairs[i].code = texts[2 * i + 1].trimmed().toInt();
    }
    return pairs;
}

// ---- The run ----------------------------------------------------------------------------------

void ReadRemainderItem(DataSet &settings, Choices &choices)
{
    // With a closed or empty settings table the choices keep the remainder item they came with.
    if (!settings.Active() || settings.IsEmpty())
        return;
    choices.remainderKind = intOf(settings.FieldByName(QStringLiteral("fHaHin")));
    choices.remainderCode = intOf(settings.FieldByName(QStringLiteral("fHaHinCD")));
}

std::array<Fixed, 2> CurrentTotals(TFrmDbm &dbm, const QString &key, int level)
{
    // Level 0 stands for the whole estimate and is read from its cover row; other levels have a
    // row each. The result is indexed by int(Mode), the first figure being the amount less tax:
    // 110000 with 10000 tax gives 100000. A missing row gives zeros.
    if (level == 0) {
        const std::unique_ptr<Table> table = workTable(dbm, "Z9KENMEI.DB");
        Table &cover = *table;
        if (!cover.FindKey({key}))
            return {};
        return {engine::fixedOf(cover.FieldByName(QStringLiteral("fKin")))
                    - engine::fixedOf(cover.FieldByName(QStringLiteral("fZei"))),
                engine::fixedOf(cover.FieldByName(QStringLiteral("fGenka")))};
    }
    const std::unique_ptr<Table> table = workTable(dbm, "Z9KBN.DB");
    Table &levels = *table;
    if (!levels.FindKey({key, level}))
        return {};
    return {engine::fixedOf(levels.FieldByName(QStringLiteral("fTKin")))
                - engine::fixedOf(levels.FieldByName(QStringLiteral("fTZei"))),
            engine::fixedOf(levels.FieldByName(QStringLiteral("fTGen")))};
}

Fixed ExcludedAmount(TFrmDbm &dbm, const QString &key, int level, const Choices &choices)
{
    const LevelLines lines = readLines(dbm, key);
    std::set<int> visited;
    return excludedAmount(lines, level, choices, readCover(dbm, key).amountRounding, visited);
}

ScaleFactorResult ScaleFactor(TFrmDbm &dbm, const QString &key, int level, Fixed current,
                              const Choices &choices)
{
    // Stays zero when no row is found, which ends below as NothingToScale.
    Fixed material;
    if (level == 0) {
        readCover(dbm, key, &material, choices.mode);
    } else {
        const std::unique_ptr<Table> table = workTable(dbm, "Z9KBN.DB");
        Table &levels = *table;
        if (levels.FindKey({key, level}))
            material = num(levels.FieldByName(
                choices.mode == Mode::Cost ? QStringLiteral("fTZGen") : QStringLiteral("fTZai")));
    }
    if (material.isZero())
        return {FactorOutcome::NothingToScale, Factor(), current};
    // With a current total of 100000, material 60000 and excluded 10000, the fixed part is 50000.
    // A target of 110000 then needs 60000 from the scalable 50000, a factor of 1.2.
    const Fixed excluded = ExcludedAmount(dbm, key, level, choices);
    const Fixed fixedPart = current - material + excluded;
    // All the material is excluded, so the denominator would be 0.
    if (material == excluded)
        return {FactorOutcome::NothingToScale, Factor(), fixedPart};
    const Fixed numerator = choices.target - fixedPart;
    const Fixed denominator = material - excluded;
    // A factor of 0 would leave the material at nothing, a negative one turn prices round.
    if (numerator.isZero() || (numerator < Fixed()) != (denominator < Fixed()))
        return {FactorOutcome::OutOfReach, Factor(), fixedPart};
    return {FactorOutcome::Scale, Factor(numerator, denominator), fixedPart};
}

Outcome ApplyAmountSetting(TFrmDbm &dbm, const QString &key, int level, const Factor &factor,
                           const Choices &choices, RemainderPos &pos, Keep keep)
{
    // The table is closed at the end only if it was opened here, so a caller's open table stays
    // open.
    Table &lines = dbm.TblMei;
    const bool opened = !lines.Active();
    if (opened)
        lines.Open();
    // Declared before the transaction and therefore destroyed after it: an edit left open by an
    // error is cancelled and the table closed once the transaction object is gone.
    struct Close {
        Table &lines;
        bool opened;
        ~Close()
        {
            try {
                if (lines.State() == DataSetState::Edit || lines.State() == DataSetState::Insert)
                    lines.Cancel();
                if (opened)
                    lines.Close();
            } catch (...) {
                // Leaving after an error: the error being reported is the one that matters.
            }
        }
    } close {lines, opened};
    Transaction transaction(lines);
    Run run(dbm, key, level, factor, choices, pos);
    // The order is fixed: adjustRemainder measures the gap from stored totals, which exist only
    // after the sub-levels and then the shown level have been summed.
    run.scaleLevel(level);
    run.totalShown();
    run.adjustRemainder();
    Outcome outcome;
    // Measured before the transaction ends, so a trial run that is rolled back still reports the
    // total it would reach. The position stored in pos also survives the rollback and can be
    // passed to the next run.
    outcome.reached = CurrentTotals(dbm, key, level)[int(choices.mode)];
    if (outcome.reached != choices.target)
        outcome.shortfall = run.shortfall();
    if (keep == Keep::Result)
        transaction.Commit();
    else
        transaction.Rollback();
    return outcome;
}

QString NothingToScaleMessage()
{
    return QStringLiteral("\r\n金額を変更できる明細がありません");
}

QString OutOfReachMessage(Fixed fixedPart)
{
    return QStringLiteral("\r\n金額を変更しない明細の合計が ") + yen(fixedPart)
        + QStringLiteral(" のため、この設定金額にはできません");
}

QString ShortfallQuestion(Fixed target, const Outcome &outcome, const Choices &choices)
{
    // Stays empty for Shortfall::None; the other cases each supply the sentence placed between the
    // reached amount and the closing question.
    QString why;
    switch (outcome.shortfall) {
    case Shortfall::None:
        break;
    case Shortfall::NoRemainderItem:
        why = QStringLiteral("端数調整品番が初期設定にありません。");
        break;
    case Shortfall::NoRemainderLine:
        why = QStringLiteral("端数調整品番（品種 %1、品ｺｰﾄﾞ %2）の明細がありません。")
                  .arg(choices.remainderKind)
                  .arg(choices.remainderCode);
        break;
    case Shortfall::RemainderQuantity:
        why = QStringLiteral("端数調整品番の明細の数量が１ではありません。");
        break;
    case Shortfall::Remainder:
        why = QStringLiteral("端数調整品番の明細で端数を合わせられません。");
        break;
    }
    return QStringLiteral("\r\n金額は設定金額 ") + yen(target) + QStringLiteral(" にならず、")
        + yen(outcome.reached) + QStringLiteral(" になります。\r\n") + why
        + QStringLiteral("\r\nこのまま設定しますか？");
}

} // namespace amount
