// Between the lines and the item master in use: automatic registration of posted lines and
// the expansion of a set item into its children.
#include "estimate/ZM50Mis.h"

#include "core/FieldNumbers.h"
#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/controls/myLib50Ui.h"
#include "core/links/GuideLink.h"
#include "core/myLib50.h"
#include "files/Zmio7.h"
#include "platform/db/DbError.h"
#include "platform/ui/BusyCursor.h"

#include "ui_ZM50Mis.h"

#include <QFile>
#include <QLabel>

namespace {

// A component of the item master in use on the table, open.
void onItemTable(Table &table)
{
    table.SetSessionName(QStringLiteral("Session2"));
    table.Open();
}

// A number of a text or number field; empty, null and text that is no number count as 0.
double numberOf(const Field &field)
{
    if (field.IsNull())
        return 0;
    if (field.DataType() == FieldType::String)
        return field.AsString().trimmed().toDouble();
    return field.AsFloat();
}

// The item code ｵｰﾄﾏｽﾀ registers the line under, or 0 for a line it leaves out: no item code,
// or a line of another item master than the one in use.
int registeredCode(DataSet &line, Table &settings)
{
    const int code = engine::lineCode(line.FieldByName("fHinCD").AsString());
    if (code < 1000 || code > 89999)
        return 0;
    if (!settings.Active()
        || line.FieldByName("fHikCD").AsInteger() != settings.FieldByName("fHikCD").AsInteger())
        return 0;
    return code;
}

} // namespace

void TFrmMis::FollowRegisteredFactor()
{
    Table &line = TblMei;
    const int code = registeredCode(line, dbm().TblDrv);
    const int factor = engine::intOf(line.FieldByName("fKake1"));
    if (code == 0 || factor < 1 || factor > 5)
        return;
    const double value = numberOf(line.FieldByName("fKake"));
    Table items(ZMROHIN7.toString(), QStringLiteral("Z9HINMEI.DB"));
    onItemTable(items);
    // A new item starts with its factors 0.
    bool differs = value != 0;
    if (items.FindKey({code})) {
        const QByteArray name = "fKake" + QByteArray::number(factor);
        const Field &held = items.FieldByName(name.constData());
        differs = held.IsNull() || numberOf(held) != value;
    }
    if (differs)
        line.FieldByName(engine::FactorFields[factor]).SetAsFloat(value);
}

void TFrmMis::AutoRegisterLineItem()
{
    using namespace engine;
    Table &line = TblMei;
    const int code = registeredCode(line, dbm().TblDrv);
    if (code == 0)
        return;
    const QString unit = line.FieldByName("fTani").AsString();
    // A line whose price is a text holds 0 for its price, cost and list price: the item keeps
    // its own.
    const bool priceText = intOf(line.FieldByName("fGyoKu")) == int(LineKind::PriceText);
    const bool noPrice = priceText
        || (numberOf(line.FieldByName("fMSu")) == 1 && unit.trimmed() == QStringLiteral("式"));

    Table items(ZMROHIN7.toString(), QStringLiteral("Z9HINMEI.DB"));
    onItemTable(items);
    bool changed = false;
    if (items.FindKey({code})) {
        items.Edit();
    } else {
        items.Append();
        items.FieldByName("fCD").SetAsInteger(code);
        for (const char *name :
             {"fTanka", "fGenka", "fKake1", "fKake2", "fKake3", "fKake4", "fKake5", "fHinsyu"})
            items.FieldByName(name).SetAsInteger(0);
        changed = true;
    }
    const auto text = [&](const char *from, const char *to) {
        const QString value = line.FieldByName(from).AsString();
        Field &target = items.FieldByName(to);
        if (target.AsString() != value) {
            target.SetAsString(value);
            changed = true;
        }
    };
    const auto number = [&](const char *from, const char *to) {
        const double value = numberOf(line.FieldByName(from));
        Field &target = items.FieldByName(to);
        if (target.IsNull() || numberOf(target) != value) {
            target.SetAsFloat(value);
            changed = true;
        }
    };
    text("fMei", "fMei");
    text("fHinban", "fHinban");
    if (unit != QStringLiteral("〃"))
        text("fTani", "fTani");
    const int factor = intOf(line.FieldByName("fKake1"));
    if (factor >= 1 && factor <= 5) {
        const QByteArray name = "fKake" + QByteArray::number(factor);
        const double value = numberOf(line.FieldByName("fKake"));
        Field &target = items.FieldByName(name.constData());
        if (target.IsNull() || numberOf(target) != value) {
            target.SetAsFloat(value);
            changed = true;
        }
    }
    if (TblKen.FieldByName("fTRitsu").AsFloat() == 100 && !noPrice) {
        number("fMTan", "fTanka");
        number("fMGen", "fGenka");
    }
    text("fURL", "fURL");
    text("fTiiki", "fTiiki");
    text("fExpCD1", "fExpCD1");
    text("fExpCD2", "fExpCD2");
    const QByteArray picture = line.FieldByName("fImage").AsBytes();
    if (picture.size() != items.FieldByName("fImage").AsBytes().size()) {
        items.FieldByName("fImage").SetAsBytes(picture);
        changed = true;
    }
    number("fHokyu", "fHokyu");
    number("fRitsu1", "fRi1");
    number("fRitsu2", "fRi2");
    if (!priceText)
        number("fTeiTan", "fTeika");
    if (!changed) {
        items.Cancel();
        return;
    }
    items.FieldByName("fColor").SetAsInteger(dbm().TblDrv.FieldByName("fAColor").AsInteger());
    zeroNullNumbers(items);
    items.Post();
    if (guide::MaterialGuideLink *materials = guide::materialGuide())
        materials->ItemsChanged();
}

void TFrmMis::ExpandSetLine(double sets, const std::vector<EstimateDocument::SetMember> &members)
{
    ui::BusyCursor busy;
    const int level = ShownLevel();
    // Putting a member's code into the line completes it as typing the code would.
    const int lastChild = document_->ExpandSet(sets, members, [this](int code) {
        TblMei.FieldByName("fHinCD").SetAsString(QString::number(code));
    });
    // The grid reads the lines again as the controls come back, and lets go of the cell editor
    // with the set's code, which is never stored: only then may the grid leave its editing,
    // which would write what the editor holds into the last child.
    if (lastChild > 0) {
        TblKen.Refresh();
        TblMei.Refresh();
        ShowLevel(level);
        TblMei.FindKey({Key(), level, lastChild});
    }
    ShowFieldPrompt(38);
    nextInsertLine_ = 0;
    if (!TableInput())
        SetGridEditing(false); // the grid chooses lines again, as after any posted line
}
