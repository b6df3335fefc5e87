// Subtotal and tax lines: their sums over a row range of their level, and the ranges kept
// right while rows are inserted, deleted and copied.

#include "core/ZMTblEngine.h"
#include "core/myLib50.h"

#include <algorithm>

using namespace engine;

namespace {

// The lines a sum line covers: from the first line at or after the first row of its range,
// in row order, while the row is not above the last row and is not the sum line's own row.
// A range whose first row has no line (row 0, or a row deleted) covers the lines within it,
// as a change of one of them counts in the sum line (adjustParentSumLines).
template<class Visit>
void walkRange(const std::vector<LineValues> &lines, int ownRow, int firstRow, int lastRow,
               Visit visit)
{
    // The lines must be in row order, since the walk starts at the first match and stops at the
    // first line that fails. With rows 1 to 5 and a range of 2 to 4, a sum line on row 5 covers 2,
    // 3 and 4; one standing on row 3 covers row 2 only, as the walk ends at its own row instead of
    // stepping over it.
    auto it = std::find_if(lines.begin(), lines.end(),
                           [&](const LineValues &l) { return l.row >= firstRow; });
    for (; it != lines.end() && it->row <= lastRow && it->row != ownRow; ++it)
        visit(*it);
}

} // namespace

// Tax lines count in a subtotal (their amount is in fKin); price-text lines count for the
// labour-factor products only.
std::array<Fixed, SubtotalColumns> engine::subtotalSums(const std::vector<LineValues> &lines,
                                                        int ownRow, int firstRow, int lastRow)
{
    // The amounts come first, then fSouKin, fTeiKin, fBuKin and fBuGen. subtotalFields lists the
    // fields in the same order, and the two must change together.
    std::array<Fixed, SubtotalColumns> sums {};
    walkRange(lines, ownRow, firstRow, lastRow, [&](const LineValues &l) {
        // Subtotals inside the range are left out, so that the lines they already sum do not count
        // twice.
        if (l.kind < int(LineKind::Subtotal)) {
            for (int i = 0; i < AmountFieldCount; ++i)
                sums[i] += l.amountAt(i);
            sums[AmountFieldCount] += l.souKin;
            sums[AmountFieldCount + 1] += l.teiKin;
        }
        if (l.counted()) {
            sums[AmountFieldCount + 2] += l.buKin;
            sums[AmountFieldCount + 3] += l.buGen;
        }
    });
    return sums;
}

Fixed engine::taxBase(const std::vector<LineValues> &lines, int ownRow, int firstRow, int lastRow)
{
    Fixed base;
    walkRange(lines, ownRow, firstRow, lastRow, [&](const LineValues &l) {
        // Tax lines and subtotals are not part of the base, so tax is not charged on tax.
        if (l.kind < int(LineKind::Tax))
            base += textNum(l.kin);
    });
    return base;
}

namespace {

std::array<Field *, SubtotalColumns> subtotalFields(DataSet &target)
{
    std::array<Field *, SubtotalColumns> out {};
    for (int i = 0; i < AmountFieldCount; ++i)
        out[i] = &target.FieldByName(LineAmountFields[i]);
    out[AmountFieldCount] = &target.FieldByName(QStringLiteral("fSouKin"));
    out[AmountFieldCount + 1] = &target.FieldByName(QStringLiteral("fTeiKin"));
    out[AmountFieldCount + 2] = &target.FieldByName(QStringLiteral("fBuKin"));
    out[AmountFieldCount + 3] = &target.FieldByName(QStringLiteral("fBuGen"));
    return out;
}

// The sum lines of a level as read.
std::vector<const LineValues *> sumLinesOf(const std::vector<LineValues> &lines)
{
    // The pointers lead into the caller's vector, which has to outlive them and must not grow or
    // shrink meanwhile.
    std::vector<const LineValues *> out;
    for (const LineValues &line : lines) {
        if (isSumLine(line.kind))
            out.push_back(&line);
    }
    return out;
}

} // namespace

// Fills the fields of the record the caller is editing; it neither opens the edit nor posts it.
// The lines are read from the table, so the sums reflect what is stored there.
void TFrmDbm::CalcSubtotalLine(const QString &key, int level, int ownRow, int firstRow, int lastRow,
                               DataSet &target)
{
    const auto sums = subtotalSums(readLines(key, level), ownRow, firstRow, lastRow);
    const auto fields = subtotalFields(target);
    for (int i = 0; i < SubtotalColumns; ++i)
        put(*fields[i], sums[i]);
}

