// Deleting lines with the levels they stand for, copying them to the clipboard tables and
// pasting them back with fresh level numbers.

#include "core/ZMTblEngine.h"

using namespace engine;

namespace {

// The paste ran out of level numbers; it is undone as a whole.
struct LevelLimitReached { };

const QString LevelLimitMessage = QStringLiteral("工事項目が９９９を超えています。");

// Moves the source's current record to the destination by field position.
void moveOne(BatchMove &move, DataSet &source, Table &destination)
{
    Table *const previous = move.Destination;
    move.Source = &source;
    move.Destination = &destination;
    move.RecordCount = 1;
    try {
        move.Execute();
    } catch (...) {
        move.Destination = previous;
        throw;
    }
    move.Destination = previous;
}

} // namespace

// ---- A branch of the level tree -----------------------------------------------------------

// A level's lines with the levels below them (each level before the line that stands for
// it), then the level's record: visit gets TblMei or TblKbn standing on each.
void TFrmDbm::walkLevelTree(const QString &key, int level, std::set<int> &visited,
                            const std::function<void(Table &)> &visit)
{
    if (!visited.insert(level).second)
        return;
    for (const LineValues &line : readLines(key, level)) {
        if (isLevelRowCode(line.code))
            walkLevelTree(key, line.code, visited, visit);
        if (findLine(TblMei, key, level, line.row))
            visit(TblMei);
    }
    if (TblKbn.FindKey({key, level}))
        visit(TblKbn);
}

// ---- Deleting ------------------------------------------------------------------------------

void TFrmDbm::DeleteLine(const QString &key, int level, int row)
{
    EngineOp op(engineDepth_, &TblMei);
    TableUse ken(TblKen, op.outermost(), false);
    TableUse mei(TblMei, op.outermost());
    TableUse kbn(TblKbn, op.outermost());
    if (!TblKen.FindKey({key}) || !findLine(TblMei, key, level, row))
        return;
    const int code = lineCode(TblMei.FieldByName(QStringLiteral("fHinCD")).AsString());
    TblMei.Delete();
    if (isLevelRowCode(code)) {
        std::set<int> visited {level};
        walkLevelTree(key, code, visited, [](Table &rows) { rows.Delete(); });
    }
    RenumberAfterDelete(key, level, row);
    op.commit();
}

// ---- Copying -------------------------------------------------------------------------------

void TFrmDbm::CopyLinesToWork(const QString &key, int level, int row)
{
    EngineOp op(engineDepth_, &TblMei);
    TableUse ken(TblKen, op.outermost(), false);
    TableUse mei(TblMei, op.outermost());
    TableUse kbn(TblKbn, op.outermost());
    if (!TblKen.FindKey({key}) || !findLine(TblMei, key, level, row))
        return;
    moveOne(BMove1, TblMei, TblWMei);
    const int code = lineCode(TblMei.FieldByName(QStringLiteral("fHinCD")).AsString());
    if (isLevelRowCode(code)) {
        std::set<int> visited {level};
        walkLevelTree(key, code, visited, [this](Table &rows) {
            moveOne(BMove1, rows, &rows == &TblMei ? TblWMei : TblWKbn);
        });
    }
    op.commit();
}

// ---- Pasting -------------------------------------------------------------------------------

bool TFrmDbm::PasteFromWork(const QString &key, int level, int row)
{
    try {
        EngineOp op(engineDepth_, &TblMei);
        TableUse ken(TblKen, op.outermost(), false);
        TableUse mei(TblMei, op.outermost());
        TableUse kbn(TblKbn, op.outermost());
        TableUse wmei(TblWMei, op.outermost());
        TableUse wkbn(TblWKbn, op.outermost());

        // The estimate's levels besides the top one, and those the clipboard would add.
        Field &kouNo = TblKbn.FieldByName(QStringLiteral("fKouNo"));
        TblKbn.SetRange({key}, {key});
        TblKbn.First();
        const int levels = TblKbn.RecordCount() - (!TblKbn.Eof() && kouNo.AsInteger() == 0);
        if (levels + TblWKbn.RecordCount() > LastLevelCode)
            throw LevelLimitReached();
        if (TblWMei.IsEmpty())
            return true;

        // The clipboard's top level: the level its first line was copied from, found by
        // walking up from there through the copied level rows.
        TblWMei.First();
        const QString clipKey = TblWMei.FieldByName(QStringLiteral("fMisNo")).AsString();
        int top = TblWMei.FieldByName(QStringLiteral("fKouNo")).AsInteger();
        Field &clipParent = TblWKbn.FieldByName(QStringLiteral("fOKouNo"));
        std::set<int> walked;
        while (walked.insert(top).second && TblWKbn.FindKey({clipKey, top}))
            top = clipParent.AsInteger();
        TblWMei.SetRange({clipKey, top}, {clipKey, top});
        const int count = TblWMei.RecordCount();
        TblWMei.CancelRange();
        const std::vector<LineValues> lines = readLines(key, level);
        if (exceedsLineLimit(int(lines.size()), count)) {
            Warn(QString::fromUtf8(LineLimitMessage), false, true);
            return false;
        }

        ShiftSumRanges(key, level, row, count);
        // The rows from row on make room, the last first; the range keeps the table from
        // reading every row again after each move.
        const LineFields &f = fieldsOf(TblMei);
        TblMei.SetRange({key, level}, {key, level});
        for (auto it = lines.rbegin(); it != lines.rend() && it->row >= row; ++it) {
            TblMei.FindKey({key, level, it->row});
            TblMei.Edit();
            f.GyoNo->SetAsInteger(it->row + count);
            TblMei.Post();
        }
        std::set<int> pasted;
        std::vector<int> madeLevels;
        pasteLevelLines(key, level, row, clipKey, top, pasted, madeLevels);
        TblMei.CancelRange();
        // What follows from the pasted prices is this estimate's, whatever estimate (tax
        // rate, rounding) they come from.
        recalcPastedLines(key, level, row, count, madeLevels);

        RecalcChangedLevel(key, level, 0);
        op.commit();
        return true;
    } catch (const LevelLimitReached &) {
        // Everything pasted before the limit was rolled back with the operation.
        Warn(LevelLimitMessage, true, true);
        return false;
    }
}

