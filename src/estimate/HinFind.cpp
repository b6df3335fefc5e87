/*
 * Searches the line names of an estimate forwards or backwards from the current line and moves the
 * window to the match. LineSearch reads the rows into memory, grouped by level, and walks them as
 * a tree: a level row's code is the number of the level inside it, and parents leads back up. The
 * dialog builds a new walk for each search, so edits made in between are seen; between searches it
 * keeps only the scope root and the count of finds.
 */
#include "estimate/HinFind.h"

#include "core/FieldNumbers.h"
#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "core/myLib50.h"
#include "estimate/ZM50Mis.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/PasteCheck.h"

#include "ui_HinFind.h"
#include "ui_ZM50Mis.h"

#include <QLabel>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// No estimate is deeper than its 999 levels; a damaged tree that loops ends there.
constexpr int MaxDepth = 1000;

// Decides where the walk descends: for such a row the code is used as a key into lines.
bool isLevelRow(const LineSearch::Line &line)
{
    return isLevelRowCode(line.code);
}

} // namespace

// ---- The walk -------------------------------------------------------------------------------

bool LineSearch::matches(const QString &name) const
{
    // contains() is true for an empty text, so without this test every line would match.
    if (text.isEmpty())
        return false;
    return name.contains(text, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

// Turns a row number into a position in the level's list, as the two can differ; -1 means the
// level or the row is not there.
int LineSearch::indexOf(int level, int row) const
{
    const auto found = lines.find(level);
    if (found == lines.end())
        return -1;
    for (std::size_t i = 0; i < found->second.size(); ++i) {
        if (found->second[i].row == row)
            return int(i);
    }
    return -1;
}

// Tests a level row's name before the lines inside it. skipName leaves out only the name of the
// starting row; its inner level is still entered.
std::optional<LineSearch::Place> LineSearch::forwardIn(int level, std::size_t index, bool skipName,
                                                       int depth) const
{
    const auto found = lines.find(level);
    if (found == lines.end() || depth > MaxDepth)
        return std::nullopt;
    const std::vector<Line> &rows = found->second;
    for (std::size_t i = index; i < rows.size(); ++i) {
        if (!(skipName && i == index) && matches(rows[i].name))
            return Place {level, rows[i].row};
        if (wholeEstimate && isLevelRow(rows[i])) {
            if (auto inner = forwardIn(rows[i].code, 0, false, depth + 1))
                return inner;
        }
    }
    return std::nullopt;
}

// The mirror of forwardIn: rows run from last to first, and the lines inside a level row come
// before its own name. skipDescent keeps the starting row from being entered, while its name is
// still tested.
std::optional<LineSearch::Place> LineSearch::backwardIn(int level, int index, bool skipDescent,
                                                        int depth) const
{
    const auto found = lines.find(level);
    if (found == lines.end() || depth > MaxDepth)
        return std::nullopt;
    const std::vector<Line> &rows = found->second;
    // An index past the end is brought back to the last row; -1, as for a level without rows,
    // skips the loop.
    for (int i = std::min(index, int(rows.size()) - 1); i >= 0; --i) {
        if (wholeEstimate && isLevelRow(rows[i]) && !(skipDescent && i == index)) {
            const auto inner = lines.find(rows[i].code);
            const int last = inner == lines.end() ? -1 : int(inner->second.size()) - 1;
            if (auto match = backwardIn(rows[i].code, last, false, depth + 1))
                return match;
        }
        if (matches(rows[i].name))
            return Place {level, rows[i].row};
    }
    return std::nullopt;
}

std::optional<LineSearch::Place> LineSearch::next(Place from, bool afterFind) const
{
    int level = from.level;
    const int at = indexOf(level, from.row);
    std::size_t start = at < 0 ? 0 : std::size_t(at);
    bool skipName = false;
    // After a find the current line is the last match and must not be found again. An ordinary
    // line is passed over; a level row loses only its name, as its contents come next.
    if (afterFind && at >= 0) {
        if (wholeEstimate && isLevelRow(lines.at(level)[std::size_t(at)]))
            skipName = true; // its level comes next
        else
            ++start;
    }
    // Climbs are limited by the number of levels, so parents that form a loop cannot keep the
    // search going.
    for (std::size_t climbs = 0; climbs <= lines.size(); ++climbs) {
        if (auto match = forwardIn(level, start, skipName, 0))
            return match;
        if (!wholeEstimate || level == scopeRoot)
            return std::nullopt;
        // Climb: the walk goes on after the level's row in its parent. A level that is not
        // in use has no parent to go on in, and the search ends.
        const auto up = rowInParent(level);
        if (!up)
            return std::nullopt;
        level = up->first;
        // If level 3 hangs on the row at position 1 of level 0, a search that ends in level 3 goes
        // on at position 2 of level 0.
        start = up->second + 1;
        skipName = false;
    }
    return std::nullopt;
}

// Gives the parent level and the position there of the row that opens this level; nothing when
// either is missing.
std::optional<std::pair<int, std::size_t>> LineSearch::rowInParent(int level) const
{
    const auto parent = parents.find(level);
    if (parent == parents.end())
        return std::nullopt;
    const auto siblings = lines.find(parent->second);
    if (siblings == lines.end())
        return std::nullopt;
    for (std::size_t i = 0; i < siblings->second.size(); ++i) {
        if (siblings->second[i].code == level)
            return std::pair {parent->second, i};
    }
    return std::nullopt;
}

std::optional<LineSearch::Place> LineSearch::previous(Place from, bool afterFind) const
{
    int level = from.level;
    int start = indexOf(level, from.row);
    // When the current row is not in the list, the search starts from the level's last row, or
    // finds nothing if the level has no rows.
    if (start < 0) {
        const auto found = lines.find(level);
        start = found == lines.end() ? -1 : int(found->second.size()) - 1;
    } else if (afterFind) {
        // May become -1 on the first row: the level then yields nothing and the walk climbs to its
        // parent.
        --start;
    }
    bool skipDescent = false;
    for (std::size_t climbs = 0; climbs <= lines.size(); ++climbs) {
        if (auto match = backwardIn(level, start, skipDescent, 0))
            return match;
        if (!wholeEstimate || level == scopeRoot)
            return std::nullopt;
        const auto up = rowInParent(level);
        if (!up)
            return std::nullopt;
        // The level's own row is tested next, without entering the level again.
        level = up->first;
        start = int(up->second);
        skipDescent = true;
    }
    return std::nullopt;
}

void LineSearch::read(const QString &key)
{
    lines.clear();
    parents.clear();
    Table rows(ZMROINI7.toString(), QStringLiteral("Z9MEISAI.DB"));
    rows.SetSessionName(QStringLiteral("Session0"));
    rows.Open();
    // Limits the table to this estimate's rows. They enter each level's list in table order, which
    // is the order the search follows.
    rows.SetRange({key}, {key});
    Field &level = rows.FieldByName("fKouNo");
    Field &row = rows.FieldByName("fGyoNo");
    Field &code = rows.FieldByName("fHinCD");
    Field &name = rows.FieldByName("fMei");
    for (rows.First(); !rows.Eof(); rows.Next())
        lines[level.AsInteger()].push_back(
            {row.AsInteger(), engine::lineCode(code.AsString()), name.AsString()});
    Table levels(ZMROINI7.toString(), QStringLiteral("Z9KBN.DB"));
    levels.SetSessionName(QStringLiteral("Session0"));
    levels.Open();
    levels.SetRange({key}, {key});
    for (levels.First(); !levels.Eof(); levels.Next()) {
        // Only levels flagged 1 get a parent; from the others the walk cannot climb.
        if (levels.FieldByName("fFLG").AsInteger() == 1)
            parents[levels.FieldByName("fKouNo").AsInteger()]
                = levels.FieldByName("fOKouNo").AsInteger();
    }
}

// ---- The dialog -----------------------------------------------------------------------------

TFrHinFnd::TFrHinFnd(TFrmMis *window, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrHinFnd), window_(window)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this, {{"EdMei", "検索文字"}});
    connect(ui->BtNext, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtNextClick(); }); });
    connect(ui->BtPrev, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtPrevClick(); }); });
    connect(ui->Rg1Item0, &QRadioButton::clicked, this, &TFrHinFnd::Rg1Click);
    connect(ui->Rg1Item1, &QRadioButton::clicked, this, &TFrHinFnd::Rg1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::reject);
    // Sets scopeRoot_ for the option checked at the start, before the first search needs it.
    Rg1Click();
}

