/*
 * Moves whole items between the item master and side files. Cutting or copying writes packed item
 * records to the clipboard stream, pasting unpacks that stream under new codes, and undo replays
 * the logs the last action left behind. Those actions share one pattern: open a fresh
 * ClipboardTables, start a transaction on its items table, write the log streams along the way and
 * end with CommitWithLogs. Set rows travel beside the items as link records whose kind tells undo
 * whether a row was added, removed or moved.
 */
#include "masters/ItemClipboard.h"

#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "masters/ItemLogs.h"
#include "masters/ZMHinRec.h"
#include "masters/ZMHinRules.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/text/NumberFormat.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <map>

namespace hin {

// PasteItems uses only the last column, to find the fields whose box was not ticked. A field
// missing from this table, such as fColor or fSetFlg, can't be unticked, so its value comes from
// the clipboard record and the rules in PasteItems.
const PasteField PasteFields[21] = {
    {"CMei", "品名", "fMei"},
    {"CTani", "単位", "fTani"},
    {"CTan", "単価", "fTanka"},
    {"CGen", "原価", "fGenka"},
    {"CKake1", "歩掛１", "fKake1"},
    {"CKake2", "歩掛２", "fKake2"},
    {"CKake3", "歩掛３", "fKake3"},
    {"CKake4", "歩掛４", "fKake4"},
    {"CKake5", "歩掛５", "fKake5"},
    {"CHinsyu", "品種ｺｰﾄﾞ", "fHinsyu"},
    {"CHinban", "品番", "fHinban"},
    {"CTiiki", "地域名", "fTiiki"},
    {"CURL", "URL", "fURL"},
    {"CImage", "画像", "fImage"},
    {"CExpCD1", "外部コード１", "fExpCD1"},
    {"CExpCD2", "外部コード２", "fExpCD2"},
    {"CRi1", "率１", "fRi1"},
    {"CRi2", "率２", "fRi2"},
    {"CHokyu", "補給率", "fHokyu"},
    {"CTeika", "定価", "fTeika"},
    {"CHinSu1", "数量", "fHinSu1"},
};

namespace {

using SetLink = TFrmDbm::SetLinkRecord;

// With no index given the table runs on its primary index, which is the order FindKey and SetRange
// then expect their key values in.
void openItemMasterTable(Table &table, const char *tableName, const QString &index = {})
{
    table.SetSessionName(QStringLiteral("Session2"));
    table.SetDatabaseName(ZMROHIN7.toString());
    table.SetTableName(QString::fromLatin1(tableName));
    table.SetIndexName(index);
    table.Open();
}

// The item master's tables through components of our own.
struct ClipboardTables {
    ClipboardTables()
    {
        openItemMasterTable(items, "Z9HINMEI.DB");
        openItemMasterTable(lookup, "Z9HINMEI.DB");
        openItemMasterTable(sets, "Z9HINSET.DB");
        openItemMasterTable(children, "Z9HINSET.DB", QStringLiteral("fHinCD"));
    }
    Table items;
    Table lookup; // a second cursor over the items (the children of a set item)
    Table sets; // primary index fCD;fGyo
    Table children; // index fHinCD
};

// Reads the row under the cursor, whichever index the table is on. An empty quantity counts as 1,
// so a copied or restored row gets a written 1 where the source had null.
SetLink readSetRow(DataSet &sets, quint8 kind)
{
    const auto i = [&sets](const char *name) { return sets.FieldByName(name).AsInteger(); };
    SetLink r;
    r.kind = kind;
    r.fCD = i("fCD");
    r.fGyo = qint16(i("fGyo"));
    r.fHinCD = i("fHinCD");
    const Field &quantity = sets.FieldByName("fbai");
    r.fBai = quantity.IsNull() ? 1 : quantity.AsFloat();
    r.foCD = i("foCD");
    r.foHinCD = i("foHinCD");
    r.fKu1 = qint16(i("fKu1"));
    return r;
}

// Writes code and child into both the current and the former code fields, so a stored row carries
// no trace of a move. The former codes of a moved row live in the log record alone. The cursor
// stays on the new row, and callers read it back from there.
void appendSetRow(Table &sets, const SetLink &r, int code, int child)
{
    sets.Append();
    sets.FieldByName("fCD").SetAsInteger(code);
    sets.FieldByName("fGyo").SetAsInteger(r.fGyo);
    sets.FieldByName("fHinCD").SetAsInteger(child);
    sets.FieldByName("fbai").SetAsFloat(r.fBai);
    sets.FieldByName("foCD").SetAsInteger(code);
    sets.FieldByName("foHinCD").SetAsInteger(child);
    sets.FieldByName("fKu1").SetAsInteger(r.fKu1);
    sets.Post();
}

// The rows of a set item in row order.
QList<SetLink> setRowsOf(Table &sets, int code, quint8 kind)
{
    QList<SetLink> rows;
    // The range fixes only the first field of the key fCD;fGyo, so it holds each row of the set,
    // sorted by row number. The rows are copied out before the range is dropped, which lets
    // callers change the table while they walk the list.
    sets.SetRange({code}, {code});
    for (sets.First(); !sets.Eof(); sets.Next())
        rows.append(readSetRow(sets, kind));
    sets.CancelRange();
    return rows;
}

// The rows naming a child.
QList<SetLink> membershipRowsOf(Table &children, int code, quint8 kind)
{
    QList<SetLink> rows;
    children.SetRange({code}, {code});
    for (children.First(); !children.Eof(); children.Next())
        rows.append(readSetRow(children, kind));
    children.CancelRange();
    return rows;
}

// Sorted codes as runs of consecutive codes, first and last.
std::vector<std::pair<int, int>> codeRuns(std::vector<int> codes)
{
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    std::vector<std::pair<int, int>> runs;
    for (int code : codes) {
        if (!runs.empty() && runs.back().second + 1 == code)
            runs.back().second = code;
        else
            runs.emplace_back(code, code);
    }
    return runs;
}

// The items of the codes the master holds, each logged as it is (kind '0'), then deleted: a
// run of consecutive codes is read and deleted as one range, never item by item.
void removeItems(Table &items, const std::vector<int> &codes, LogStream &log)
{
    for (const auto &[first, last] : codeRuns(codes)) {
        items.SetRange({first}, {last});
        for (items.First(); !items.Eof(); items.Next())
            log.addItem(items, ExistedGone);
        // The rows must be logged before this call, because the log entry is then the last copy of
        // the item and its picture.
        items.DeleteRange({first}, {last});
    }
    // Dropping the range lets later key searches and appends on the same cursor see the whole
    // table again.
    items.CancelRange();
}

// Which of the codes the master holds, read run by run.
QSet<int> heldCodes(Table &items, const std::vector<int> &codes)
{
    QSet<int> held;
    // The field is bound once and follows the cursor, so each read gives the code of the current
    // record.
    Field &code = items.FieldByName("fCD");
    for (const auto &[first, last] : codeRuns(codes)) {
        items.SetRange({first}, {last});
        for (items.First(); !items.Eof(); items.Next())
            held.insert(code.AsInteger());
    }
    items.CancelRange();
    return held;
}

// Deletes the set row of the key when there is one, without walking the rows to it.
bool deleteSetRow(Table &sets, int code, int row)
{
    // Both key fields are given, so the range covers one row at most and a count above zero means
    // that it was there.
    const bool gone = sets.DeleteRange({code, row}, {code, row}) > 0;
    sets.CancelRange();
    return gone;
}

// The data module has its own set table, which PasteItems closes after the module's set methods
// have run. Clearing the index name puts the next opening back on the primary index.
void closeModuleSetTable(TFrmDbm &dbm)
{
    dbm.TblSet.Close();
    dbm.TblSet.SetIndexName(QString());
}

} // namespace

void CutItems(TFrmDbm &dbm, const QList<int> &codes, bool cut)
{
    QList<int> ordered = codes;
    std::sort(ordered.begin(), ordered.end());
    const QSet<int> selected(ordered.begin(), ordered.end());
    ClipboardTables t;
    Transaction tx(t.items);
    LogStream clip(SideFile::Clipboard);
    LogStream log(SideFile::ItemLog);
    LogStream setLog(SideFile::SetLog);
    // This first pass only writes streams. The logging has to be finished for all codes before
    // anything is deleted, since deleting one item changes set rows that a later item would still
    // have to log. Codes the master doesn't hold are skipped.
    for (int code : ordered) {
        if (!t.items.FindKey({code}))
            continue;
        clip.addItem(t.items, ExistedGone);
        if (!cut)
            continue;
        log.addItem(t.items, ExistedGone);
        const QString flag = t.items.FieldByName("fSetFlg").AsString();
        if (flag == u"1") {
            for (const SetLink &row : setRowsOf(t.sets, code, RowGone)) {
                setLog.addSetLink(row);
                if (t.lookup.FindKey({row.fHinCD}))
                    log.addItem(t.lookup, ExistedStill);
            }
        } else if (flag == u"2") {
            for (const SetLink &row : membershipRowsOf(t.children, code, RowGone)) {
                // A row whose set item is cut too was or will be logged with that set item. If set
                // 1001 and its child 1005 are both cut, the row is logged at 1001 and skipped at
                // 1005; if only 1005 is cut, it is logged here.
                if (!selected.contains(row.fCD))
                    setLog.addSetLink(row);
            }
        }
    }
    if (cut) {
        for (int code : ordered) {
            // The set links of the previous item were removed through the data module's own
            // components, so this cursor is refreshed before it searches again.
            t.items.Refresh();
            if (!t.items.FindKey({code}))
                continue;
            // The flag is read before the delete, because afterwards the cursor no longer stands
            // on this item and the link removal needs to know whether it was a set item or a
            // child.
            const QString flag = t.items.FieldByName("fSetFlg").AsString();
            t.items.Delete();
            SetLinksAfterDelete(dbm, code, flag);
        }
    }
    CommitWithLogs(tx, {&clip, &log, &setLog});
}

QList<int> ClipboardCodes()
{
    QList<int> codes;
    for (const ItemStreamEntry &e : ReadItemStream(ReadSideFile(SideFile::Clipboard)))
        codes.append(e.record.code());
    return codes;
}

std::optional<Refusal> CheckPasteTarget(const QString &text)
{
    int target = 0;
    try {
        target = fmt::strToInt(text);
    } catch (const fmt::ConversionError &e) {
        return Refusal {QStringLiteral("\r\n") + e.message(), true, Refusal::First};
    }
    if (target < 1000 || target > LastItemCode)
        return Refusal {QStringLiteral("品ｺｰﾄﾞは 1001 ～ 90999 の値が許されます。"), false,
                        Refusal::First};
    // The lower bound above lets 1000 through, and this test refuses it along with 2000, 3000 and
    // so on. A code is its classification times 1000 plus a number from 1 to 999, so 5010 is item
    // 10 of classification 5, which must exist below.
    if (target % 1000 == 0)
        return Refusal {QStringLiteral("品ｺｰﾄﾞの下3桁は 1 ～ 999 の値が許されます。"), false,
                        Refusal::First};
    Table classes;
    openItemMasterTable(classes, "Z9HIMST.DB");
    if (!classes.FindKey({target / 1000}))
        return Refusal {QStringLiteral("分類ｺｰﾄﾞ %1 がありません。分類を登録してからこの処理を"
                                       "行って下さい。")
                            .arg(target / 1000),
                        false, Refusal::First};
    return std::nullopt;
}

std::pair<int, int> PasteReach(int target, bool keepSpacing)
{
    const QList<int> codes = ClipboardCodes();
    // For target 5010 the classification ends at 5999. With codes 1001, 1003 and 1007 on the
    // clipboard, kept spacing reaches 5010 + 6 = 5016, and pasting one after another reaches 5010
    // + 3 - 1 = 5012. The spaced figure relies on the ascending order in which CutItems writes the
    // clipboard. An empty clipboard gives the target itself.
    const int classEnd = target / 1000 * 1000 + 999;
    if (codes.isEmpty())
        return {target, classEnd};
    const int last
        = keepSpacing ? target + (codes.back() - codes.front()) : target + int(codes.size()) - 1;
    return {last, classEnd};
}

int PasteItems(TFrmDbm &dbm, const PasteOptions &options)
{
    const QList<ItemStreamEntry> entries = ReadItemStream(ReadSideFile(SideFile::Clipboard));
    if (entries.isEmpty())
        return 0;
    const int classEnd = options.target / 1000 * 1000 + 999;
    const QSet<QString> chosen(options.fields.begin(), options.fields.end());
    QStringList unchosen;
    for (const PasteField &f : PasteFields) {
        // The picture is left out of the kept fields because withPicture decides about it
        // separately, further down.
        if (!chosen.contains(QString::fromLatin1(f.field)) && QByteArrayView(f.field) != "fImage")
            unchosen.append(QString::fromLatin1(f.field));
    }
    const bool withPicture = chosen.contains(QStringLiteral("fImage"));

    ClipboardTables t;
    Transaction tx(t.items);
    // The rows of the source set items, read before a paste can overwrite one of them.
    std::map<int, QList<SetLink>> sourceRows;
    for (const ItemStreamEntry &e : entries) {
        if (e.record.bytes[ItemRecord::SetFlg] == '1')
            sourceRows[e.record.code()] = setRowsOf(t.sets, e.record.code(), RowAdded);
    }
    LogStream log(SideFile::ItemLog);
    LogStream setLog(SideFile::SetLog);
    int code = options.target;
    int last = 0;
    // The loop ends at the classification's last code even when entries remain, and those entries
    // are not pasted. The return value tells the caller how far it came.
    for (qsizetype k = 0; k < entries.size() && code <= classEnd;) {
        const ItemStreamEntry &r = entries[k];
        bool added = false;
        if (t.items.FindKey({code})) {
            // The overwritten item and its set rows are logged before the data module removes the
            // links, so that undo gets the state from before the paste.
            log.addItem(t.items, ExistedStill);
            const QString flag = t.items.FieldByName("fSetFlg").AsString();
            if (flag == u"1") {
                for (const SetLink &row : setRowsOf(t.sets, code, RowGone))
                    setLog.addSetLink(row);
                dbm.DeleteSetItem(code);
            } else if (flag == u"2") {
                for (const SetLink &row : membershipRowsOf(t.children, code, RowGone))
                    setLog.addSetLink(row);
                dbm.RemoveSetChild(code);
            }
            closeModuleSetTable(dbm);
            // The links were changed through the data module, so all three cursors are refreshed,
            // and the item is searched again before it is opened for editing.
            t.sets.Refresh();
            t.children.Refresh();
            t.items.Refresh();
            t.items.FindKey({code});
            t.items.Edit();
        } else {
            t.items.Append();
            added = true;
        }
        // Unpacking overwrites the fields with the clipboard's values, so those of the unticked
        // fields are saved first and put back after it. An overwritten item thereby keeps its own
        // price if the price box is not ticked.
        std::vector<QVariant> kept;
        for (const QString &name : unchosen)
            kept.push_back(t.items.FieldByName(name).Value());
        UnpackItemRecord(t.items, r.record, false);
        t.items.FieldByName("fCD").SetAsInteger(code);
        for (qsizetype i = 0; i < unchosen.size(); ++i)
            t.items.FieldByName(unchosen[i]).SetValue(kept[size_t(i)]);
        if (t.items.FieldByName("fSetFlg").AsString() == u"2")
            t.items.FieldByName("fSetFlg").Clear(); // a pasted child is a plain item
        Field &color = t.items.FieldByName("fColor");
        // A missing colour is stored as null, not as 0. That is why a zero in the packed record is
        // cleared here, why the loop that fills empty numeric fields with 0 skips fColor, and why
        // a zero is cleared once more before the post.
        if (qFromLittleEndian<qint32>(r.record.bytes.data() + ItemRecord::Color) == 0)
            color.Clear();
        if (withPicture) {
            if (r.picture.isEmpty())
                t.items.FieldByName("fImage").Clear();
            else
                t.items.FieldByName("fImage").SetAsBytes(r.picture);
        }
        for (int i = 0; i < t.items.FieldCount(); ++i) {
            Field &f = t.items.Fields(i);
            if (f.IsNumeric() && f.IsNull() && f.FieldName() != u"fColor")
                f.SetAsInteger(0);
        }
        if (!color.IsNull() && color.AsInteger() == 0)
            color.Clear();
        t.items.Post();
        // The new set item gets the rows saved in sourceRows under the clipboard code, not what
        // the table holds now. When a set is pasted onto its own code, its rows were deleted a few
        // steps earlier and that saved list is the only place left to take them from.
        if (t.items.FieldByName("fSetFlg").AsString() == u"1") {
            const auto source = sourceRows.find(r.record.code());
            if (source != sourceRows.end()) {
                for (const SetLink &row : source->second) {
                    appendSetRow(t.sets, row, code, row.fHinCD);
                    SetLink copied = readSetRow(t.sets, RowAdded);
                    setLog.addSetLink(copied);
                    // A child in a set is flagged so (a set pasted onto its own code lost
                    // its children's flags with its rows).
                    if (t.lookup.FindKey({row.fHinCD})
                        && t.lookup.FieldByName("fSetFlg").AsString().isEmpty()) {
                        t.lookup.Edit();
                        t.lookup.FieldByName("fSetFlg").SetAsString(QStringLiteral("2"));
                        t.lookup.Post();
                    }
                }
            }
            t.items.FindKey({code});
        }
        if (added)
            log.addItem(t.items, WasAdded);
        last = code;
        ++k;
        // With kept spacing each code is the target plus the distance from the first clipboard
        // code: 1001, 1004 and 1005 pasted at 2010 become 2010, 2013 and 2014. Otherwise the codes
        // simply count up.
        if (options.keepSpacing && k < entries.size())
            code = options.target + (entries[k].record.code() - entries.front().record.code());
        else
            ++code;
    }
    CommitWithLogs(tx, {&log, &setLog});
    return last;
}

namespace {

// The set-link part of the undo: the rows of setundo1.dat put back, their inverse to the
// log that takes its place. The rows a paste added are taken away before the rows it removed come
// back, so that both meet the rows they were logged with.
void replaySetLinks(Table &sets, LogStream &inverse)
{
    const QList<SetLink> records = ReadSetLinks(SideFile::SetLog);
    // Added rows go first; the set items that lost rows are numbered 1..n again.
    std::vector<int> gapped;
    for (const SetLink &r : records) {
        if (r.kind != RowAdded)
            continue;
        if (deleteSetRow(sets, r.fCD, r.fGyo)
            && std::find(gapped.begin(), gapped.end(), r.fCD) == gapped.end())
            gapped.push_back(r.fCD);
        SetLink back = r;
        back.kind = RowGone;
        inverse.addSetLink(back);
    }
    for (int code : gapped) {
        const QList<SetLink> rows = setRowsOf(sets, code, RowGone);
        // Going up from the first row, each new number is free when it is written. If row 2 of
        // four was deleted, rows 1, 3 and 4 remain; 3 becomes 2, then 4 becomes 3.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i].fGyo == i + 1 || !sets.FindKey({code, rows[i].fGyo}))
                continue;
            sets.Edit();
            sets.FieldByName("fGyo").SetAsInteger(int(i + 1));
            sets.Post();
        }
    }
    // All moved rows leave their new keys before any goes back to its former one, because the two
    // sets of keys can overlap. After a move of sets 1001 and 1002 to 1002 and 1003, key 1002 is
    // both a new and a former code.
    for (const SetLink &r : records) {
        if (r.kind == RowMoved)
            deleteSetRow(sets, r.fCD, r.fGyo);
    }
    for (const SetLink &r : records) {
        if (r.kind == RowMoved) {
            appendSetRow(sets, r, r.foCD, r.foHinCD);
            // The inverse record has current and former codes swapped, so replaying it carries the
            // row to the new codes again.
            SetLink back = readSetRow(sets, RowMoved);
            back.foCD = r.fCD;
            back.foHinCD = r.fHinCD;
            inverse.addSetLink(back);
        } else if (r.kind == RowGone) {
            if (sets.FindKey({r.fCD, r.fGyo})) {
                // The rows from that number on move down by one, the last first.
                QList<SetLink> rows = setRowsOf(sets, r.fCD, RowGone);
                // Working from the last row down keeps the key fCD;fGyo unique at each post. To
                // put back row 2 among rows 1 to 3, row 3 becomes 4, then row 2 becomes 3, and
                // number 2 is free.
                for (qsizetype i = rows.size() - 1; i >= 0; --i) {
                    if (rows[i].fGyo < r.fGyo || !sets.FindKey({r.fCD, rows[i].fGyo}))
                        continue;
                    sets.Edit();
                    sets.FieldByName("fGyo").SetAsInteger(rows[i].fGyo + 1);
                    sets.Post();
                }
            }
            appendSetRow(sets, r, r.fCD, r.fHinCD);
            SetLink back = r;
            back.kind = RowAdded;
            inverse.addSetLink(back);
        }
    }
}

} // namespace