void TFrmDbm::pasteLevelLines(const QString &key, int target, int firstRow, const QString &clipKey,
                              int clipLevel, std::set<int> &visited, std::vector<int> &madeLevels)
{
    if (!visited.insert(clipLevel).second)
        return;
    // The clipboard lines of the level, every field by position.
    std::vector<QVariantList> clipLines;
    TblWMei.SetRange({clipKey, clipLevel}, {clipKey, clipLevel});
    const int fieldCount = TblWMei.FieldCount();
    for (TblWMei.First(); !TblWMei.Eof(); TblWMei.Next()) {
        QVariantList values;
        for (int i = 0; i < fieldCount; ++i)
            values.append(TblWMei.Fields(i).Value());
        clipLines.push_back(values);
    }
    TblWMei.CancelRange();

    const LineFields &f = fieldsOf(TblMei);
    const LineFields &clip = fieldsOf(TblWMei);
    int row = firstRow;
    for (const QVariantList &values : clipLines) {
        TblMei.SetRange({key, target}, {key, target});
        TblMei.Append();
        for (int i = f.GyoNo->Index(); i < fieldCount; ++i)
            TblMei.Fields(i).SetValue(values[i]);
        f.MisNo->SetAsString(key);
        f.KouNo->SetAsInteger(target);
        f.GyoNo->SetAsInteger(row);
        const int kind = values[clip.GyoKu->Index()].toInt();
        if (kind == int(LineKind::Tax) || kind == int(LineKind::Subtotal)) {
            // The clipboard keeps the ranges of its top level as positions 1 to n.
            put(*f.MSu, Fixed::fromInt(wholeNum(*f.MSu) + firstRow - 1));
            put(*f.GSu, Fixed::fromInt(wholeNum(*f.GSu) + firstRow - 1));
        }
        TblMei.Post();

        const int code = lineCode(values[clip.HinCD->Index()].toString());
        if (isLevelRowCode(code)) {
            const int level = freeLevelNumber(key, code);
            if (level > LastLevelCode)
                throw LevelLimitReached();
            TblMei.Edit();
            f.HinCD->SetAsString(QString::number(level));
            f.SHin->SetAsInteger(level);
            TblMei.Post();

            const bool found = TblWKbn.FindKey({clipKey, code});
            TblKbn.Append();
            if (found) {
                for (int i = 4; i < TblKbn.FieldCount(); ++i)
                    TblKbn.Fields(i).SetValue(TblWKbn.Fields(i).Value());
            }
            TblKbn.FieldByName(QStringLiteral("fMisNo")).SetAsString(key);
            TblKbn.FieldByName(QStringLiteral("fKouNo")).SetAsInteger(level);
            TblKbn.FieldByName(QStringLiteral("fFLG")).SetAsInteger(1);
            TblKbn.FieldByName(QStringLiteral("fOKouNo")).SetAsInteger(target);
            TblKbn.Post();
            madeLevels.push_back(level);
            pasteLevelLines(key, level, 1, clipKey, code, visited, madeLevels);
        }
        ++row;
    }
}

int TFrmDbm::FreeLevelNumber(const QString &key, int wanted)
{
    EngineOp op(engineDepth_, nullptr);
    TableUse kbn(TblKbn, op.outermost());
    return freeLevelNumber(key, wanted);
}

int TFrmDbm::freeLevelNumber(const QString &key, int wanted)
{
    std::set<int> used;
    Field &kouNo = TblKbn.FieldByName(QStringLiteral("fKouNo"));
    TblKbn.SetRange({key}, {key});
    for (TblKbn.First(); !TblKbn.Eof(); TblKbn.Next())
        used.insert(kouNo.AsInteger());
    if (!used.count(wanted))
        return wanted;
    int free = 1;
    while (used.count(free))
        ++free;
    return free;
}

void TFrmDbm::RenumberLines(const QString &key, int level)
{
    EngineOp op(engineDepth_, &TblMei);
    TableUse mei(TblMei, op.outermost());
    const LineFields &f = fieldsOf(TblMei);
    const std::vector<LineValues> lines = readLines(key, level);
    TblMei.SetRange({key, level}, {key, level});
    int row = 0;
    for (const LineValues &line : lines) {
        ++row;
        if (line.row == row)
            continue;
        TblMei.FindKey({key, level, line.row});
        TblMei.Edit();
        f.GyoNo->SetAsInteger(row);
        TblMei.Post();
    }
    TblMei.CancelRange();
    op.commit();
}
