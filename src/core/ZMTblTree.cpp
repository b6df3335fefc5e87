// The level tree: its nodes for the estimate window, the in-use and print flags spread down
// a branch or cleared under an ancestor not in use, and the print order.

#include "core/ZMTblEngine.h"

#include <map>

using namespace engine;

namespace {

// The part of a level row that the flag walks need. A parent of 0 stands for the top level, so the
// top level's direct children and the top level itself both carry it.
struct LevelInfo {
    int parent = 0;
    int inUse = 0;
};

// Reads the key's levels in one pass into a map by level number. Callers walk the map while they
// move the table's cursor to edit rows, which a walk over the table itself would not survive.
std::map<int, LevelInfo> levelsOf(Table &levels, const QString &key)
{
    std::map<int, LevelInfo> out;
    Field &kouNo = levels.FieldByName(QStringLiteral("fKouNo"));
    Field &parent = levels.FieldByName(QStringLiteral("fOKouNo"));
    Field &inUse = levels.FieldByName(QStringLiteral("fFLG"));
    levels.SetRange({key}, {key});
    for (levels.First(); !levels.Eof(); levels.Next())
        out[kouNo.AsInteger()] = {parent.AsInteger(), inUse.AsInteger()};
    return out;
}

// True when the level or an ancestor below the top level is not in use.
bool ancestorUnflagged(const std::map<int, LevelInfo> &levels, int level, std::set<int> &visited)
{
    // Climbs from the level through its parents. A level without an entry, or one met before (a
    // loop in the parent links), ends the climb with false. With 5 under 4 under 3 and only 3 not
    // in use, a climb from 5 gives true at its third step.
    for (;;) {
        const auto it = levels.find(level);
        if (it == levels.end() || !visited.insert(level).second)
            return false;
        if (it->second.inUse == 0)
            return true;
        // Ends the climb just below the top level, whose own flag is therefore read only when the
        // climb starts there.
        if (it->second.parent == 0 || level == 0)
            return false;
        level = it->second.parent;
    }
}

constexpr int PrintFlagImage = 52;

} // namespace

// ---- Tree nodes ----------------------------------------------------------------------------

void TFrmDbm::FillLevelTree(const QString &key, LevelTreeNode &node, int level)
{
    EngineOp op(engineDepth_, nullptr);
    TableUse kbn(TblKbn, op.outermost());
    std::set<int> visited;
    // Adds to the node's children without clearing them, unlike RefillLevelTree. The level rows
    // are fetched once here and shared by the whole recursion.
    fillLevelTree(key, node, level, visited, levelRowsOf(key));
}

void TFrmDbm::RefillLevelTree(const QString &key, LevelTreeNode &node, int level)
{
    EngineOp op(engineDepth_, nullptr);
    TableUse ken(TblKen, op.outermost(), false);
    TableUse kbn(TblKbn, op.outermost());
    // Cleared before the lookup, so a key without a TblKen row leaves the node empty.
    node.children.clear();
    if (!TblKen.FindKey({key}))
        return;
    std::set<int> visited;
    fillLevelTree(key, node, level, visited, levelRowsOf(key));
}

// Makes a node for each row of the level, then descends into each node. A level that turns up
// twice gets a node both times but children only the first time, which also ends a loop in the
// rows.
void TFrmDbm::fillLevelTree(const QString &key, LevelTreeNode &node, int level,
                            std::set<int> &visited,
                            const std::map<int, std::vector<LevelRowLine>> &levelRows)
{
    if (!visited.insert(level).second)
        return;
    static const std::vector<LevelRowLine> none;
    const auto rows = levelRows.find(level);
    for (const LevelRowLine &line : rows == levelRows.end() ? none : rows->second) {
        LevelTreeNode child;
        child.level = line.code;
        // A short code is filled up with spaces and a longer one is kept whole. A null name adds
        // nothing, not even the separating space.
        child.text = line.hinCD.leftJustified(3, u' ');
        if (!line.meiNull)
            child.text += u' ' + line.mei;
        node.children.push_back(std::move(child));
    }
    Field &printFlag = TblKbn.FieldByName(QStringLiteral("fPrtFlg"));
    // A second pass, because the recursion works on references into node.children, which must be
    // complete by then.
    for (LevelTreeNode &child : node.children) {
        if (TblKbn.FindKey({key, child.level}) && printFlag.AsInteger() == 1) {
            child.imageIndex = PrintFlagImage;
            child.selectedIndex = PrintFlagImage;
        }
        fillLevelTree(key, child, child.level, visited, levelRows);
    }
}

// ---- Print order ---------------------------------------------------------------------------

void TFrmDbm::NumberPrtCD(const QString &key, int level, int &counter)
{
    EngineOp op(engineDepth_, &TblKbn);
    CursorKeeper keep(TblKbn);
    TableUse kbn(TblKbn, op.outermost());
    std::set<int> visited;
    // The counter comes in as the first number to give and goes back as the next free one.
    numberPrtCD(key, level, counter, visited);
    op.commit();
}

