// Line amounts from quantities and prices, composite prices from their formulas, and the full
// recalculation of an estimate from its lines up to the cover.

#include "core/FieldRules.h"
#include "core/LineEntry.h"
#include "core/ZMTblEngine.h"
#include "core/myLib50.h"

#include <map>
#include <set>

using namespace engine;

namespace {

// The figures of a line that computing its amounts may change.
struct LineFigures {
    Fixed mTan, mGen, souTan, teiTan, kake;
    std::array<Fixed, AmountFieldCount> amount {};
    Fixed souKin, teiKin, buKin, buGen, masTan, masGen, mKake1, mKake4, mKake5, tanStr;
    bool operator==(const LineFigures &) const = default;
};

// fTanStr holds a number only on level rows (elsewhere the price as text).
LineFigures figuresOf(const LineValues &l)
{
    LineFigures v;
    v.mTan = textNum(l.mTan);
    v.mGen = textNum(l.mGen);
    v.souTan = l.souTan;
    v.teiTan = l.teiTan;
    v.kake = l.kake;
    for (int i = 0; i < AmountFieldCount; ++i)
        v.amount[i] = l.amountAt(i);
    v.souKin = l.souKin;
    v.teiKin = l.teiKin;
    v.buKin = l.buKin;
    v.buGen = l.buGen;
    v.masTan = l.masTan;
    v.masGen = l.masGen;
    v.mKake1 = l.mKake[1];
    v.mKake4 = l.mKake[4];
    v.mKake5 = l.mKake[5];
    if (isLevelRowCode(l.code))
        v.tanStr = textNum(l.tanStr);
    return v;
}

// Writes the figures that differ from before into the line's fields (the line in edit
// state), and a tax-included price or amount that was null where nullsToZero.
void writeFigures(const LineFields &f, const LineFigures &before, const LineFigures &after,
                  bool nullsToZero)
{
    auto write = [](Field *field, Fixed was, Fixed now) {
        if (now != was)
            put(*field, now);
    };
    write(f.MTan, before.mTan, after.mTan);
    write(f.MGen, before.mGen, after.mGen);
    if (after.souTan != before.souTan || (nullsToZero && f.SouTan->IsNull()))
        put(*f.SouTan, after.souTan);
    write(f.TeiTan, before.teiTan, after.teiTan);
    write(f.Kake, before.kake, after.kake);
    for (int i = 0; i < AmountFieldCount; ++i)
        write(f.Amount[i], before.amount[i], after.amount[i]);
    if (after.souKin != before.souKin || (nullsToZero && f.SouKin->IsNull()))
        put(*f.SouKin, after.souKin);
    write(f.TeiKin, before.teiKin, after.teiKin);
    write(f.BuKin, before.buKin, after.buKin);
    write(f.BuGen, before.buGen, after.buGen);
    write(f.MasTan, before.masTan, after.masTan);
    write(f.MasGen, before.masGen, after.masGen);
    write(f.MKake[1], before.mKake1, after.mKake1);
    write(f.MKake[4], before.mKake4, after.mKake4);
    write(f.MKake[5], before.mKake5, after.mKake5);
    if (after.tanStr != before.tanStr)
        putFourDecimals(*f.TanStr, after.tanStr);
}

// The line as the sums read it, after its figures changed.
void takeFigures(LineValues &l, const LineFigures &v)
{
    l.mTan = v.mTan.toString();
    l.mGen = v.mGen.toString();
    l.souTan = v.souTan;
    l.teiTan = v.teiTan;
    l.kake = v.kake;
    l.setKin(v.amount[0].toString());
    for (int i = 1; i < AmountFieldCount; ++i)
        l.amount[i] = v.amount[i];
    l.souKin = v.souKin;
    l.teiKin = v.teiKin;
    l.buKin = v.buKin;
    l.buGen = v.buGen;
    l.masTan = v.masTan;
    l.masGen = v.masGen;
    l.mKake[1] = v.mKake1;
    l.mKake[4] = v.mKake4;
    l.mKake[5] = v.mKake5;
    if (isLevelRowCode(l.code))
        l.tanStr = v.tanStr.toString();
    l.souTanNull = false;
    l.souKinNull = false;
}

// A level's 26 totals as its record holds them.
TFrmDbm::TotalVector readTotals(const std::array<Field *, 26> &fields)
{
    TFrmDbm::TotalVector out {};
    for (int i = 0; i < 26; ++i)
        out[i] = num(*fields[i]);
    return out;
}

constexpr char FactorLetters[] = {'C', 'D', 'Q', 'R', 'S'};

} // namespace

