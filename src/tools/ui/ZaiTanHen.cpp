/*
 * Collects a new name, unit price and cost for one summary row and hands them on as a single
 * change. Fill copies the row into old and new boxes and keeps its kind and lump-sum flag; Button1
 * then packs both sides into an ItemChange, passes it to the callback given at construction and
 * closes the dialog. Fill leaves Levels alone, so it has to be set separately before Button1 is
 * pressed.
 */
#include "tools/ui/ZaiTanHen.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/PasteCheck.h"
#include "tools/MaterialSummary.h"

#include "ui_ZaiTanHen.h"

namespace {

Fixed boxValue(const TSaNumEdit *box)
{
    const QString text = box->GetText().trimmed();
    // A lone minus sign is what a half-typed negative number leaves; it counts as zero, like an
    // empty box.
    if (text.isEmpty() || text == u"-")
        return Fixed();
    return Fixed::parse(text);
}

} // namespace

TFrZaiTan1::TFrZaiTan1(std::function<void(const summary::ItemChange &)> apply, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrZaiTan1), apply_(std::move(apply))
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this, {{"EdName2", "品名"}});
    setFixedSize(size());
    const QColor moneyGreen(192, 220, 192);
    for (TSaNumEdit *box : {ui->EdCD1, ui->EdOldTan, ui->EdOldGen}) {
        box->setReadOnly(true);
        box->setColor(moneyGreen);
        box->setFocusPolicy(Qt::NoFocus);
        box->setComma(false);
    }
    ui->EdCD1->setDecimalLength(0);
    for (TSaNumEdit *box : {ui->EdOldTan, ui->EdOldGen, ui->EdNewTan, ui->EdNewGen}) {
        box->setIntegerLength(10);
        box->setDecimalLength(4);
        box->setComma(false);
    }
    // #c0dcc0 is the same 192, 220, 192 as moneyGreen, so the old name matches the other fixed
    // boxes.
    ui->EdName1->setStyleSheet(QStringLiteral("background-color: #c0dcc0;"));
    connect(ui->Button1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button1Click(); }); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    ui->EdName2->setFocus();
}

TFrZaiTan1::~TFrZaiTan1()
{
    ui::releaseForm(this, ui);
}

void TFrZaiTan1::Fill(const QStringList &row)
{
    // A row with too few columns gives empty text, and Kind then becomes 0.
    const auto cell = [&](int c) { return c < row.size() ? row[c] : QString(); };
    ui->EdCD1->SetText(cell(summary::Code));
    ui->EdName1->setText(cell(summary::Name));
    ui->EdName2->setText(cell(summary::Name));
    ui->EdOldTan->SetText(cell(summary::Price));
    ui->EdNewTan->SetText(cell(summary::Price));
    ui->EdOldGen->SetText(cell(summary::Cost));
    ui->EdNewGen->SetText(cell(summary::Cost));
    Kind = cell(summary::Kind).toInt();
    LumpSum = summary::IsLumpSumRow(row, true);
}

void TFrZaiTan1::Button1Click()
{
    summary::ItemChange change;
    change.code = ui->EdCD1->GetText().toInt();
    change.kind = Kind;
    change.oldPrice = boxValue(ui->EdOldTan);
    change.oldCost = boxValue(ui->EdOldGen);
    change.newPrice = boxValue(ui->EdNewTan);
    change.newCost = boxValue(ui->EdNewGen);
    change.oldName = ui->EdName1->text();
    change.newName = ui->EdName2->text();
    change.lumpSum = LumpSum;
    change.levels = Levels;
    if (apply_)
        apply_(change);
    // Reached only if apply_ returns: when it throws, the dialog is not accepted.
    accept();
}
