// Level totals and their roll-up into the level rows of the parent levels and the cover.

#include "core/FieldRules.h"
#include "core/ZMGlobals.h"
#include "core/ZMTblEngine.h"
#include "core/myLib50.h"

#include <map>

using namespace engine;

namespace {

// The cover's fields the rules take, looked up once per component (a component keeps its
// field objects): line entry reads the rules at every figure typed.
struct CoverRuleFields {
    // Fills both lists from the one array of names, so that they agree in order and length.
    explicit CoverRuleFields(DataSet &cover)
    {
        for (size_t i = 0; i < std::size(Names); ++i) {
            Field *field = &cover.FieldByName(Names[i]);
            all.push_back(field);
            byName[i] = field;
        }
    }
    // rulesOf takes the fields by their position here, so a name inserted or moved shifts the
    // rules read after it.
    static constexpr const char *Names[]
        = {"fKinHa", "fTaniPer", "fZRitsu", "fZHasu",  "fHasu",   "fTRitsu",
           "fNyuKu", "fRoumu1",  "fRoumu2", "fRoumu3", "fRoumu4", "fRoumu5"};
    std::vector<const Field *> all; // in the order of Names
    std::array<Field *, std::size(Names)> byName {};
};

// The settings record's fields the engine takes, looked up once per component.
struct SettingsFields {
    explicit SettingsFields(DataSet &drv)
    {
        auto f = [&](const QString &name) { return &drv.FieldByName(name); };
        // The rounding fields are numbered from 1 but stored from 0: fTHasu1 is tHasu[0]. The bunS
        // and bunE fields below keep their own numbers as index, fBunS1 being bunS[1].
        for (int i = 0; i < 6; ++i)
            tHasu[i] = f(QStringLiteral("fTHasu%1").arg(i + 1));
        for (int n = 1; n <= 14; ++n) {
            bunS[n] = f(QStringLiteral("fBunS%1").arg(n));
            bunE[n] = f(QStringLiteral("fBunE%1").arg(n));
        }
        flSu1 = f(QStringLiteral("fFLSu1"));
        fmSu1 = f(QStringLiteral("fFMSu1"));
    }
    std::array<Field *, 6> tHasu {};
    std::array<Field *, 15> bunS {}; // [0] unused
    std::array<Field *, 15> bunE {};
    Field *flSu1 = nullptr;
    Field *fmSu1 = nullptr;
};

} // namespace

// Reads the record the table stands on, so the caller has to find the cover first. It serves both
// TblKen and the separate reader of readCoverRules.
void TFrmDbm::rulesOf(Table &cover, CoverRules &rules)
{
    const auto &f = cover.HeldFields<CoverRuleFields>().byName;
    rules.amountRounding = intOf(*f[0]);
    rules.percentUnitRule = intOf(*f[1]);
    rules.taxRate = intOf(*f[2]);
    rules.taxRounding = intOf(*f[3]);
    rules.priceRounding = intOf(*f[4]);
    rules.priceRate = intOf(*f[5]);
    rules.paymentEntry = intOf(*f[6]);
    // Positions 7 to 11 are fRoumu1 to fRoumu5, taken over as text without conversion.
    for (int i = 0; i < 5; ++i)
        rules.labourPrices[i] = f[7 + i]->AsString();
}

// Leaves TblKen standing on the cover, which sumLevel counts on later. When there is no such
// estimate, `rules` stays as the caller passed it.
bool TFrmDbm::readCover(const QString &key, CoverRules &rules)
{
    if (!TblKen.FindKey({key}))
        return false;
    rulesOf(TblKen, rules);
    return true;
}

// Gets the same rules as readCover through a table of its own, so that the record TblKen stands
// on, and an edit open there, are not disturbed.
bool TFrmDbm::readCoverRules(const QString &key, CoverRules &rules)
{
    if (!coverReader_)
        coverReader_ = tableLike(TblKen);
    Table &cover = *coverReader_;
    // Opened again when its alias has come to stand for another folder.
    const QString folder = cover.Folder();
    if (cover.Active() && folder != coverReaderFolder_)
        cover.Close();
    // The table stays open between calls, and the folder is noted at each opening for the
    // comparison above.
    if (!cover.Active()) {
        cover.Open();
        coverReaderFolder_ = folder;
    }
    // The walk is limited to the key and to the fields the rules take; its first row is the cover.
    Table::RowWalk walk(cover, {key}, cover.HeldFields<CoverRuleFields>().all);
    if (!walk.next())
        return false;
    rulesOf(cover, rules);
    return true;
}

TFrmDbm::EngineSettings TFrmDbm::readSettings()
{
    EngineSettings s;
    // These two come from the component and not from the settings record, so they are set even
    // when that table is empty. The other settings then keep the defaults of EngineSettings.
    s.gSyori = GSyori;
    s.tanSyo = TanSyo;
    TableUse drv(TblDrv, false, false);
    if (TblDrv.IsEmpty())
        return s;
    const SettingsFields &f = TblDrv.HeldFields<SettingsFields>();
    for (int i = 0; i < 6; ++i)
        s.tHasu[i] = intOf(*f.tHasu[i]);
    for (int n = 1; n <= 14; ++n) {
        s.bunS[n] = intOf(*f.bunS[n]);
        s.bunE[n] = intOf(*f.bunE[n]);
    }
    s.flSu1 = realNum(*f.flSu1);
    s.fmSu1 = realNum(*f.fmSu1);
    return s;
}

