/*
 * Asks for a first and a last line number in a modal dialog. The opener constructs it, may preset
 * the boxes and the kind of range, calls run() and then reads Edit1 and Edit2. SetRangeKind fills
 * the boxes from CurrentLine, and Button1Click checks them against MaxLine before it accepts.
 */
#include "tools/ui/ZMHani1.h"

#include "core/Fixed.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/RangeBoxes.h"

#include "ui_ZMHani1.h"

std::function<bool(TFrmHani1 &)> TFrmHani1::ModalHook;

TFrmHani1::TFrmHani1(int currentLine, int lineCount, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrmHani1)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmHani1"));
    // The three range choices one under another below the buttons, as high as the font
    // makes them.
    ui->Rg1->resize(ui->Rg1->width(), ui->Rg1->sizeHint().height());
    setFixedSize(265, qMax(128, ui->Rg1->geometry().bottom() + 6));
    CurrentLine = currentLine;
    MaxLine = lineCount;
    for (QLineEdit *box : {ui->Edit1, ui->Edit2})
        ui::closeInputMethod(box);
    const QList<QRadioButton *> items {ui->Rg1Item0, ui->Rg1Item1, ui->Rg1Item2};
    for (int i = 0; i < 3; ++i)
        connect(items[i], &QRadioButton::clicked, this, [this, i] { SetRangeKind(i); });
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmHani1::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmHani1::~TFrmHani1()
{
    ui::releaseForm(this, ui);
}

void TFrmHani1::SetMaxLine(int lines)
{
    MaxLine = lines;
    // The smaller fixed height takes away the space of the range choice hidden below.
    setFixedSize(265, 86);
    ui->Rg1->hide();
}

int TFrmHani1::RangeKind() const
{
    return ui->Rg1Item2->isChecked() ? 2 : ui->Rg1Item1->isChecked() ? 1 : 0;
}

void TFrmHani1::SetRangeKind(int index)
{
    QRadioButton *items[] = {ui->Rg1Item0, ui->Rg1Item1, ui->Rg1Item2};
    items[qBound(0, index, 2)]->setChecked(true);
    ui->Edit1->setEnabled(index == 0);
    ui->Edit2->setEnabled(index == 0);
    if (index == 0) {
        ui->Edit1->setFocus();
    } else if (index == 1) {
        ui->Edit1->setText(QStringLiteral("1"));
        ui->Edit2->setText(QString::number(CurrentLine - 1));
    } else {
        ui->Edit1->setText(QStringLiteral("1"));
        // 999 stands for the last line, whatever its number; Button1Click resolves it.
        ui->Edit2->setText(QStringLiteral("999"));
    }
}

void TFrmHani1::Button1Click()
{
    auto number = [](const QString &text) {
        bool ok = false;
        const int n = text.trimmed().toInt(&ok);
        if (!ok)
            throw NumberError::notANumber(text);
        return n;
    };
    int a = 0;
    int b = 0;
    try {
        a = number(ui->Edit1->text());
        b = number(ui->Edit2->text());
    } catch (const NumberError &e) {
        ui::alert(ui::Beep::Information, e.message(), ui::BoxKind::Error, ui::Buttons::Ok, this);
        return;
    }
    // In a level of 40 lines, 1 to 999 is checked as 1 to 40. The replacement is local: Edit2
    // still holds 999 when the opener reads it.
    if (b >= 999)
        b = MaxLine;
    if (const std::optional<RangeRefusal> refusal = CheckLineRange(a, b, MaxLine)) {
        ui::alert(ui::Beep::Information, refusal->text, refusal->kind, ui::Buttons::Ok, this);
        return;
    }
    accept();
}

bool TFrmHani1::run()
{
    // With a hook set, exec() is not reached and the hook's answer becomes the result.
    if (ModalHook)
        return ModalHook(*this);
    return exec() == QDialog::Accepted;
}
