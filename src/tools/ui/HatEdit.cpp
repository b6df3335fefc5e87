#include "tools/ui/HatEdit.h"

#include "core/TableCatalog.h"
#include "platform/db/Table.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/PasteCheck.h"
#include "platform/ui/RangeBoxes.h"

#include "ui_HatEdit.h"

TFrEdHat::TFrEdHat(int lineCount, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrEdHat), lineCount_(lineCount)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(
        this, {{"Edit1", "入力範囲 開始行"}, {"Edit2", "入力範囲 終了行"}, {"EdHatCD", "発注先"}});
    setFixedSize(344, 136);
    Table suppliers(ZMROTBL7.toString(), QStringLiteral("Z6HAT.db"));
    suppliers.SetSessionName(QStringLiteral("Session1"));
    suppliers.Open();
    for (suppliers.First(); !suppliers.Eof(); suppliers.Next()) {
        codes_.append(suppliers.FieldByName("fCD").AsInteger());
        ui->DbHat5->addItem(suppliers.FieldByName("fMei").AsString());
    }
    ui->DbHat5->setCurrentIndex(-1);
    auto *boxes = new RangeBoxes(ui->Edit1, ui->Edit2, this);
    boxes->FilterKeys();
    ui::closeInputMethod(ui->EdHatCD);
    connect(ui->Edit1, &QLineEdit::editingFinished, this, &TFrEdHat::Edit1Exit);
    connect(ui->Edit2, &QLineEdit::editingFinished, this, &TFrEdHat::Edit2Exit);
    connect(ui->EdHatCD, &QLineEdit::editingFinished, this, [this] {
        if (ui->EdHatCD->isModified())
            EdHatCDExit();
        ui->EdHatCD->setModified(false);
    });
    connect(ui->DbHat5, &QComboBox::activated, this, &TFrEdHat::DbHat5Click);
    connect(ui->Button2, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button2Click(); }); });
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::reject);
}

TFrEdHat::~TFrEdHat()
{
    ui::releaseForm(this, ui);
}

linetools::LineRange TFrEdHat::Range() const
{
    return {ui->Edit1->text().trimmed().toInt(), ui->Edit2->text().trimmed().toInt()};
}

int TFrEdHat::Supplier() const
{
    return ui->EdHatCD->text().trimmed().toInt();
}

bool TFrEdHat::IntoLevels() const
{
    return ui->CbOpt1->isChecked();
}

void TFrEdHat::Edit1Exit()
{
    if (ui->Edit1->text().isEmpty())
        ui->Edit1->setText(QStringLiteral("1"));
}

void TFrEdHat::Edit2Exit()
{
    if (ui->Edit2->text().isEmpty())
        ui->Edit2->setText(QString::number(lineCount_));
}

bool TFrEdHat::EdHatCDExit()
{
    bool ok = false;
    const int code = ui->EdHatCD->text().trimmed().toInt(&ok);
    const qsizetype at = ok ? codes_.indexOf(code) : -1;
    if (at >= 0) {
        ui->DbHat5->setCurrentIndex(int(at));
        return true;
    }
    ui::alert(ui::Beep::Information, QStringLiteral("\r\n発注先ﾏｽﾀが見つかりません"),
              ui::BoxKind::Error, ui::Buttons::Ok, this);
    ui->EdHatCD->setFocus();
    return false;
}

void TFrEdHat::DbHat5Click()
{
    const int at = ui->DbHat5->currentIndex();
    if (at >= 0 && at < codes_.size())
        ui->EdHatCD->setText(QString::number(codes_[at]));
}

void TFrEdHat::Button2Click()
{
    Edit1Exit();
    Edit2Exit();
    // A code that names no supplier (or none at all) writes nothing.
    if (!EdHatCDExit())
        return;
    {
        ui::BusyCursor busy;
        if (OnRun)
            OnRun(*this);
    }
    accept();
}
