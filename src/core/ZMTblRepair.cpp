// Repairs of estimates read from files of earlier formats, which lack the labour-factor
// products and totals or leave number fields null.

#include "core/ZMTblEngine.h"

using namespace engine;

// Returns before any level is computed when the estimate has no cover record. The visited set
// starts empty here and is shared by the whole recursion, so that a level met a second time is not
// computed again and a loop of levels comes to an end.
void TFrmDbm::RecalcAfterLoad(const QString &key, int level)
{
    EngineOp op(engineDepth_, &TblMei);
    TableUse ken(TblKen, op.outermost(), false);
    TableUse mei(TblMei, op.outermost());
    TableUse kbn(TblKbn, op.outermost());
    if (!TblKen.FindKey({key}))
        return;
    std::set<int> visited;
    recalcAfterLoad(key, level, visited);
    op.commit();
}

// Sub-levels first, so that each level row reads the finished totals of its level.
void TFrmDbm::recalcAfterLoad(const QString &key, int level, std::set<int> &visited)
{
    // Marked before the lines are read, so that a row leading back to this level finds it visited.
    visited.insert(level);
    const LineFields &f = fieldsOf(TblMei);
    std::vector<LineValues> lines = readLines(key, level);
    Field &factorTotal1 = TblKbn.FieldByName(QStringLiteral("fTKakeF1"));
    Field &factorTotal2 = TblKbn.FieldByName(QStringLiteral("fTKakeF2"));
    for (LineValues &line : lines) {
        if (!isLevelRowCode(line.code))
            continue;
        if (!visited.count(line.code))
            recalcAfterLoad(key, line.code, visited);
        // Looked up after the recursion, which moves TblKbn; factorTotal1 and factorTotal2 then
        // read from the sub-level's record.
        if (!TblKbn.FindKey({key, line.code}))
            continue;
        // A level row's products are its quantities times the factor totals of its level: quantity
        // 2 and a total of 3.5 give 7. They are kept in the line as well, because the sums below
        // read them from there.
        line.mKake[4] = textNum(line.mSu) * realNum(factorTotal1);
        line.mKake[5] = textNum(line.gSu) * realNum(factorTotal2);
        findLine(TblMei, key, level, line.row);
        TblMei.Edit();
        put(*f.MKake[4], line.mKake[4]);
        put(*f.MKake[5], line.mKake[5]);
        put(*f.BuKin, line.mKake[4]);
        put(*f.BuGen, line.mKake[5]);
        TblMei.Post();
    }

    Fixed estimateSum;
    Fixed costSum;
    for (const LineValues &line : lines) {
        if (!line.counted())
            continue;
        if (isLevelRowCode(line.code)) {
            estimateSum += line.mKake[4];
            costSum += line.mKake[5];
        } else {
            // On other lines the product is formed for the sum only; UpgradeBuKin is what writes
            // it into them.
            estimateSum += textNum(line.mSu) * line.kake;
            costSum += textNum(line.gSu) * line.kake;
        }
    }
    // Level 0 has its totals on the cover, another level in its TblKbn record. That record is
    // looked up again because the loop above left the table on a sub-level.
    if (level == 0) {
        if (!TblKen.FindKey({key}))
            return;
        TblKen.Edit();
        put(TblKen.FieldByName(QStringLiteral("fBuKin2")), estimateSum);
        put(TblKen.FieldByName(QStringLiteral("fBuGen2")), costSum);
        TblKen.Post();
    } else if (TblKbn.FindKey({key, level})) {
        TblKbn.Edit();
        put(factorTotal1, estimateSum);
        put(factorTotal2, costSum);
        TblKbn.Post();
    }
}