// What one full recalculation works with, and the rules of a line's figures.
struct TFrmDbm::FullRecalc {
    QString key;
    CoverRules cover;
    EngineSettings settings;
    int taxMode = 1;
    int compositeOption = 0;
    // Lines pasted from elsewhere: their prices (formula lines' too), quantities and typed
    // amounts stay and what follows from them is computed (pastedPrices, itemAmounts keeping
    // typed amounts); else the tax mode and the formulas rule.
    bool pasted = false;
    // The whole estimate from level 0: the levels its level rows reach are attached under them.
    bool mendsTree = false;
    std::map<int, std::vector<LineValues>> levels; // every line of the estimate, by level
    std::map<int, TotalVector> totals; // the levels recalculated so far
    std::set<int> visited;
    // Lines computed but not yet written, by level and row: written together in row order.
    struct Pending {
        LineFigures before;
        LineFigures after;
        bool nullsToZero;
    };
    std::map<std::pair<int, int>, Pending> pending;

    // Writes the lines computed so far: one walk over the estimate's lines in row order when
    // there are many, else each line found by its key.
    void writePending(TFrmDbm &dbm)
    {
        if (pending.empty())
            return;
        Table &lines = dbm.TblMei;
        const LineFields &f = dbm.fieldsOf(lines);
        auto write = [&](const Pending &p) {
            lines.Edit();
            writeFigures(f, p.before, p.after, p.nullsToZero);
            postIfModified(lines);
        };
        if (pending.size() < 64) {
            for (const auto &[at, p] : pending) {
                if (findLine(lines, key, at.first, at.second))
                    write(p);
            }
        } else {
            lines.SetRange({key}, {key});
            for (lines.First(); !lines.Eof(); lines.Next()) {
                auto it = pending.find({f.KouNo->AsInteger(), f.GyoNo->AsInteger()});
                if (it != pending.end())
                    write(it->second);
            }
            lines.CancelRange();
        }
        pending.clear();
    }

    // Quantity × price, tax-included price and list price, and cost (on the quantity GSyori
    // names), each taken to whole units; the percent rule; the cost columns.
    // keepTyped: an amount or cost amount that the line's quantity and price do not give
    // (one typed over them, or a line of an amount only) stays as it is.
    static void itemAmounts(LineFigures &v, const LineValues &l, const CoverRules &cover,
                            const EngineSettings &settings, bool keepTyped = false)
    {
        const int rounding = cover.amountRounding;
        const Fixed q = textNum(l.mSu);
        const Fixed g = textNum(l.gSu);
        const Fixed costQuantity = settings.gSyori == 1 ? g : q;
        const Fixed storedAmount = v.amount[0];
        const Fixed storedCost = v.amount[1];
        v.amount[0] = roundAmount(rounding, q * v.mTan);
        v.souKin = roundAmount(rounding, v.souTan * q);
        v.teiKin = roundAmount(rounding, v.teiTan * q);
        v.amount[1] = roundAmount(rounding, costQuantity * v.mGen);
        if (cover.percentUnitRule == 1 && isPercentUnit(l.tani) && isItemOrSpecialCode(l.code)) {
            const Fixed hundred = Fixed::fromInt(100);
            for (Fixed *x : {&v.amount[0], &v.souKin, &v.teiKin, &v.amount[1]})
                *x = roundAmount(rounding, *x / hundred);
        }
        if (keepTyped) {
            if (!givenBy(storedAmount, q * v.mTan))
                v.amount[0] = storedAmount;
            if (!givenBy(storedCost, costQuantity * v.mGen))
                v.amount[1] = storedCost;
        }
        if (!isItemOrSpecialCode(l.code))
            return;
        for (int i = 2; i < AmountFieldCount; ++i)
            v.amount[i] = Fixed();
        const int category = costCategory(l.hinsyu, l.code, settings);
        if (category >= 0) {
            v.amount[amountSlot(AmountCategory(category), false)] = v.amount[0];
            v.amount[amountSlot(AmountCategory(category), true)] = v.amount[1];
        }
    }

