/*
 * Builds a code master's dialog from a spec: the table, the grid columns, the status panels and
 * the buttons. The constructor only wires things up and leaves the table closed, so OpenTable has
 * to follow before rows and count appear. From then on, table events update the count and entering
 * a column updates the prompt. SetPickMode turns the editor into a row chooser, and every way of
 * closing runs through done, which settles a pending edit and closes the table.
 */
#include "masters/ui/CodeTableDialog.h"

#include "core/TableCatalog.h"
#include "core/controls/ZMGrid.h"
#include "masters/ui/MasterDialogs.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "ui_CodeTableDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

TFrmCodeTable::TFrmCodeTable(const CodeTableSpec &spec, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrmCodeTable), spec_(spec)
{
    ui->setupUi(this);
    setObjectName(spec.formName);
    setWindowTitle(spec.caption);
    ui->DBNavigator1->setObjectName(spec.navigatorName);
    ui->Button1->setText(spec.closeCaption);
    ui->Label1->setVisible(spec.countPlace == CodeTableSpec::CountLabel);
    // The last panel takes the spare width. With two panels the first is at least 497 pixels wide
    // and the second at least 50; a single panel gets the 50 and stretches.
    for (int n = 0; n < spec.panelCount; ++n) {
        auto *panel = new QLabel(ui->StBar1);
        panel->setObjectName(QStringLiteral("StBar1Panel%1").arg(n));
        panel->setMinimumWidth(n == 0 && spec.panelCount > 1 ? 497 : 50);
        ui->StBar1->addWidget(panel, n == spec.panelCount - 1 ? 1 : 0);
        panels_.append(panel);
    }
    // OK and Cancel appear only in pick mode; the third button stays hidden here and is reached
    // through AutoButton().
    for (QPushButton *button : {ui->BtnOk, ui->BtnCan, ui->BtnAuto})
        button->hide();

    Tbl.SetSessionName(spec.sessionName);
    Tbl.SetDatabaseName(spec.databaseName);
    Tbl.SetTableName(spec.tableName);
    Dsr.SetDataSet(&Tbl);
    masterdlg::prepareFields(Tbl, spec.columns);
    // Set before the table is opened, so no post or delete goes by without the count being
    // rewritten.
    Tbl.AfterPost = [this](DataSet &) { ShowCount(); };
    Tbl.AfterDelete = [this](DataSet &) { ShowCount(); };

    TZMGrid *grid = ui->DBGrd1;
    grid->SetOptions(DBGrid::DefaultOptions | DBGrid::AlwaysShowEditor);
    grid->SetDataSource(&Dsr);
    masterdlg::addColumns(*grid, spec.columns);
    ui->DBNavigator1->SetDataSource(&Dsr);
    ui->DBNavigator1->SetShowHint(true);
    connect(grid, &DBGrid::colEnter, this, [this] { DBGrd1ColEnter(); });
    // Connected from the start but idle until pick mode, since a double click in the editing grid
    // must not close the dialog.
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (pickMode_)
            pickClicked();
    });
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BtnCan, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BtnOk, &QPushButton::clicked, this, &TFrmCodeTable::pickClicked);

    if (spec.sizeable)
        resize(spec.clientSize);
    else
        setFixedSize(spec.clientSize);
    masterdlg::centreOnScreen(*this);
}

TFrmCodeTable::~TFrmCodeTable()
{
    ui::detachChildren(this);
}

void TFrmCodeTable::OpenTable()
{
    Tbl.Open();
    // The count needs an open table, so it comes after Open(). The first column's prompt is
    // written directly, without waiting for a column to be entered.
    ShowCount();
    if (!spec_.columns.isEmpty())
        showPrompt(spec_.columns.first().hint);
}

QString TFrmCodeTable::CountText(int count)
{
    return QStringLiteral("登録件数 ") + QString::number(count) + QStringLiteral(" 件");
}

void TFrmCodeTable::ShowCount()
{
    // With the table closed there is nothing to count and the last text stays.
    if (!Tbl.Active())
        return;
    const QString text = CountText(Tbl.RecordCount());
    if (spec_.countPlace == CodeTableSpec::CountLabel)
        ui->Label1->setText(text);
    else if (spec_.countPanel < panels_.size())
        panels_[spec_.countPanel]->setText(text);
}

