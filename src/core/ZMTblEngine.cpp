/*
 * Gives the line engine its access to the tables: field lookups, line readings, scopes that put a
 * table's state back, and operations sharing one transaction. Reading goes through one cursor of
 * its own, lineReader_, reopened for a reading and closed after it, so the position, range and
 * edits of TblMei stay untouched. Two readings are kept between calls, the sums of one level and
 * the level rows of one key; a watch on written rows tells which lines to fetch again. Operations
 * nest through a shared depth counter, and the outermost one alone holds the transaction.
 */
#include "core/ZMTblEngine.h"

#include "core/TableCatalog.h"
#include "core/myLib50.h"
#include "platform/db/Connection.h"
#include "platform/db/RowChanges.h"

#include <functional>
#include <unordered_map>

namespace engine {

// ---- Field names by slot -------------------------------------------------------------------

namespace {

// The amounts fill slots 0 to AmountFieldCount - 1 and the eight extras follow, 26 in all. Lists
// built here can be used side by side by slot number, so their order must stay the same.
SlotFields withExtras(const AmountFieldNames &amounts, std::array<const char *, 8> extras)
{
    SlotFields out {};
    for (int i = 0; i < AmountFieldCount; ++i)
        out[i] = amounts[i];
    for (int i = 0; i < 8; ++i)
        out[AmountFieldCount + i] = extras[i];
    return out;
}

} // namespace

// Slots 18 to 25: tax, factor totals 1 and 2, tax-included, payments, composite factor
// totals 1 and 2, list price.
const SlotFields LevelTotalFields = withExtras(
    LevelAmountFields,
    {"fTZei", "fTKake1", "fTKake2", "fTSouKin", "fTNyukin", "fTKakeF1", "fTKakeF2", "fTTeiKin"});
// A slot means the same amount in all three lists: slot 19 is fTKake1 in a level's record, fBuKin
// on the cover and fMasTan in a level row. Moving a name in one list means moving it in the
// others.
const SlotFields CoverTotalFields = withExtras(
    CoverAmountFields,
    {"fZei", "fBuKin", "fBuGen", "fSouKin", "fNyukin", "fBuKin2", "fBuGen2", "fTeiKin"});
const SlotFields LevelRowFields = withExtras(
    LineAmountFields,
    {"fMKake1", "fMasTan", "fMasGen", "fSouKin", "fTanStr", "fMKake4", "fMKake5", "fTeiKin"});

// The result points into dataSet's own fields, in the order of names, so it must not outlive them.
std::array<Field *, 26> slotFields(DataSet &dataSet, const SlotFields &names)
{
    std::array<Field *, 26> out {};
    for (int i = 0; i < 26; ++i)
        out[i] = &dataSet.FieldByName(names[i]);
    return out;
}

// ---- Lines ---------------------------------------------------------------------------------

LineFields::LineFields(DataSet &lines)
{
    // Each lookup also lands in all, the field list readLines hands to the walk. A field fetched
    // some other way would be missing from that reading.
    auto f = [&](const char *name) {
        Field *field = &lines.FieldByName(name);
        all.push_back(field);
        return field;
    };
    MisNo = f("fMisNo");
    KouNo = f("fKouNo");
    GyoNo = f("fGyoNo");
    HinCD = f("fHinCD");
    GyoKu = f("fGyoKu");
    Hinsyu = f("fHinsyu");
    SHin = f("fSHin");
    Mei = f("fMei");
    MSu = f("fMSu");
    GSu = f("fGSu");
    Tani = f("fTani");
    Kake = f("fKake");
    MTan = f("fMTan");
    MasTan = f("fMasTan");
    MGen = f("fMGen");
    MasGen = f("fMasGen");
    TanStr = f("fTanStr");
    RouTan = f("fRouTan");
    RouGen = f("fRouGen");
    SouTan = f("fSouTan");
    SouKin = f("fSouKin");
    TeiTan = f("fTeiTan");
    TeiKin = f("fTeiKin");
    BuKin = f("fBuKin");
    BuGen = f("fBuGen");
    // Factors are numbered from 1, so index 0 stays null and MKake[n] is factor n.
    MKake[0] = nullptr;
    for (int n = 1; n <= 5; ++n)
        MKake[n] = f(FactorFields[n]);
    for (int i = 0; i < AmountFieldCount; ++i)
        Amount[i] = f(LineAmountFields[i]);
    // The shorter list for readLevelSums. Names, units and most prices are left out, so code
    // working on those lines must not rely on fields missing here. GyoNo has to stay:
    // refreshLevelSums compares the row number.
    sums = {KouNo,  GyoNo,  GyoKu,  HinCD,  MSu,   GSu,   MasTan,   MasGen,   TanStr,
            RouTan, RouGen, SouKin, TeiKin, BuKin, BuGen, MKake[1], MKake[4], MKake[5]};
    sums.insert(sums.end(), Amount.begin(), Amount.end());
}

LineValues readLine(const LineFields &f)
{
    LineValues v;
    v.level = f.KouNo->AsInteger();
    v.row = f.GyoNo->AsInteger();
    v.kind = f.GyoKu->AsInteger();
    v.hinCD = f.HinCD->AsString();
    v.code = lineCode(v.hinCD);
    v.hinsyu = f.Hinsyu->AsInteger();
    // The first amount goes in as text through setKin, which is why the loop over the amounts
    // below starts at 1.
    v.setKin(f.Amount[0]->AsString());
    v.mSu = f.MSu->AsString();
    v.gSu = f.GSu->AsString();
    v.tanStr = f.TanStr->AsString();
    v.mei = f.Mei->AsString();
    // Kept beside the text so that a null name can be told from an empty one.
    v.meiNull = f.Mei->IsNull();
    v.mTan = f.MTan->AsString();
    v.mGen = f.MGen->AsString();
    v.tani = f.Tani->AsString();
    v.souTanNull = f.SouTan->IsNull();
    v.souKinNull = f.SouKin->IsNull();
    v.souTan = realNum(*f.SouTan);
    v.teiTan = realNum(*f.TeiTan);
    for (int i = 1; i < AmountFieldCount; ++i)
        v.amount[i] = realNum(*f.Amount[i]);
    v.souKin = realNum(*f.SouKin);
    v.teiKin = realNum(*f.TeiKin);
    v.buKin = realNum(*f.BuKin);
    v.buGen = realNum(*f.BuGen);
    v.masTan = realNum(*f.MasTan);
    v.masGen = realNum(*f.MasGen);
    v.rouTan = realNum(*f.RouTan);
    v.rouGen = realNum(*f.RouGen);
    v.kake = realNum(*f.Kake);
    for (int n = 1; n <= 5; ++n)
        v.mKake[n] = realNum(*f.MKake[n]);
    return v;
}

// When it returns true, lines stands on the row found, and callers go on to edit, delete or copy
// the current record.
bool findLine(Table &lines, const QString &key, int level, int row)
{
    return lines.FindKey({key, level, row});
}

// The table comes back closed. Being a separate cursor on the same data, it can be moved without
// disturbing other.
std::unique_ptr<Table> tableLike(const Table &other, const QString &index)
{
    auto table = std::make_unique<Table>();
    table->SetSessionName(other.SessionName());
    table->SetDatabaseName(other.DatabaseName());
    table->SetTableName(other.TableName());
    table->SetIndexName(index);
    return table;
}

// ---- Scopes --------------------------------------------------------------------------------

namespace {

bool editing(const DataSet &dataSet)
{
    return dataSet.State() == DataSetState::Edit || dataSet.State() == DataSetState::Insert;
}

} // namespace

// The state to restore is recorded before the table is touched. changeIndex_ is worked out from
// index_, so index_ must be declared before it in the class.
TableUse::TableUse(Table &table, bool outermost, bool ranges, std::optional<QString> index)
    : table_(table), opened_(!table.Active()), ranges_(outermost && ranges),
      wasEditing_(editing(table)), index_(table.IndexName()),
      changeIndex_(index && *index != index_)
{
    // The index is switched before the opening. A table that was already open is refreshed just
    // for the outermost use and in Browse state, so nested uses cost no second reading and a
    // pending edit is left alone.
    if (changeIndex_)
        table_.SetIndexName(*index);
    if (opened_)
        table_.Open();
    else if (outermost && table_.State() == DataSetState::Browse)
        table_.Refresh();
}

// Undoes what the scope did: an edit begun inside it is cancelled, while one the caller had
// already begun stays. A table opened here is closed; one found open loses its range if this was
// the outermost use with ranges.
TableUse::~TableUse()
{
    try {
        if (!wasEditing_ && editing(table_))
            table_.Cancel();
        if (opened_)
            table_.Close();
        else if (ranges_)
            table_.CancelRange();
        if (changeIndex_)
            table_.SetIndexName(index_);
    } catch (...) {
        // Closing after an error: the error being reported is the one that matters.
    }
}

} // namespace engine