    // The amount is the product rounded some way, or its hundredth (the percent rule).
    static bool givenBy(Fixed amount, Fixed product)
    {
        const auto near = [amount](Fixed exact) {
            const Fixed gap = amount - exact;
            return gap < Fixed::fromInt(1) && gap > Fixed::fromInt(-1);
        };
        return near(product) || near(product / Fixed::fromInt(100));
    }

    // An item line's quantities that are filled in, times its labour factor.
    static void factorProducts(LineFigures &v, const LineValues &l)
    {
        if (!l.mSu.trimmed().isEmpty())
            v.buKin = textNum(l.mSu) * v.kake;
        if (!l.gSu.trimmed().isEmpty())
            v.buGen = textNum(l.gSu) * v.kake;
    }

    // A level row: its level's totals as prices, and scaled by its quantities as carried
    // totals, as the roll-up writes them.
    static void levelRowFigures(LineFigures &v, const LineValues &row, const TotalVector &sums,
                                const CoverRules &cover, const EngineSettings &settings)
    {
        const TotalVector scaled
            = scaledForLevelRow(sums, textNum(row.mSu), textNum(row.gSu), settings.gSyori,
                                cover.amountRounding, cover.taxRounding);
        v.mTan = sums[0];
        v.mGen = sums[1];
        v.souTan = sums[SouKin];
        v.teiTan = sums[TeiKin];
        v.kake = sums[KakeF1];
        for (int i = 0; i < AmountFieldCount; ++i)
            v.amount[i] = scaled[i];
        v.mKake1 = scaled[Tax];
        v.masTan = scaled[Kake1];
        v.masGen = scaled[Kake2];
        v.souKin = scaled[SouKin];
        v.tanStr = scaled[Nyukin];
        v.mKake4 = scaled[KakeF1];
        v.mKake5 = scaled[KakeF2];
        v.teiKin = scaled[TeiKin];
        v.buKin = scaled[KakeF1];
        v.buGen = scaled[KakeF2];
    }

    // A pasted line's tax-included price is the one of its price, as typing the price here
    // gives it; where tax is included in the prices (tax mode 3) a tax-included price that
    // one typed here could be (it gives the line's price back) stays.
    static void pastedPrices(LineFigures &v, int taxMode, const CoverRules &cover,
                             const EngineSettings &settings)
    {
        if (taxMode != int(TaxMode::Included)
            || PriceFromTaxIncluded(cover.taxRounding, settings.tanSyo, cover.taxRate, v.souTan)
                != v.mTan)
            v.souTan = ApplyRate(cover.taxRounding, settings.tanSyo, cover.taxRate, v.mTan);
    }

    // A price-text line shows texts (fTanStr, fKinStr) where other lines show their price and
    // amount: as figures its price, cost and list price are 0, and every amount follows from
    // those, the tax-included ones included, so that no total counts what the line does not
    // show.
    static void priceTextFigures(LineFigures &v, const LineValues &l, const CoverRules &cover,
                                 const EngineSettings &settings)
    {
        v.mTan = Fixed();
        v.mGen = Fixed();
        v.teiTan = Fixed();
        v.souTan = Fixed();
        itemAmounts(v, l, cover, settings);
    }

