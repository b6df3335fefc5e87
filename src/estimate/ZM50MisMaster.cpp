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
#include "estimate/LineHandlersDetached.h"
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

} // namespace

void TFrmMis::AutoRegisterLineItem()
{
    using namespace engine;
    Table &line = TblMei;
    const int code = lineCode(line.FieldByName("fHinCD").AsString());
    if (code < 1000 || code > 89999)
        return;
    if (!dbm().TblDrv.Active()
        || line.FieldByName("fHikCD").AsInteger() != dbm().TblDrv.FieldByName("fHikCD").AsInteger())
        return;
    const QString unit = line.FieldByName("fTani").AsString();
    const bool noPrice = intOf(line.FieldByName("fGyoKu")) == int(LineKind::PriceText)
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
            line.FieldByName(FactorFields[factor]).SetAsFloat(value);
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
    number("fTeiTan", "fTeika");
    if (!changed) {
        items.Cancel();
        return;
    }
    items.FieldByName("fColor").SetAsInteger(dbm().TblDrv.FieldByName("fAColor").AsInteger());
    for (int i = 0; i < items.FieldCount(); ++i) {
        Field &field = items.Fields(i);
        if (field.IsNull() && isNumberType(field.DataType()))
            field.SetAsInteger(0);
    }
    items.Post();
    if (guide::MaterialGuideLink *materials = guide::materialGuide())
        materials->ItemsChanged();
}

void TFrmMis::ExpandSetLine(double sets)
{
    using namespace engine;
    ui::BusyCursor busy;
    const int level = ShownLevel();
    const QString key = Key();
    int lastChild = 0;
    {
        // The before-post step and the field handlers stay: they complete the children.
        LineHandlersDetached detached(*this,
                                      LineHandlersDetached::AfterPost
                                          | LineHandlersDetached::AfterInsert
                                          | LineHandlersDetached::AfterCancel);
        const int parent = lineCode(TblMei.FieldByName("fHinCD").AsString());
        Table items(ZMROHIN7.toString(), QStringLiteral("Z9HINMEI.DB"));
        onItemTable(items);
        // The children the item master has, in set order: a missing one is left out without
        // leaving its row empty, so the rows and the sum ranges stay whole.
        struct Child {
            int code;
            double perSet;
        };
        std::vector<Child> children;
        {
            Table set(ZMROHIN7.toString(), QStringLiteral("Z9HINSET.DB"));
            onItemTable(set);
            set.SetRange({parent}, {parent});
            for (set.First(); !set.Eof(); set.Next()) {
                const int child = set.FieldByName("fHinCD").AsInteger();
                if (!items.FindKey({child}))
                    continue;
                const double perSet = set.FieldByName("fKu1").AsInteger() == 1
                    ? items.FieldByName("fHinSu1").AsFloat()
                    : set.FieldByName("fBai").AsFloat();
                children.push_back({child, perSet});
            }
        }
        const bool editing = TblMei.State() == DataSetState::Edit;
        const int first = editing ? TblMei.FieldByName("fGyoNo").AsInteger()
                                  : std::max<int>(1, nextInsertLine_);
        const int room = editing ? int(children.size()) - 1 : int(children.size());
        const int shifted = editing ? first + 1 : first;
        // A set too large for the level is refused before anything changes; the line keeps
        // the set's code in its cell, as a refused code does.
        if (!LevelTakesLines(room))
            abortSilently();
        zmio::SaveUndoSnapshotFromTables(Document().DataModule(), 1, key);
        zmio::CopyUndoSnapshot(Document().DataModule(), 1, 2);
        UndoAvailable = true;
        if (children.empty()) {
            TblMei.Cancel();
        } else {
            if (room > 0) {
                dbm().ShiftSumRanges(key, level, shifted, room);
                Table lines(ZMROINI7.toString(), QStringLiteral("Z9MEISAI.DB"));
                lines.SetSessionName(QStringLiteral("Session0"));
                lines.Open();
                lines.SetRange({key, level}, {key, level});
                std::vector<int> rows;
                for (lines.First(); !lines.Eof(); lines.Next()) {
                    const int row = lines.FieldByName("fGyoNo").AsInteger();
                    if (row >= shifted && !(editing && row == first))
                        rows.push_back(row);
                }
                for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
                    lines.FindKey({key, level, *row});
                    lines.Edit();
                    lines.FieldByName("fGyoNo").SetAsInteger(*row + room);
                    lines.Post();
                }
            }
            const Fixed count = Fixed::fromDouble(sets);
            int row = first;
            for (const Child &child : children) {
                if (TblMei.State() == DataSetState::Browse) {
                    TblMei.Append();
                    TblMei.FieldByName("fMisNo").SetAsString(key);
                    TblMei.FieldByName("fKouNo").SetAsInteger(level);
                }
                TblMei.FieldByName("fGyoNo").SetAsInteger(row);
                TblMei.FieldByName("fHinCD").SetAsString(QString::number(child.code));
                const Fixed perSet = Fixed::fromDouble(child.perSet);
                if (TblMei.FieldByName("fTani").AsString().trimmed() != QStringLiteral("式")) {
                    put(TblMei.FieldByName("fMSu"), RoundValue(SuHa, SuSyo, count * perSet));
                    TblMei.FieldByName("fGSu").SetAsString(TblMei.FieldByName("fMSu").AsString());
                } else {
                    const int rounding = TblKen.FieldByName("fHasu").AsInteger();
                    TblMei.FieldByName("fMSu").SetAsString(QStringLiteral("1"));
                    put(TblMei.FieldByName("fMTan"),
                        RoundValue(rounding, TanSyo,
                                   num(TblMei.FieldByName("fMTan")) * count * perSet));
                    put(TblMei.FieldByName("fMGen"),
                        RoundValue(rounding, TanSyo,
                                   num(TblMei.FieldByName("fMGen")) * count * perSet));
                }
                dbm().CalcLineAmounts(key, TblMei);
                TblMei.Post();
                ++row;
            }
            dbm().RecalcChangedLevel(key, level, 0);
            lastChild = row - 1;
        }
    }
    // The grid reads the lines again as the controls come back, and lets go of the cell editor
    // with the set's code, which is never stored: only then may the grid leave its editing,
    // which would write what the editor holds into the last child.
    if (lastChild > 0) {
        TblKen.Refresh();
        TblMei.Refresh();
        ShowLevel(level);
        TblMei.FindKey({key, level, lastChild});
    }
    ShowFieldPrompt(38);
    nextInsertLine_ = 0;
    if (!TableInput())
        SetGridEditing(false); // the grid chooses lines again, as after any posted line
    document_->Backup();
}