Table &TFrmDbm::levelRows()
{
    // Made at first use and then kept. Having its own position and the index MeiIX2, it can stand
    // on a level row while TblMei stays on another line.
    if (!levelRows_)
        levelRows_ = tableLike(TblMei, QStringLiteral("MeiIX2"));
    return *levelRows_;
}

// The line that stands for a level: the first line of the estimate whose code is the level's
// number as text. levelRows() stands on it.
bool TFrmDbm::findLevelRow(const QString &key, int level)
{
    return levelRows().FindKey({key, QString::number(level)});
}

namespace {

std::array<Fixed, 26> readSlots(const std::array<Field *, 26> &fields)
{
    std::array<Fixed, 26> out {};
    for (int i = 0; i < 26; ++i)
        out[i] = num(*fields[i]);
    return out;
}

// Writes a total into a field of a level row, a level or the cover (`place`): a figure beyond
// what the engine computes with, or wider than the field holds, is refused naming the field and
// the place, as the commands' refusals are.
template<class W>
void writeTotal(Field &field, const QString &place, W &&write)
{
    // A refusal already raised for the user passes through unchanged, and so does a number error
    // of another kind. Only an overflow is turned into a refusal with the field and the place.
    try {
        write();
    } catch (const CommandRefusal &) {
        throw;
    } catch (const NumberError &e) {
        if (e.kind() != NumberError::Kind::Overflow)
            throw;
        RefuseTotalOverflow(field, place);
    }
}

template<class F>
void putTotal(Field &field, const QString &place, F &&compute)
{
    // The value is computed inside the guarded call, so that an overflow in the arithmetic is
    // reported like one in the storing.
    writeTotal(field, place, [&] { put(field, compute()); });
}

void putTotal(Field &field, const QString &place, Fixed value)
{
    putTotal(field, place, [value] { return value; });
}

// The slots a full recomputation derives from the lines (all up to the composite factor
// totals but tax-included and payments), each written only where it differs.
void putRecomputed(const std::array<Field *, 26> &fields, const TFrmDbm::TotalVector &values,
                   const QString &place)
{
    for (int i = 0; i <= TFrmDbm::KakeF2; ++i) {
        if (i == TFrmDbm::SouKin || i == TFrmDbm::Nyukin)
            continue;
        Field &field = *fields[i];
        // A null field is written even when the total is 0, so that none of the slots handled here
        // stays null.
        if (field.IsNull() || num(field) != values[i])
            putTotal(field, place, values[i]);
    }
}

} // namespace