void TFrmDbm::UpgradeBuKin(const QString &key)
{
    EngineOp op(engineDepth_, &TblMei);
    TableUse mei(TblMei, op.outermost());
    const LineFields &f = fieldsOf(TblMei);
    for (const LineValues &line : readLines(key, std::nullopt)) {
        Fixed estimate;
        Fixed cost;
        // Kinds that fail this test keep the two zero values, which replace whatever the fields
        // held.
        if (line.kind < int(LineKind::Tax) || line.kind == int(LineKind::PriceText)) {
            if (isLevelRowCode(line.code)) {
                // Level rows take the products that recalcAfterLoad stores in them, so those have
                // to be in place before this runs. Another line gets quantity times factor: 3
                // times 0.25 gives 0.75.
                estimate = line.mKake[4];
                cost = line.mKake[5];
            } else {
                estimate = textNum(line.mSu) * line.kake;
                cost = textNum(line.gSu) * line.kake;
            }
        }
        findLine(TblMei, key, line.level, line.row);
        TblMei.Edit();
        putIfDifferent(*f.BuKin, estimate);
        putIfDifferent(*f.BuGen, cost);
        postIfModified(TblMei);
    }
    op.commit();
}

void TFrmDbm::UpgradeNullFields(const QString &key)
{
    EngineOp op(engineDepth_, &TblMei);
    TableUse ken(TblKen, op.outermost(), false);
    TableUse kbn(TblKbn, op.outermost());
    if (!TblKen.FindKey({key}))
        return;
    auto zeroNulls = [](Table &table) {
        table.Edit();
        zeroNullNumbers(table);
        postIfModified(table);
    };
    zeroNulls(TblKen);
    // Limits the walk to the level records of this estimate.
    TblKbn.SetRange({key}, {key});
    for (TblKbn.First(); !TblKbn.Eof(); TblKbn.Next())
        zeroNulls(TblKbn);
    op.commit();
}

void TFrmDbm::UpgradeSubtotalBuKin(const QString &key)
{
    EngineOp op(engineDepth_, &TblMei);
    TableUse mei(TblMei, op.outermost());
    TableUse kbn(TblKbn, op.outermost());
    std::vector<int> levels;
    Field &kouNo = TblKbn.FieldByName(QStringLiteral("fKouNo"));
    TblKbn.SetRange({key}, {key});
    for (TblKbn.First(); !TblKbn.Eof(); TblKbn.Next())
        levels.push_back(kouNo.AsInteger());
    // An estimate without a record for level 0 is left as it is.
    if (std::find(levels.begin(), levels.end(), 0) == levels.end())
        return;

    const LineFields &f = fieldsOf(TblMei);
    for (int level : levels) {
        const std::vector<LineValues> lines = readLines(key, level);
        for (const LineValues &subtotal : lines) {
            if (subtotal.kind != int(LineKind::Subtotal))
                continue;
            // The range as the engine sums it when the subtotal is recomputed.
            const auto sums
                = subtotalSums(lines, subtotal.row, wholeNum(subtotal.mSu), wholeNum(subtotal.gSu));
            findLine(TblMei, key, level, subtotal.row);
            TblMei.Edit();
            // Of the sums only the last two, the labour-factor products, are stored; the amounts
            // of the subtotal stay untouched.
            putIfDifferent(*f.BuKin, sums[AmountFieldCount + 2]);
            putIfDifferent(*f.BuGen, sums[AmountFieldCount + 3]);
            postIfModified(TblMei);
        }
    }
    op.commit();
}

void TFrmDbm::UpgradeParentKake(const QString &key)
{
    EngineOp op(engineDepth_, &TblMei);
    TableUse rows(levelRows(), op.outermost(), true, std::nullopt);
    TableUse kbn(TblKbn, op.outermost());
    std::vector<std::pair<int, Fixed>> factors;
    Field &kouNo = TblKbn.FieldByName(QStringLiteral("fKouNo"));
    Field &factorTotal = TblKbn.FieldByName(QStringLiteral("fTKakeF1"));
    TblKbn.SetRange({key}, {key});
    // The totals are collected first, then carried into the fKake field of the level rows, where
    // propagateToParent also puts this total.
    for (TblKbn.First(); !TblKbn.Eof(); TblKbn.Next())
        factors.emplace_back(kouNo.AsInteger(), realNum(factorTotal));
    Field &factor = levelRows().FieldByName(QStringLiteral("fKake"));
    for (const auto &[level, total] : factors) {
        // A level that has no row in the estimate has nowhere to put its factor and is passed
        // over.
        if (!findLevelRow(key, level))
            continue;
        levelRows().Edit();
        putIfDifferent(factor, total);
        postIfModified(levelRows());
    }
    op.commit();
}