QString TFrmCodeTable::Prompt() const
{
    return spec_.promptPanel < panels_.size() ? panels_[spec_.promptPanel]->text() : QString();
}

QString TFrmCodeTable::Count() const
{
    if (spec_.countPlace == CodeTableSpec::CountLabel)
        return ui->Label1->text();
    return spec_.countPanel < panels_.size() ? panels_[spec_.countPanel]->text() : QString();
}

void TFrmCodeTable::showPrompt(const QString &text)
{
    if (!text.isEmpty() && spec_.promptPanel < panels_.size())
        panels_[spec_.promptPanel]->setText(text);
}

// Changes the dialog's own copy of the spec, not the caller's. The new hint shows the next time
// the column is entered.
void TFrmCodeTable::setColumnHint(const QString &field, const QString &hint)
{
    for (CodeColumn &column : spec_.columns) {
        if (column.field.compare(field, Qt::CaseInsensitive) == 0)
            column.hint = hint;
    }
}

void TFrmCodeTable::DBGrd1ColEnter()
{
    const Field *field = ui->DBGrd1->SelectedField();
    if (!field)
        return;
    for (const CodeColumn &column : spec_.columns) {
        // Field names are compared without regard to case, and the first matching column wins.
        if (column.field.compare(field->FieldName(), Qt::CaseInsensitive) == 0) {
            showPrompt(column.hint);
            return;
        }
    }
}

// Nothing here leads back to editing, so it is meant to be called once, before the dialog is
// shown: each further call would take the status bar's height off the window again.
void TFrmCodeTable::SetPickMode(const QString &caption)
{
    pickMode_ = true;
    setWindowTitle(caption);
    ui->DBNavigator1->hide();
    const int statusHeight = ui->StBar1->sizeHint().height();
    ui->StBar1->hide();
    ui->Button1->hide();
    ui->BtnOk->show();
    ui->BtnCan->show();
    // Whole-row selection is added, and both editing options are removed so that no cell editor
    // covers the row.
    ui->DBGrd1->SetOptions((ui->DBGrd1->Options() | DBGrid::RowSelect)
                           & ~(DBGrid::Editing | DBGrid::AlwaysShowEditor));
    ui->DBGrd1->SetReadOnly(true);
    const QSize size(width(), height() - statusHeight);
    if (spec_.sizeable)
        resize(size);
    else
        setFixedSize(size);
}

// picked stays false when PickRow returns false or is ended by an error that guarded catches, and
// the dialog then remains open.
void TFrmCodeTable::pickClicked()
{
    bool picked = false;
    ui::guarded([&] { picked = PickRow(); });
    if (picked)
        accept();
}

// QDialog's accept() and reject() both end here, so closing with Cancel or the close button posts
// an edited row too. Once the table is closed the block is skipped and the result goes straight to
// QDialog.
void TFrmCodeTable::done(int result)
{
    // An edited row is posted first, as leaving it in the grid would; a refused post keeps
    // the dialog open with its error shown.
    if (Tbl.Active()) {
        bool posted = false;
        ui::guarded([&] {
            Tbl.CheckBrowseMode();
            posted = true;
        });
        if (!posted)
            return;
        Tbl.Close();
    }
    QDialog::done(result);
}

TZMGrid *TFrmCodeTable::Grid() const
{
    return ui->DBGrd1;
}

DBNavigator *TFrmCodeTable::Navigator() const
{
    return ui->DBNavigator1;
}

QLabel *TFrmCodeTable::StatusPanel(int panel) const
{
    // Gives null for a panel number beyond those the spec created, so callers must check.
    return panel < panels_.size() ? panels_[panel] : nullptr;
}

QPushButton *TFrmCodeTable::OkButton() const
{
    return ui->BtnOk;
}

QPushButton *TFrmCodeTable::CancelButton() const
{
    return ui->BtnCan;
}

QPushButton *TFrmCodeTable::AutoButton() const
{
    return ui->BtnAuto;
}

QPushButton *TFrmCodeTable::CloseButton() const
{
    return ui->Button1;
}

QLayout *TFrmCodeTable::gridArea() const
{
    return ui->GridArea;
}