    // Tax mode 3 takes the price back from the tax-included price; any other derives the
    // tax-included price from the price.
    static void pricesForTaxMode(LineFigures &v, int taxMode, const CoverRules &cover,
                                 const EngineSettings &settings)
    {
        if (taxMode == int(TaxMode::Included))
            v.mTan
                = PriceFromTaxIncluded(cover.taxRounding, settings.tanSyo, cover.taxRate, v.souTan);
        else
            v.souTan = ApplyRate(cover.taxRounding, settings.tanSyo, cover.taxRate, v.mTan);
    }
};

// ---- One line ------------------------------------------------------------------------------

void TFrmDbm::CalcLineAmounts(const QString &key, DataSet &line)
{
    calcLineAmounts(key, line, nullptr);
}

std::shared_ptr<const TFrmDbm::LineAmountRules> TFrmDbm::ReadLineAmountRules(const QString &key)
{
    EngineOp op(engineDepth_, nullptr);
    auto rules = std::make_shared<LineAmountRules>();
    if (!readCoverRules(key, rules->cover))
        return nullptr;
    rules->settings = readSettings();
    return rules;
}

void TFrmDbm::CalcLineAmounts(const QString &key, DataSet &line, const LineAmountRules &rules)
{
    calcLineAmounts(key, line, &rules);
}

void TFrmDbm::calcLineAmounts(const QString &key, DataSet &line, const LineAmountRules *rules)
{
    const LineFields &f = line.HeldFields<LineFields>();
    const LineValues l = readLine(f);
    if (l.hinCD.trimmed().isEmpty() || isSumLine(l.kind))
        return;
    EngineOp op(engineDepth_, nullptr);
    LineAmountRules read;
    if (!rules) {
        if (!readCoverRules(key, read.cover))
            return;
        read.settings = readSettings();
        rules = &read;
    }
    const CoverRules &cover = rules->cover;
    const EngineSettings &settings = rules->settings;
    const LineFigures before = figuresOf(l);
    LineFigures after = before;
    if (isLevelRowCode(l.code)) {
        // A cursor of its own: the windows may hold TblKbn on a range of their own.
        const std::unique_ptr<Table> levels = tableLike(TblKbn);
        levels->Open();
        if (!levels->FindKey({key, l.code}))
            return;
        FullRecalc::levelRowFigures(after, l, readTotals(slotFields(*levels, LevelTotalFields)),
                                    cover, settings);
    } else if (l.kind == int(LineKind::PriceText)) {
        FullRecalc::priceTextFigures(after, l, cover, settings);
    } else {
        FullRecalc::itemAmounts(after, l, cover, settings);
    }
    writeFigures(f, before, after, false);
}

void TFrmDbm::CalcLinePrices(const QString &key, DataSet &line, bool fromTaxIncluded)
{
    EngineOp op(engineDepth_, nullptr);
    CoverRules cover;
    if (!readCoverRules(key, cover))
        return;
    const LineFields f(line);
    const LineFigures before = figuresOf(readLine(f));
    LineFigures after = before;
    FullRecalc::pricesForTaxMode(after,
                                 int(fromTaxIncluded ? TaxMode::Included : TaxMode::Automatic),
                                 cover, readSettings());
    writeFigures(f, before, after, true);
}

void TFrmDbm::CalcFactorProducts(DataSet &line)
{
    const LineFields &f = line.HeldFields<LineFields>();
    const LineValues l = readLine(f);
    if (!isItemOrSpecialCode(l.code) || isSumLine(l.kind))
        return;
    const LineFigures before = figuresOf(l);
    LineFigures after = before;
    FullRecalc::factorProducts(after, l);
    writeFigures(f, before, after, false);
}

bool TFrmDbm::RecalcCompositeLine(const QString &key, DataSet &line, int source)
{
    EngineOp op(engineDepth_, nullptr);
    TableUse ken(TblKen, op.outermost(), false);
    CoverRules cover;
    if (!readCover(key, cover))
        return false;
    return recalcCompositeLine(key, line, source, cover, readSettings());
}