const engine::LineFields &TFrmDbm::fieldsOf(DataSet &lines)
{
    return lines.HeldFields<engine::LineFields>();
}

const std::array<Field *, 26> &TFrmDbm::slotsOf(DataSet &dataSet,
                                                const std::array<const char *, 26> &names)
{
    // The names are told apart by address, not by content, so pass one of the lasting constant
    // lists; a temporary array could share its address with a later one.
    const auto key = std::make_pair(&dataSet, static_cast<const void *>(&names));
    auto it = slotFields_.find(key);
    if (it == slotFields_.end())
        it = slotFields_.emplace(key, engine::slotFields(dataSet, names)).first;
    return it->second;
}

namespace {

// The engine's own cursor on the lines, made once and opened afresh for each reading.
Table &reopened(std::unique_ptr<Table> &reader, const Table &lines)
{
    // All line readings share this one reader, so a walk must be finished before the next begins.
    // A row callback must not call readLines or its siblings.
    if (!reader)
        reader = engine::tableLike(lines);
    reader->Close();
    reader->Open();
    return *reader;
}

// Walks rows of the engine's own cursor (RowWalk of the arguments), each shown through its
// fields, and closes the cursor after the walk, also when the walk fails.
template<class... WalkArgs>
void walkClosing(Table &reader, const std::function<void(const Table::RowWalk &)> &eachRow,
                 const WalkArgs &...args)
{
    // The walk lives inside the try block, so it is gone before the reader is closed on either way
    // out.
    try {
        Table::RowWalk walk(reader, args...);
        while (walk.next())
            eachRow(walk);
    } catch (...) {
        reader.Close();
        throw;
    }
    reader.Close();
}

// The lines of a key: the fields read each row straight from the select, nothing is cached
// on the way.
std::vector<engine::LineValues> walkLines(Table &reader, const QVariantList &key,
                                          const engine::LineFields &f,
                                          const std::vector<const Field *> &fields)
{
    std::vector<engine::LineValues> out;
    walkClosing(
        reader, [&](const Table::RowWalk &) { out.push_back(readLine(f)); }, key, fields);
    return out;
}

} // namespace