namespace engine {

// Turns the totals of one unit of a level into the amounts of its level row. Even slots hold
// estimate figures and take the estimate quantity; odd ones hold cost figures and take the cost
// quantity only when gSyori is 1. With quantities 3 and 2 and sums of 100 and 80, gSyori 1 gives
// 300 and 160, another value 300 and 240.
TFrmDbm::TotalVector scaledForLevelRow(const TFrmDbm::TotalVector &sums, Fixed mSu, Fixed gSu,
                                       int gSyori, int rounding, int taxRounding)
{
    const Fixed costQuantity = gSyori == 1 ? gSu : mSu;
    // Starts as a copy, so a slot that no step below scales would keep its unscaled sum.
    TFrmDbm::TotalVector scaled = sums;
    // A figure that passes what the engine computes with names its slot.
    int slot = 0;
    try {
        for (int i = 0; i < AmountCategoryCount; ++i) {
            // Set before each multiplication, so that the handler below can tell which slot was
            // being computed.
            slot = 2 * i;
            scaled[2 * i] = roundAmount(rounding, mSu * sums[2 * i]);
            slot = 2 * i + 1;
            scaled[2 * i + 1] = roundAmount(rounding, costQuantity * sums[2 * i + 1]);
        }
        slot = TFrmDbm::Tax;
        scaled[TFrmDbm::Tax] = RoundValue(taxRounding, 0, mSu * sums[TFrmDbm::Tax]);
        // The factor totals are hours and not money: they are not rounded, and the cost side takes
        // gSu whatever gSyori says.
        for (const auto &[s, quantity] :
             {std::pair {TFrmDbm::Kake1, mSu}, std::pair {TFrmDbm::KakeF1, mSu},
              std::pair {TFrmDbm::Kake2, gSu}, std::pair {TFrmDbm::KakeF2, gSu}}) {
            slot = s;
            scaled[s] = quantity * sums[s];
        }
        for (int s : {TFrmDbm::SouKin, TFrmDbm::Nyukin, TFrmDbm::TeiKin}) {
            slot = s;
            scaled[s] = roundAmount(rounding, mSu * sums[s]);
        }
    } catch (const NumberError &e) {
        if (e.kind() != NumberError::Kind::Overflow)
            throw;
        // Only the slot is known here; the callers hold the fields and can name the one concerned.
        throw SumOverflow(slot);
    }
    return scaled;
}

// The lines' figures added into the 26 slots through add(slot, value), and the labour prices of
// the last counted line that has them.
template<class Add>
static void sumEach(const std::vector<LineValues> &lines, Add &&add, Fixed &labourPrice,
                    Fixed &labourCost)
{
    using V = TFrmDbm;
    labourPrice = Fixed();
    labourCost = Fixed();
    for (const LineValues &line : lines) {
        // Tested before counted(), so that a payment reaches its slot whether or not the line
        // counts in the amounts.
        if (line.kind == int(LineKind::Payment))
            add(V::Nyukin, textNum(line.kin));
        if (!line.counted())
            continue;
        for (int i = 0; i < AmountFieldCount; ++i)
            add(i, line.amountAt(i));
        add(V::SouKin, line.souKin);
        add(V::TeiKin, line.teiKin);
        // A tax amount goes into the Tax slot in addition to the amounts above, so that the total
        // contains it and it can still be shown separately.
        if (line.kind == int(LineKind::Tax))
            add(V::Tax, textNum(line.kin));
        if (isItemOrSpecialCode(line.code)) {
            add(V::KakeF1, line.buKin);
            add(V::KakeF2, line.buGen);
            // Composite lines enter only the KakeF totals, which is the one difference between
            // these and the Kake totals.
            if (line.kind != int(LineKind::Composite)) {
                add(V::Kake1, line.buKin);
                add(V::Kake2, line.buGen);
            }
        } else if (isLevelRowCode(line.code)) {
            // On a level row these columns hold the scaled totals of its level, placed there by
            // propagateToParent or storeLevelTotals. This is how the figures of a sub-level enter
            // the sum without its lines being read.
            add(V::Tax, line.mKake[1]);
            add(V::Kake1, line.masTan);
            add(V::Kake2, line.masGen);
            add(V::KakeF1, line.mKake[4]);
            add(V::KakeF2, line.mKake[5]);
            add(V::Nyukin, textNum(line.tanStr));
        }
        // The last value that is not zero wins; a later line without a labour price does not erase
        // it. Price and cost are followed independently and may come from different lines.
        if (!line.rouTan.isZero())
            labourPrice = line.rouTan;
        if (!line.rouGen.isZero())
            labourCost = line.rouGen;
    }
}

TFrmDbm::TotalVector sumLines(const std::vector<LineValues> &lines, Fixed &labourPrice,
                              Fixed &labourCost)
{
    // The first pass adds without noting slots, since an overflow is rare. Only when one occurs
    // are the lines summed again with a check around each addition.
    TFrmDbm::TotalVector sums {};
    try {
        sumEach(
            lines, [&sums](int slot, Fixed value) { sums[size_t(slot)] += value; }, labourPrice,
            labourCost);
    } catch (const NumberError &e) {
        if (e.kind() != NumberError::Kind::Overflow)
            throw;
        // Summed again, slot by slot, to name the one that passes what the engine computes with.
        sums = {};
        sumEach(
            lines,
            [&sums](int slot, Fixed value) {
                try {
                    sums[size_t(slot)] += value;
                } catch (const NumberError &) {
                    throw SumOverflow(slot);
                }
            },
            labourPrice, labourCost);
        // Reached only when the second pass ran through without an overflow; the first error is
        // then passed on.
        throw;
    }
    return sums;
}

TFrmDbm::TotalVector sumLinesInto(DataSet &totals, const SlotFields &fields, int level,
                                  const std::vector<LineValues> &lines, Fixed &labourPrice,
                                  Fixed &labourCost)
{
    try {
        // The slot number of an overflow is also the index into `fields`, which gives the name of
        // the total to be refused. The record the table stands on plays no part.
        return sumLines(lines, labourPrice, labourCost);
    } catch (const SumOverflow &e) {
        RefuseTotalOverflow(totals.FieldByName(fields[size_t(e.slot)]),
                            level == 0 ? QString::fromUtf16(CoverPlace) : LevelPlace(level));
    }
}

} // namespace engine

// ---- SumLevel ------------------------------------------------------------------------------

void TFrmDbm::SumLevel(const QString &key, int level)
{
    EngineOp op(engineDepth_, &TblMei);
    TableUse ken(TblKen, op.outermost(), false);
    TableUse rows(levelRows(), op.outermost(), true, std::nullopt);
    TableUse sums(TblMei4, op.outermost(), true, QStringLiteral("MeiIX4"));
    TableUse kbn(TblKbn, op.outermost());
    CoverRules cover;
    // Without a cover there are neither rounding rules nor a place for the totals, so nothing is
    // summed.
    if (!readCover(key, cover))
        return;
    TblKbn.SetRange({key}, {key});
    const bool coverChanged = sumLevel(key, level, cover);
    op.commit();
    // The host is told after the commit, and only if the change reached the cover; a level cut off
    // from the top causes no notice.
    if (coverChanged && Host)
        Host->CoverChanged(key);
}

