/*
 * Keeps the set table in step when items are posted, deleted, moved or renumbered, and works out
 * the code for an inserted item. The set rows are reached through the data module's one shared set
 * table, which is closed and put back on its primary index after each job. Posting, moving and
 * deleting a class run in a transaction that is committed once all steps are through. Where a loop
 * would change the very key it walks along, the keys are first collected in a vector and the
 * changes made from that list.
 */
#include "masters/ZMHinRules.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "masters/ZMHinRec.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"

#include <utility>
#include <vector>

namespace hin {

namespace {

// A component of our own on a table of the item master in use.
void rulesOnItemMaster(Table &table, const char *tableName, const QString &index = {})
{
    table.SetSessionName(QStringLiteral("Session2"));
    table.SetDatabaseName(ZMROHIN7.toString());
    table.SetTableName(QString::fromLatin1(tableName));
    table.SetIndexName(index);
}

// The set table of the data module, open on the index given, closed again and back on its
// primary index at the end whatever happens.
class SetTableUse {
public:
    // The index is switched only while the table is closed. An open table is closed first, so a
    // caller's position in it is lost.
    explicit SetTableUse(TFrmDbm &dbm, const QString &index = {}) : set_(dbm.TblSet)
    {
        set_.Close();
        set_.SetIndexName(index);
        set_.Open();
    }
    ~SetTableUse()
    {
        // An exception between Edit and Post leaves the row in edit state; cancelling drops the
        // half-made change before the table is closed.
        if (set_.State() == DataSetState::Edit || set_.State() == DataSetState::Insert)
            set_.Cancel();
        set_.Close();
        set_.SetIndexName(QString());
    }
    Table &operator*() { return set_; }
    Table *operator->() { return &set_; }

private:
    Table &set_;
};

void closeSetTable(TFrmDbm &dbm)
{
    dbm.TblSet.Close();
    dbm.TblSet.SetIndexName(QString());
}

} // namespace

// With 2003 preceding 2005 the proposal is 2004; with 2004 preceding it the result equals
// `before`, so 0 is returned. The search moves the cursor of allItems, and it is left on `before`
// or on the item preceding it.
int ProposeInsertCode(Table &allItems, int before, bool classChosen)
{
    if (!allItems.FindKey({before}))
        return 0;
    int m;
    if (allItems.RecNo() <= 1) {
        m = itemClassOf(before) * 1000 + 1;
    } else {
        allItems.Prior();
        m = allItems.FieldByName("fCD").AsInteger() + 1;
    }
    // If 1005 precedes 2003, the plain successor is 1006; with a classification chosen it becomes
    // 2001 instead.
    if (classChosen && itemClassOf(m) != itemClassOf(before))
        m = itemClassOf(before) * 1000 + 1;
    // A preceding item ending in 999 leads to a code ending in 000, which no item may have: 1999
    // gives 2000 and then 2001.
    if (m % 1000 == 0)
        ++m;
    return m == before ? 0 : m;
}

int InsertProposal(Table &allItems, int insertBeforeCode, bool appendedWithDown, bool classChosen)
{
    if (insertBeforeCode == 0 || appendedWithDown || insertBeforeCode == FirstItemCode)
        return 0;
    if (insertBeforeCode % 1000 == 1)
        return 0;
    return ProposeInsertCode(allItems, insertBeforeCode, classChosen);
}

// The line numbers are read first because fCD, which the range is set on, is what changes: each
// posted row would drop out of the range in mid-loop. The rows are then found one by one by old
// code and line number.
void RenumberSetParent(TFrmDbm &dbm, int from, int to)
{
    SetTableUse set(dbm);
    std::vector<int> rows;
    set->SetRange({from}, {from});
    for (set->First(); !set->Eof(); set->Next())
        rows.push_back(set->FieldByName("fGyo").AsInteger());
    set->CancelRange();
    for (int row : rows) {
        if (!set->FindKey({from, row}))
            continue;
        set->Edit();
        set->FieldByName("fCD").SetAsInteger(to);
        set->FieldByName("foCD").SetAsInteger(to);
        set->Post();
    }
}

void RenumberSetChild(TFrmDbm &dbm, int from, int to)
{
    SetTableUse set(dbm);
    std::vector<std::pair<int, int>> rows;
    // Each post takes one row out of the matches, and the search runs again until none is left.
    // `from` and `to` must therefore differ, or the same row would be found for ever.
    while (set->Locate(QStringLiteral("fHinCD"), {from})) {
        set->Edit();
        set->FieldByName("fHinCD").SetAsInteger(to);
        set->FieldByName("foHinCD").SetAsInteger(to);
        set->Post();
    }
}

bool SetLinksAfterPost(TFrmDbm &dbm, int oldCode, const QString &oldFlag, int newCode,
                       const QString &newFlag)
{
    // An item that neither was nor is part of a set has no links, so no transaction is opened.
    if (oldFlag.isEmpty() && newFlag.isEmpty())
        return false;
    Transaction tx(dbm.TblHin.Folder());
    bool opensSetWindow = false;
    // An old code of 0 stands for no earlier code, hence nothing to renumber.
    const bool codeChanged = oldCode != 0 && oldCode != newCode;
    if (newFlag == u"1" && oldFlag != u"1") {
        // No rows are left over from an earlier set item of this code.
        dbm.DeleteSetItem(newCode);
        // The item was a child until now: the sets that contain it must name it by its new code.
        if (oldFlag == u"2" && codeChanged)
            RenumberSetChild(dbm, oldCode, newCode);
        opensSetWindow = true;
    } else if (oldFlag == u"1" && newFlag.isEmpty()) {
        dbm.DeleteSetItem(oldCode);
        if (newCode != oldCode)
            dbm.DeleteSetItem(newCode);
        // The item table is refreshed only when it is merely browsing, never in the middle of an
        // edit or insert.
        if (dbm.TblHin.Active() && dbm.TblHin.State() == DataSetState::Browse)
            dbm.TblHin.Refresh();
    } else if (oldFlag == u"1" && newFlag == u"1" && codeChanged) {
        // Rows already filed under the new code go first, so that they neither mix nor clash with
        // the renumbered ones.
        dbm.DeleteSetItem(newCode);
        RenumberSetParent(dbm, oldCode, newCode);
    } else if (oldFlag == u"2" && newFlag.isEmpty()) {
        // The set rows still name the item by its old code at this point, even if the code changed
        // in the same post.
        dbm.RemoveSetChild(oldCode);
    } else if (oldFlag == u"2" && newFlag == u"2" && codeChanged) {
        RenumberSetChild(dbm, oldCode, newCode);
    }
    tx.Commit();
    closeSetTable(dbm);
    return opensSetWindow;
}

// Opens no transaction itself; the functions that move or delete a whole class call it inside
// theirs.
void SetLinksAfterDelete(TFrmDbm &dbm, int oldCode, const QString &oldFlag)
{
    if (oldFlag == u"1")
        dbm.DeleteSetItem(oldCode);
    else if (oldFlag == u"2")
        dbm.RemoveSetChild(oldCode);
    closeSetTable(dbm);
}

bool MoveClassItems(TFrmDbm &dbm, int oldClass, int newClass,
                    const std::function<bool(int)> &confirmReplace, DataSet *edited)
{
    Table items;
    rulesOnItemMaster(items, "Z9HINMEI.DB");
    items.Open();
    struct Move {
        int from;
        int to;
        QString flag;
    };
    std::vector<Move> moves;
    items.SetRange({oldClass * 1000}, {oldClass * 1000 + 999});
    for (items.First(); !items.Eof(); items.Next()) {
        const int code = items.FieldByName("fCD").AsInteger();
        // The last three digits are kept: moving class 12 to 15 turns 12034 into 15034.
        moves.push_back(
            {code, newClass * 1000 + code % 1000, items.FieldByName("fSetFlg").AsString()});
    }
    // The target codes lie outside the range, so it has to be lifted before they can be looked up.
    items.CancelRange();
    std::vector<std::pair<int, QString>> replaced;
    for (const Move &m : moves) {
        if (items.FindKey({m.to}))
            replaced.emplace_back(m.to, items.FieldByName("fSetFlg").AsString());
    }
    // Without a confirmReplace function, any replacement counts as refused. The question comes
    // before the transaction, while nothing has been changed.
    if (!replaced.empty() && !(confirmReplace && confirmReplace(int(replaced.size()))))
        return false;

    Transaction tx(items);
    // The replaced items are removed before any item moves, so that each target code is free when
    // it is posted.
    for (const auto &[code, flag] : replaced) {
        SetLinksAfterDelete(dbm, code, flag);
        if (items.FindKey({code}))
            items.Delete();
    }
    for (const Move &m : moves) {
        if (m.flag == u"1")
            RenumberSetParent(dbm, m.from, m.to);
        else if (m.flag == u"2")
            RenumberSetChild(dbm, m.from, m.to);
        if (!items.FindKey({m.from}))
            continue;
        items.Edit();
        items.FieldByName("fCD").SetAsInteger(m.to);
        items.Post();
    }
    Table classes;
    rulesOnItemMaster(classes, "Z9HIMST.DB");
    classes.Open();
    if (classes.FindKey({oldClass})) {
        classes.Edit();
        if (edited) {
            for (int i = 0; i < classes.FieldCount(); ++i) {
                Field &field = classes.Fields(i);
                // Only stored fields are copied; calculated and lookup fields have no value of
                // their own to write.
                if (field.Kind() == FieldKind::Data)
                    field.SetValue(edited->FieldByName(field.FieldName()).Value());
            }
        }
        // Comes after the copy, so newClass holds whatever code `edited` carries.
        classes.FieldByName("fCD").SetAsInteger(newClass);
        classes.Post();
    }
    tx.Commit();
    closeSetTable(dbm);
    return true;
}

// The items that have links are listed first and their set rows removed one by one; the items then
// go in one range delete, whose count is returned. The classification's own row is not touched.
int DeleteClassItems(TFrmDbm &dbm, int classCode)
{
    Table items;
    rulesOnItemMaster(items, "Z9HINMEI.DB");
    items.Open();
    std::vector<std::pair<int, QString>> linked;
    items.SetRange({classCode * 1000}, {classCode * 1000 + 999});
    for (items.First(); !items.Eof(); items.Next()) {
        const QString flag = items.FieldByName("fSetFlg").AsString();
        if (!flag.isEmpty())
            linked.emplace_back(items.FieldByName("fCD").AsInteger(), flag);
    }
    Transaction tx(items);
    for (const auto &[code, flag] : linked)
        SetLinksAfterDelete(dbm, code, flag);
    const int count = items.DeleteRange({classCode * 1000}, {classCode * 1000 + 999});
    tx.Commit();
    closeSetTable(dbm);
    return count;
}

} // namespace hin
