/*
 * Runs a dialog in which the user picks one of five factors from a grid. Both LoadFactors
 * overloads reduce their source to a code, a name and five optional values and hand them to fill,
 * which writes the cells, preselects the first row and sizes the window. The grid then holds the
 * state: BtnOkClick reads the current row back into the Chosen fields, which the caller reads
 * after run returns true. SetMessages and SelectRow belong after LoadFactors, because fill writes
 * the first message and selects row 1 itself.
 */
#include "core/controls/SelKake.h"

#include "core/Fixed.h"
#include "core/ZMTbl.h"
#include "platform/db/DataSet.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/FormRelease.h"

#include "ui_SelKake.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QScrollBar>

// Shared by all instances; while it is empty, run opens the real modal loop.
std::function<bool(TFrSelKake &)> TFrSelKake::ModalHook;

TFrSelKake::TFrSelKake(QWidget *parent) : QDialog(parent), ui(new Ui::TFrSelKake)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrSelKake"));
    ui->Head1->hide();
    QTableWidget *grid = ui->StrSelGrd1;
    grid->setColumnCount(3);
    grid->setRowCount(5);
    // Creates the header items, the blank ones included; fill and sizeToContents dereference them
    // without a null test.
    grid->setHorizontalHeaderLabels({QString(), QStringLiteral("名  称"), QString()});
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    // The bar stays on because sizeToContents counts its height in the grid's fixed height.
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui->LbMsg1->clear();
    ui->LbMsg2->clear();
    connect(ui->BtnOk, &QPushButton::clicked, this, &TFrSelKake::BtnOkClick);
    connect(ui->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The signal's row and column are dropped; BtnOkClick works from the current row.
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { BtnOkClick(); });
    grid->setFocus(); // the arrow keys choose at once
}

TFrSelKake::~TFrSelKake()
{
    ui::releaseForm(this, ui);
}

void TFrSelKake::LoadFactors(int kind, int source, int, DataSet *currentLine)
{
    QString code;
    QString name;
    std::array<std::optional<double>, 5> values;
    // Without a data module, source 4 also falls back to currentLine. If the chosen set is null or
    // closed, fill still runs, with empty code, name and values.
    DataSet *lineSet = source == 4 && FrmDbm ? &FrmDbm->TblMei4 : currentLine;
    if (lineSet && lineSet->Active()) {
        code = lineSet->FieldByName("fHinCD").AsString();
        name = lineSet->FieldByName("fMei").AsString();
        for (int n = 1; n <= 5; ++n) {
            const Field &value = lineSet->FieldByName(QStringLiteral("fMKake%1").arg(n));
            // A null field stays empty and is not turned into 0: an empty factor cannot be chosen
            // as a number, while a stored 0 can.
            if (!value.IsNull())
                values[n - 1] = value.AsFloat();
        }
    }
    fill(kind, code, name, values);
}

void TFrSelKake::LoadFactors(const TFrmDbm::EngineHost::FactorChoice &choice)
{
    std::array<std::optional<double>, 5> values;
    for (int n = 0; n < 5; ++n) {
        bool ok = false;
        const double value = choice.factors[n].toDouble(&ok);
        // Text that does not convert leaves its row without a value, just as a null field does in
        // the other overload.
        if (ok)
            values[n] = value;
    }
    fill(choice.kind, choice.code, choice.name, values);
    // Must follow fill, which puts its standard prompt into the first message line.
    SetMessages(choice.message1, choice.message2);
}

void TFrSelKake::fill(int kind, const QString &code, const QString &name,
                      const std::array<std::optional<double>, 5> &values)
{
    QTableWidget *grid = ui->StrSelGrd1;
    grid->horizontalHeaderItem(2)->setText(QStringLiteral("歩掛"));
    ui->LbMsg1->setText(QStringLiteral("歩掛を選択してください。"));
    if (FrmDbm) {
        Table &kinds = FrmDbm->TblHsy;
        // Remembers whether the table was closed, so that it is closed again below only if it was
        // opened here.
        const bool opened = !kinds.Active();
        if (opened)
            kinds.Open();
        // For an unknown kind no name items are created, so readers of column 1 have to test for a
        // null item.
        if (kinds.FindKey({kind})) {
            for (int n = 1; n <= 5; ++n)
                grid->setItem(
                    n - 1, 1,
                    new QTableWidgetItem(
                        kinds.FieldByName(QStringLiteral("fKakeMei%1").arg(n)).AsString()));
        }
        if (opened)
            kinds.Close();
    }
    ui->EdKake1->setText(code);
    ui->EdKake2->setText(name);
    for (int n = 1; n <= 5; ++n) {
        // No item is made for a missing value; BtnOkClick takes the absent item as "no factor in
        // this row".
        if (!values[n - 1])
            continue;
        auto *item = new QTableWidgetItem(fmt::formatFloat(ValueFormat, *values[n - 1]));
        // The cell text is rounded by ValueFormat, so the number itself is kept beside it. With a
        // format of two decimals, 0.125 is still chosen as 0.125.
        item->setData(Qt::UserRole, *values[n - 1]);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(n - 1, 2, item);
    }
    // A format set by the caller serves one fill only; it has to be set again before the next
    // LoadFactors.
    ValueFormat = QStringLiteral("0.0000");
    // The number column is a fixed one: drawn like the headings and never chosen.
    for (int n = 1; n <= 5; ++n) {
        auto *number = new QTableWidgetItem(QString::number(n));
        number->setTextAlignment(Qt::AlignCenter);
        number->setFlags(Qt::ItemIsEnabled);
        number->setBackground(grid->palette().button());
        number->setForeground(grid->palette().buttonText());
        grid->setItem(n - 1, 0, number);
    }
    grid->selectRow(0);
    sizeToContents();
}