// Without a level the key alone is bound and the lines of all its levels come back; with level 3
// the bound is {key, 3}. The result is a copy, so callers may change the table or read again while
// looping over it.
std::vector<engine::LineValues> TFrmDbm::readLines(const QString &key, std::optional<int> level)
{
    Table &reader = reopened(lineReader_, TblMei);
    const engine::LineFields &f = fieldsOf(reader);
    QVariantList bound {key};
    if (level)
        bound.append(*level);
    return walkLines(reader, bound, f, f.all);
}

// One level is kept at a time. byRowid gives a line's index in lines, and written doubles as the
// sign that the rest is valid.
struct TFrmDbm::KeptLevel {
    QString folder;
    QString key;
    int level = -1;
    std::shared_ptr<RowChanges> written; // null: nothing kept
    std::vector<engine::LineValues> lines;
    std::unordered_map<qint64, size_t> byRowid;
};

// Returns the kept lines themselves: what the caller changes in them stays, and the next call may
// replace them. If 3 of 200 lines were written since the last call, those 3 are read again.
std::vector<engine::LineValues> &TFrmDbm::readLevelSums(const QString &key, int level)
{
    if (!keptLevel_)
        keptLevel_ = std::make_shared<KeptLevel>();
    KeptLevel &kept = *keptLevel_;
    // refreshLevelSums comes last because it uses up the list of written rows; it must run just
    // when the kept level is the one asked for.
    if (kept.written && kept.key == key && kept.level == level && lineReader_
        && kept.folder == lineReader_->Folder() && refreshLevelSums())
        return kept.lines;
    // Nothing is kept until the level is read whole.
    kept = KeptLevel();
    Table &reader = reopened(lineReader_, TblMei);
    const engine::LineFields &f = fieldsOf(reader);
    auto written = reader.WatchRows();
    written->take(); // watching from before the reading
    const QString folder = reader.Folder();
    const auto keep = [&](const Table::RowWalk &walk) {
        // Entered before the line is added, so the size is the index the line is about to get: 0
        // for the first.
        kept.byRowid.emplace(walk.rowid(), kept.lines.size());
        kept.lines.push_back(readLine(f));
    };
    walkClosing(reader, keep, QVariantList {key, level}, f.sums);
    kept.folder = folder;
    kept.key = key;
    kept.level = level;
    // Set last, so a walk that throws leaves written null and the next call reads the whole level.
    kept.written = std::move(written);
    return kept.lines;
}

