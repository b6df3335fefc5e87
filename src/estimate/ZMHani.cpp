#include "estimate/ZMHani.h"

#include "estimate/HinHen1.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"

#include "ui_ZMHani.h"

#include <QKeyEvent>

TFrmHani0::TFrmHani0(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmHani0)
{
    ui->setupUi(this);
    connect(ui->Button1, &QPushButton::clicked, this, [this] { ui::guarded([this] { Button1Click(); }); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->CbAll1, &QCheckBox::clicked, this, &TFrmHani0::CbAll1Click);
    connect(ui->Edit1, &QLineEdit::editingFinished, this, &TFrmHani0::Edit1Exit);
    connect(ui->Edit2, &QLineEdit::editingFinished, this, &TFrmHani0::Edit2Exit);
    ui->Edit1->installEventFilter(this);
    ui->Edit2->installEventFilter(this);
}

TFrmHani0::~TFrmHani0()
{
    delete ui;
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
    return end > 998 ? maxLine_ : end;
}

bool TFrmHani0::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == ui->Edit1 || watched == ui->Edit2)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!(key->modifiers() & Qt::ControlModifier) && !RangeBoxKeyPasses(key->key(), key->text())) {
            ui::beep();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmHani0::CbAll1Click()
{
    const bool all = ui->CbAll1->isChecked();
    if (all)
        SetRange(QStringLiteral("1"), QStringLiteral("999"));
    ui->Edit1->setEnabled(!all);
    ui->Edit2->setEnabled(!all);
}

void TFrmHani0::Edit1Exit()
{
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
    const int start = StartLine();
    const int end = EndLine();
    QString refusal;
    ui::BoxKind kind = ui::BoxKind::Warning;
    if (start == 0 || end == 0) {
        refusal = QStringLiteral("行に 0 は指定できません。");
        kind = ui::BoxKind::Error;
    } else if (start > maxLine_ || end > maxLine_) {
        refusal = QStringLiteral("指定範囲が明細の最大行を超えています。");
    } else if (end < start) {
        refusal = QStringLiteral("開始行が終了行より大きい。");
    }
    if (refusal.isEmpty())
        return true;
    ui::alert(ui::Beep::Information, refusal, kind);
    ui->Edit1->setFocus();
    return false;
}

void TFrmHani0::Button1Click()
{
    if (CheckRange())
        accept();
}
