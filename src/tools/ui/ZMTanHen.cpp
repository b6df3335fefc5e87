/*
 * Checks the entries of the bulk conversion dialogs and turns them into parameters for the line
 * tools. On OK, Button2Click runs BaseOkStep, which fills the public number fields, then the
 * dialog's own CheckEntries, then OnRun, and closes last. The Conversion methods read those
 * fields, so their results count only from OnRun onwards. The opener has to call SetLineCount
 * first, and set the caption where a dialog takes its mode from it.
 */
#include "tools/ui/ZMTanHen.h"

#include "core/Fixed.h"
#include "core/ZMGlobals.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/PasteCheck.h"
#include "platform/ui/RangeBoxes.h"

#include "ui_ZMTanHen.h"

#include <QKeyEvent>

namespace {

// A box that takes no entry, grey and passed over by Tab; or an ordinary one again.
void setEntry(QLineEdit *box, bool editable)
{
    // TFrmTan1::Combo1Change reads this flag back to tell which state the boxes are in.
    box->setReadOnly(!editable);
    QPalette palette = box->palette();
    // The colours come from the style's standard palette because the box's own base colour may
    // already be the grey one.
    palette.setColor(QPalette::Base,
                     editable ? box->style()->standardPalette().color(QPalette::Base)
                              : box->style()->standardPalette().color(QPalette::Button));
    box->setPalette(palette);
    box->setFocusPolicy(editable ? Qt::StrongFocus : Qt::ClickFocus);
}

// A whole number as the boxes take it; anything else is the conversion error.
int wholeNumber(const QString &text)
{
    // Blanks around the number are dropped, so " 12 " gives 12, while "12.5", an empty text or a
    // number too large for int throws. Callers deal with empty boxes beforehand.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw NumberError::notANumber(text);
    return value;
}

} // namespace

// ---- Base ------------------------------------------------------------------------------------

TFrmTan::TFrmTan(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmTan)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this,
                    {{"Edit1", "計算範囲 開始行"},
                     {"Edit2", "計算範囲 終了行"},
                     {"Edit3", "率"},
                     {"Edit4", "端数処理桁"}});
    setFixedSize(304, 96);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->Combo1->setCurrentIndex(0);
    for (QLineEdit *box : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4}) {
        ui::closeInputMethod(box);
        box->installEventFilter(this);
    }
    // The clicked signal comes from the user's click, not from setChecked in code.
    connect(ui->CkAll, &QCheckBox::clicked, this, &TFrmTan::CkAllClick);
    connect(ui->Edit1, &QLineEdit::editingFinished, this, &TFrmTan::Edit1Exit);
    connect(ui->Edit2, &QLineEdit::editingFinished, this, &TFrmTan::Edit2Exit);
    connect(ui->Button2, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button2Click(); }); });
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmTan::~TFrmTan()
{
    ui::releaseForm(this, ui);
}

void TFrmTan::SetLineCount(int lines)
{
    lineCount_ = lines;
}

void TFrmTan::SetSelection(int first, int last)
{
    ui->Edit1->setText(QString::number(first));
    ui->Edit2->setText(QString::number(last));
}

void TFrmTan::CkAllClick()
{
    // 999 only stands for a high last line: with 42 lines, BaseOkStep cuts it to 42.
    ui->Edit1->setText(QStringLiteral("1"));
    ui->Edit2->setText(QStringLiteral("999"));
}

void TFrmTan::Edit1Exit()
{
    // BaseOkStep fills an empty box in the same way, so OK does not depend on this having run.
    if (ui->Edit1->text().isEmpty())
        ui->Edit1->setText(QStringLiteral("1"));
}

void TFrmTan::Edit2Exit()
{
    if (ui->Edit2->text().isEmpty())
        ui->Edit2->setText(QString::number(lineCount_));
}

