// The estimate menu's commands on the shown level: the miscellaneous-material rate, the
// price shown as text, the special lines, the line range and the switches.
#include "estimate/ZM50Mis.h"

#include "core/FieldNumbers.h"
#include "core/FieldRules.h"
#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/controls/myLib50Ui.h"
#include "core/links/MainWindowHost.h"
#include "core/myLib50.h"
#include "document/LineRules.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "tools/ui/ZMHani1.h"

#include "ui_ZM50Mis.h"
#include "ui_ZMHani1.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

namespace {

QAction *mainRangeItem(MainWindowHost *main, const char *name)
{
    return main ? main->Command(QString::fromLatin1(name)) : nullptr;
}

void editRangeLine(Table &lines)
{
    if (lines.State() == DataSetState::Browse) {
        if (lines.IsEmpty())
            lines.Append();
        else
            lines.Edit();
    }
}

} // namespace

void TFrmMis::MnZai1Click(int rate)
{
    using namespace engine;
    Field *cell = ui->DBGrd1->SelectedField();
    if (!cell || TblMei.IsEmpty())
        return;
    // The sum goes into the price or the cost column only: from the menu the cursor may stand
    // in any column, and a sum written into the line number or the name corrupts the line.
    const bool price = cell->FieldName() == QLatin1StringView("fMTan");
    if (!price && cell->FieldName() != QLatin1StringView("fMGen"))
        return;
    const ExactDecimal sum = document_->MiscMaterialSum(
        ShownLevel(), TblMei.FieldByName("fGyoNo").AsInteger(), MiscMaterialSource {!price, rate});
    // The price rounding fHasu (not the tax rounding) on the unrounded sum; a price then takes
    // the tax-included price that typing it gives.
    const int rounding = TblKen.FieldByName("fHasu").AsInteger();
    editRangeLine(TblMei);
    putCommandFigure(*cell, sum.Rounded(rounding, std::min<int>(TanSyo, KeptDecimals(*cell))),
                     rounding);
}

void TFrmMis::MnTanClick()
{
    const Field *cell = ui->DBGrd1->SelectedField();
    QAction *item = Item("MnTMoji");
    item->setChecked(!TblMei.IsEmpty()
                     && engine::intOf(TblMei.FieldByName("fGyoKu")) == int(LineKind::PriceText));
    EnableItem(item, cell && cell->FieldName() == QLatin1StringView("fMTan"));
}

void TFrmMis::MnTMojiClick()
{
    using namespace engine;
    QAction *item = Item("MnTMoji");
    // The line's own kind says which way the switch goes (the check may be that of another
    // line when the main window's button runs the command).
    const bool wasOn = intOf(TblMei.FieldByName("fGyoKu")) == int(LineKind::PriceText);
    editRangeLine(TblMei);
    Field &price = TblMei.FieldByName("fMTan");
    if (!wasOn) {
        item->setChecked(true);
        PutLineKind(TblMei, LineKind::PriceText);
        // The price column's own entry: the text goes where a price text is kept and the
        // numeric price, the tax-included price and the amounts drop out of the totals.
        const QString text = price.AsString();
        price.SetText(text.trimmed() == QStringLiteral("0") ? QString() : text);
        return;
    }
    const Field &master = TblMei.FieldByName("fMasTan");
    // The rated master price, with the tax-included price of that price (not of the master's),
    // and the master cost, each brought to the decimals its field keeps. One the line does not
    // hold leaves the line a price text (the item checked as before the click), naming the
    // field and the line.
    item->setChecked(true);
    const QString place = LinePlace(TblMei);
    Fixed value;
    if (!master.IsNull()) {
        const Fixed rated
            = Fixed::fromDouble(TblKen.FieldByName("fTRitsu").AsFloat() / 100 * master.AsFloat());
        value = BringComputed(price, rated, TblKen.FieldByName("fHasu").AsInteger(), place, TanSyo);
    }
    const Fixed cost = BringComputed(TblMei.FieldByName("fMGen"),
                                     realNum(TblMei.FieldByName("fMasGen")), -1, place);
    item->setChecked(false);
    // An ordinary line again before its prices go in, which then follow as on any such line.
    PutLineKind(TblMei, LineKind::Normal);
    PutLinePrice(TblMei, document_->CoverTax(), value);
    put(TblMei.FieldByName("fMGen"), cost);
}

