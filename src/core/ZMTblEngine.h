#pragma once

// Shared by the estimate engine's units (ZMTbl*.cpp) and nothing else: the cover and settings
// figures an operation works with, the rows of a level held while an operation works on them,
// and the scopes that open tables and hold the operation's transaction. Windows read and write
// numbers through core/FieldNumbers.h.

#include "core/FieldNumbers.h"
#include "core/LineVocabulary.h"
#include "core/ZMTbl.h"
#include "core/myLib50.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"

#include <QVariant>

#include <optional>

namespace engine {

// R(x) of the roll-up: x (already taken to four decimals) rounded to whole units.
inline Fixed roundAmount(int kind, Fixed value)
{
    return RoundValue(kind, 0, value);
}

// The tax on a base at a whole-percent rate, rounded to whole units.
inline Fixed taxOf(Fixed base, int rate, int rounding)
{
    return RoundValue(rounding, 0, base * Fixed::fromInt(rate) / Fixed::fromInt(100));
}

// ---- Field names by total slot -------------------------------------------------------------

using SlotFields = std::array<const char *, 26>;
// A level's Z9KBN.DB totals, the cover's fields and the fields of a level row (a line that
// stands for a level) by slot of TFrmDbm::TotalVector.
extern const SlotFields LevelTotalFields;
extern const SlotFields CoverTotalFields;
extern const SlotFields LevelRowFields;

// Field pointers of a data set by slot, looked up once per operation.
std::array<Field *, 26> slotFields(DataSet &dataSet, const SlotFields &names);

// ---- Lines held in memory ------------------------------------------------------------------

// The fields of Z9MEISAI.DB (or Z9WMEI.DB) the engine reads, looked up once per operation.
struct LineFields {
    explicit LineFields(DataSet &lines);
    Field *MisNo, *KouNo, *GyoNo, *HinCD, *GyoKu, *Hinsyu, *SHin, *Mei, *MSu, *GSu, *Tani, *Kake,
        *MTan, *MasTan, *MGen, *MasGen, *TanStr, *RouTan, *RouGen, *SouTan, *SouKin, *TeiTan,
        *TeiKin, *BuKin, *BuGen;
    std::array<Field *, 6> MKake; // [1] … [5]; [0] unused
    std::array<Field *, AmountFieldCount> Amount;
    std::vector<const Field *> all; // every field above
    std::vector<const Field *> sums; // those the sums of a level take
};

// One line as read: numbers of real fields at once, text fields kept as text and read as
// numbers only where an operation needs them.
struct LineValues {
    int level = 0;
    int row = 0;
    int kind = 0; // LineKind
    int code = 0; // lineCode of fHinCD
    int hinsyu = 0; // the item's kind code
    QString hinCD, kin, mSu, gSu, tanStr, mei, mTan, mGen, tani;
    bool meiNull = true;
    bool souTanNull = true;
    bool souKinNull = true;
    std::array<Fixed, AmountFieldCount> amount {}; // [0] is read from kin by amountAt
    Fixed souKin, teiKin, buKin, buGen, masTan, masGen, rouTan, rouGen, kake, souTan, teiTan;
    std::array<Fixed, 6> mKake {};
    mutable std::optional<Fixed> kinValue; // of amountAt

