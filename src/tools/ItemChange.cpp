/*
 * Replaces the price and cost, and on a rename the name, in those detail lines of one estimate
 * that match a given kind and code. The lines are walked inside one transaction that is committed
 * after the last of them, so a refused value ends the run before the commit.
 */
#include "tools/ItemChange.h"

#include "core/FieldNumbers.h"
#include "core/FieldRules.h"
#include "core/ZMTbl.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"

#include <set>

namespace summary {

namespace {

// Commas and outer blanks are dropped, and empty or unparsable text counts as 0: "1,200" matches
// an old price of 1200, and a blank cost matches an old cost of 0.
Fixed lenient(const QString &text)
{
    QString t = text.trimmed();
    t.remove(u',');
    if (t.isEmpty())
        return Fixed();
    try {
        return Fixed::parse(t);
    } catch (const NumberError &) {
        return Fixed();
    }
}

} // namespace

int ChangeSummaryItem(TFrmDbm &dbm, const QString &key, const ItemChange &change)
{
    // A separate cursor on TblMei's table, so that the range and the walk do not move dbm.TblMei
    // itself.
    Table lines;
    lines.SetSessionName(dbm.TblMei.SessionName());
    lines.SetDatabaseName(dbm.TblMei.DatabaseName());
    lines.SetTableName(dbm.TblMei.TableName());
    lines.Open();
    lines.SetRange({key}, {key});
    // An empty set means every level. Text that is no number becomes 0 and still makes the set
    // non-empty.
    std::set<int> chosen;
    for (const QString &level : change.levels)
        chosen.insert(level.trimmed().toInt());
    Field &code = lines.FieldByName(QStringLiteral("fHinCD"));
    Field &kind = lines.FieldByName(QStringLiteral("fHinsyu"));
    Field &level = lines.FieldByName(QStringLiteral("fKouNo"));
    Field &lineKind = lines.FieldByName(QStringLiteral("fGyoKu"));
    Field &price = lines.FieldByName(QStringLiteral("fMTan"));
    Field &cost = lines.FieldByName(QStringLiteral("fMGen"));
    Field &name = lines.FieldByName(QStringLiteral("fMei"));
    const bool rename = change.newName != change.oldName;

    Transaction transaction(lines);
    int written = 0;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        const int lineCode = engine::lineCode(code.AsString());
        if (lineCode < 1000)
            continue;
        if (!chosen.empty() && !chosen.count(level.AsInteger()))
            continue;
        if (engine::intOf(kind) != change.kind || lineCode != change.code)
            continue;
        // A lump-sum change skips this test and takes matching lines at any price and cost.
        if (!change.lumpSum
            && (lenient(price.AsString()) != change.oldPrice
                || lenient(cost.AsString()) != change.oldCost))
            continue;
        if (engine::intOf(lineKind) == 7)
            continue;
        // The new price and cost as the line's fields keep them; a figure or name the line's
        // field does not take refuses the change in every line.
        const QString place = LinePlace(lines);
        // Figures and name are checked before Edit, so a refusal comes before this line is
        // touched.
        const Fixed newPrice = BringComputed(price, change.newPrice, -1, place);
        const Fixed newCost = BringComputed(cost, change.newCost, -1, place);
        // The line's present name is not compared, so a rename overwrites whatever name a matching
        // line carries.
        if (rename)
            if (const QString refused = FieldRuleRefusal(name, change.newName, place);
                !refused.isEmpty())
                throw DbError(refused, lines.ErrorTableName());
        lines.Edit();
        engine::put(price, newPrice);
        engine::put(cost, newCost);
        if (rename)
            name.SetAsString(change.newName);
        lines.Post();
        ++written;
    }
    transaction.Commit();
    return written;
}

} // namespace summary