// byRowid is what is kept up to date; byLevel is derived from it and built anew on each call.
struct TFrmDbm::KeptLevelRows {
    QString folder;
    QString key;
    std::shared_ptr<RowChanges> written; // null: nothing kept
    std::unordered_map<qint64, std::pair<int, LevelRowLine>> byRowid; // level, line
    std::map<int, std::vector<LevelRowLine>> byLevel;
};

// A run over a few levels and its undo write a few thousand lines: the tree follows them row by
// row, and reads every line again only after larger changes.
constexpr size_t LevelRowsWatched = 4096;

const std::map<int, std::vector<TFrmDbm::LevelRowLine>> &TFrmDbm::levelRowsOf(const QString &key)
{
    if (!keptLevelRows_)
        keptLevelRows_ = std::make_shared<KeptLevelRows>();
    KeptLevelRows &kept = *keptLevelRows_;
    // Nothing is kept while rows are read: a failed reading leaves every line to be read.
    std::shared_ptr<RowChanges> watch = std::move(kept.written);
    // Three cases follow: no value means read all lines of the key, an empty list means nothing
    // changed, and a filled list means read just those rows.
    std::optional<std::vector<qint64>> rowids;
    if (watch && kept.key == key && lineReader_ && kept.folder == lineReader_->Folder())
        rowids = watch->take();
    Table &reader = reopened(lineReader_, TblMei);
    const engine::LineFields &f = fieldsOf(reader);
    const std::vector<const Field *> fields {f.KouNo, f.GyoNo, f.HinCD, f.Mei};
    if (!rowids) {
        kept.byRowid.clear();
        watch = reader.WatchRows(LevelRowsWatched);
        watch->take(); // watching from before the reading
    } else {
        // Written rows are dropped first and put back by keep if they still qualify. A row that
        // was deleted, left the key or no longer stands for a level thus disappears.
        for (const qint64 rowid : *rowids)
            kept.byRowid.erase(rowid);
    }
    const auto keep = [&](const Table::RowWalk &walk) {
        const int code = lineCode(f.HinCD->AsString());
        if (!isLevelRowCode(code))
            return;
        kept.byRowid[walk.rowid()] = {
            f.KouNo->AsInteger(),
            {f.GyoNo->AsInteger(), code, f.HinCD->AsString(), f.Mei->AsString(), f.Mei->IsNull()}};
    };
    if (!rowids)
        walkClosing(reader, keep, QVariantList {key}, fields);
    else if (!rowids->empty())
        walkClosing(reader, keep, QVariantList {key}, *rowids, fields);
    else
        reader.Close();
    kept.byLevel.clear();
    for (const auto &[rowid, line] : kept.byRowid)
        kept.byLevel[line.first].push_back(line.second);
    // byRowid has no order of its own, so the lines of a level are sorted by row number.
    for (auto &[level, lines] : kept.byLevel)
        std::sort(lines.begin(), lines.end(),
                  [](const LevelRowLine &a, const LevelRowLine &b) { return a.row < b.row; });
    kept.folder = reader.Folder();
    kept.key = key;
    kept.written = std::move(watch);
    return kept.byLevel;
}