void TFrmMis::SpecialLineClick(SpecialLineCode code)
{
    if ((code == SpecialLineCode::Subtotal || code == SpecialLineCode::Tax)
        && (!TblMei.Active() || TblMei.IsEmpty()))
        return;
    editRangeLine(TblMei);
    if (TblMei.State() == DataSetState::Insert) {
        if (TblMei.FieldByName("fMisNo").IsNull())
            TblMei.FieldByName("fMisNo").SetAsString(Key());
        if (TblMei.FieldByName("fKouNo").IsNull())
            TblMei.FieldByName("fKouNo").SetAsInteger(ShownLevel());
        if (TblMei.FieldByName("fGyoNo").IsNull())
            TblMei.FieldByName("fGyoNo").SetAsInteger(std::max<int>(1, nextInsertLine_));
    }
    TblMei.FieldByName("fHinCD").SetAsString(QString::number(int(code)));
    ui->DBGrd1->SetSelectedField(QStringLiteral("fMei"));
}

void TFrmMis::MnHani2Click()
{
    if (TblMei.State() != DataSetState::Browse || GridEditing())
        return;
    const int lines = TblMei.RecordCount();
    TFrmHani1 dialog(CurrentLineNo(), lines, this);
    dialog.SetMaxLine(lines);
    dialog.ui->Label1->setText(QStringLiteral("選択範囲"));
    dialog.ui->Edit1->setText(QStringLiteral("1"));
    dialog.ui->Edit2->setText(QString::number(lines));
    if (!dialog.run())
        return;
    const int start = dialog.ui->Edit1->text().trimmed().toInt();
    const int typedEnd = dialog.ui->Edit2->text().trimmed().toInt();
    const int end = typedEnd >= 999 ? lines : typedEnd;
    DBGrid *grid = ui->DBGrd1;
    grid->SelectedRows().Clear();
    QAbstractItemModel *model = grid->model();
    const int last = model->columnCount() - 1;
    // The lines of the range follow one another: one range of rows, however many.
    int top = -1;
    int bottom = -1;
    int after = 0;
    for (TblMei.First(); !TblMei.Eof(); TblMei.Next()) {
        const int row = TblMei.FieldByName("fGyoNo").AsInteger();
        if (row > end) {
            after = row;
            break;
        }
        if (row >= start) {
            bottom = TblMei.RecNo() - 1;
            if (top < 0)
                top = bottom;
        }
    }
    if (after == 0)
        TblMei.Last();
    if (top >= 0 && last >= 0)
        grid->selectionModel()->select(
            QItemSelection(model->index(top, 0), model->index(bottom, last)),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TFrmMis::MnFukClick()
{
    const bool on = Item("MnFuk")->isChecked();
    if (QAction *button = mainRangeItem(host(), "SpFuku"))
        button->setChecked(on);
    DBGridColumns &columns = ui->DBGrd1->Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        const QString name = columns[i].FieldName();
        if (name != QLatin1StringView("fMTan") && name != QLatin1StringView("fMGen"))
            continue;
        const Field *field = TblMei.FindField(name);
        const QString label = field ? field->DisplayLabel() : name;
        columns[i].SetTitleCaption(on ? label + QStringLiteral("（複合）") : label);
    }
}

// The item's check has flipped with the click.
void TFrmMis::MnDEditClick()
{
    QAction *item = Item("MnDEdit");
    QAction *button = mainRangeItem(host(), "SpDEdit");
    const bool on = item->isChecked();
    if (!on && TblMei.State() != DataSetState::Browse) {
        item->setChecked(true);
        if (button)
            button->setChecked(true);
        ui::alert(ui::Beep::Default, QStringLiteral("\r\n明細編集中は切換はできません"),
                  ui::BoxKind::Warning, ui::Buttons::Ok, this);
        return;
    }
    const bool linesShown = ui->PgcMis->currentWidget() == ui->Tbs2;
    if (on) {
        if (linesShown && FrmMis == this) {
            // The grid's own Enter: the line goes into cell editing.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(ui->DBGrd1, &press);
            QApplication::sendEvent(ui->DBGrd1, &release);
        } else {
            SetGridEditing(true);
        }
    } else {
        SetGridEditing(false);
        if (linesShown && TblMei.Active() && !TblMei.IsEmpty())
            enableCommand("SpPEdit", lineCodeValue() > 999);
        ShowFieldPrompt(38);
    }
    if (button)
        button->setChecked(on);
}

// 歩掛切換: the factor choice of the current line; a composite line being edited in
// composite mode takes its prices from the new factor.
void TFrmMis::MnKakeClick()
{
    if (!TblMei.Active())
        return;
    editRangeLine(TblMei);
    if (ChooseLineFactor() != 0 && Item("MnFuEdit")->isChecked()
        && lineKind() == int(LineKind::Composite))
        document_->RecalcCompositeLine(2);
}

void TFrmMis::MnAutoClick()
{
    QAction *button = mainRangeItem(host(), "SpAuto");
    if (!button) {
        return;
    }
    {
        AsCurrentEstimate current(this);
        button->trigger(); // toggles it and shows the status panel
    }
    Item("MnAuto")->setChecked(button->isChecked());
}
