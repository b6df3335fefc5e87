#pragma once

// The tools that rewrite many lines of one level of an estimate at once (bulk conversion of
// prices, costs, quantities and labour factors, sort and merge, supplier entry) and the sums
// the calculators show, headless: each works on the work tables by estimate key and level
// through cursors of its own, in one transaction, and leaves the totals carried up to the
// cover. The windows collect the entries, call these and show the result.
//
// Every tool that may change lines takes `beforeChange`, run once just before its first
// write (the window's undo snapshot); a run that changes nothing never calls it. A run that
// fails (NumberError from a value too large for its field) leaves every table as it was.

#include "core/Fixed.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <set>

class TFrmDbm;

namespace linetools {

using BeforeChange = std::function<void()>;

// ---- Rounding shared by the bulk conversions and the amount settings -----------------------

// percent × value / 100.
Fixed ScaleByPercent(int percent, Fixed value);
// The value on a multiple of 10^digits by the rounding kind (RoundValue's kinds: 0 and 1 half
// up, 2 truncate, 3 up, others leave it), on its magnitude, keeping the sign: 1234 with
// digits 2 gives 1200 half up or truncated and 1300 up. Digits 0 gives whole units.
Fixed RoundToPower(int kind, int digits, Fixed value);
// A converted price or cost: with a digit entry on a multiple of 10^digits, else to the
// unit-price decimals (TanSyo); both by the cover's rounding kind.
Fixed RoundConvertedPrice(int kind, std::optional<int> digits, Fixed value);

// ---- Line ranges ----------------------------------------------------------------------------

struct LineRange {
    int first = 1;
    int last = 999;
};

// ---- Bulk conversion of prices and costs -----------------------------------------------------

enum class PriceBase { Price = 0, Cost = 1, Master = 2, Composite = 3, ListPrice = 4 };

struct PriceConversion {
    bool priceMode = true; // 単価一括変換 writes fMTan (and fSouTan), 原価一括変換 fMGen
    PriceBase base = PriceBase::Price;
    int percent = 100;
    std::optional<int> digits; // the digit entry, 0..6; none: TanSyo decimals
    int compositeSource = 0; // 0 master values, 1 master unless 0, 2 entered values
};

// Rewrites the item lines (kinds 0 and 1, codes from 1000) of the range: the base value ×
// percent, rounded; a base of 0 or a value that cannot be read leaves the line. Composite
// base: the line becomes a composite line and takes the factor the formula used. Then the
// level's lines, sum lines and totals are computed again. Returns the lines changed.
int ConvertPrices(TFrmDbm &dbm, const QString &key, int level, LineRange range,
                  const PriceConversion &c, const BeforeChange &beforeChange = {});

// ---- Bulk conversion of quantities and labour factors ---------------------------------------

enum class QuantityTarget { Both, Estimate, Cost };
enum class QuantitySource { Estimate, Cost };

struct QuantityConversion {
    QuantityTarget target = QuantityTarget::Both; // Both: each quantity from itself
    QuantitySource source = QuantitySource::Estimate; // for a single target
    int percent = 100;
    int digits = 3; // 0..3
    int rounding = 1; // SuHa
};

// The quantities of the item lines of the range × percent, rounded; a line whose quantities
// read 0 keeps them. Returns the lines changed.
int ConvertQuantities(TFrmDbm &dbm, const QString &key, int level, LineRange range,
                      const QuantityConversion &c, const BeforeChange &beforeChange = {});

// The labour factor fKake of the item lines of the range × percent, to three decimals by the
// rounding kind (1 四捨五入, 2 切り捨て, 3 切り上げ); an empty or 0 factor stays. Returns the
// lines changed.
int ConvertFactors(TFrmDbm &dbm, const QString &key, int level, LineRange range, int percent,
                   int rounding, const BeforeChange &beforeChange = {});

// ---- Sort and merge ------------------------------------------------------------------------

struct SortResult {
    int moved = 0; // lines whose number changed
    int merged = 0; // lines merged into another and deleted
};

// Orders the lines of the range by class and item code (fHinsyu, fSHin; ties keep their line
// order) and, with merge, adds runs of equal item lines (kinds 0-3, codes from 1000, equal in
// class, code and price and cost texts) into the run's first line and deletes the others; the
// following lines close up. A last line of 999 or past the level's last line means the last
// line. Subtotal and tax lines keep their places among the lines, and no line is sorted or
// merged across one of them or across the first or last row of their row ranges: the range is
// ordered stretch by stretch between them, so every sum keeps the lines it covered (its row
// range follows them) and the level its totals. Line numbers stay unique. Then the level is
// computed again.
SortResult SortLines(TFrmDbm &dbm, const QString &key, int level, LineRange range, bool merge,
                     const BeforeChange &beforeChange = {});

// ---- Supplier entry --------------------------------------------------------------------------

// Writes the supplier code into the item lines (codes from 1000, kinds 0-3 and 7) of the
// range; with intoLevels also into every item line of the levels the range's level rows
// stand for and of the levels below them (each level once). Lines that already carry the
// code are left. Returns the lines changed.
int ApplySupplier(const QString &key, int level, LineRange range, int supplier, bool intoLevels,
                  const BeforeChange &beforeChange = {});

// ---- Calculator sums -------------------------------------------------------------------------

// 範囲×％: 0 見積計, 1 見積数, 2 歩掛計(見積), 3 原価計, 4 原価数, 5 歩掛計(原価), 6 定価金額計.
using RangeTotals = std::array<Fixed, 7>;
RangeTotals SumRange(const QString &key, int level, LineRange range);
// Items 0, 3 and 6 are percentages (÷ 100), the others factors.
bool RangeItemIsPercent(int item);

// 合計×％: the seventeen totals of the level's lines of kinds 0-3 other than the current one.
using LevelTotals = std::array<Fixed, 17>;
LevelTotals SumOtherLines(const QString &key, int level, int currentRow);

// 労務費: the factor totals 見積数 (with and without composite lines), 原価数 (likewise),
// to four decimals.
using FactorTotals = std::array<Fixed, 4>;
FactorTotals SumLabourFactors(const QString &key, int level);

// The calculators' result: factor × value (÷ 100 for a percentage), by the rounding kind to
// the unit-price decimals.
Fixed CalcResult(int rounding, Fixed factor, Fixed value, bool percent);

// The cover's rounding kinds and rates the tools compute with.
struct CoverFigures {
    int hasu = 1; // fHasu
    int zHasu = 1; // fZHasu
    int zRitsu = 0; // fZRitsu
    int tRitsu = 100; // fTRitsu
    std::array<Fixed, 5> labourPrices {}; // fRoumu1 … fRoumu5
};
CoverFigures ReadCoverFigures(const QString &key);

} // namespace linetools