TFrHinFnd::~TFrHinFnd()
{
    ui::releaseForm(this, ui);
}

void TFrHinFnd::Rg1Click()
{
    const bool whole = ui->Rg1Item1->isChecked();
    scopeRoot_ = whole ? 0 : window_->Document().CurrentLineLevel(window_->ShownLevel());
}

void TFrHinFnd::BtNextClick()
{
    search(true);
}

void TFrHinFnd::BtPrevClick()
{
    search(false);
}

void TFrHinFnd::search(bool forward)
{
    Table &lines = window_->Document().TblMei;
    LineSearch walk;
    walk.read(window_->Key());
    walk.text = ui->EdMei->text();
    walk.matchCase = ui->Cb1->isChecked();
    walk.wholeEstimate = ui->Rg1Item1->isChecked();
    walk.scopeRoot = scopeRoot_;
    const LineSearch::Place from {window_->ShownLevel(), window_->CurrentLineNo()};
    // The first search also tests the current line itself. Only after a successful find do later
    // searches start beyond it.
    const bool afterFind = finds_ > 0 && !lines.IsEmpty();
    const std::optional<LineSearch::Place> found
        = forward ? walk.next(from, afterFind) : walk.previous(from, afterFind);
    DBGrid *grid = window_->LineGrid();
    if (!found) {
        grid->SelectedRows().Clear();
        ui::alert(ui::Beep::Information,
                  QStringLiteral("'") + walk.text + QStringLiteral("'")
                      + QStringLiteral(" が見つかりません。"),
                  ui::BoxKind::Information);
        return;
    }
    if (found->level != window_->ShownLevel()) {
        QTreeWidget *tree = window_->ui->Tree1;
        QTreeWidgetItem *node = tree->topLevelItemCount() ? tree->topLevelItem(0) : nullptr;
        // For level 0 the loop does not run and the top item stays chosen. The parent() test keeps
        // the top item out of the comparison.
        for (QTreeWidgetItemIterator it(tree); *it && found->level != 0; ++it) {
            if ((*it)->parent() && (*it)->data(0, Qt::UserRole).toInt() == found->level) {
                node = *it;
                break;
            }
        }
        if (node) {
            // Keeps the tree's signals from reacting to the new current item, as the level is
            // shown explicitly just below.
            const QSignalBlocker quiet(tree);
            tree->setCurrentItem(node);
        }
        window_->ShowLevel(found->level);
    }
    // Follows ShowLevel, so the table is placed on the match after the level change; the row
    // selected next is the one found here.
    lines.FindKey({window_->Key(), found->level, found->row});
    grid->SelectedRows().Clear();
    grid->SelectedRows().SetCurrentRowSelected(true);
    ++finds_;
}
