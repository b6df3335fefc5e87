/*
 * Collects a line range and a merge choice for a sort that the opener supplies as OnRun. The range
 * lives only in the two labels: SetRange writes them, Button3Click replaces them from the range
 * dialog, and Range reads them back as numbers.
 */
#include "tools/ui/ZMSort1.h"

#include "platform/ui/BusyCursor.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "tools/ui/ZMHani1.h"

#include "ui_ZMHani1.h"
#include "ui_ZMSort1.h"

TFrmSort1::TFrmSort1(int currentLine, int lineCount, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrmSort1), currentLine_(currentLine), lineCount_(lineCount)
{
    ui->setupUi(this);
    setFixedSize(size());
    connect(ui->Button1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button1Click(); }); });
    connect(ui->Button3, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button3Click(); }); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmSort1::~TFrmSort1()
{
    ui::releaseForm(this, ui);
}

void TFrmSort1::SetRange(const QString &first, const QString &last)
{
    ui->LStrGyo->setText(first);
    ui->LEndGyo->setText(last);
}

linetools::LineRange TFrmSort1::Range() const
{
    // Text that is not a whole number, an empty label included, gives 0.
    return {ui->LStrGyo->text().trimmed().toInt(), ui->LEndGyo->text().trimmed().toInt()};
}

bool TFrmSort1::Merge() const
{
    return ui->CBox1->isChecked();
}

void TFrmSort1::Button3Click()
{
    TFrmHani1 range(currentLine_, lineCount_, this);
    range.SetMaxLine(lineCount_);
    // A range dialog that is not confirmed leaves the labels as they were.
    if (range.run())
        SetRange(range.ui->Edit1->text(), range.ui->Edit2->text());
}

void TFrmSort1::Button1Click()
{
    {
        // The block destroys the busy cursor object before the dialog closes. An exception from
        // OnRun leaves through here too and skips accept.
        ui::BusyCursor busy;
        if (OnRun)
            OnRun(*this);
    }
    accept();
}
