#pragma once

#include "core/Fixed.h"

#include <QString>

#include <array>
#include <map>
#include <optional>
#include <set>
#include <vector>

class DataSet;
class TFrmDbm;

// 金額設定: the unit prices (or costs) of the item lines of a level and of every level below
// it scaled by one factor so that the level's total reaches a target, each new price rounded
// by the magnitude band it falls in, the lines the user excludes by kind and item code left
// alone, and the difference rounding leaves put onto one remainder line. Headless: works on an
// estimate key and the data module's work tables; the dialog holds the choices.
namespace amount {

enum class Mode {
    Estimate = 0, // 見積計: prices and amounts
    Cost = 1, // 原価計: cost prices and cost amounts
};

constexpr int BandCount = 6;
// The choice of each price band as the item index of its list (0 初期設定, 1 整数, 2 tens …):
// bands 1-99, 100-999, … 1,000,000-9,999,999.
using BandChoices = std::array<int, BandCount>;
// The number of items of each band's list.
constexpr std::array<int, BandCount> BandItemCounts = {3, 5, 5, 6, 7, 8};

// The rounding position of a unit price: the chosen item index − 1 of the band the price
// falls in; −1 for 初期設定 and for a price outside every band (negative, a fraction between
// two bands such as 99.5, 10,000,000 or more).
int BandDigits(const BandChoices &bands, Fixed price);

// An exclusion pair: kind (品種) and item code, 0 where left empty. A pair of two zeros is
// ignored; otherwise a line matches when each non-zero half equals the line's.
struct ExclusionPair {
    int kind = 0;
    int code = 0;
};
using Exclusions = std::array<ExclusionPair, 5>;
bool IsAdjustable(const Exclusions &exclusions, int kind, int code);

// The scaling factor as the exact ratio numerator / denominator of two amounts.
class Factor {
public:
    Factor() = default;
    Factor(Fixed numerator, Fixed denominator);
    bool isZero() const { return numerator_.isZero() || denominator_.isZero(); }
    double value() const;
    // price × factor ÷ 10^exponent, rounded to whole units by the rounding kind, times
    // 10^exponent; a negative exponent rounds to that many decimals. Exact: the product is
    // never cut before it is rounded. NumberError (Overflow) beyond the range of Fixed.
    Fixed scaleRounded(Fixed price, int exponent, int roundingKind) const;

private:
    Fixed numerator_;
    Fixed denominator_ = Fixed::fromInt(1);
};

// The new unit price: by its band's position, else by the cover's price rounding (fHasu) to
// the unit-price decimals (TanSyo).
Fixed NewPrice(Fixed price, const Factor &factor, const BandChoices &bands, int priceRounding,
               int priceDecimals);

// ---- kinset.dat -------------------------------------------------------------------------------

// What the dialog keeps between runs: the band choices and the ten exclusion texts (kind 1,
// code 1, kind 2, code 2 …) as typed.
struct KinSettings {
    BandChoices bands {};
    std::array<QString, 10> exclusions;
};
constexpr const char *KinSettingsFile = "kinset.dat";
// Reads the file: line 1 the six band choices, line 2 (optional) the ten exclusion texts.
// None when the file does not exist. A choice that is no item of its list takes the default
// given; an exclusion text that is not digits reads as empty. A file that cannot be read
// counts as missing.
std::optional<KinSettings> ReadKinSettings(const QString &path, const BandChoices &defaults);
// Writes the file whole (CR LF lines) through a work file; IoError when it cannot.
void WriteKinSettings(const QString &path, const KinSettings &settings);
// The pairs the exclusion texts give (empty counts as 0).
Exclusions ExclusionsOf(const std::array<QString, 10> &texts);

// ---- The run ----------------------------------------------------------------------------------

struct RemainderPos {
    int level = 0;
    int row = 0; // 0: none recorded
    bool known() const { return row != 0; }
};

// What one amount setting works with besides the estimate.
struct Choices {
    Mode mode = Mode::Estimate;
    Fixed target; // T
    BandChoices bands {};
    Exclusions exclusions {};
    int remainderKind = 0; // settings fHaHin
    int remainderCode = 0; // settings fHaHinCD; outside the item codes there is no remainder line
};

// The remainder item of the settings record (Z9drv.DB): fHaHin and fHaHinCD.
void ReadRemainderItem(DataSet &settings, Choices &choices);

// The level's current totals: [0] 見積計, [1] 原価計. Level 0: the cover's fKin − fZei and
// fGenka; another level: its record's amount less its tax (fTKin − fTZei) and its cost (0
// without a record). Lines that fall in no cost category (a cost kind outside every code
// range of the settings, an item without a kind) count as they count in the level's total.
std::array<Fixed, 2> CurrentTotals(TFrmDbm &dbm, const QString &key, int level);

// Why no factor was formed.
enum class FactorOutcome {
    Scale, // the factor is above 0
    NothingToScale, // no material in the level, or all of it excluded (M = E)
    OutOfReach, // the target leaves nothing for the material, or less than nothing
};

struct ScaleFactorResult {
    FactorOutcome outcome = FactorOutcome::NothingToScale;
    Factor factor;
    Fixed fixedPart; // C − M + E: what the run does not change
};

// f = (T − (C − M) − E) ÷ (M − E), with C the level's current total of the mode, M its
// material total and E the amount of the excluded material lines of the level and of every
// level below it.
ScaleFactorResult ScaleFactor(TFrmDbm &dbm, const QString &key, int level, Fixed current,
                              const Choices &choices);

// The amount of the excluded material lines of the level and the levels below, each sub-level
// taken by its level row's quantity (the estimate quantity, or for costs the quantity the cost
// rule names).
Fixed ExcludedAmount(TFrmDbm &dbm, const QString &key, int level, const Choices &choices);

// Why the level's total does not reach the target after a run.
enum class Shortfall {
    None, // the target is met
    NoRemainderItem, // the settings name no remainder item
    NoRemainderLine, // no line of the remainder item in the level or below it
    RemainderQuantity, // the remainder line counts in the level by a quantity other than 1
    Remainder, // the remainder line cannot take up the difference otherwise
};

struct Outcome {
    Fixed reached; // the level's total of the mode after the run
    Shortfall shortfall = Shortfall::None;
};

enum class Keep {
    Result, // the run is committed
    Nothing, // the run is rolled back: what it would reach, without a change
};

// Scales the level and every level below it by the factor, records the remainder line met
// first (unless pos already holds one), sums every sub-level into its level row and the level
// up to the cover, then puts the difference between the target and the level's current total
// of the mode (CurrentTotals) onto the remainder line's price and totals again: one
// transaction, so an error leaves every table as it was.
Outcome ApplyAmountSetting(TFrmDbm &dbm, const QString &key, int level, const Factor &factor,
                           const Choices &choices, RemainderPos &pos, Keep keep = Keep::Result);

// The message of a level without material to change.
QString NothingToScaleMessage();
// The message of a target the material cannot reach: fixedPart is what the run leaves.
QString OutOfReachMessage(Fixed fixedPart);
// The question asked before a run that misses its target: why, and whether to go on.
QString ShortfallQuestion(Fixed target, const Outcome &outcome, const Choices &choices);

} // namespace amount