// Puts the base into fMasTan and the tax on it into fKin, with the rate and rounding of the cover.
// As in CalcSubtotalLine, editing and posting the target is up to the caller.
void TFrmDbm::CalcTaxLine(const QString &key, int level, int ownRow, int firstRow, int lastRow,
                          DataSet &target)
{
    EngineOp op(engineDepth_, nullptr);
    TableUse ken(TblKen, op.outermost(), false);
    CoverRules cover;
    readCover(key, cover);
    const Fixed base = taxBase(readLines(key, level), ownRow, firstRow, lastRow);
    put(target.FieldByName(QStringLiteral("fMasTan")), base);
    put(target.FieldByName(QStringLiteral("fKin")), taxOf(base, cover.taxRate, cover.taxRounding));
}

void TFrmDbm::RecalcSumLines(const QString &key, int level)
{
    EngineOp op(engineDepth_, &TblMei);
    TableUse ken(TblKen, op.outermost(), false);
    TableUse mei(TblMei, op.outermost());
    CoverRules cover;
    readCover(key, cover);
    std::vector<LineValues> &lines = readLevelSums(key, level);
    recalcSumLines(key, level, lines, cover);
    op.commit();
}

// Brings the stored sum lines and their copies in `lines` up to date together, so that a caller
// can sum the level from `lines` without reading it again, as RecalcChangedLevel does. The vector
// has to hold the whole level in row order.
void TFrmDbm::recalcSumLines(const QString &key, int level, std::vector<LineValues> &lines,
                             const CoverRules &cover)
{
    const LineFields &f = fieldsOf(TblMei);
    // All tax lines first, so that every subtotal sees the fresh tax amounts.
    for (LineValues &line : lines) {
        if (line.kind != int(LineKind::Tax))
            continue;
        // On a sum line the two quantity fields hold the first and last row of its range.
        const Fixed base = taxBase(lines, line.row, wholeNum(line.mSu), wholeNum(line.gSu));
        const Fixed tax = taxOf(base, cover.taxRate, cover.taxRounding);
        if (base != line.masTan || tax != textNum(line.kin)) {
            findLine(TblMei, key, level, line.row);
            TblMei.Edit();
            putIfDifferent(*f.MasTan, base);
            putIfDifferent(*f.Amount[0], tax);
            postIfModified(TblMei);
            // Read back from the field, so that the copy carries the text as stored.
            line.setKin(f.Amount[0]->AsString());
            line.masTan = base;
        }
    }
    const auto fields = subtotalFields(TblMei);
    for (LineValues &line : lines) {
        if (line.kind != int(LineKind::Subtotal))
            continue;
        const auto sums = subtotalSums(lines, line.row, wholeNum(line.mSu), wholeNum(line.gSu));
        bool same = line.souKin == sums[AmountFieldCount]
            && line.teiKin == sums[AmountFieldCount + 1] && line.buKin == sums[AmountFieldCount + 2]
            && line.buGen == sums[AmountFieldCount + 3];
        // Stops at the first amount that differs; a subtotal that agrees everywhere is not edited.
        for (int i = 0; same && i < AmountFieldCount; ++i)
            same = line.amountAt(i) == sums[i];
        if (same)
            continue;
        findLine(TblMei, key, level, line.row);
        TblMei.Edit();
        for (int i = 0; i < SubtotalColumns; ++i)
            putIfDifferent(*fields[i], sums[i]);
        postIfModified(TblMei);
        // The first amount is kept as text through setKin, which is why the loop below starts at
        // 1.
        line.setKin(f.Amount[0]->AsString());
        for (int i = 1; i < AmountFieldCount; ++i)
            line.amount[i] = sums[i];
        line.souKin = sums[AmountFieldCount];
        line.teiKin = sums[AmountFieldCount + 1];
        line.buKin = sums[AmountFieldCount + 2];
        line.buGen = sums[AmountFieldCount + 3];
    }
}

