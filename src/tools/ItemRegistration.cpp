/*
 * Copies one estimate line into the item master row of a given code. RegisterLine runs
 * CheckRegistration first and returns its refusal if there is one; after that it reads the line,
 * asks about an existing row and fills the item row field by field. The checks and the copying
 * open their own tables, so only the key, level, line number and code pass between them. The item
 * row is posted once, at the very end, so a refusal, a cancelled question or a price that cannot
 * be read leaves before anything is stored.
 */
#include "tools/ItemRegistration.h"

#include "core/FieldNumbers.h"
#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "platform/db/Schema.h"
#include "platform/db/Table.h"

#include <memory>

namespace itemreg {

using namespace engine;

namespace {

// The caller owns the table it gets, with a cursor of its own, so a row found through one table
// has to be found again in the next.
std::unique_ptr<Table> open(QLatin1StringView alias, const char *session, const char *name)
{
    auto table = std::make_unique<Table>(alias.toString(), QString::fromLatin1(name));
    table->SetSessionName(QString::fromLatin1(session));
    table->Open();
    return table;
}

std::unique_ptr<Table> lineTable()
{
    return open(ZMROINI7, "Session0", "Z9MEISAI.DB");
}

} // namespace

QString LineNumberMessage(int lineCount)
{
    return QStringLiteral("\r\n行番号は 1 から %1 までの値が許されます").arg(lineCount);
}

bool IsItemLine(const QString &key, int level, int lineNo)
{
    const auto lines = lineTable();
    if (!lines->FindKey({key, level, lineNo}))
        return false;
    const int code = lineCode(lines->FieldByName(QStringLiteral("fHinCD")).AsString());
    return code >= 1000 && code <= LastItemCode;
}

std::optional<Refusal> CheckRegistration(const QString &key, int level, int lineNo, int lineCount,
                                         int code)
{
    if (lineNo < 1 || lineNo > lineCount)
        return Refusal {LineNumberMessage(lineCount), Refusal::LineNumber};
    if (code < FirstItemCode || code > LastItemCode)
        return Refusal {QStringLiteral("\r\n品ｺｰﾄﾞは 1001 から 90999 までの値が許されます"),
                        Refusal::ItemCode};
    // The class follows from the code alone; its number fills both places of %1 in the message.
    const int itemClass = itemClassOf(code);
    if (!open(ZMROHIN7, "Session2", "Z9HIMST.DB")->FindKey({itemClass}))
        return Refusal {QStringLiteral("このコードが属する分類 '%1' がありません。分類 '%1' "
                                       "を先に登録してください")
                            .arg(itemClass),
                        Refusal::ItemCode};
    if (!IsItemLine(key, level, lineNo))
        return Refusal {QStringLiteral("\r\n工事項目及び特殊行の明細は品名ﾏｽﾀに登録できません"),
                        Refusal::LineNumber};
    return std::nullopt;
}

Result RegisterLine(const QString &key, int level, int lineNo, int lineCount, int code,
                    const std::function<bool(const QString &question)> &confirmOverwrite)
{
    Result result;
    result.refusal = CheckRegistration(key, level, lineNo, lineCount, code);
    if (result.refusal)
        return result;
    const auto lines = lineTable();
    // CheckRegistration found this row through a table of its own. This cursor must be placed as
    // well, since from() reads whatever row it stands on.
    lines->FindKey({key, level, lineNo});
    const auto from
        = [&](const char *name) -> Field & { return lines->FieldByName(QLatin1StringView(name)); };
    // Every number first, so that a text that is none leaves the item master alone.
    const Fixed price = textNum(from("fMTan").AsString());
    const Fixed cost = textNum(from("fMGen").AsString());

    const auto items = open(ZMROHIN7, "Session2", "Z9HINMEI.DB");
    // A row that is found is edited and keeps the fields not set below; a missing one is appended.
    if (items->FindKey({code})) {
        if (!confirmOverwrite(
                QStringLiteral("品ｺｰﾄﾞ %1 の品名ﾏｽﾀがすでに存在します。上書きしますか？")
                    .arg(code))) {
            result.outcome = Outcome::Cancelled;
            return result;
        }
        items->Edit();
    } else {
        items->Append();
    }
    const auto to
        = [&](const char *name) -> Field & { return items->FieldByName(QLatin1StringView(name)); };
    const auto copy = [&](const char *source, const char *target) {
        to(target).SetValue(from(source).Value());
    };
    to("fCD").SetAsInteger(code);
    copy("fMei", "fMei");
    copy("fTani", "fTani");
    // A line whose price is a text holds 0 for its price, cost and list price: an item it
    // overwrites keeps its own, a new one starts at 0.
    if (intOf(from("fGyoKu")) != int(LineKind::PriceText)) {
        put(to("fTanka"), price);
        put(to("fGenka"), cost);
        copy("fTeiTan", "fTeika");
    }
    for (int n = 1; n <= 5; ++n)
        copy(FactorFields[n], QStringLiteral("fKake%1").arg(n).toLatin1().constData());
    // Must follow the loop above: the line's own factor replaces the master factor of its class.
    // With fKake1 = 3 on the line, the fKake3 just copied gives way to the line's fKake; a class
    // outside 1..5 leaves the five copies as they are.
    const int factorClass = intOf(from("fKake1"));
    if (factorClass >= 1 && factorClass <= 5)
        copy("fKake", QStringLiteral("fKake%1").arg(factorClass).toLatin1().constData());
    copy("fHinsyu", "fHinsyu");
    copy("fHinban", "fHinban");
    copy("fURL", "fURL");
    to("fImage").SetAsBytes(from("fImage").AsBytes());
    copy("fHokyu", "fHokyu");
    to("fRi1").SetAsInteger(intOf(from("fRitsu1")));
    to("fRi2").SetAsInteger(intOf(from("fRitsu2")));
    copy("fExpCD1", "fExpCD1");
    copy("fExpCD2", "fExpCD2");
    copy("fTiiki", "fTiiki");
    // Has to come before the colour is cleared, because it would turn an empty fColor into 0.
    zeroNullNumbers(*items);
    to("fColor").Clear(); // the master's own colour, not black
    items->Post();
    result.outcome = Outcome::Registered;
    return result;
}

} // namespace itemreg