bool TFrmDbm::recalcCompositeLine(const QString &key, DataSet &line, int source,
                                  const CoverRules &cover, const EngineSettings &settings)
{
    TableUse hsy(TblHsy, false, false);
    TableUse fuk(TblFuk, false, false);
    const int kind = intOf(line.FieldByName(QStringLiteral("fHinsyu")));
    if (!TblHsy.FindKey({kind}))
        return false;
    Field &compositeCode = TblHsy.FieldByName(QStringLiteral("fFTanCD"));
    if (compositeCode.IsNull() || !TblFuk.FindKey({compositeCode.AsInteger()}))
        return false;
    const int factorClass = intOf(line.FieldByName(QStringLiteral("fKake1")));
    // The chosen factor T is the line's productivity class; an empty formula stands for the
    // line's own figure.
    auto evaluate = [&](const char *formulaField, const char *digitField, const char *own) {
        QString formula = TblFuk.FieldByName(QLatin1StringView(formulaField)).AsString();
        if (factorClass >= 1 && factorClass <= 5)
            formula.replace(u'T', QChar::fromLatin1(FactorLetters[factorClass - 1]));
        if (formula.isEmpty())
            formula = line.FieldByName(QLatin1StringView(own)).AsString().trimmed();
        const QString digit = TblFuk.FieldByName(QLatin1StringView(digitField)).AsString().left(1);
        int factorNumber = 0;
        return EvalFukFormula(key, line, formula, digit, source, factorNumber);
    };
    // A formula's figure is brought to the decimals its field keeps by the cover's price
    // rounding; one the line does not hold refuses before anything is written, naming the field
    // and the line.
    const QString place = LinePlace(line);
    const Fixed price
        = BringComputed(line.FieldByName(QStringLiteral("fMTan")),
                        evaluate("fSiki1", "fMaru1", "fMTan"), cover.priceRounding, place);
    const Fixed cost
        = BringComputed(line.FieldByName(QStringLiteral("fMGen")),
                        evaluate("fSiki2", "fMaru2", "fMGen"), cover.priceRounding, place);
    put(line.FieldByName(QStringLiteral("fSouTan")),
        ApplyRate(cover.taxRounding, settings.tanSyo, cover.taxRate, price));
    put(line.FieldByName(QStringLiteral("fMTan")), price);
    put(line.FieldByName(QStringLiteral("fMGen")), cost);
    return true;
}

// ---- The full recalculation ----------------------------------------------------------------

void TFrmDbm::RecalcLevel(const QString &key, int level, int taxMode, int compositeOption)
{
    EngineOp op(engineDepth_, &TblMei);
    TableUse ken(TblKen, op.outermost(), false);
    TableUse mei(TblMei, op.outermost());
    TableUse mei4(TblMei4, op.outermost(), true, QStringLiteral("MeiIX4"));
    TableUse rows(levelRows(), op.outermost(), true, std::nullopt);
    TableUse kbn(TblKbn, op.outermost());
    FullRecalc run;
    run.key = key;
    if (!readCover(key, run.cover))
        return;
    run.settings = readSettings();
    run.taxMode = taxMode;
    run.compositeOption = compositeOption;
    run.mendsTree = level == 0;
    TblKbn.SetRange({key}, {key});
    for (LineValues &line : readLines(key, std::nullopt))
        run.levels[line.level].push_back(std::move(line));

    recalcLevelFully(run, level);
    run.writePending(*this);
    if (run.mendsTree)
        detachUnreachedLevels(key, run.visited);

    bool coverChanged = false;
    if (level == 0) {
        const auto &fields = slotsOf(TblKen, CoverTotalFields);
        const TotalVector &sums = run.totals[0];
        TblKen.FindKey({key});
        TblKen.Edit();
        for (int i = 0; i < 26; ++i) {
            if (i != Nyukin || run.cover.paymentEntry == 0)
                putIfDifferent(*fields[i], sums[i]);
        }
        coverChanged = TblKen.Modified();
        postIfModified(TblKen);
    } else {
        // The level's change goes up to its ancestors and the cover as after any edit.
        coverChanged = sumLevel(key, level, run.cover);
    }
    op.commit();
    if (coverChanged && Host)
        Host->CoverChanged(key);
}