// The lines are not needed here; the gain is that they stay kept for the next readLevelSums of the
// same key and level.
void TFrmDbm::ReadLevelAhead(const QString &key, int level)
{
    readLevelSums(key, level);
}

// Reads again the kept level's rows written since, each where it stands. Every kept row
// written must come back in the level on its own row, and no other row may come: a row that
// came into the level, left it, went or moved within it makes the level be read whole.
bool TFrmDbm::refreshLevelSums()
{
    KeptLevel &kept = *keptLevel_;
    // Nothing is kept while its rows are read again: a failed reading leaves the level to be
    // read whole.
    std::shared_ptr<RowChanges> watch = std::move(kept.written);
    const auto written = watch->take();
    // Without a list of written rows there is nothing to refresh by, so the caller reads the level
    // whole.
    if (!written)
        return false;
    if (!written->empty()) {
        const auto isKept = [&](qint64 rowid) { return kept.byRowid.contains(rowid); };
        // With rowids 11, 12 and 13 kept and 12 and 40 written, this is 1. If 12 comes back on its
        // row, readAgain is 1 too and the level stands; if 12 was deleted, readAgain stays 0 and
        // the counts differ.
        const auto keptWritten = std::count_if(written->begin(), written->end(), isKept);
        Table &reader = reopened(lineReader_, TblMei);
        const engine::LineFields &f = fieldsOf(reader);
        bool same = true;
        qint64 readAgain = 0;
        const auto readAgainInPlace = [&](const Table::RowWalk &walk) {
            const auto at = kept.byRowid.find(walk.rowid());
            engine::LineValues line = readLine(f);
            if (!same || at == kept.byRowid.end() || line.row != kept.lines[at->second].row) {
                same = false;
                return;
            }
            kept.lines[at->second] = std::move(line);
            ++readAgain;
        };
        walkClosing(reader, readAgainInPlace, QVariantList {kept.key, kept.level}, *written,
                    f.sums);
        // Some lines may already be replaced at this point. That does no harm, since written is
        // still null and readLevelSums starts over from an empty KeptLevel.
        if (!same || readAgain != keptWritten)
            return false;
    }
    kept.written = std::move(watch);
    return true;
}

// The depth is raised after the transaction has begun: if beginning it throws, the destructor does
// not run and the counter must still be unchanged. With null tables the operation has no
// transaction.
EngineOp::EngineOp(int &depth, Table *tables) : depth_(depth), outermost_(depth == 0)
{
    if (outermost_ && tables)
        transaction_.emplace(*tables);
    ++depth_;
}

// Leaving without commit() is how an operation is given up: transaction_ is destroyed uncommitted
// right after this body.
EngineOp::~EngineOp()
{
    --depth_;
}

// Engine calls made by work find the depth above 0 and open no transaction of their own, so their
// changes are committed together here. An exception from work skips the commit.
void TFrmDbm::RunAsOneOperation(const std::function<void()> &work)
{
    EngineOp op(engineDepth_, &TblMei);
    work();
    op.commit();
}

// Does nothing in a nested operation, so an inner commit never makes part of the outer work final.
void EngineOp::commit()
{
    if (transaction_)
        transaction_->Commit();
}

// Callers may warn from inside an operation, as PasteFromWork does at the line limit; the message
// is handed over to be shown after the transaction. Without a Host it is dropped.
void TFrmDbm::Warn(const QString &text, bool yesButton, bool beep)
{
    if (!Host)
        return;
    EngineHost *host = Host;
    // Everything is captured by value because the callback can run after Warn has returned.
    Connection::afterTransactionOf(TblMei.Folder(), [host, text, yesButton, beep] {
        host->ShowWarning(text, yesButton, beep);
    });
}