void TFrmDbm::RecalcChangedLevel(const QString &key, int level, int firstRow)
{
    EngineOp op(engineDepth_, &TblMei);
    TableUse ken(TblKen, op.outermost(), false);
    TableUse mei(TblMei, op.outermost());
    TableUse rows(levelRows(), op.outermost(), true, std::nullopt);
    TableUse sums(TblMei4, op.outermost(), true, QStringLiteral("MeiIX4"));
    TableUse kbn(TblKbn, op.outermost());
    // The order matters: first the lines themselves, then the tax lines and subtotals made from
    // them, then the level totals, which include the tax. The lines are read after the first step
    // so that they hold its results.
    RecalcLevelLines(key, level, firstRow, FormulaLines::AfterEdit);
    CoverRules cover;
    if (!readCover(key, cover))
        return;
    // One set of lines serves both steps: recalcSumLines updates it in place, and sumLevel sums it
    // without another read.
    std::vector<LineValues> &lines = readLevelSums(key, level);
    recalcSumLines(key, level, lines, cover);
    // The level records are found by their whole key: no range over them is needed.
    const bool coverChanged = sumLevel(key, level, cover, lines);
    op.commit();
    if (coverChanged && Host)
        Host->CoverChanged(key);
}

bool TFrmDbm::sumLevel(const QString &key, int level, const CoverRules &cover)
{
    return sumLevel(key, level, cover, readLevelSums(key, level));
}

// Sums a level, stores its totals and carries the change to the cover. Returns true when the cover
// was written. TblKen must have been placed by readCover, and `lines` must match what is stored,
// since they are not checked against the table.
bool TFrmDbm::sumLevel(const QString &key, int level, const CoverRules &cover,
                       const std::vector<LineValues> &lines)
{
    Fixed labourPrice;
    Fixed labourCost;
    // A sum beyond what the engine computes with is refused naming the total and the level (or
    // the cover).
    const QString place = level == 0 ? QString::fromUtf16(CoverPlace) : LevelPlace(level);
    // Summed before any record is put into edit, so that a total refused here leaves the level
    // record and the cover untouched.
    TotalVector newValues = level == 0
        ? sumLinesInto(TblKen, CoverTotalFields, 0, lines, labourPrice, labourCost)
        : sumLinesInto(TblKbn, LevelTotalFields, level, lines, labourPrice, labourCost);
    TotalVector oldValues {};
    const auto &coverFields = slotsOf(TblKen, CoverTotalFields);
    if (level == 0) {
        TblKen.FindKey({key});
        // For level 0 the old values are the cover's own, so that old and current cancel out
        // further down and the new sums remain.
        oldValues = readSlots(coverFields);
    } else {
        // Tells propagateToParent whether TblKbn already stands on this level, which saves it a
        // lookup.
        const bool found = TblKbn.FindKey({key, level});
        if (found) {
            const auto &totals = slotsOf(TblKbn, LevelTotalFields);
            TblKbn.Edit();
            for (int i = 0; i < 26; ++i)
                putTotal(*totals[i], place, newValues[i]);
            put(TblKbn.FieldByName(QStringLiteral("fRouTan")), labourPrice);
            put(TblKbn.FieldByName(QStringLiteral("fRouGen")), labourCost);
            TblKbn.Post();
        }
        // A level cut off from the top (a missing level row or level record, a detached
        // or looping parent chain) leaves the cover alone.
        if (!propagateToParent(key, level, oldValues, newValues, labourPrice, labourCost, cover,
                               found))
            return false;
    }
    // readCover left TblKen on the cover; the edit reads it as stored.
    if (TblKen.FieldByName(QStringLiteral("fMisNo")).AsString() != key)
        TblKen.FindKey({key});
    TblKen.Edit();
    const TotalVector current = readSlots(coverFields);
    for (int i = 0; i < 26; ++i) {
        // When payments are entered on the cover itself, the sum of the payment lines must not
        // overwrite them.
        if (i == Nyukin && cover.paymentEntry != 0)
            continue;
        // After propagateToParent the old and new values are those of the level row directly under
        // the cover. A cover amount of 1000 with a row going from 200 to 250 becomes 1000 - 200 +
        // 250 = 1050.
        putTotal(*coverFields[i], QString::fromUtf16(CoverPlace), [&] {
            return level == 0 && i == Tax ? newValues[i] : current[i] - oldValues[i] + newValues[i];
        });
    }
    TblKen.Post();
    return true;
}

// ---- Carrying a change up ------------------------------------------------------------------