void TFrmDbm::recalcLevelFully(FullRecalc &run, int level)
{
    run.visited.insert(level);
    const QString &key = run.key;
    std::vector<LineValues> &lines = run.levels[level];

    // First pass: sub-levels into their level rows, then prices, amounts and factor products.
    bool formulaLines = false;
    bool hasSumLines = false;
    for (LineValues &line : lines) {
        formulaLines = formulaLines || line.kind == int(LineKind::Formula)
            || line.kind == int(LineKind::AutoFormula);
        hasSumLines = hasSumLines || isSumLine(line.kind);
        recalcLineFully(run, level, line);
    }

    // Formula lines read the lines above them from the tables; sum lines go over the fresh
    // amounts, tax lines before subtotals.
    if (formulaLines) {
        run.writePending(*this);
        RecalcLevelLines(key, level, 0, FormulaLines::FullRecalc);
        lines = readLines(key, level);
    }
    if (hasSumLines)
        recalcSumLines(key, level, lines, run.cover);

    // Second pass: the level's totals, summed as the everyday roll-up sums them.
    Fixed labourPrice;
    Fixed labourCost;
    const TotalVector sums = level == 0
        ? engine::sumLinesInto(TblKen, CoverTotalFields, 0, lines, labourPrice, labourCost)
        : engine::sumLinesInto(TblKbn, LevelTotalFields, level, lines, labourPrice, labourCost);
    if (level == 0) {
        run.totals[0] = sums;
        return;
    }
    if (!TblKbn.FindKey({key, level}))
        return;
    const auto &fields = slotsOf(TblKbn, LevelTotalFields);
    TblKbn.Edit();
    for (int i = 0; i < 26; ++i)
        putIfDifferent(*fields[i], sums[i]);
    postIfModified(TblKbn);
    run.totals[level] = sums;
}

// A level that a level row of the parent reaches is in use under that parent, as entering
// the row makes it; a level row whose level has no record gets one, so that its level's
// totals reach it and the lines typed there carry up.
void TFrmDbm::attachReachedLevel(const QString &key, int level, int parent)
{
    if (!TblKbn.FindKey({key, level})) {
        TblKbn.Append();
        TblKbn.FieldByName(QStringLiteral("fMisNo")).SetAsString(key);
        TblKbn.FieldByName(QStringLiteral("fKouNo")).SetAsInteger(level);
    } else if (TblKbn.FieldByName(QStringLiteral("fFLG")).AsInteger() != 0
               && TblKbn.FieldByName(QStringLiteral("fOKouNo")).AsInteger() == parent) {
        return;
    } else {
        TblKbn.Edit();
    }
    TblKbn.FieldByName(QStringLiteral("fFLG")).SetAsInteger(1);
    TblKbn.FieldByName(QStringLiteral("fOKouNo")).SetAsInteger(parent);
    TblKbn.Post();
}

// A level in use that no level row reaches (its row gone, or under such a level) adds to no
// total, is shown nowhere and would be checked against a row it lacks: it goes out of use as
// when its row's code is given up, the top of each such branch detached (parent 1000), the
// levels below keeping their parent. Its lines stay.
void TFrmDbm::detachUnreachedLevels(const QString &key, const std::set<int> &reached)
{
    Field &number = TblKbn.FieldByName(QStringLiteral("fKouNo"));
    Field &inUse = TblKbn.FieldByName(QStringLiteral("fFLG"));
    Field &parent = TblKbn.FieldByName(QStringLiteral("fOKouNo"));
    std::set<int> unreached;
    for (TblKbn.First(); !TblKbn.Eof(); TblKbn.Next()) {
        if (!reached.count(number.AsInteger()))
            unreached.insert(number.AsInteger());
    }
    for (int level : unreached) {
        if (!TblKbn.FindKey({key, level}) || inUse.AsInteger() == 0)
            continue;
        const int above = parent.AsInteger();
        TblKbn.Edit();
        inUse.SetAsInteger(0);
        if (above == level || !unreached.count(above))
            parent.SetAsInteger(1000);
        TblKbn.Post();
    }
}