    // The amount text read as a number once (a level's sums read it at every post).
    Fixed amountAt(int slot) const
    {
        if (slot != 0)
            return amount[slot];
        if (!kinValue)
            kinValue = textNum(kin);
        return *kinValue;
    }
    void setKin(QString text)
    {
        kin = std::move(text);
        kinValue.reset();
    }
    // The lines the totals and labour-factor totals take in: kinds below the subtotal's
    // and price-text lines.
    bool counted() const
    {
        return kind < int(LineKind::Subtotal) || kind == int(LineKind::PriceText);
    }
};

LineValues readLine(const LineFields &f); // the current line of the fields' data set

// The 26 total slots of a level summed from its lines (in row order), and the labour prices
// of its last counted line that has them. A sum beyond what the engine computes with throws
// SumOverflow with its slot.
TFrmDbm::TotalVector sumLines(const std::vector<LineValues> &lines, Fixed &labourPrice,
                              Fixed &labourCost);
class SumOverflow : public NumberError {
public:
    explicit SumOverflow(int slot) : NumberError(NumberError::overflow()), slot(slot) { }
    int slot;
};
// sumLines for the level (0: the cover) of `totals`, the record its sums go to: a sum beyond
// what the engine computes with is refused naming the total's field and the level or the cover
// (RefuseTotalOverflow).
TFrmDbm::TotalVector sumLinesInto(DataSet &totals, const SlotFields &fields, int level,
                                  const std::vector<LineValues> &lines, Fixed &labourPrice,
                                  Fixed &labourCost);

// A level's totals as its level row carries them: amounts by the row's estimate quantity,
// costs by the quantity GSyori names, both rounded as the cover says; tax with the cover's
// tax rounding; labour hours unrounded; tax-included, payments and list price rounded on the
// estimate quantity.
TFrmDbm::TotalVector scaledForLevelRow(const TFrmDbm::TotalVector &sums, Fixed mSu, Fixed gSu,
                                       int gSyori, int rounding, int taxRounding);

// ---- Sum lines over lines held in memory ---------------------------------------------------

// The 22 columns of a subtotal: the 18 amounts, tax-included, list price and the two
// labour-factor products.
constexpr int SubtotalColumns = AmountFieldCount + 4;
std::array<Fixed, SubtotalColumns> subtotalSums(const std::vector<LineValues> &lines, int ownRow,
                                                int firstRow, int lastRow);
// The tax base: the amounts of the priced lines (kinds 0 to 3) in the range.
Fixed taxBase(const std::vector<LineValues> &lines, int ownRow, int firstRow, int lastRow);

// The engine reads lines through TFrmDbm::readLines and writes them through TblMei, which it
// keeps without a range so that it finds any line by its key; a short range over the lines
// being appended or renumbered is lifted again.
bool findLine(Table &lines, const QString &key, int level, int row);

// A table component of the engine's own on the file of another, on the index given (none: the
// primary one), so that the other's cursor, range and index stay as the windows left them.
std::unique_ptr<Table> tableLike(const Table &other, const QString &index = QString());

// ---- Scopes --------------------------------------------------------------------------------

// Opens a table for an operation on the index it needs (the primary one unless another is given;
// none keeps the table's own) and, at the end, closes it when the operation opened it. A table
// found open belongs to the caller: an outermost operation reads its rows again at the start,
// so that rows the windows' own components posted meanwhile are seen, and at the end lifts the
// ranges it set (ranges) and puts back the index. An edit the scope leaves pending (an error
// interrupted it) is cancelled.
class TableUse {
public:
    TableUse(Table &table, bool outermost, bool ranges = true,
             std::optional<QString> index = QString());
    ~TableUse();
    TableUse(const TableUse &) = delete;
    TableUse &operator=(const TableUse &) = delete;

private:
    Table &table_;
    bool opened_;
    bool ranges_;
    bool wasEditing_;
    QString index_;
    bool changeIndex_;
};

} // namespace engine

// The figures of one estimate's cover that the engine works with.
struct TFrmDbm::CoverRules {
    int amountRounding = 1; // fKinHa: RoundingKind of amounts
    int percentUnitRule = 0; // fTaniPer
    int taxRate = 0; // fZRitsu: tax rate, whole percent
    int taxRounding = 0; // fZHasu: RoundingKind of tax
    int priceRounding = 0; // fHasu: RoundingKind of unit prices
    int priceRate = 0; // fTRitsu: price rate, percent
    int paymentEntry = 0; // fNyuKu: 0 payments are entered as lines
    std::array<QString, 5> labourPrices; // fRoumu1 … fRoumu5: labour prices as text
};

// The settings the engine works with: GSyori and TanSyo are the settings globals of the
// same names; the rest is read from the settings record Z9drv.DB.
struct TFrmDbm::EngineSettings {
    int gSyori = 1; // 1: cost amount on the cost quantity, else on the estimate quantity
    int tanSyo = 1; // decimals of unit prices
    std::array<int, 6> tHasu {}; // price bands: 0 初期設定, 1 整数, 2 tens …
    std::array<qint64, 15> bunS {}; // fBunS1 … fBunS14 ([0] unused)
    std::array<qint64, 15> bunE {};
    Fixed flSu1; // formula constants L and M
    Fixed fmSu1;
};

struct TFrmDbm::LineAmountRules {
    CoverRules cover;
    EngineSettings settings;
};

// One public engine operation: the outermost one holds the transaction on the folder of the
// tables it writes and commits it when done; an error rolls every change back.
class EngineOp {
public:
    // tables: a table of the folder written, or none for an operation that only reads.
    EngineOp(int &depth, Table *tables);
    ~EngineOp();
    EngineOp(const EngineOp &) = delete;
    EngineOp &operator=(const EngineOp &) = delete;
    bool outermost() const { return outermost_; }
    void commit();

private:
    int &depth_;
    bool outermost_;
    std::optional<Transaction> transaction_;
};