bool TFrmDbm::PropagateToParent(const QString &key, int level, TotalVector &oldValues,
                                TotalVector &newValues, Fixed labourPrice, Fixed labourCost)
{
    // For callers that have changed a level's totals themselves. The cover is not written here: on
    // success the caller finds in oldValues and newValues what to take off and what to add there.
    EngineOp op(engineDepth_, &TblMei);
    TableUse ken(TblKen, op.outermost(), false);
    TableUse rows(levelRows(), op.outermost(), true, std::nullopt);
    TableUse sums(TblMei4, op.outermost(), true, QStringLiteral("MeiIX4"));
    TableUse kbn(TblKbn, op.outermost());
    CoverRules cover;
    readCover(key, cover);
    TblKbn.SetRange({key}, {key});
    // The last argument is false because TblKbn has not been placed on the level yet, so its
    // record is looked up on the way.
    const bool reached = propagateToParent(key, level, oldValues, newValues, labourPrice,
                                           labourCost, cover, false);
    // Committed even when the chain is broken, so the levels reached up to that point keep their
    // new totals.
    op.commit();
    return reached;
}

bool TFrmDbm::propagateToParent(const QString &key, int level, TotalVector &oldValues,
                                TotalVector &newValues, Fixed labourPrice, Fixed labourCost,
                                const CoverRules &cover, bool onLevelRecord)
{
    Table &row = levelRows();
    const LineFields &f = fieldsOf(row);
    const auto &rowFields = slotsOf(row, LevelRowFields);
    const auto &levelTotals = slotsOf(TblKbn, LevelTotalFields);
    Field &levelParent = TblKbn.FieldByName(QStringLiteral("fOKouNo"));
    std::set<int> visited;
    int p = level;
    // Each turn climbs one level: the level row takes the totals times its quantities, the sum
    // lines over it follow, and the parent's record takes the difference. On entry newValues holds
    // the level's unscaled totals. True comes back only on arriving under level 0; a call for
    // level 0 itself does not enter the loop and gives false.
    while (p > 0) {
        // A level met twice means that the parent chain runs in a loop; without this test the
        // climb would not end.
        if (!visited.insert(p).second)
            return false;
        if (!findLevelRow(key, p))
            return false;
        // Read before the row is overwritten, because the parent must lose exactly what the row
        // contributed until now.
        oldValues = readSlots(rowFields);
        const Fixed mSu = textNum(f.MSu->AsString());
        const Fixed gSu = textNum(f.GSu->AsString());
        const int rounding = cover.amountRounding;
        const int rowLevel = f.KouNo->AsInteger();
        const int rowNumber = f.GyoNo->AsInteger();
        const QString place = LinePlace(rowLevel, rowNumber);
        TotalVector scaled;
        try {
            // Worked out before the edit is opened, so that an overflow does not leave the row
            // half written.
            scaled = scaledForLevelRow(newValues, mSu, gSu, GSyori, rounding, cover.taxRounding);
        } catch (const SumOverflow &e) {
            RefuseTotalOverflow(*rowFields[size_t(e.slot)], place);
        }

        row.Edit();
        // The unit columns take the level's totals for one unit, the slots below the scaled ones:
        // a level total of 250 with quantity 4 gives a unit price of 250 and an amount of 1000.
        putTotal(*f.MTan, place, newValues[0]);
        putTotal(*f.MGen, place, newValues[1]);
        putTotal(*f.SouTan, place, newValues[SouKin]);
        putTotal(*f.TeiTan, place, newValues[TeiKin]);
        putTotal(*f.Kake, place, newValues[KakeF1]);
        for (int i = 0; i < 26; ++i) {
            if (i == Nyukin)
                writeTotal(*rowFields[i], place,
                           [&] { putFourDecimals(*rowFields[i], scaled[i]); });
            else
                putTotal(*rowFields[i], place, scaled[i]);
        }
        putTotal(*f.BuKin, place, scaled[KakeF1]);
        putTotal(*f.BuGen, place, scaled[KakeF2]);
        put(*f.RouTan, labourPrice);
        put(*f.RouGen, labourCost);
        row.Post();
        // From here on the new values mean what the row adds to its parent, no longer the totals
        // of the level.
        newValues = scaled;
        // Has to come before the parent's record is written: a tax line over the row changes as
        // well, and the call adds its old and new tax to the two vectors.
        adjustParentSumLines(key, rowLevel, newValues, oldValues, rowNumber, cover);

        // After the first level, the step before found and wrote the level's record.
        if (!onLevelRecord && !TblKbn.FindKey({key, p}))
            return false;
        // TblKbn stands on level p here, and only there does this field give the parent of p.
        const int parent = levelParent.AsInteger();
        if (parent == 0)
            return true;
        if (!TblKbn.FindKey({key, parent}))
            return false;
        TblKbn.Edit();
        const QString levelPlace = LevelPlace(parent);
        // Only the difference is applied, so the other lines of the parent need not be read. A
        // parent total of 900 with a row going from 500 to 600 becomes 1000.
        for (int i = 0; i < 26; ++i)
            putTotal(*levelTotals[i], levelPlace,
                     [&] { return num(*levelTotals[i]) - oldValues[i] + newValues[i]; });
        put(TblKbn.FieldByName(QStringLiteral("fRouTan")), labourPrice);
        put(TblKbn.FieldByName(QStringLiteral("fRouGen")), labourCost);
        TblKbn.Post();
        onLevelRecord = true;
        // The parent's complete totals become the input of the next turn, in which its own level
        // row is scaled.
        newValues = readSlots(levelTotals);
        p = parent;
    }
    return false;
}