void UndoItemAction()
{
    SideFileView logged(SideFile::ItemLog);
    if (!logged.exists())
        return;
    ClipboardTables t;
    Transaction tx(t.items);
    // The inverse logs become the logs with the undo's commit, so that a second undo redoes.
    LogStream inverse(SideFile::ItemLog);
    LogStream setInverse(SideFile::SetLog);
    // The cost follows the log, not the master: the log is walked in place, added items go run
    // by run of their codes, and the codes of gone items are looked up the same way before
    // they come back.
    const auto each = [&logged](char kind, const auto &f) {
        ForEachItemStreamEntry(logged.bytes(), [&](const ItemRecord &r, QByteArrayView picture) {
            if (r.kind() == kind)
                f(r, picture);
        });
    };
    std::vector<int> added, gone;
    each(WasAdded, [&](const ItemRecord &r, QByteArrayView) { added.push_back(r.code()); });
    each(ExistedGone, [&](const ItemRecord &r, QByteArrayView) { gone.push_back(r.code()); });
    // Added items must go before the gone ones return, since their codes can overlap. After a move
    // of 1001 to 1003 onto 1002 to 1004, the added 1002 and 1003 would otherwise stand in the way
    // of the originals.
    removeItems(t.items, added, inverse);
    QSet<int> held = heldCodes(t.items, gone);
    each(ExistedGone, [&](const ItemRecord &r, QByteArrayView picture) {
        if (held.contains(r.code()) && t.items.FindKey({r.code()}))
            t.items.Edit();
        else
            t.items.Append();
        UnpackItemRecord(t.items, r, true);
        if (r.pictureSize() > 0)
            t.items.FieldByName("fImage").SetAsBytes(picture.toByteArray());
        t.items.Post();
        // A code met a second time in the log is then edited instead of appended, which would
        // collide with the record just posted.
        held.insert(r.code());
        inverse.addItem(t.items, WasAdded);
    });
    each(ExistedStill, [&](const ItemRecord &r, QByteArrayView picture) {
        if (!t.items.FindKey({r.code()}))
            return;
        // The inverse takes the item as it is now, so this line has to come before the edit. An
        // item that has since gone from the master is skipped, not created.
        inverse.addItem(t.items, ExistedStill);
        t.items.Edit();
        UnpackItemRecord(t.items, r, true);
        if (r.pictureSize() > 0)
            t.items.FieldByName("fImage").SetAsBytes(picture.toByteArray());
        else
            t.items.FieldByName("fImage").Clear();
        t.items.Post();
    });
    logged.release(); // the log is replaced by the commit
    // The children the set rows named: flagged as children while a set row names them.
    std::vector<int> children;
    // Both child codes are collected because a moved row names its child under the new and the
    // former code, and either item may need its flag changed.
    for (const SetLink &r : ReadSetLinks(SideFile::SetLog)) {
        for (int code : {int(r.fHinCD), int(r.foHinCD)}) {
            if (code != 0 && std::find(children.begin(), children.end(), code) == children.end())
                children.push_back(code);
        }
    }
    replaySetLinks(t.sets, setInverse);
    // The rows were replayed through the other cursor on the same table, so this one is refreshed
    // before it is asked about memberships.
    t.children.Refresh();
    for (int code : children) {
        if (!t.items.FindKey({code}))
            continue;
        t.children.SetRange({code}, {code});
        const bool member = !t.children.IsEmpty();
        t.children.CancelRange();
        const QString flag = t.items.FieldByName("fSetFlg").AsString();
        // An item that some row names gets "2" if its flag was empty, while a set item keeps its
        // "1". An item no row names loses a "2" and keeps any other flag.
        const QString wanted = member ? (flag.isEmpty() ? QStringLiteral("2") : flag)
                                      : (flag == u"2" ? QString() : flag);
        if (wanted == flag)
            continue;
        t.items.Edit();
        t.items.FieldByName("fSetFlg").SetAsString(wanted);
        t.items.Post();
    }
    CommitWithLogs(tx, {&inverse, &setInverse});
}

} // namespace hin
