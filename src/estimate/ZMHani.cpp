/*
 * Takes a start and an end line from two boxes and lets OK through only when the pair passes the
 * check against maxLine_. The opener sets the highest line and the starting texts first, since
 * both the check and the reading of a large end number depend on maxLine_. The boxes stay the only
 * store of the range: each call of StartLine or EndLine converts their current text again.
 */
#include "estimate/ZMHani.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/PasteCheck.h"
#include "platform/ui/RangeBoxes.h"

#include "ui_ZMHani.h"

TFrmHani0::TFrmHani0(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmHani0)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this, {{"Edit1", "計算範囲 開始行"}, {"Edit2", "計算範囲 終了行"}});
    boxes_ = new RangeBoxes(ui->Edit1, ui->Edit2, this);
    // The lambda calls the virtual Button1Click, so a derived dialog's override runs through this
    // same connection.
    connect(ui->Button1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button1Click(); }); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->CbAll1, &QCheckBox::clicked, this, &TFrmHani0::CbAll1Click);
    connect(ui->Edit1, &QLineEdit::editingFinished, this, &TFrmHani0::Edit1Exit);
    connect(ui->Edit2, &QLineEdit::editingFinished, this, &TFrmHani0::Edit2Exit);
    boxes_->FilterKeys();
}

TFrmHani0::~TFrmHani0()
{
    ui::releaseForm(this, ui);
}

QWidget *TFrmHani0::ExtraPanel() const
{
    return ui->PnExtra;
}

void TFrmHani0::SetMaxLine(int lines)
{
    maxLine_ = lines;
}

void TFrmHani0::SetRange(const QString &start, const QString &end)
{
    ui->Edit1->setText(start);
    ui->Edit2->setText(end);
}

void TFrmHani0::SetRangeLabel(const QString &label)
{
    ui->GroupBox1->setTitle(label);
}

int TFrmHani0::StartLine() const
{
    return ui->Edit1->text().toInt();
}

int TFrmHani0::EndLine() const
{
    const int end = ui->Edit2->text().toInt();
    // An end of 999 or more stands for the highest line: with maxLine_ 120, both 999 and 9999 give
    // 120, while 998 stays 998 and is left for CheckRange to judge.
    return end > 998 ? maxLine_ : end;
}

void TFrmHani0::CbAll1Click()
{
    boxes_->SelectAll(ui->CbAll1->isChecked());
}

void TFrmHani0::Edit1Exit()
{
    // toInt already reads an empty box as 0; filling in the 0 shows the user the value that will
    // be used.
    if (ui->Edit1->text().isEmpty())
        ui->Edit1->setText(QStringLiteral("0"));
}

void TFrmHani0::Edit2Exit()
{
    if (ui->Edit2->text().isEmpty())
        ui->Edit2->setText(QStringLiteral("0"));
}

bool TFrmHani0::CheckRange()
{
    const std::optional<RangeRefusal> refusal = CheckLineRange(StartLine(), EndLine(), maxLine_);
    if (!refusal)
        return true;
    ui::alert(ui::Beep::Information, refusal->text, refusal->kind);
    ui->Edit1->setFocus();
    return false;
}

void TFrmHani0::Button1Click()
{
    if (CheckRange())
        accept();
}