// ---- Sum lines over a changed line ---------------------------------------------------------

void TFrmDbm::adjustParentSumLines(const QString &key, int level, TotalVector &newValues,
                                   TotalVector &oldValues, int row, const CoverRules &cover)
{
    // The sum lines of the level by MeiIX4: tax lines, then subtotals, each in row order.
    Table &sums = TblMei4;
    const LineFields &f = fieldsOf(sums);
    const auto &amounts = slotsOf(sums, LevelRowFields);
    struct SumLine {
        Bookmark bookmark;
        int row;
        int first;
        int last;
    };
    std::vector<SumLine> taxLines;
    std::vector<SumLine> subtotals;
    // Positions and ranges are collected before any edit. The edits below go back by bookmark, so
    // they do not depend on the walk over the range.
    sums.SetRange({key, level, int(LineKind::Tax)}, {key, level, int(LineKind::Subtotal)});
    for (sums.First(); !sums.Eof(); sums.Next()) {
        SumLine line {sums.GetBookmark(), f.GyoNo->AsInteger(), wholeNum(*f.MSu), wholeNum(*f.GSu)};
        (f.GyoKu->AsInteger() == int(LineKind::Tax) ? taxLines : subtotals).push_back(line);
    }
    // The rows the full recalculation sums (walkRange): within the range and, where the sum
    // line stands inside it, above the sum line only.
    auto covers = [](const SumLine &s, int r) {
        // For a range of 2 to 6, a sum line on row 8 covers rows 2 to 6, while one on row 4 covers
        // rows 2 and 3 only.
        return s.first <= r && r <= s.last && (s.row < s.first || r < s.row);
    };

    // The subtotals take the row's own change first, while the two vectors still hold nothing
    // else. The tax loop below adds tax to them, which must not reach a subtotal that does not
    // cover the tax line.
    for (const SumLine &s : subtotals) {
        if (!covers(s, row))
            continue;
        sums.GotoBookmark(s.bookmark);
        sums.Edit();
        const QString place = LinePlace(level, s.row);
        for (int i = 0; i < AmountFieldCount; ++i)
            putTotal(*amounts[i], place,
                     [&] { return num(*amounts[i]) + newValues[i] - oldValues[i]; });
        for (int slot : {int(SouKin), int(TeiKin)})
            putTotal(*amounts[slot], place,
                     [&] { return num(*amounts[slot]) + newValues[slot] - oldValues[slot]; });
        putTotal(*f.BuKin, place,
                 [&] { return realNum(*f.BuKin) + newValues[KakeF1] - oldValues[KakeF1]; });
        putTotal(*f.BuGen, place,
                 [&] { return realNum(*f.BuGen) + newValues[KakeF2] - oldValues[KakeF2]; });
        sums.Post();
    }
    for (const SumLine &t : taxLines) {
        if (!covers(t, row))
            continue;
        sums.GotoBookmark(t.bookmark);
        const Fixed base = realNum(*f.MasTan) + newValues[0] - oldValues[0];
        // The tax as stored before this change; it is needed for the differences after the field
        // has been overwritten.
        const Fixed before = textNum(f.Amount[0]->AsString());
        const Fixed after = taxOf(base, cover.taxRate, cover.taxRounding);
        sums.Edit();
        put(*f.MasTan, base);
        put(*f.Amount[0], after);
        sums.Post();
        // With a tax of 100 before and 110 after, the parent receives 10 more in its amount and in
        // its Tax slot, on top of the change of the row.
        oldValues[0] += before;
        oldValues[Tax] += before;
        newValues[0] += after;
        newValues[Tax] += after;
        // A subtotal covers the tax line by the tax line's own row, not by the changed row. The
        // amount is read again from the record, since an earlier step may have altered it.
        for (const SumLine &s : subtotals) {
            if (!covers(s, t.row))
                continue;
            sums.GotoBookmark(s.bookmark);
            sums.Edit();
            put(*f.Amount[0], textNum(f.Amount[0]->AsString()) + after - before);
            sums.Post();
        }
    }
}

// ---- Full recomputation --------------------------------------------------------------------

struct TFrmDbm::LevelSnapshot {
    std::map<int, std::vector<LineValues>> levels; // by fKouNo, each in row order
};