// Column 1 as wide as its widest text plus 10 pixels (at least 60 when that is below 50);
// the dialog as high as its panels and the grid, as wide as the columns or the name box.
void TFrSelKake::sizeToContents()
{
    QTableWidget *grid = ui->StrSelGrd1;
    const QFontMetrics metrics = grid->fontMetrics();
    int widest = metrics.horizontalAdvance(grid->horizontalHeaderItem(1)->text());
    for (int r = 0; r < 5; ++r) {
        if (const QTableWidgetItem *item = grid->item(r, 1))
            widest = qMax(widest, metrics.horizontalAdvance(item->text()));
    }
    // A widest text of 49 pixels gives 60, one of 50 also gives 60, and one of 120 gives 130.
    grid->setColumnWidth(1, widest < 50 ? 60 : widest + 10);
    grid->setColumnWidth(0, 28);
    grid->setColumnWidth(2, 70);
    int gridHeight
        = grid->horizontalHeader()->height() + grid->horizontalScrollBar()->sizeHint().height() + 4;
    for (int r = 0; r < 5; ++r)
        gridHeight += grid->rowHeight(r);
    grid->setFixedHeight(gridHeight);
    const int columns = grid->columnWidth(0) + grid->columnWidth(1) + grid->columnWidth(2) + 4;
    const int right = ui->EdKake2->geometry().right() + 8;
    // With column 1 at 130 the columns need 28 + 130 + 70 + 4 = 232; if the name box ends at 300,
    // its 308 wins. The width is never set below 260.
    resize(qMax(columns, qMax(right, 260)), sizeHint().height());
}

void TFrSelKake::SetMessages(const QString &line1, const QString &line2)
{
    ui->LbMsg1->setText(line1);
    ui->LbMsg2->setText(line2);
}

int TFrSelKake::SelectedRow() const
{
    // currentRow is -1 when no cell is current, which becomes 0; grid rows 0 to 4 become 1 to 5.
    const int row = ui->StrSelGrd1->currentRow();
    return row >= 0 ? row + 1 : 0;
}

void TFrSelKake::SelectRow(int row)
{
    ui->StrSelGrd1->selectRow(row - 1);
    // Takes the name column as the current cell, since the number cells in column 0 are not
    // selectable.
    ui->StrSelGrd1->setCurrentCell(row - 1, 1);
}

bool TFrSelKake::DefaultChecked() const
{
    return ui->CkDef->isChecked();
}

void TFrSelKake::BtnOkClick()
{
    // Cleared first so that an earlier choice cannot survive an OK on a row without a value.
    ChosenValue = 0;
    ChosenNumber = 0;
    ChosenName.clear();
    const int row = SelectedRow();
    if (row > 0) {
        if (const QTableWidgetItem *value = ui->StrSelGrd1->item(row - 1, 2)) {
            ChosenValue = Fixed::fromDouble(value->data(Qt::UserRole).toDouble()).raw();
            // Set only together with a value, so the number tells a real 0 from none: a 0 in row 3
            // gives value 0 and number 3, an empty row 3 gives 0 and 0 but still its name.
            ChosenNumber = qint16(row);
        }
        if (const QTableWidgetItem *name = ui->StrSelGrd1->item(row - 1, 1))
            ChosenName = name->text();
    }
    accept();
}

bool TFrSelKake::run()
{
    // The hook replaces exec completely, so it must call BtnOkClick itself if the caller is to
    // find a choice.
    if (ModalHook)
        return ModalHook(*this);
    return exec() == QDialog::Accepted;
}

// Without its Cancel button the dialog closes only with OK.
void TFrSelKake::closeEvent(QCloseEvent *event)
{
    // isHidden is true only if the button itself was hidden, not merely because the dialog is not
    // on screen. The result test lets a close after OK through.
    if (ui->BtnCancel->isHidden() && result() != QDialog::Accepted)
        event->ignore();
    else
        QDialog::closeEvent(event);
}