void TFrmDbm::OpenLevelsInPrintOrder(const QString &key, const QString &filter)
{
    if (!TblDrv.Active())
        TblDrv.Open();
    if (!TblMei.Active())
        TblMei.Open();
    // Only "0" renumbers fPrtCD for the whole key and sorts by KbnIX3. Other text, blank included,
    // leaves the numbers alone and sorts by KbnIX2.
    if (TblDrv.FieldByName(QStringLiteral("fJyun")).AsString().trimmed() == u"0") {
        if (!TblKbn.Active())
            TblKbn.Open();
        TblMei.CancelRange();
        int counter = 0;
        NumberPrtCD(key, 0, counter);
        TblKbn.Close();
        TblKbn.SetIndexName(QStringLiteral("KbnIX3"));
    } else {
        TblKbn.Close();
        TblKbn.SetIndexName(QStringLiteral("KbnIX2"));
    }
    TblKbn.Open();
    TblKbn.SetRange({key}, {key});
    TblKbn.SetFilter(filter);
    TblKbn.SetFiltered(true);
    TblKbn.Refresh();
    TblKbn.First();
    if (!TblKen.Active())
        TblKen.Open();
    TblKen.FindKey({key});
}

// Pre-order: a level, then the branch of each of its level rows in row order.
void TFrmDbm::numberPrtCD(const QString &key, int level, int &counter, std::set<int> &visited)
{
    // A level reached twice keeps its first number. From 0, a top level with level rows 3 and 5,
    // where 3 holds 4, gives 0 to the top level, 1 to 3, 2 to 4 and 3 to 5.
    if (!visited.insert(level).second)
        return;
    if (TblKbn.FindKey({key, level})) {
        TblKbn.Edit();
        TblKbn.FieldByName(QStringLiteral("fPrtCD")).SetAsInteger(counter);
        TblKbn.Post();
    }
    // Counts a level without a TblKbn row too, so the stored numbers can have gaps.
    ++counter;
    for (const LineValues &line : readLines(key, level)) {
        if (isLevelRowCode(line.code))
            numberPrtCD(key, line.code, counter, visited);
    }
}

// ---- Flags ---------------------------------------------------------------------------------

void TFrmDbm::SetChildFlags(const QString &key, int level, int value)
{
    spreadFlag(key, level, "fFLG", value, false);
}

void TFrmDbm::SetChildPrtFlags(const QString &key, int level, int value)
{
    spreadFlag(key, level, "fPrtFlg", value, true);
}

// Sets the field on every level below the level, at any depth. The top level is nobody's
// child (its own parent is 0), so it keeps its flags.
void TFrmDbm::spreadFlag(const QString &key, int level, const char *field, int value,
                         bool markNodes)
{
    EngineOp op(engineDepth_, &TblMei);
    CursorKeeper keep(TblKbn);
    TableUse kbn(TblKbn, op.outermost());
    // Taken before the edits. They change flags but no parent links, so the snapshot stays valid
    // for the whole walk.
    const std::map<int, LevelInfo> levels = levelsOf(TblKbn, key);
    Field &flag = TblKbn.FieldByName(field);
    std::vector<int> marked;
    // The starting level counts as visited, so a loop in the parent links cannot bring the value
    // back to it.
    std::set<int> visited {level};
    std::vector<int> pending {level};
    while (!pending.empty()) {
        const int parent = pending.back();
        pending.pop_back();
        for (const auto &[child, info] : levels) {
            if (info.parent != parent || child == 0 || !visited.insert(child).second)
                continue;
            TblKbn.FindKey({key, child});
            TblKbn.Edit();
            flag.SetAsInteger(value);
            TblKbn.Post();
            marked.push_back(child);
            pending.push_back(child);
        }
    }
    op.commit();
    // The nodes are marked after the commit, and only when a host window is set.
    if (markNodes && Host) {
        for (int child : marked)
            Host->MarkLevelNode(key, child, value);
    }
}

void TFrmDbm::ClearFlagsByAncestors(const QString &key)
{
    EngineOp op(engineDepth_, &TblMei);
    CursorKeeper keep(TblKbn);
    TableUse kbn(TblKbn, op.outermost());
    std::map<int, LevelInfo> levels = levelsOf(TblKbn, key);
    if (!levels.count(0))
        return;
    Field &inUse = TblKbn.FieldByName(QStringLiteral("fFLG"));
    for (auto &[level, info] : levels) {
        // Skips the top level, its direct children and levels already cleared. This method only
        // clears flags, it sets none.
        if (level <= 0 || info.parent == 0 || info.inUse == 0)
            continue;
        std::set<int> visited;
        // Starts at the parent, since the level's own flag is known to be set here.
        if (!ancestorUnflagged(levels, info.parent, visited))
            continue;
        TblKbn.FindKey({key, level});
        TblKbn.Edit();
        inUse.SetAsInteger(0);
        TblKbn.Post();
        // Keeps the snapshot in step with the table, so the climb from a level further down can
        // stop here.
        info.inUse = 0;
    }
    op.commit();
}

bool TFrmDbm::AncestorUnflagged(const QString &key, int level)
{
    EngineOp op(engineDepth_, nullptr);
    CursorKeeper keep(TblKbn);
    TableUse kbn(TblKbn, op.outermost());
    std::set<int> visited;
    // Starts at the level itself, so its own cleared flag also gives true. A level without a row
    // gives false.
    return ancestorUnflagged(levelsOf(TblKbn, key), level, visited);
}