// Computes the given level and the levels below it from the lines; the levels above it are not
// followed. Tax lines enter with the amounts they hold, as their ranges are not summed again here.
void TFrmDbm::RecalcEstimate(const QString &key, int level)
{
    EngineOp op(engineDepth_, &TblMei);
    TableUse ken(TblKen, op.outermost(), false);
    TableUse mei(TblMei, op.outermost());
    TableUse kbn(TblKbn, op.outermost());
    CoverRules cover;
    if (!readCover(key, cover))
        return;
    TblKbn.SetRange({key}, {key});
    const EngineSettings settings = readSettings();
    LevelSnapshot snapshot;
    // The estimate is read once. Later steps change the copies together with the records, so that
    // an upper level sums the new figures of its level rows.
    for (LineValues &line : readLines(key, std::nullopt))
        snapshot.levels[line.level].push_back(std::move(line));

    std::set<int> visited;
    TotalVector sums {};
    recalcLevel(key, level, cover, settings, snapshot, visited, sums);
    if (level == 0) {
        TblKen.FindKey({key});
        TblKen.Edit();
        putRecomputed(slotsOf(TblKen, CoverTotalFields), sums, QString::fromUtf16(CoverPlace));
        postIfModified(TblKen);
    } else {
        // The row that stands for the level may be on another level, so the whole snapshot is
        // searched and the first match taken. The pointer stays valid because the vectors no
        // longer change in size.
        LineValues *row = nullptr;
        for (auto &[lineLevel, lines] : snapshot.levels) {
            for (LineValues &line : lines) {
                if (!row && line.code == level)
                    row = &line;
            }
        }
        storeLevelTotals(key, level, sums, row, cover, settings);
    }
    op.commit();
}

void TFrmDbm::recalcLevel(const QString &key, int level, const CoverRules &cover,
                          const EngineSettings &settings, LevelSnapshot &snapshot,
                          std::set<int> &visited, TotalVector &sums)
{
    visited.insert(level);
    sums = TotalVector {};
    const LineFields &f = fieldsOf(TblMei);
    auto it = snapshot.levels.find(level);
    // A level without lines has totals of zero, and the caller stores these like others.
    if (it == snapshot.levels.end())
        return;
    // Taken by reference: storeLevelTotals writes the scaled totals back into the line, and the
    // additions below read them from it.
    for (LineValues &line : it->second) {
        if (isLevelRowCode(line.code)) {
            // A second row for a level already computed, or a row leading back up, is not
            // descended into; it counts with the figures it holds.
            if (!visited.count(line.code)) {
                TotalVector sub {};
                recalcLevel(key, line.code, cover, settings, snapshot, visited, sub);
                storeLevelTotals(key, line.code, sub, &line, cover, settings);
            }
            sums[Tax] += line.mKake[1];
            sums[Kake1] += line.masTan;
            sums[Kake2] += line.masGen;
            sums[KakeF1] += line.mKake[4];
            sums[KakeF2] += line.mKake[5];
        } else if (lineCodeRange(line.code) == LineCodeRange::Item) {
            // Cost kinds carry no material amount.
            if (line.hinsyu >= 9900 && !line.amount[2].isZero()) {
                // Cleared in the record and in the copy, and before the amounts are added below,
                // so that the level total no longer contains them.
                findLine(TblMei, key, line.level, line.row);
                TblMei.Edit();
                put(*f.Amount[2], Fixed());
                put(*f.Amount[3], Fixed());
                TblMei.Post();
                line.amount[2] = Fixed();
                line.amount[3] = Fixed();
            }
            if (line.counted()) {
                // The hours come from quantity and factor and not from the stored product:
                // quantity 2 with a factor of 1.5 gives 3.
                const Fixed estimateHours = textNum(line.mSu) * line.kake;
                const Fixed costHours = textNum(line.gSu) * line.kake;
                sums[KakeF1] += estimateHours;
                sums[KakeF2] += costHours;
                if (line.kind != int(LineKind::Composite)) {
                    sums[Kake1] += estimateHours;
                    sums[Kake2] += costHours;
                }
            }
        }
        // Stands after the branches above, so that a level row counts with its new amounts and a
        // cost kind without its material.
        if (line.counted()) {
            for (int i = 0; i < AmountFieldCount; ++i)
                sums[i] += line.amountAt(i);
            if (line.kind == int(LineKind::Tax))
                sums[Tax] += textNum(line.kin);
        }
    }
}

// Level totals into the level's record and, scaled by its quantities, into its level row,
// each field written only where it differs.
void TFrmDbm::storeLevelTotals(const QString &key, int level, const TotalVector &sums,
                               LineValues *row, const CoverRules &cover,
                               const EngineSettings &settings)
{
    // Without a level record the level row is left alone too, as its figures would have no totals
    // behind them.
    if (!TblKbn.FindKey({key, level}))
        return;
    TblKbn.Edit();
    putRecomputed(slotsOf(TblKbn, LevelTotalFields), sums, LevelPlace(level));
    postIfModified(TblKbn);
    // A level that no line stands for gets its record only.
    if (!row)
        return;

    const LineFields &f = fieldsOf(TblMei);
    const Fixed mSu = textNum(row->mSu);
    const Fixed gSu = textNum(row->gSu);
    const TotalVector scaled = scaledForLevelRow(sums, mSu, gSu, settings.gSyori,
                                                 cover.amountRounding, cover.taxRounding);

    findLine(TblMei, key, row->level, row->row);
    TblMei.Edit();
    const QString place = LinePlace(row->level, row->row);
    // The unit prices take the unscaled sums, in contrast to the slots written after them.
    for (const auto &[field, value] : {std::pair {f.MTan, sums[0]}, std::pair {f.MGen, sums[1]}})
        if (field->IsNull() || num(*field) != value)
            putTotal(*field, place, value);
    putRecomputed(slotsOf(TblMei, LevelRowFields), scaled, place);
    postIfModified(TblMei);
    // recalcLevel adds this row up directly after the call, so the copy must carry the new
    // figures. The columns match those it reads: mKake[1] for tax, masTan and masGen for the Kake
    // totals, mKake[4] and mKake[5] for the KakeF totals.
    row->kin = f.Amount[0]->AsString();
    for (int i = 1; i < AmountFieldCount; ++i)
        row->amount[i] = scaled[i];
    row->mKake[1] = scaled[Tax];
    row->masTan = scaled[Kake1];
    row->masGen = scaled[Kake2];
    row->mKake[4] = scaled[KakeF1];
    row->mKake[5] = scaled[KakeF2];
}