void TFrmDbm::recalcLineFully(FullRecalc &run, int level, LineValues &line)
{
    const QString &key = run.key;
    const bool levelRow = isLevelRowCode(line.code);
    if (levelRow && !run.visited.count(line.code)) {
        if (run.mendsTree)
            attachReachedLevel(key, line.code, level);
        recalcLevelFully(run, line.code);
    }
    if (levelRow) {
        // A level without a record (or one still being summed, in a damaged tree) leaves
        // its row alone.
        auto sub = run.totals.find(line.code);
        if (sub == run.totals.end())
            return;
        const LineFigures before = figuresOf(line);
        LineFigures after = before;
        try {
            FullRecalc::levelRowFigures(after, line, sub->second, run.cover, run.settings);
        } catch (const SumOverflow &e) {
            // The total the row carries in the slot's field, named with the row.
            findLine(TblMei, key, level, line.row);
            RefuseTotalOverflow(TblMei.FieldByName(LevelRowFields[size_t(e.slot)]),
                                LinePlace(level, line.row));
        }
        if (after == before)
            return;
        run.pending[{level, line.row}] = {before, after, false};
        takeFigures(line, after);
        return;
    }
    if (!isItemOrSpecialCode(line.code))
        return;
    const bool formula
        = line.kind == int(LineKind::Formula) || line.kind == int(LineKind::AutoFormula);
    const bool priced = line.kind == int(LineKind::Normal) || line.kind == int(LineKind::Composite)
        || (run.pasted && formula);
    if (priced && line.kind == int(LineKind::Composite) && run.compositeOption > 0) {
        findLine(TblMei, key, level, line.row);
        TblMei.Edit();
        if (recalcCompositeLine(key, TblMei, run.compositeOption - 1, run.cover, run.settings))
            TblMei.Post();
        else
            TblMei.Cancel();
        const LineValues fresh = readLine(fieldsOf(TblMei));
        line.mTan = fresh.mTan;
        line.mGen = fresh.mGen;
        line.souTan = fresh.souTan;
        line.souTanNull = fresh.souTanNull;
    }
    const LineFigures before = figuresOf(line);
    LineFigures after = before;
    // A line whose figures the fields do not take refuses the whole run, naming the line.
    static const struct {
        const FieldDomain *price, *cost, *listPrice, *amount;
    } rules = {&FieldRuleOf(fieldrule::Lines, "fMTan"), &FieldRuleOf(fieldrule::Lines, "fMGen"),
               &FieldRuleOf(fieldrule::Lines, "fTeiTan"), &FieldRuleOf(fieldrule::Lines, "fKin")};
    const QString place = LinePlace(level, line.row);
    ComputedAt(rules.amount, place, [&] {
        if (priced) {
            if (run.pasted)
                FullRecalc::pastedPrices(after, run.taxMode, run.cover, run.settings);
            else
                FullRecalc::pricesForTaxMode(after, run.taxMode, run.cover, run.settings);
            // A price taken back from its tax-included price keeps its field's decimals, by
            // the tax rounding, before the amounts follow from it.
            after.mTan = BringComputed(rules.price, after.mTan, run.cover.taxRounding, place);
            FullRecalc::itemAmounts(after, line, run.cover, run.settings, run.pasted);
            FullRecalc::factorProducts(after, line);
        } else if (line.kind == int(LineKind::PriceText)) {
            FullRecalc::priceTextFigures(after, line, run.cover, run.settings);
        }
    });
    if (after == before && !line.souTanNull && !line.souKinNull)
        return;
    CheckComputed(rules.price, after.mTan, place);
    CheckComputed(rules.cost, after.mGen, place);
    CheckComputed(rules.listPrice, after.teiTan, place);
    CheckComputed(rules.amount, after.amount[0], place);
    run.pending[{level, line.row}] = {before, after, true};
    takeFigures(line, after);
}

