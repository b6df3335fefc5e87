#include "masters/ItemCodeTools.h"

#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "masters/ItemLogs.h"
#include "masters/ZMHinRec.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/text/NumberFormat.h"

#include <vector>

namespace hin {

namespace {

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
    const int end = targets.isEmpty() ? move.first : targets.back().first;
    for (const auto &[code, target] : targets) {
        if (target >= move.first && target <= end)
            continue; // those codes become free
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
    Table items;
    codeToolTable(items, "Z9HINMEI.DB");
    items.Open();
    Table sets;
    codeToolTable(sets, "Z9HINSET.DB");
    sets.Open();
    Table children;
    codeToolTable(children, "Z9HINSET.DB", QStringLiteral("fHinCD"));
    children.Open();

    Transaction tx(items);
    LogStream log(SideFile::ItemLog);
    LogStream setLog(SideFile::SetLog);
    {
        // The moved items as they were, with their pictures, then gone; their set rows
        // marked with the new codes.
        QList<ItemStreamEntry> moved;
        moved.reserve(targets.size());
        for (const auto &[code, target] : targets) {
            if (!items.FindKey({code}))
                continue;
            ItemStreamEntry entry;
            PackItemRecord(items, entry.record);
            entry.record.setKind(ExistedGone);
            const Field &image = items.FieldByName("fImage");
            entry.picture = image.IsNull() ? QByteArray() : image.AsBytes();
            log.addItem(entry.record, entry.picture);
            const QString flag = items.FieldByName("fSetFlg").AsString();
            if (flag == u"1") {
                sets.SetRange({code}, {code});
                for (sets.First(); !sets.Eof(); sets.Next()) {
                    sets.Edit();
                    sets.FieldByName("foCD").SetAsInteger(target);
                    sets.Post();
                }
                sets.CancelRange();
            } else if (flag == u"2") {
                children.SetRange({code}, {code});
                for (children.First(); !children.Eof(); children.Next()) {
                    children.Edit();
                    children.FieldByName("foHinCD").SetAsInteger(target);
                    children.Post();
                }
                children.CancelRange();
            }
            items.Delete();
            moved.append(std::move(entry));
        }
        // A copy of the work stream for whoever reads it.
        LogStream work(SideFile::CodeChangeWork);
        for (const ItemStreamEntry &entry : moved)
            work.addItem(entry.record, entry.picture);
        work.publish();

        // The items again under their new codes.
        int k = 0;
        for (const auto &[code, target] : targets) {
            if (k >= moved.size() || moved[k].record.code() != code)
                continue;
            const ItemStreamEntry &entry = moved[k++];
            items.Append();
            UnpackItemRecord(items, entry.record, false);
            items.FieldByName("fCD").SetAsInteger(target);
            if (!entry.picture.isEmpty())
                items.FieldByName("fImage").SetAsBytes(entry.picture);
            items.Post();
            log.addItem(items, WasAdded);
        }
    }

    // The set rows that changed codes: logged with their former codes, deleted, then written
    // again under the new ones.
    QList<TFrmDbm::SetLinkRecord> rows;
    sets.Refresh();
    sets.First();
    while (!sets.Eof()) {
        const auto i = [&sets](const char *name) { return sets.FieldByName(name).AsInteger(); };
        if (i("foCD") == i("fCD") && i("foHinCD") == i("fHinCD")) {
            sets.Next();
            continue;
        }
        TFrmDbm::SetLinkRecord r;
        r.kind = RowMoved;
        r.fCD = i("foCD");
        r.fHinCD = i("foHinCD");
        r.foCD = i("fCD");
        r.foHinCD = i("fHinCD");
        r.fGyo = qint16(i("fGyo"));
        r.fBai = sets.FieldByName("fbai").IsNull() ? 1 : sets.FieldByName("fbai").AsFloat();
        r.fKu1 = qint16(i("fKu1"));
        setLog.addSetLink(r);
        rows.append(r);
        sets.Delete();
    }
    for (const TFrmDbm::SetLinkRecord &r : rows) {
        sets.Append();
        sets.FieldByName("fCD").SetAsInteger(r.fCD);
        sets.FieldByName("fGyo").SetAsInteger(r.fGyo);
        sets.FieldByName("fHinCD").SetAsInteger(r.fHinCD);
        sets.FieldByName("fbai").SetAsFloat(r.fBai);
        sets.FieldByName("foCD").SetAsInteger(r.fCD);
        sets.FieldByName("foHinCD").SetAsInteger(r.fHinCD);
        sets.FieldByName("fKu1").SetAsInteger(r.fKu1);
        sets.Post();
    }
    log.finish();
    setLog.finish();
    tx.Commit();
    log.publish();
    setLog.publish();
    return targets.back().second;
}

int EmptyItemFields(Table &items, int first, int last, const QStringList &fields)
{
    Transaction tx(items);
    LogStream log(SideFile::ItemLog);
    items.DisableControls();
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
    log.finish();
    tx.Commit();
    log.publish();
    EmptySideFile(SideFile::SetLog);
    return changed;
}

} // namespace hin