// ---- Quantities of the parent chain --------------------------------------------------------

void TFrmDbm::ParentQuantityFactor(const QString &key, int level, double &estimateFactor,
                                   double &costFactor)
{
    // The material summary walks TblMei meanwhile: the level rows are read through TblMei4,
    // on whatever index the caller gave it.
    const QList<int> summaryLevels = Host ? Host->SummaryLevels(key) : QList<int>();
    // The quantities are multiplied into what the caller passes in, so both factors need a
    // starting value such as 1. For a level under level 3, which is under level 0, row quantities
    // of 2 and 4 multiply the factor by 8.
    TableUse kbn(TblKbn, false, false, std::nullopt);
    TableUse mei4(TblMei4, false, false, std::nullopt);
    Field &parentField = TblKbn.FieldByName(QStringLiteral("fOKouNo"));
    Field &mSu = TblMei4.FieldByName(QStringLiteral("fMSu"));
    Field &gSu = TblMei4.FieldByName(QStringLiteral("fGSu"));
    std::set<int> visited;
    int n = level;
    // Ends at a level without a record, and at one already passed, so that a looping chain does
    // not run on.
    while (visited.insert(n).second && TblKbn.Locate(QStringLiteral("fMisNo;fKouNo"), {key, n})) {
        const int parent = parentField.AsInteger();
        // When the summary covers chosen levels only, the climb stops below the first parent
        // outside them, before the quantity of the current level is applied.
        if (!summaryLevels.isEmpty() && !summaryLevels.contains(parent))
            break;
        // A level without a row of its own leaves the factors as they are, and the climb goes on.
        if (TblMei4.Locate(QStringLiteral("fMisNo;fHinCD"), {key, QString::number(n)})) {
            estimateFactor *= textNum(mSu.AsString()).toDouble();
            costFactor *= textNum(gSu.AsString()).toDouble();
        }
        if (n == 0)
            break;
        n = parent;
    }
}

// ---- Verification --------------------------------------------------------------------------

int TFrmDbm::CheckLevelTotals(const QString &key)
{
    // Only reads, so the operation is not committed. Returns the number of the first level whose
    // lines do not add up to the stored totals, or -1 when they agree; a missing cover gives -1 as
    // well.
    EngineOp op(engineDepth_, nullptr);
    TableUse ken(TblKen, op.outermost(), false);
    TableUse rows(levelRows(), op.outermost(), true, std::nullopt);
    TableUse kbn(TblKbn, op.outermost());
    if (!TblKen.FindKey({key}))
        return -1;
    const Fixed coverPrice = num(TblKen.FieldByName(QStringLiteral("fKin")));
    const Fixed coverCost = num(TblKen.FieldByName(QStringLiteral("fGenka")));
    std::vector<int> levels;
    TblKbn.SetRange({key}, {key});
    Field &kouNo = TblKbn.FieldByName(QStringLiteral("fKouNo"));
    Field &inUse = TblKbn.FieldByName(QStringLiteral("fFLG"));
    for (TblKbn.First(); !TblKbn.Eof(); TblKbn.Next()) {
        // Records with fFLG at 0 are not in use and are left out of the comparison.
        if (inUse.AsInteger() != 0)
            levels.push_back(kouNo.AsInteger());
    }

    const LineFields &row = fieldsOf(levelRows());
    for (int level : levels) {
        Fixed expectedPrice = coverPrice;
        Fixed expectedCost = coverCost;
        // Level 0 is held against the cover, another level against the unit prices of its level
        // row, which carry its totals before the quantity. With no such row zero is expected, so a
        // level whose lines sum to anything else is reported.
        if (level != 0) {
            const bool found = findLevelRow(key, level);
            expectedPrice = found ? textNum(row.MTan->AsString()) : Fixed();
            expectedCost = found ? textNum(row.MGen->AsString()) : Fixed();
        }
        Fixed price;
        Fixed cost;
        for (const LineValues &line : readLines(key, level)) {
            if (line.counted()) {
                price += textNum(line.kin);
                cost += line.amount[1];
            }
        }
        // Price and cost must both agree exactly; no rounding difference is allowed for.
        if (price != expectedPrice || cost != expectedCost)
            return level;
    }
    return -1;
}
