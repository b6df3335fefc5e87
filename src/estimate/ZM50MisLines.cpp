// Line entry of the estimate window: the code of a line (parsing, checks against the masters,
// completion from the item master), quantities and prices with their limits, the other line
// fields, and what the window adds to a line the document stores and shows of it.
#include "estimate/ZM50MisLines.h"
#include "estimate/ZM50Mis.h"

#include "core/FieldNumbers.h"
#include "core/FieldRules.h"
#include "core/LineEntry.h"
#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/controls/SelKake.h"
#include "core/controls/myLib50Ui.h"
#include "core/links/MainWindowHost.h"
#include "core/myLib50.h"
#include "document/LineRules.h"
#include "files/Zmio7.h"
#include "platform/db/DbError.h"
#include "platform/sys/SettingsStore.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "tools/ui/SetSu.h"

#include "ui_SetSu.h"
#include "ui_ZM50Mis.h"

#include <QLabel>
#include <QScopedValueRollback>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>

#include <optional>

using engine::num;
using engine::put;
using engine::textNum;

namespace {

// Paints again the cells of the level's shown rows whose text changed, comparing only the rows
// the roll-up wrote and the line posted (at row): a sum line can stand in any row. Line n is
// looked for in grid row n - 1, where the level's numbering puts it; rows not known (another
// program wrote, too many rows) or a line found elsewhere have every shown row compared.
void repaintWrittenRows(DBGrid &grid, Field &shownNumber, Table &stored, const QString &key,
                        int level, int row, const std::optional<std::vector<qint64>> &ids)
{
    if (!ids) {
        grid.InvalidateChangedText();
        return;
    }
    QSet<int> numbers {row};
    if (!ids->empty()) {
        Field &number = stored.FieldByName(QStringLiteral("fGyoNo"));
        Table::RowWalk walk(stored, {key, level}, *ids, {&number});
        while (walk.next())
            numbers.insert(number.AsInteger());
    }
    const DBGridModel &model = *grid.gridModel();
    QList<int> rows;
    for (int n : numbers) {
        bool found = false;
        try {
            found = n >= 1 && n <= model.rowCount()
                && model.withRow(n - 1, [&] { return shownNumber.AsInteger() == n; });
        } catch (...) {
            // A row gone since the grid read its rows: every row is compared.
        }
        if (!found) {
            grid.InvalidateChangedText();
            return;
        }
        rows << n - 1;
    }
    grid.InvalidateChangedText(rows);
}

bool isDigits(const QString &text)
{
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

// ---- Binding -------------------------------------------------------------------------------

void TFrmMis::BindLineHandlers()
{
    lines_ = std::make_shared<LineEntryState>();
    auto text = [this](const char *name, void (TFrmMis::*handler)(Field &, const QString &)) {
        TblMei.FieldByName(name).OnSetText
            = [this, handler](Field &f, const QString &t) { (this->*handler)(f, t); };
    };
    auto validate = [this](const char *name, void (TFrmMis::*handler)(Field &)) {
        TblMei.FieldByName(name).OnValidate = [this, handler](Field &f) { (this->*handler)(f); };
    };
    text("fHinCD", &TFrmMis::TblMeifHinCDSetText);
    validate("fHinCD", &TFrmMis::TblMeifHinCDValidate);
    for (const char *name : {"fMSu", "fGSu"})
        text(name, &TFrmMis::TblMeifMSuSetText);
    for (const char *name : {"fMTan", "fMGen", "fKin", "fTeiTan"})
        text(name, &TFrmMis::TblMeifMTanSetText);
    text("fSouTan", &TFrmMis::TblMeifSouTanSetText);
    text("fHinsyu", &TFrmMis::TblMeifHinsyuSetText);
    text("fMei", &TFrmMis::TblMeifMeiSetText);
    text("fTani", &TFrmMis::TblMeifTaniSetText);
    text("fKake", &TFrmMis::TblMeifKakeSetText);
    for (const char *name :
         {"fHinban", "fKaMei0", "fKaMei1", "fKaMei2", "fKaMei3", "fKaMei4", "fKaMei5"})
        text(name, &TFrmMis::TblMeifHinbanSetText);
    for (const char *name : {"fMasTan", "fMasGen", "fMKake1", "fMKake2", "fMKake3", "fMKake4",
                             "fMKake5", "fRitsu1", "fRitsu2", "fHokyu"})
        text(name, &TFrmMis::TblMeifMasTanSetText);
    text("fKake1", &TFrmMis::TblMeifKake1SetText);
    text("fHatCD", &TFrmMis::TblMeifHatCDSetText);
    text("fDate", &TFrmMis::TblMeifDateSetText);
    // The rates' range, as their rules declare it (FieldRules).
    ApplyRuleRange(TblMei.FieldByName("fRitsu1"));
    ApplyRuleRange(TblMei.FieldByName("fRitsu2"));
    BindLineDisplay();

    // The document stores the lines; the window shows what it stored. Each runs once the
    // line's post has ended: what fails to show is told without taking the stored line back.
    EstimateDocument *document = document_.get();
    connect(document, &EstimateDocument::LineStored, this,
            [this](const EstimateDocument::StoredLine &stored) {
                ui::guarded([&] { LineStored(stored); });
            });
    connect(document, &EstimateDocument::LevelStarted, this, [this](int level, bool firstLine) {
        ui::guarded([&] { LevelStarted(level, firstLine); });
    });
    connect(document, &EstimateDocument::LevelsRelinked, this, [this] { treeStale_ = true; });
    connect(document, &EstimateDocument::LineGivenUp, this,
            [this] { ui::guarded([this] { LineGivenUp(); }); });
    connect(document, &EstimateDocument::InsertStarted, this,
            [this] { ui->DBGrd1->SetSelectedField(QStringLiteral("fHinCD")); });
    BindGridHandlers();
}

// ---- Helpers -------------------------------------------------------------------------------

Field &TFrmMis::line(const char *name)
{
    return TblMei.FieldByName(name);
}

int TFrmMis::shownLevel() const
{
    return ui->LKouNo->text().toInt();
}

int TFrmMis::lineKind()
{
    return line("fGyoKu").AsInteger();
}

int TFrmMis::lineCodeValue()
{
    return engine::lineCode(line("fHinCD").AsString());
}

// The refusal of an entry: the asterisk beep and the box, the column remembered as the one
// to correct, the entry dropped.
void TFrmMis::refuseEntry(const QString &text, bool error, bool pending)
{
    if (pending)
        pendingErrorColumn_ = ui->DBGrd1->SelectedIndex();
    ui::alert(ui::Beep::Information, text, error ? ui::BoxKind::Error : ui::BoxKind::Warning,
              ui::Buttons::Ok, this);
    abortSilently();
}

void TFrmMis::refusePriceText()
{
    ui::alert(ui::Beep::Information, QStringLiteral("\r\n漢字６文字以内で入力してください"),
              ui::BoxKind::Warning, ui::Buttons::Ok, this);
    abortSilently();
}

void TFrmMis::putCommandFigure(Field &cell, Fixed value, int rounding)
{
    if (!PutLineFigure(TblMei, cell, document_->CoverTax(), value, rounding))
        refusePriceText();
}

// ---- Entry allowed -------------------------------------------------------------------------

bool TFrmMis::EntryAllowed(const Field &field)
{
    return !TableInput() || TableInputTakes(field.FieldName(), lineKind(), lineCodeValue());
}

// ---- A. The typed code ---------------------------------------------------------------------

namespace {

// The masters as the parsing of a typed code asks them: the window's levels, the item classes.
class WindowLookups : public CodeLookups {
public:
    WindowLookups(TFrmDbm &dbm, std::function<bool(int)> levelInUse)
        : dbm_(dbm), levelInUse_(std::move(levelInUse))
    { }
    bool LevelInUse(int level) override { return levelInUse_(level); }
    bool ClassExists(int classCode) override
    {
        OpenedTable classes(dbm_.TblHme);
        return dbm_.TblHme.FindKey({classCode});
    }

private:
    TFrmDbm &dbm_;
    std::function<bool(int)> levelInUse_;
};

// The dialogs completing an item line asks.
class WindowLineHost : public ItemLineHost {
public:
    WindowLineHost(TFrmMis &window, std::function<int()> chooseLineFactor)
        : window_(window), chooseLineFactor_(std::move(chooseLineFactor))
    { }
    int ChooseLineFactor() override { return chooseLineFactor_(); }
    std::optional<int> ChooseFormulaFactor(const QString &formula) override
    {
        TFrSelKake dialog(&window_);
        dialog.LoadFactors(
            window_.Document().TblMei.FieldByName("fHinsyu").AsInteger(), 0,
            engine::lineCode(window_.Document().TblMei.FieldByName("fHinCD").AsString()),
            &window_.Document().TblMei);
        dialog.SetMessages(
            QStringLiteral("設定された式に選択歩掛があります。歩掛を選択してください。"),
            QStringLiteral("式：") + formula);
        if (!dialog.run())
            return std::nullopt;
        return dialog.SelectedRow();
    }

private:
    TFrmMis &window_;
    std::function<int()> chooseLineFactor_;
};

} // namespace

void TFrmMis::TblMeifHinCDSetText(Field &field, const QString &typed)
{
    pendingErrorColumn_ = 999;
    const int column = ui->DBGrd1->SelectedIndex();
    WindowLookups lookups(dbm(), [this](int level) { return LevelNumberInUse(level); });
    const TypedCode entry
        = ParseTypedCode(typed, codeEntryMode_, LineEntryRulesOf(TblKen), lookups);
    codeEntryMode_ = quint8(entry.mode);
    if (entry.clearsReturnColumn)
        returnColumn_ = 0;
    switch (entry.action) {
    case TypedCode::Action::None:
        return;
    case TypedCode::Action::PartNumber: {
        const QString text = typed.trimmed();
        int code = 0;
        if (guide::MaterialGuideLink *g = guide::materialGuide())
            code = g->LookUpPartNumber(text);
        else
            code = FindPartNumber(text);
        if (code > 0) {
            field.SetAsString(QString::number(code));
            if (guide::MaterialGuideLink *g = guide::materialGuide())
                g->GoToCode(code);
        } else {
            returnColumn_ = quint8(qMax(0, column));
            ShowFieldPrompt(27);
        }
        return;
    }
    case TypedCode::Action::ShowClass:
        if (guide::MaterialGuideLink *g = guide::materialGuide())
            g->GoToCode(entry.code);
        returnColumn_ = quint8(qMax(0, column));
        ShowFieldPrompt(27);
        return;
    case TypedCode::Action::Refuse:
        refuseEntry(entry.message, entry.error, entry.marksColumn);
        return;
    case TypedCode::Action::Store:
        break;
    }
    if (lineCodeRange(entry.code) == LineCodeRange::Item && entry.mode != 0) {
        OpenedTable items(dbm().TblHin);
        if (dbm().TblHin.FindKey({entry.code}))
            if (guide::MaterialGuideLink *g = guide::materialGuide())
                g->GoToCode(entry.code);
    }
    field.SetAsString(QString::number(entry.code));
}

bool TFrmMis::LevelNumberInUse(int n)
{
    engine::CursorKeeper keep(TblKbn);
    if (!TblKbn.FindKey({Key(), n}))
        return false;
    if (TblKbn.FieldByName("fFLG").AsInteger() == 1)
        return true;
    const int parent = TblKbn.FieldByName("fOKouNo").AsInteger();
    return TblKbn.FindKey({Key(), parent});
}

// Without the material guide a part number is looked up in the item master directly: the
// item whose part number begins with the text, when it is the only one and equals it
// (letter case ignored).
int TFrmMis::FindPartNumber(const QString &text)
{
    Table &items = dbm().TblHin2;
    OpenedTable open(items);
    const QString wanted = text.toUpper();
    int found = 0;
    int matches = 0;
    for (items.First(); !items.Eof() && matches < 2; items.Next()) {
        const QString number = items.FieldByName("fHinban").AsString().toUpper();
        if (!number.startsWith(wanted))
            continue;
        ++matches;
        found = number == wanted ? items.FieldByName("fCD").AsInteger() : 0;
    }
    return matches == 1 ? found : 0;
}

// ---- B. Validation and completion ----------------------------------------------------------

void TFrmMis::TblMeifHinCDValidate(Field &field)
{
    // Whatever ends the validation early (a set refused, its count cancelled, a failure)
    // leaves the line as it was before the code was typed, every field; the field puts the
    // code back itself. Once a set's members take the line's place the line is theirs.
    const DataSet::KeptRecord before = TblMei.KeepRecord();
    bool expanding = false;
    try {
        CompleteLineOfCode(field, expanding);
    } catch (...) {
        if (!expanding)
            TblMei.PutBackRecord(before);
        throw;
    }
}

void TFrmMis::CompleteLineOfCode(Field &field, bool &expanding)
{
    const QString codeText = field.AsString().trimmed();
    if (codeText.isEmpty())
        return;
    const int code = codeText.toInt();
    const bool inserting = TblMei.State() == DataSetState::Insert;
    const int row = inserting ? 0 : line("fGyoNo").AsInteger();
    const int p = qMax(1, (inserting ? nextInsertLine_ : row) - 1);

    if (lineCodeRange(code) == LineCodeRange::Special) {
        {
            const EstimateDocument::FiguresAsGiven given(*document_);
            ClearForSpecialLine(TblMei);
        }
        const SettingsStore registry(SettingsStore::ReadOnly);
        FillSpecialLine(dbm(), Key(), shownLevel(), TblMei, code, row, p,
                        KeptSettingsValue(registry, "SumStr", QString()));
        codeEntryMode_ = 2;
        return;
    }

    if (lineKind() > int(LineKind::AutoFormula)) {
        line("fMSu").Clear();
        line("fGSu").Clear();
    }
    PutLineKind(TblMei, LineKind::Normal);
    if (codeEntryMode_ == 0) {
        // A level row takes its level's totals; the quantity last, with its validation, so
        // that the amounts follow them.
        {
            const EstimateDocument::FiguresAsGiven given(*document_);
            CompleteLevelRow(TblMei, TblKbn, Key(), code);
        }
        line("fMSu").SetAsString(QStringLiteral("1"));
        return;
    }
    WindowLineHost host(*this, [this] { return ChooseLineFactor(); });
    ItemLineOutcome outcome = CompleteItemLine(
        dbm(), Key(), shownLevel(), TblMei, code, inserting ? nextInsertLine_ : row,
        LineEntryRulesOf(TblKen), Item("MnFuk")->isChecked(), Item("MnFuEdit")->isChecked(), host);
    std::vector<EstimateDocument::SetMember> members;
    if (outcome == ItemLineOutcome::SetItem) {
        // Members that are no longer items leave nothing to put in the line's place.
        members = document_->SetMembers(code);
        if (members.empty())
            outcome = ItemLineOutcome::SetWithoutMembers;
    }
    switch (outcome) {
    case ItemLineOutcome::Completed:
        break;
    case ItemLineOutcome::SetWithoutMembers:
        ui::alert(ui::Beep::Information,
                  QStringLiteral("このｾｯﾄ品番には子品番が１件も登録されていません。"),
                  ui::BoxKind::Warning, ui::Buttons::Ok, this);
        abortSilently();
    case ItemLineOutcome::SetItem: {
        // The set's members take the line's place; the set code itself is never stored.
        ui::beep(ui::Beep::Information);
        TFrmSetSu count(this);
        if (!count.run())
            abortSilently();
        // A set too large for the level is refused before anything changes.
        const int added = int(members.size()) - (inserting ? 0 : 1);
        if (!document_->LevelTakesLines(added))
            abortSilently();
        expanding = true;
        ExpandSetLine(engine::textNum(count.ui->eSu->text().trimmed()).toDouble(), members);
        TblMei.Refresh();
        abortSilently();
    }
    }
    codeEntryMode_ = 2;
    ui->DBGrd1->Invalidate();
}

// ---- Line factor choice --------------------------------------------------------------------

int TFrmMis::ChooseLineFactor()
{
    TFrSelKake dialog(this);
    dialog.LoadFactors(line("fHinsyu").AsInteger(), 0, lineCodeValue(), &TblMei);
    if (!dialog.run())
        return 0;
    const int number = dialog.SelectedRow();
    line("fKake").SetAsFloat(Fixed::fromRaw(dialog.ChosenValue).toDouble());
    line("fKake1").SetAsInteger(number);
    line("fKaMei0").SetAsString(dialog.ChosenName);
    if (dialog.DefaultChecked()) {
        KakeKu = quint8(number);
        SettingsStore().writeString(QStringLiteral("KakeKu"), QString::number(number));
        if (MainWindowHost *main = host())
            main->ShowKakeKu();
    }
    return number;
}

// ---- Quantities, prices and amounts --------------------------------------------------------

void TFrmMis::TblMeifMSuSetText(Field &field, const QString &text)
{
    if (TableInput() && (lineKind() == int(LineKind::Tax) || lineKind() == int(LineKind::Subtotal)))
        return;
    pendingErrorColumn_ = 999;
    std::optional<Fixed> value;
    if (!text.trimmed().isEmpty()) {
        const TypedNumber entry = TypedQuantity(text, num(field));
        if (entry.outcome != TypedNumber::Outcome::Value)
            refuseEntry(TypedNumberMessage(entry, field.DisplayLabel(), false), true);
        value = entry.value;
    }
    const DBGridColumns &columns = ui->DBGrd1->Columns();
    const int column = columns.IndexOf(QStringLiteral("fGSu"));
    document_->EnterQuantity(field, value, column >= 0 && columns[column].Visible());
}

void TFrmMis::TblMeifMTanSetText(Field &field, const QString &text)
{
    if (!EntryAllowed(field))
        return;
    pendingErrorColumn_ = 999;
    const bool unitPrice = field.FieldName().compare(u"fMTan", Qt::CaseInsensitive) == 0;
    if (lineKind() == int(LineKind::PriceText)) {
        if (!PriceTextFits(text))
            refusePriceText();
        PutPriceText(TblMei, unitPrice, text);
        return;
    }
    if (text.trimmed().isEmpty()) {
        field.Clear();
        if (unitPrice)
            put(line("fSouTan"), Fixed());
        return;
    }
    const TypedNumber entry = TypedPrice(text, num(field));
    if (entry.outcome != TypedNumber::Outcome::Value)
        refuseEntry(TypedNumberMessage(entry, field.DisplayLabel(), true), true);
    // Put as every figure of the line is put: a unit price with its tax-included price.
    PutLineFigure(TblMei, field, document_->CoverTax(), entry.value);
    document_->AssignDefaultItemCode();
}

void TFrmMis::TblMeifSouTanSetText(Field &field, const QString &text)
{
    Fixed value;
    if (!text.trimmed().isEmpty()) {
        // The field's own conversion refuses a text that is no number.
        const QVariant before = field.Value();
        field.SetAsString(text.trimmed());
        value = engine::realNum(field);
        field.SetValue(before);
    }
    const PricesOfTaxIncluded prices
        = PricesFromTaxIncluded(LineKind(lineKind()), document_->CoverTax(), SouTanDigits, value);
    put(field, prices.taxIncluded);
    put(line("fMTan"), prices.price);
}

// ---- G. What the window adds to a stored line ----------------------------------------------

std::function<void()> TFrmMis::LineAboutToBeStored()
{
    if (!Item("MnAuto")->isChecked())
        return {};
    FollowRegisteredFactor();
    // Written once the line stands; a failure is shown, the line stays stored.
    return [this] { ui::guarded([this] { AutoRegisterLineItem(); }); };
}

void TFrmMis::LineRefused(const QString &reason)
{
    ui::alert(ui::Beep::Information, reason, ui::BoxKind::Error, ui::Buttons::Ok, this);
}

void TFrmMis::LevelFull()
{
    ui::alert(ui::Beep::Information, QString::fromUtf8(LineLimitMessage), ui::BoxKind::Warning,
              ui::Buttons::Ok, this);
}

// ---- H. A stored line shown ----------------------------------------------------------------

void TFrmMis::LineStored(const EstimateDocument::StoredLine &stored)
{
    // A level row's level is entered once it has begun (LevelStarted).
    if (stored.code <= LastLevelCode)
        return;
    const int level = stored.level;
    const int row = stored.row;
    if (treeStale_) {
        refillTree(level);
        treeStale_ = false;
    }
    if (stored.inserted) {
        ShowLevel(level);
    } else {
        // The level's rows stay where they were: only values changed (the line, its formula
        // and sum lines, the level's totals), so the cells showing another text are painted
        // again.
        ShowLevelTotals(level);
        repaintWrittenRows(*ui->DBGrd1, line("fGyoNo"), document_->StoredLines(), Key(), level, row,
                           stored.written);
    }
    TblMei.FindKey({Key(), level, row});
    const int count = TblMei.RecordCount();
    if (row == count && (lastKey_ == 40 || (lastKey_ == 9 && !shiftHeld_))) {
        nextInsertLine_ = qint16(count + 1);
        return;
    }
    if (!TableInput()) {
        SetGridEditing(false);
        DBGrd1ColEnter();
    }
}

// A level row was stored: the window moves into the level it leads to.
void TFrmMis::LevelStarted(int level, bool firstLine)
{
    if (firstLine)
        nextInsertLine_ = 2;
    treeStale_ = false;
    refillTree(ShownLevel());
    enterTreeLevel(level);
    if (TblMei.IsEmpty()) {
        gridEditingMode_ = true;
    } else if (!TableInput()) {
        SetGridEditing(false);
        ShowFieldPrompt(38);
    }
}

void TFrmMis::LineGivenUp()
{
    pendingErrorColumn_ = 999;
    returnColumn_ = 0;
    if (!TableInput()) {
        gridEditingMode_ = false;
        SetGridEditing(false);
    }
    DBGrd1ColEnter();
}

// ---- Other line fields ---------------------------------------------------------------------

void TFrmMis::TblMeifHinsyuSetText(Field &field, const QString &text)
{
    if (!EntryAllowed(field))
        return;
    const QString typed = text.trimmed();
    const int kind = typed.isEmpty() ? 0 : typed.toInt();
    if (!KindInRange(kind)) {
        ui::alert(ui::Beep::Information,
                  QStringLiteral("\r\n項目 '") + QStringLiteral("品種") + QStringLiteral("'")
                      + QStringLiteral(" は 100 から 9999 の範囲が許されます"),
                  ui::BoxKind::Error, ui::Buttons::Ok, this);
        abortSilently();
    }
    OpenedTable open(dbm().TblHsy);
    CheckKindRates(TblMei, dbm().TblHsy, kind);
    field.SetAsInteger(kind);
    dbm().SplitCostColumns(TblMei);
    if (ApplyKindRates(TblMei, dbm().TblHsy, kind)) {
        if (guide::CodeGuideLink *g = guide::codeGuide(); g && g->IsShown() && g->ListKind() == 5)
            g->ShowCodeList();
    }
    if (Item("MnFuEdit")->isChecked() && lineKind() == int(LineKind::Composite))
        document_->RecalcCompositeLine(2);
}

void TFrmMis::TblMeifMeiSetText(Field &field, const QString &text)
{
    if (codeEntryMode_ == 0 && text.isEmpty()) {
        field.Clear();
        return;
    }
    if (const std::optional<int> code = TypedNameCode(text, codeEntryMode_)) {
        field.SetAsString(MasterName(dbm().TblKom, *code));
        return;
    }
    field.SetAsString(text);
    document_->AssignDefaultItemCode();
}

void TFrmMis::TblMeifTaniSetText(Field &field, const QString &text)
{
    if (TableInput() && (lineKind() == int(LineKind::Tax) || lineKind() == int(LineKind::Subtotal)))
        return;
    if (text.isEmpty())
        field.Clear();
    else if (const std::optional<int> code = TypedUnitCode(text))
        field.SetAsString(MasterName(dbm().TblTan, *code));
    else
        field.SetAsString(text);
    warnPercentUnit();
}

// A level row's amounts are no percentage of its prices, whatever its unit says.
void TFrmMis::warnPercentUnit()
{
    const int code = lineCodeValue();
    if (PercentUnitRule() == 1 && isPercentUnit(line("fTani").AsString()) && code >= 1
        && code <= LastLevelCode)
        ui::alert(
            ui::Beep::Information,
            QStringLiteral("工事項目行の単位に％を指定しても金額はパーセント計算されません。"),
            ui::BoxKind::Warning, ui::Buttons::Ok, this);
}

void TFrmMis::TblMeifKakeSetText(Field &field, const QString &text)
{
    if (!EntryAllowed(field))
        return;
    if (text.trimmed().isEmpty())
        field.SetAsInteger(0);
    else
        field.SetAsString(text.trimmed());
}

void TFrmMis::TblMeifHinbanSetText(Field &field, const QString &text)
{
    if (EntryAllowed(field))
        field.SetAsString(text);
}

void TFrmMis::TblMeifMasTanSetText(Field &field, const QString &text)
{
    if (!EntryAllowed(field))
        return;
    field.SetAsString(text.trimmed());
    if (Item("MnFuEdit")->isChecked() && lineKind() == int(LineKind::Composite))
        document_->RecalcCompositeLine(2);
}

// An empty factor number empties the field and leaves the factor as it is.
void TFrmMis::TblMeifKake1SetText(Field &field, const QString &text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        field.Clear();
        return;
    }
    field.SetAsString(typed);
    TakeNumberedFactor(TblMei);
    if (Item("MnFuEdit")->isChecked() && lineKind() == int(LineKind::Composite))
        document_->RecalcCompositeLine(2);
}

void TFrmMis::TblMeifHatCDSetText(Field &field, const QString &text)
{
    if (!EntryAllowed(field))
        return;
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        field.SetAsInteger(0);
        return;
    }
    if (!isDigits(typed)) {
        field.SetAsString(typed); // the field's conversion error
        return;
    }
    const int code = typed.toInt();
    if (code > 999) {
        ui::alert(ui::Beep::Information,
                  QStringLiteral("\r\n項目 '") + QStringLiteral("発注") + QStringLiteral("'")
                      + QStringLiteral(" は 0 から 999 の範囲が許されます"),
                  ui::BoxKind::Error, ui::Buttons::Ok, this);
        abortSilently();
    }
    bool found = false;
    {
        OpenedTable open(dbm().TblHat);
        found = dbm().TblHat.FindKey({code});
    }
    if (!found) {
        ui::alert(ui::Beep::Information, QStringLiteral("発注先コードがありません！"),
                  ui::BoxKind::Error, ui::Buttons::Ok, this);
        abortSilently();
    }
    field.SetAsInteger(code);
    if (guide::CodeGuideLink *g = guide::codeGuide(); g && g->IsShown() && g->ListKind() == 7)
        g->ShowCodeList();
}

void TFrmMis::TblMeifDateSetText(Field &field, const QString &text)
{
    if (!EntryAllowed(field))
        return;
    if (text.trimmed().isEmpty())
        field.Clear();
    else
        field.SetAsString(text.trimmed());
}
