// Recomputing the formula lines of a level, splitting line amounts into the cost columns,
// and the price bands that round computed unit prices.

#include "core/LineEntry.h"
#include "core/ZMTblEngine.h"
#include "core/myLib50.h"

using namespace engine;

void TFrmDbm::RecalcLevelLines(const QString &key, int level, int firstRow, FormulaLines mode)
{
    EngineOp op(engineDepth_, &TblMei);
    TableUse ken(TblKen, op.outermost(), false);
    TableUse mei4(TblMei4, op.outermost(), true, QStringLiteral("MeiIX4"));

    // By MeiIX4: formula lines (full recalculation only), then automatic formula lines, each in
    // row order.
    // The line being recomputed is TblMei4's; the lines above it are read as posted.
    const bool full = mode == FormulaLines::FullRecalc;
    const int firstKind = full ? int(LineKind::Formula) : int(LineKind::AutoFormula);
    TblMei4.SetRange({key, level, firstKind}, {key, level, int(LineKind::AutoFormula)});
    if (TblMei4.IsEmpty())
        return; // most levels have no formula line: nothing more is read
    TableUse kis(TblKis, op.outermost(), false);
    CoverRules cover;
    if (!readCover(key, cover))
        return;
    const EngineSettings settings = readSettings();
    const LineFields &f = fieldsOf(TblMei4);
    Field &keiKu = TblKis.FieldByName(QStringLiteral("fKeiKu"));
    const int rounding = cover.amountRounding;
    for (TblMei4.First(); !TblMei4.Eof(); TblMei4.Next()) {
        const int row = f.GyoNo->AsInteger();
        if (row <= firstRow
            || !TblKis.FindKey({f.Hinsyu->AsInteger(), lineCode(f.HinCD->AsString())}))
            continue;
        const int when = intOf(keiKu);
        if (full ? when < 2 || when > 3 : when != 3)
            continue;
        TblMei4.Edit();
        evalKisFormula(key, level, TblMei4, row, cover, settings);

        // Amounts of the quantities that are there; the others keep their values.
        std::vector<Field *> computed;
        const QString mSuText = f.MSu->AsString().trimmed();
        const QString gSuText = f.GSu->AsString().trimmed();
        const Fixed mSu = textNum(mSuText);
        if (!mSuText.isEmpty()) {
            put(*f.Amount[0], roundAmount(rounding, mSu * textNum(f.MTan->AsString())));
            put(*f.SouKin, roundAmount(rounding, mSu * realNum(*f.SouTan)));
            put(*f.TeiKin, roundAmount(rounding, mSu * realNum(*f.TeiTan)));
            computed = {f.Amount[0], f.SouKin, f.TeiKin};
        }
        const Fixed cost = textNum(f.MGen->AsString());
        if (settings.gSyori == 1 && !gSuText.isEmpty()) {
            put(*f.Amount[1], roundAmount(rounding, textNum(gSuText) * cost));
            computed.push_back(f.Amount[1]);
        } else if (settings.gSyori == 2 && !mSuText.isEmpty()) {
            put(*f.Amount[1], roundAmount(rounding, mSu * cost));
            computed.push_back(f.Amount[1]);
        }
        // The percent rule divides what was just computed, never an amount twice.
        if (cover.percentUnitRule == 1 && isPercentUnit(f.Tani->AsString())) {
            for (Field *amount : computed)
                put(*amount, roundAmount(rounding, num(*amount) / Fixed::fromInt(100)));
        }
        SplitCostColumns(TblMei4);
        TblMei4.Post();
    }
    op.commit();
}

void TFrmDbm::SplitCostColumns(DataSet &line)
{
    if (line.FieldByName(QStringLiteral("fHinCD")).AsString().trimmed().isEmpty())
        return;
    std::array<Field *, AmountFieldCount> columns {};
    for (int i = 0; i < AmountFieldCount; ++i)
        columns[i] = &line.FieldByName(LineAmountFields[i]);
    for (int i = 2; i < AmountFieldCount; ++i)
        put(*columns[i], Fixed());
    const int kind = intOf(line.FieldByName(QStringLiteral("fHinsyu")));
    if (kind <= 0)
        return;
    const qint64 code = lineCode(line.FieldByName(QStringLiteral("fHinCD")).AsString());
    const int category = costCategory(kind, code, readSettings());
    if (category < 0)
        return;
    put(*columns[amountSlot(AmountCategory(category), false)], num(*columns[0]));
    put(*columns[amountSlot(AmountCategory(category), true)], num(*columns[1]));
}

int TFrmDbm::costCategory(int kind, qint64 code, const EngineSettings &settings)
{
    if (kind <= 0)
        return -1;
    if (kind < 9900)
        return int(AmountCategory::Material);
    // Cost kinds go to the column of the first code pair of the settings that holds the
    // item code, the pairs tried in this order.
    struct PairColumn {
        int first;
        int second;
        AmountCategory category;
    };
    static constexpr PairColumn order[] = {
        {1, 2, AmountCategory::Labour},   {3, 4, AmountCategory::Expenses},
        {5, 6, AmountCategory::Other1},   {7, 8, AmountCategory::Other2},
        {11, 12, AmountCategory::Other3}, {13, 14, AmountCategory::Other4},
        {9, 10, AmountCategory::Other},
    };
    for (const PairColumn &p : order) {
        for (int pair : {p.first, p.second}) {
            if (settings.bunS[pair] <= code && code <= settings.bunE[pair])
                return int(p.category);
        }
    }
    return -1;
}

int TFrmDbm::PriceBandDigits(Fixed price)
{
    const EngineSettings settings = readSettings();
    Fixed low;
    Fixed high = Fixed::fromInt(99);
    for (int band = 0; band < 6; ++band) {
        if (low <= price && (band == 5 || price <= high))
            return settings.tHasu[band] - 1;
        low = high + Fixed::fromInt(1);
        high = low * Fixed::fromInt(10) - Fixed::fromInt(1);
    }
    return -1;
}