void TFrmDbm::recalcPastedLines(const QString &key, int level, int firstRow, int count,
                                const std::vector<int> &madeLevels)
{
    FullRecalc run;
    run.key = key;
    if (!readCover(key, run.cover))
        return;
    run.taxMode = intOf(TblKen.FieldByName(QStringLiteral("fZSyori")));
    run.settings = readSettings();
    run.pasted = true;
    for (int made : madeLevels)
        run.levels[made] = readLines(key, made);
    run.visited.insert(level);
    for (LineValues &line : readLines(key, level)) {
        if (line.row >= firstRow && line.row < firstRow + count)
            recalcLineFully(run, level, line);
    }
    run.writePending(*this);
}

// ---- Price-text lines of a file ------------------------------------------------------------

std::vector<TFrmDbm::MendedFigure> TFrmDbm::MendPriceTextLines(const QString &key,
                                                               const std::set<int> &levels)
{
    if (levels.empty())
        return {};
    EngineOp op(engineDepth_, &TblMei);
    TableUse ken(TblKen, op.outermost(), false);
    TableUse mei(TblMei, op.outermost());
    TableUse rows(levelRows(), op.outermost(), true, std::nullopt);
    TableUse sums(TblMei4, op.outermost(), true, QStringLiteral("MeiIX4"));
    TableUse kbn(TblKbn, op.outermost());
    CoverRules cover;
    if (!readCover(key, cover))
        return {};
    const EngineSettings settings = readSettings();
    const LineFields &f = fieldsOf(TblMei);
    std::vector<MendedFigure> changes;
    TblKbn.SetRange({key}, {key});
    try {
        for (int level : levels) {
            // Every figure first, then the writes: a line the engine cannot read writes nothing.
            struct Mended {
                int row;
                LineFigures before, after;
            };
            std::vector<Mended> mended;
            for (const LineValues &line : readLines(key, level)) {
                if (line.kind != int(LineKind::PriceText) || !isItemOrSpecialCode(line.code))
                    continue;
                const LineFigures before = figuresOf(line);
                LineFigures after = before;
                FullRecalc::priceTextFigures(after, line, cover, settings);
                if (after != before)
                    mended.push_back({line.row, before, after});
            }
            for (const Mended &m : mended) {
                findLine(TblMei, key, level, m.row);
                TblMei.Edit();
                writeFigures(f, m.before, m.after, false);
                postIfModified(TblMei);
                const auto told = [&](const Field *field, Fixed before, Fixed after) {
                    if (before != after)
                        changes.push_back({level, m.row, field->FieldName(), before, after});
                };
                told(f.MTan, m.before.mTan, m.after.mTan);
                told(f.MGen, m.before.mGen, m.after.mGen);
                told(f.TeiTan, m.before.teiTan, m.after.teiTan);
                told(f.SouTan, m.before.souTan, m.after.souTan);
                for (int i = 0; i < AmountFieldCount; ++i)
                    told(f.Amount[i], m.before.amount[i], m.after.amount[i]);
                told(f.SouKin, m.before.souKin, m.after.souKin);
                told(f.TeiKin, m.before.teiKin, m.after.teiKin);
            }
            // The sum lines leave price-text lines out already; the level's totals and those
            // above it move by what the lines gave up.
            if (!mended.empty())
                sumLevel(key, level, cover);
        }
    } catch (const NumberError &) {
        // An estimate whose figures the engine cannot read keeps them as read: the opening
        // goes on, and the operation's writes are rolled back.
        return {};
    }
    op.commit();
    return changes;
}
