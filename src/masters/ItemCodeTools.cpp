/*
 * Checks and carries out changes to ranges of item codes: moving items to new codes, and emptying
 * chosen fields. The check functions return a refusal with its message and the input to focus, or
 * nothing when the action may run. CodeMoveTargets pairs each held code with its new one and
 * serves both the check and the move, so the two agree on the result. MoveItemCodes relies on
 * CheckCodeMove having passed, as it doesn't test for occupied codes itself. Both changing
 * functions work in one transaction and leave item and set logs for the undo.
 */
#include "masters/ItemCodeTools.h"

#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "masters/ItemLogs.h"
#include "masters/ZMHinRec.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/text/NumberFormat.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <vector>

namespace hin {

namespace {

// Only sets the table up; the caller opens it, and MoveItemCodes closes and reopens its items
// table on the same settings.
void codeToolTable(Table &table, const char *tableName, const QString &index = {})
{
    table.SetSessionName(QStringLiteral("Session2"));
    table.SetDatabaseName(ZMROHIN7.toString());
    table.SetTableName(QString::fromLatin1(tableName));
    table.SetIndexName(index);
}

Refusal codeEntryRefusal(const fmt::ConversionError &e, Refusal::Focus focus)
{
    return {QStringLiteral("\r\n") + e.message(), true, focus};
}

// Opens a table of its own for each question, so a cursor or range the caller has in use is not
// disturbed.
bool codeExists(int code)
{
    Table items;
    codeToolTable(items, "Z9HINMEI.DB");
    items.Open();
    return items.FindKey({code});
}

bool classCodeExists(int classCode)
{
    Table classes;
    codeToolTable(classes, "Z9HIMST.DB");
    classes.Open();
    return classes.FindKey({classCode});
}

} // namespace

// Classification 0 stands for no restriction and gives the full span of item codes. Classification
// 12 gives 12001 to 12999; 12000 is not an item code.
std::pair<int, int> AllowedCodes(int classCode)
{
    if (classCode == 0)
        return {FirstItemCode, LastItemCode};
    return {classCode * 1000 + 1, classCode * 1000 + 999};
}

std::optional<Refusal> CheckCodeRange(int classCode, const QString &first, const QString &last)
{
    int s = 0;
    int e = 0;
    // Both texts are converted before either is compared, so an unreadable end code is reported
    // ahead of a start code out of range.
    try {
        s = fmt::strToInt(first);
        e = fmt::strToInt(last);
    } catch (const fmt::ConversionError &error) {
        return codeEntryRefusal(error, Refusal::None);
    }
    const auto [low, high] = AllowedCodes(classCode);
    const QString allowed = QStringLiteral("%1 から %2 までの値が許されます").arg(low).arg(high);
    if (s < low || s > high)
        return Refusal {QStringLiteral("\r\n開始品ｺｰﾄﾞは ") + allowed, false, Refusal::First};
    if (e < low || e > high)
        return Refusal {QStringLiteral("\r\n終了品ｺｰﾄﾞは ") + allowed, false, Refusal::Last};
    if (e < s)
        return Refusal {QStringLiteral("\r\n開始品ｺｰﾄﾞが終了品ｺｰﾄﾞより大きい"), false,
                        Refusal::First};
    return std::nullopt;
}

QList<std::pair<int, int>> CodeMoveTargets(const CodeMove &move)
{
    Table items;
    codeToolTable(items, "Z9HINMEI.DB");
    items.Open();
    QList<std::pair<int, int>> targets;
    items.SetRange({move.first}, {move.last});
    int k = 0;
    for (items.First(); !items.Eof(); items.Next(), ++k) {
        const int code = items.FieldByName("fCD").AsInteger();
        // Renumbering closes the gaps, a plain move keeps them. If 1001 and 1003 are held and the
        // new code is 2001, renumbering gives 2001 and 2002, and a plain move gives 2001 and 2003.
        // The pairs come out in ascending order of the former code.
        targets.emplaceBack(code,
                            move.renumber ? move.newCode + k : code + move.newCode - move.first);
    }
    return targets;
}

std::optional<Refusal> CheckCodeMove(int classCode, const QString &first, const QString &last,
                                     const QString &newCode, bool renumber)
{
    if (auto refused = CheckCodeRange(classCode, first, last))
        return refused;
    CodeMove move;
    try {
        move.newCode = fmt::strToInt(newCode);
        move.first = fmt::strToInt(first);
        move.last = fmt::strToInt(last);
    } catch (const fmt::ConversionError &error) {
        return codeEntryRefusal(error, Refusal::None);
    }
    move.renumber = renumber;
    // The range check with classification 0 lets a range cross classifications, so this is tested
    // here. With 1990 to 2010 the thousands differ, 1 against 2, and the move is refused.
    if (move.first / 1000 != move.last / 1000)
        return Refusal {QStringLiteral("\r\n開始と終了の品名ﾏｽﾀは同じ分類でなければなりません"),
                        true, Refusal::First};
    if (move.newCode < FirstItemCode || move.newCode > LastItemCode)
        return Refusal {QStringLiteral("\r\n新ｺｰﾄﾞは 1001 から 90999 の範囲で入力して下さい"), true,
                        Refusal::New};
    if (!codeExists(move.first))
        return Refusal {QStringLiteral("\r\n開始品ｺｰﾄﾞが存在しません"), true, Refusal::First};
    if (!classCodeExists(move.newCode / 1000))
        return Refusal {QStringLiteral("\r\n新ｺｰﾄﾞの分類が存在しません"), true, Refusal::New};
    const QList<std::pair<int, int>> targets = CodeMoveTargets(move);
    // This is the last code really held, which may lie below the one typed.
    const int end = targets.isEmpty() ? move.first : targets.back().first;
    for (const auto &[code, target] : targets) {
        // Moving 1001 to 1005 onto 1003 gives targets 1003 to 1007. The targets 1003 to 1005 are
        // being vacated by the same move, so only 1006 and 1007 have to be free.
        if (target >= move.first && target <= end)
            continue; // those codes become free
        // Kept spacing can carry an item over the end of its classification: with 5001 and 5900
        // moved to 6200, the second lands on 7099 and the move is refused.
        if (target / 1000 != move.newCode / 1000 || target % 1000 == 0)
            return Refusal {QStringLiteral("\r\n変更後の品ｺｰﾄﾞが同じ分類内に収まりません"), false,
                            Refusal::None};
        if (codeExists(target))
            return Refusal {QStringLiteral("\r\n変更後の品ｺｰﾄﾞと同じ品名ﾏｽﾀが存在します"), false,
                            Refusal::None};
    }
    return std::nullopt;
}

int MoveItemCodes(const CodeMove &move)
{
    const QList<std::pair<int, int>> targets = CodeMoveTargets(move);
    if (targets.isEmpty())
        return 0;
    const int first = targets.front().first;
    const int last = targets.back().first;
    int low = targets.front().second;
    int high = low;
    QHash<int, int> setItems; // moved set items: former code to new code
    QHash<int, int> children; // moved children
    // The span of the new codes becomes the range in which the items are appended again.
    for (const auto &[code, target] : targets) {
        low = std::min(low, target);
        high = std::max(high, target);
    }
    // Every table works on its range only: a master of many items is never walked whole.
    Table items;
    codeToolTable(items, "Z9HINMEI.DB");
    items.Open();
    Transaction tx(items);
    LogStream log(SideFile::ItemLog);
    LogStream setLog(SideFile::SetLog);

    // The moved items as they were, with their pictures; then gone.
    QList<ItemStreamEntry> moved;
    moved.reserve(targets.size());
    items.SetRange({first}, {last});
    qsizetype k = 0;
    for (items.First(); !items.Eof(); items.Next(), ++k) {
        ItemStreamEntry entry;
        PackItemRecord(items, entry.record);
        entry.record.setKind(ExistedGone);
        const Field &image = items.FieldByName("fImage");
        entry.picture = image.IsNull() ? QByteArray() : image.AsBytes();
        log.addItem(entry.record, entry.picture);
        const int code = entry.record.code();
        // The walk and the target list cover the same range in the same order, so the k-th record
        // belongs to the k-th target. The same position links moved to targets when the items are
        // written back.
        const int target = targets.value(k).second;
        const QString flag = items.FieldByName("fSetFlg").AsString();
        if (flag == u"1")
            setItems.insert(code, target);
        else if (flag == u"2")
            children.insert(code, target);
        moved.append(std::move(entry));
    }
    // The rows are deleted by a query behind this cursor, so the table is closed first and opened
    // afresh afterwards. The items must all be gone before any is written again, since former and
    // new codes may overlap.
    items.Close();
    Query remove;
    remove.SetSessionName(QStringLiteral("Session2"));
    remove.SetDatabaseName(ZMROHIN7.toString());
    remove.SetSQL(QStringLiteral("DELETE FROM Z9HINMEI.DB WHERE fCD >= :a AND fCD <= :b"));
    remove.ParamByName(QStringLiteral("a")).SetAsInteger(first);
    remove.ParamByName(QStringLiteral("b")).SetAsInteger(last);
    remove.ExecSQL();
    {
        // A copy of the work stream for whoever reads it.
        LogStream work(SideFile::CodeChangeWork);
        for (const ItemStreamEntry &entry : moved)
            work.addItem(entry.record, entry.picture);
        // This stream is published on its own here and takes no part in the commit of the two logs
        // at the end.
        work.publish();
    }

    // The items again under their new codes.
    items.Open();
    items.SetRange({low}, {high});
    for (qsizetype i = 0; i < moved.size(); ++i) {
        const ItemStreamEntry &entry = moved[i];
        items.Append();
        UnpackItemRecord(items, entry.record, false);
        // The packed record still carries the former code, so the new one has to be set after
        // unpacking.
        items.FieldByName("fCD").SetAsInteger(targets.value(i).second);
        if (!entry.picture.isEmpty())
            items.FieldByName("fImage").SetAsBytes(entry.picture);
        items.Post();
        log.addItem(items, WasAdded);
    }

    // The set rows of the moved set items and children, in key order, logged with their
    // former codes, deleted and written again under the new ones.
    std::map<std::pair<int, int>, TFrmDbm::SetLinkRecord> rows;
    Table sets;
    codeToolTable(sets, "Z9HINSET.DB");
    sets.Open();
    Table byChild;
    codeToolTable(byChild, "Z9HINSET.DB", QStringLiteral("fHinCD"));
    byChild.Open();
    const auto take = [&rows](DataSet &row) {
        const auto i = [&row](const char *name) { return row.FieldByName(name).AsInteger(); };
        TFrmDbm::SetLinkRecord r;
        r.kind = RowMoved;
        r.fCD = i("fCD");
        r.fGyo = qint16(i("fGyo"));
        r.fHinCD = i("fHinCD");
        r.fBai = row.FieldByName("fbai").IsNull() ? 1 : row.FieldByName("fbai").AsFloat();
        r.fKu1 = qint16(i("fKu1"));
        // A row whose set item and child both move is found twice, once through each index. The
        // map keeps the first copy for a key, so the row is logged, deleted and written once.
        rows.emplace(std::pair {r.fCD, int(r.fGyo)}, r);
    };
    for (auto it = setItems.cbegin(); it != setItems.cend(); ++it) {
        sets.SetRange({it.key()}, {it.key()});
        for (sets.First(); !sets.Eof(); sets.Next())
            take(sets);
    }
    for (auto it = children.cbegin(); it != children.cend(); ++it) {
        byChild.SetRange({it.key()}, {it.key()});
        for (byChild.First(); !byChild.Eof(); byChild.Next())
            take(byChild);
    }
    sets.Close();
    byChild.Close();
    Query removeRow;
    removeRow.SetSessionName(QStringLiteral("Session2"));
    removeRow.SetDatabaseName(ZMROHIN7.toString());
    removeRow.SetSQL(QStringLiteral("DELETE FROM Z9HINSET.DB WHERE fCD = :c AND fGyo = :g"));
    std::vector<TFrmDbm::SetLinkRecord> written;
    written.reserve(rows.size());
    for (auto &[key, r] : rows) {
        // The record holds the new codes, its former ones in foCD and foHinCD.
        r.foCD = r.fCD;
        r.foHinCD = r.fHinCD;
        // A code that did not move maps to itself. If only the child moves, the row keeps its set
        // code and gets a new child code. The map key still holds the former set code and row
        // number, which the delete below needs.
        r.fCD = setItems.value(r.foCD, r.foCD);
        r.fHinCD = children.value(r.foHinCD, r.foHinCD);
        setLog.addSetLink(r);
        removeRow.ParamByName(QStringLiteral("c")).SetAsInteger(key.first);
        removeRow.ParamByName(QStringLiteral("g")).SetAsInteger(key.second);
        removeRow.ExecSQL();
        written.push_back(r);
    }
    Query insert;
    insert.SetSessionName(QStringLiteral("Session2"));
    insert.SetDatabaseName(ZMROHIN7.toString());
    insert.SetSQL(
        QStringLiteral("INSERT INTO Z9HINSET.DB (fCD, fGyo, fHinCD, fbai, foCD, foHinCD, fKu1) "
                       "VALUES (:cd, :gyo, :child, :bai, :ocd, :ochild, :ku)"));
    // Writing starts only after all former rows are deleted. If sets 1001 and 1002 move to 1002
    // and 1003, row 1 of the first set needs the key (1002, 1), which the second set's row held
    // until then. The stored row gets its new codes in the former code fields too; the real former
    // codes are in the log.
    for (const TFrmDbm::SetLinkRecord &r : written) {
        insert.ParamByName(QStringLiteral("cd")).SetAsInteger(r.fCD);
        insert.ParamByName(QStringLiteral("gyo")).SetAsInteger(r.fGyo);
        insert.ParamByName(QStringLiteral("child")).SetAsInteger(r.fHinCD);
        insert.ParamByName(QStringLiteral("bai")).SetAsFloat(r.fBai);
        insert.ParamByName(QStringLiteral("ocd")).SetAsInteger(r.fCD);
        insert.ParamByName(QStringLiteral("ochild")).SetAsInteger(r.fHinCD);
        insert.ParamByName(QStringLiteral("ku")).SetAsInteger(r.fKu1);
        insert.ExecSQL();
    }
    CommitWithLogs(tx, {&log, &setLog});
    return targets.back().second;
}

// Sets the named fields to 0 or null in each item from first to last and returns how many items it
// went through, counting those whose fields were empty already.
int EmptyItemFields(Table &items, int first, int last, const QStringList &fields)
{
    Transaction tx(items);
    LogStream log(SideFile::ItemLog);
    // Nothing is written to this stream. It is committed empty so that the undo doesn't replay set
    // rows left by an earlier action together with these items.
    LogStream noSetRows(SideFile::SetLog);
    items.DisableControls();
    // Runs on a normal return and on an exception alike. Being declared after the transaction, it
    // is destroyed first, so a half-finished edit is cancelled and the controls are enabled before
    // the transaction object goes.
    struct Restore {
        DataSet &items;
        ~Restore()
        {
            if (items.State() == DataSetState::Edit || items.State() == DataSetState::Insert)
                items.Cancel();
            items.EnableControls();
        }
    } restore {items};
    int changed = 0;
    items.FindNearest({first});
    for (; !items.Eof() && items.FieldByName("fCD").AsInteger() <= last; items.Next()) {
        if (items.FieldByName("fCD").AsInteger() < first)
            continue;
        // The whole item is logged before the edit, so undo can restore it without knowing which
        // fields were emptied.
        log.addItem(items, ExistedStill);
        items.Edit();
        for (const QString &name : fields) {
            Field &f = items.FieldByName(name);
            if (f.IsNumeric())
                f.SetAsInteger(0);
            else
                f.Clear();
        }
        items.Post();
        ++changed;
    }
    CommitWithLogs(tx, {&log, &noSetRows});
    return changed;
}

} // namespace hin