void TFrmDbm::ShiftSumRanges(const QString &key, int level, int row, int count)
{
    EngineOp op(engineDepth_, &TblMei);
    TableUse mei(TblMei, op.outermost());
    const LineFields &f = fieldsOf(TblMei);
    const std::vector<LineValues> lines = readLines(key, level);
    for (const LineValues *s : sumLinesOf(lines)) {
        const int first = wholeNum(s->mSu);
        const int last = wholeNum(s->gSu);
        // A sum line standing directly below its range also takes in rows inserted
        // directly above it.
        const int end = s->row == last + 1 ? last + 1 : last;
        // A range that ends above the insertion is not affected. For a range of 2 to 5 with its
        // sum line on row 6, two rows inserted at row 6 give 2 to 7, at row 2 also 2 to 7, and at
        // row 1 they give 4 to 7.
        if (end < row)
            continue;
        findLine(TblMei, key, level, s->row);
        TblMei.Edit();
        if (row < first)
            put(*f.MSu, Fixed::fromInt(first + count));
        put(*f.GSu, Fixed::fromInt(last + count));
        TblMei.Post();
    }
    op.commit();
}

// Leaves the range itself alone and collects the change in fields 1 and 2 of MKake until
// ApplySumRangeDeltas adds it. Rows are compared with the unchanged range, so several deletions
// must be given in the numbering the range was stored with. For a range of 3 to 6, deleting rows 1
// and 4 collects -1 and -2, which later gives 2 to 4.
void TFrmDbm::RenumberAfterDelete(const QString &key, int level, int row)
{
    EngineOp op(engineDepth_, &TblMei);
    TableUse mei(TblMei, op.outermost());
    const LineFields &f = fieldsOf(TblMei);
    const std::vector<LineValues> lines = readLines(key, level);
    for (const LineValues *s : sumLinesOf(lines)) {
        if (s->row == row || wholeNum(s->gSu) < row)
            continue;
        findLine(TblMei, key, level, s->row);
        TblMei.Edit();
        // When the first row itself goes, the start stays, as the next line moves into its place.
        // A range of 3 to 3 then becomes 3 to 2, which walkRange finds empty.
        if (row < wholeNum(s->mSu))
            put(*f.MKake[1], realNum(*f.MKake[1]) - Fixed::fromInt(1));
        put(*f.MKake[2], realNum(*f.MKake[2]) - Fixed::fromInt(1));
        TblMei.Post();
    }
    op.commit();
}

void TFrmDbm::ApplySumRangeDeltas(const QString &key, int level)
{
    EngineOp op(engineDepth_, &TblMei);
    TableUse mei(TblMei, op.outermost());
    const LineFields &f = fieldsOf(TblMei);
    const std::vector<LineValues> lines = readLines(key, level);
    for (const LineValues *s : sumLinesOf(lines)) {
        const Fixed firstChange = s->mKake[1];
        const Fixed lastChange = s->mKake[2];
        if (firstChange.isZero() && lastChange.isZero())
            continue;
        findLine(TblMei, key, level, s->row);
        TblMei.Edit();
        // A bound is held at 0 or above. The collected changes are cleared in the same edit, so
        // that a second call does not apply them again.
        put(*f.MSu, std::max(Fixed(), Fixed::fromInt(wholeNum(s->mSu)) + firstChange));
        put(*f.GSu, std::max(Fixed(), Fixed::fromInt(wholeNum(s->gSu)) + lastChange));
        put(*f.MKake[1], Fixed());
        put(*f.MKake[2], Fixed());
        TblMei.Post();
    }
    op.commit();
}

void TFrmDbm::RebaseWorkSumRanges(const QString &clipboardKey, int clipboardLevel)
{
    EngineOp op(engineDepth_, &TblMei);
    TableUse wmei(TblWMei, op.outermost());
    const LineFields &f = fieldsOf(TblWMei);
    TblWMei.SetRange({clipboardKey, clipboardLevel}, {clipboardKey, clipboardLevel});
    int position = 0;
    for (TblWMei.First(); !TblWMei.Eof(); TblWMei.Next()) {
        ++position;
        if (!isSumLine(f.GyoKu->AsInteger()))
            continue;
        const int shift = position - f.GyoNo->AsInteger();
        int first = wholeNum(*f.MSu) + shift;
        int last = wholeNum(*f.GSu) + shift;
        // A start above the copied lines is raised to 1: with the shift of -4, a range of 2 to 7
        // becomes 1 to 3. A bound of exactly 0 stays, and walkRange then begins at the first line.
        if (first < 0)
            first = 1;
        if (last < 0)
            last = 1;
        if (last < first)
            last = first;
        TblWMei.Edit();
        put(*f.MSu, Fixed::fromInt(first));
        put(*f.GSu, Fixed::fromInt(last));
        TblWMei.Post();
    }
    TblWMei.CancelRange();
    op.commit();
}