bool TFrmTan::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        bool passes = true;
        if (watched == ui->Edit3) {
            // Only the key is judged here, not its place in the number; whether the whole text
            // reads as a number is decided by wholeNumber on OK.
            const bool sign = text == u"-" && percentTakesMinus_;
            const bool point = text == u"." && !ui->Edit3->text().contains(u'.');
            passes = RangeBoxKeyPasses(key->key(), text) || sign || point;
        } else if (watched == ui->Edit1 || watched == ui->Edit2 || watched == ui->Edit4) {
            passes = RangeBoxKeyPasses(key->key(), text);
        }
        // Ctrl combinations pass, so that shortcuts such as copy and paste keep working. Returning
        // true swallows a refused key before the box sees it.
        if (!passes && !(key->modifiers() & Qt::ControlModifier)) {
            ui::beep(ui::Beep::Default);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmTan::BaseOkStep()
{
    // Cleared on each attempt, otherwise one refused entry would block every later OK.
    RangeFailed = false;
    try {
        if (ui->Edit1->text().isEmpty())
            ui->Edit1->setText(QStringLiteral("1"));
        if (ui->Edit2->text().isEmpty())
            ui->Edit2->setText(QString::number(lineCount_));
        // The end is cut to the level before the order is checked. With 42 lines, 10 to 60 becomes
        // 10 to 42, but 50 to 60 becomes 50 to 42 and is refused.
        if (wholeNumber(ui->Edit2->text()) > lineCount_)
            ui->Edit2->setText(QString::number(lineCount_));
        StartLine = wholeNumber(ui->Edit1->text());
        EndLine = wholeNumber(ui->Edit2->text());
        // Equal numbers pass and give a range of one line.
        if (EndLine < StartLine) {
            ui::alert(ui::Beep::Information, QStringLiteral("\r\n行範囲指定の誤り"),
                      ui::BoxKind::Warning, ui::Buttons::Ok, this);
            RangeFailed = true;
            return;
        }
        Percent = ui->Edit3->text().isEmpty() ? 100 : wholeNumber(ui->Edit3->text());
        // An empty box leaves Digits at its former value, which is why the descendants look at the
        // text of Edit4 again before using it.
        if (!ui->Edit4->text().isEmpty())
            Digits = wholeNumber(ui->Edit4->text());
    } catch (const NumberError &e) {
        // The error is shown here and not passed on, so Button2Click learns of it through
        // RangeFailed. StartLine and EndLine may already hold new values by then.
        ui::alert(ui::Beep::Information, QStringLiteral("\r\n") + e.message(), ui::BoxKind::Error,
                  ui::Buttons::Ok, this);
        RangeFailed = true;
        ui->Edit3->setFocus();
    }
}

void TFrmTan::Button2Click()
{
    BaseOkStep();
    // CheckEntries is skipped after a failed base step, as Digits may then be out of date.
    if (RangeFailed || !CheckEntries())
        return;
    // An exception from OnRun skips accept and is left to the guard around the click handler.
    if (OnRun)
        OnRun(*this);
    accept();
}

// ---- Prices and costs ------------------------------------------------------------------------

TFrmTan1::TFrmTan1(const QString &coverPriceRate, QWidget *parent)
    : TFrmTan(parent), coverPriceRate_(coverPriceRate)
{
    setFixedSize(336, 185);
    ui->Combo1->addItems({QStringLiteral("単価"), QStringLiteral("原価"),
                          QStringLiteral("ﾏｽﾀｰ単価"), QStringLiteral("複合値"),
                          QStringLiteral("定価")});
    ui->Combo1->setCurrentIndex(0);
    ui->RgFuku->show();
    ui->Button2->move(172, 156);
    ui->Button1->move(254, 156);
    // Connected after the list is filled, so that adding the items does not run Combo1Change.
    connect(ui->Combo1, &QComboBox::currentIndexChanged, this, &TFrmTan1::Combo1Change);
}

bool TFrmTan1::PriceMode() const
{
    return windowTitle() == QStringLiteral("単価一括変換");
}

void TFrmTan1::showEvent(QShowEvent *event)
{
    // Done on showing because the opener sets the caption after construction. Only the text
    // changes; the index stays 2, and the code elsewhere goes by the index.
    if (!PriceMode())
        ui->Combo1->setItemText(2, QStringLiteral("ﾏｽﾀｰ原価"));
    TFrmTan::showEvent(event);
}

void TFrmTan1::Combo1Change()
{
    const int index = ui->Combo1->currentIndex();
    ui->RgFuku->setEnabled(index == 3);
    const bool rateBase = index == 2 || index == 3;
    // Acts only when the kind of base changes. Going from index 2 to 3 rewrites nothing, and going
    // from 0 to 1 keeps a typed percentage. On the way back to an ordinary base the cover's rate
    // stays in Edit3 as an editable start value.
    if (rateBase && !ui->Edit3->isReadOnly()) {
        ui->Edit3->setText(coverPriceRate_.trimmed().isEmpty() ? QStringLiteral("100")
                                                               : coverPriceRate_.trimmed());
        setEntry(ui->Edit3, false);
        ui->Edit4->clear();
        setEntry(ui->Edit4, false);
    } else if (!rateBase && ui->Edit3->isReadOnly()) {
        setEntry(ui->Edit3, true);
        ui->Edit4->clear();
        setEntry(ui->Edit4, true);
    }
}

bool TFrmTan1::CheckEntries()
{
    if (!ui->Edit4->text().isEmpty() && Digits > 6) {
        ui::alert(ui::Beep::Information,
                  QStringLiteral("\r\n端数処理桁は 0 から 6 の範囲が許されます"),
                  ui::BoxKind::Warning, ui::Buttons::Ok, this);
        return false;
    }
    return true;
}

linetools::PriceConversion TFrmTan1::Conversion() const
{
    linetools::PriceConversion c;
    c.priceMode = PriceMode();
    // The order of the list in Combo1 has to match the values of PriceBase.
    c.base = linetools::PriceBase(ui->Combo1->currentIndex());
    c.percent = Percent;
    // With an empty box the struct keeps its own default for digits.
    if (!ui->Edit4->text().isEmpty())
        c.digits = Digits;
    c.compositeSource = ui->RgFukuItem2->isChecked() ? 2 : ui->RgFukuItem1->isChecked() ? 1 : 0;
    return c;
}

// ---- Quantities ------------------------------------------------------------------------------

TFrmTan2::TFrmTan2(QWidget *parent) : TFrmTan(parent)
{
    setWindowTitle(QStringLiteral("数量一括変換"));
    ui->Label6->setText(QStringLiteral("小数点以下桁"));
    // The base registered Edit4 under 端数処理桁; this gives the check the name the label now shows.
    ui::PasteCheck::install(ui->Edit4, QStringLiteral("小数点以下桁"));
    ui->Combo1->addItem(QStringLiteral("数量"));
    ui->Combo1->setCurrentIndex(0);
    ui->Combo1->setFocusPolicy(Qt::ClickFocus);
}

bool TFrmTan2::CheckEntries()
{
    if (ui->Edit4->text().isEmpty()) {
        // Sets Digits even for an empty box, so Conversion can use it without looking at the text.
        Digits = SuSyo;
        return true;
    }
    if (Digits > 3) {
        ui::alert(ui::Beep::Information,
                  QStringLiteral("\r\n小数点以下桁は 0 から 3 の範囲が許されます"),
                  ui::BoxKind::Warning, ui::Buttons::Ok, this);
        return false;
    }
    return true;
}

linetools::QuantityConversion TFrmTan2::Conversion() const
{
    linetools::QuantityConversion c;
    c.target = linetools::QuantityTarget::Both;
    c.percent = Percent;
    c.digits = Digits;
    c.rounding = SuHa;
    return c;
}

TFrmTan3::TFrmTan3(QWidget *parent) : TFrmTan2(parent)
{
    setWindowTitle(QString());
    // Removes the 数量 entry that the TFrmTan2 constructor added.
    ui->Combo1->clear();
    ui->Combo1->addItems({QStringLiteral("見積数"), QStringLiteral("原価数")});
    ui->Combo1->setCurrentIndex(0);
    ui->Combo1->setFocusPolicy(Qt::StrongFocus);
}

linetools::QuantityConversion TFrmTan3::Conversion() const
{
    linetools::QuantityConversion c = TFrmTan2::Conversion();
    // Any caption other than this exact text, the empty one from the constructor included, selects
    // the cost quantity as the target.
    c.target = windowTitle() == QStringLiteral("見積数量一括変換")
        ? linetools::QuantityTarget::Estimate
        : linetools::QuantityTarget::Cost;
    c.source = ui->Combo1->currentIndex() == 1 ? linetools::QuantitySource::Cost
                                               : linetools::QuantitySource::Estimate;
    return c;
}

// ---- Factors ---------------------------------------------------------------------------------

TFrmTan4::TFrmTan4(QWidget *parent) : TFrmTan(parent)
{
    setWindowTitle(QStringLiteral("歩掛一括変更"));
    ui->Combo1->addItem(QStringLiteral("歩掛"));
    ui->Combo1->setCurrentIndex(0);
    ui->Label6->hide();
    ui->Edit4->hide();
    ui->Combo2->show();
    ui->Combo2->setCurrentIndex(0);
    // The base's eventFilter reads this at each key press, so setting it after the base
    // constructor is early enough.
    percentTakesMinus_ = false;
}

int TFrmTan4::Rounding() const
{
    // The list counts from 0 and the rounding codes from 1, so the third entry, index 2, gives 3.
    return ui->Combo2->currentIndex() + 1;
}
