/*
 * Four small calculators that show their result while the user types: totals of a line range,
 * totals of other lines, labour factors, and a single line's values, each multiplied by an entered
 * figure. TFrmCalc gives them a shared key filter, and the latest result is kept in CalcResult.
 * The first three need their Sum method called after construction, TFrmKei1 also SetRange before
 * it, because that loads totals_; TFrmKei3 needs SetupFor instead. From then on a change of the
 * combo refreshes the base figure, and the edit handler recomputes through linetools::CalcResult.
 */
#include "tools/ui/ZMKei.h"

#include "core/ZMGlobals.h"
#include "core/myLib50.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/PasteCheck.h"
#include "platform/ui/RangeBoxes.h"
#include "tools/ui/ZMHani1.h"

#include "ui_ZMHani1.h"
#include "ui_ZMKei1.h"
#include "ui_ZMKei2.h"
#include "ui_ZMKei3.h"
#include "ui_ZMRoum1.h"

#include <QKeyEvent>

namespace {

QString shown(QStringView pattern, Fixed value)
{
    // Formats the scaled raw value directly, so the displayed text does not pass through a double
    // as CalcResult does.
    return fmt::formatScaled(pattern, value.raw());
}

// A box of a calculator as a number; the conversion error for anything else.
Fixed boxNumber(const QLineEdit *box)
{
    return Fixed::parse(box->text().trimmed());
}

int lineNumber(const QString &text)
{
    // Text that is not a number gives 0 here instead of an exception.
    return text.trimmed().toInt();
}

} // namespace

// ---- Shared ----------------------------------------------------------------------------------

void TFrmCalc::FilterNumberKeys(QLineEdit *box, bool onePoint)
{
    // The box is recorded in numberBoxes_ because eventFilter tests membership there; installing
    // the filter alone would let its keys through unchecked.
    ui::closeInputMethod(box);
    box->installEventFilter(this);
    numberBoxes_.append(box);
    if (onePoint)
        onePointBoxes_.append(box);
}

bool TFrmCalc::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (box && event->type() == QEvent::KeyPress && numberBoxes_.contains(box)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // A point is refused only in a box limited to one that already has one: "1.5" takes no
        // second point there, while other boxes take it.
        const bool point
            = text == u"." && !(onePointBoxes_.contains(box) && box->text().contains(u'.'));
        // Keys with Ctrl pass so that shortcuts such as copy and paste keep working. The filter
        // judges single keys, not the whole text, so something like "1-2" can be typed and is left
        // for boxNumber to refuse.
        if (!(key->modifiers() & Qt::ControlModifier) && !RangeBoxKeyPasses(key->key(), text)
            && text != u"-" && !point) {
            ui::beep(ui::Beep::Default);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- 範囲×％ -----------------------------------------------------------------------------------

TFrmKei1::TFrmKei1(const CalcTarget &target, QWidget *parent)
    : TFrmCalc(parent), ui(new Ui::TFrmKei1), target_(target)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this, {{"Edit3", "率"}});
    setFixedSize(328, 96);
    FilterNumberKeys(ui->Edit3, false);
    // The handlers convert typed text and can throw NumberError. They run inside ui::guarded so
    // that the exception does not leave a Qt slot.
    connect(ui->Combo1, &QComboBox::currentIndexChanged, this,
            [this] { ui::guarded([this] { Combo1Change(); }); });
    connect(ui->Edit3, &QLineEdit::textChanged, this,
            [this] { ui::guarded([this] { Edit3Change(); }); });
    connect(ui->Button3, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button3Click(); }); });
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmKei1::~TFrmKei1()
{
    ui::releaseForm(this, ui);
}

void TFrmKei1::SetRange(const QString &first, const QString &last)
{
    // Changes the two labels alone; the totals still belong to the old range until SumRange is
    // called.
    ui->LStrGyo->setText(first);
    ui->LEndGyo->setText(last);
}

void TFrmKei1::SumRange()
{
    // The labels are the one place the range is kept, so the limits are read back from them. The
    // call of Combo1Change then brings the base figure and the result up to date.
    totals_
        = linetools::SumRange(target_.key, target_.level,
                              {lineNumber(ui->LStrGyo->text()), lineNumber(ui->LEndGyo->text())});
    Combo1Change();
}

void TFrmKei1::Combo1Change()
{
    // Without a selection currentIndex() is -1, which must not reach the array; item 0 is used
    // instead.
    const int item = std::max(0, ui->Combo1->currentIndex());
    // The sign follows the same test that Edit3Change hands to the calculation, so label and
    // result agree.
    ui->LSiki->setText(linetools::RangeItemIsPercent(item) ? QStringLiteral("％＝")
                                                           : QStringLiteral("＝"));
    ui->LSu->setText(shown(u"#,##0.####", totals_[item]));
    Edit3Change();
}

void TFrmKei1::Edit3Change()
{
    const QString text = ui->Edit3->text();
    if (text.isEmpty()) {
        ui->LKin->clear();
        return;
    }
    // A lone minus is the start of a negative rate. Returning here avoids a conversion error in
    // the middle of typing.
    if (text == u"-")
        return;
    const int item = std::max(0, ui->Combo1->currentIndex());
    // For a percent item, a rate of 80 on a total of 12,500 comes to 10,000 before rounding; for
    // other items the entered figure multiplies the total directly.
    const Fixed result = linetools::CalcResult(target_.rounding, boxNumber(ui->Edit3),
                                               totals_[item], linetools::RangeItemIsPercent(item));
    CalcResult = result.toDouble();
    ui->LKin->setText(shown(u"#,##0.####", result));
}

void TFrmKei1::Button3Click()
{
    TFrmHani1 range(target_.currentLine, target_.lineCount, this);
    range.ui->Edit1->setText(ui->LStrGyo->text());
    range.ui->Edit2->setText(ui->LEndGyo->text());
    // Must follow the two setText calls: kind 0 keeps the range just entered, while kinds 1 and 2
    // overwrite the boxes with their own limits.
    range.SetRangeKind(RangeKind);
    // Cancel leaves the labels and the totals as they were.
    if (!range.run())
        return;
    SetRange(range.ui->Edit1->text(), range.ui->Edit2->text());
    SumRange();
}

// ---- 合計×％ -----------------------------------------------------------------------------------

TFrmKei2::TFrmKei2(const CalcTarget &target, const std::array<QString, 4> &otherNames,
                   QWidget *parent)
    : TFrmCalc(parent), ui(new Ui::TFrmKei2), target_(target)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this, {{"Edit3", "率"}});
    setFixedSize(379, 68);
    // The estimate names are inserted at positions 4 to 7, moving any later form items down,
    // whereas the cost names and the list price go to the end. The final order must match totals_,
    // which is indexed by combo position.
    for (int i = 0; i < 4; ++i)
        ui->Combo1->insertItem(4 + i, otherNames[i] + QStringLiteral("（見積）"));
    for (int i = 0; i < 4; ++i)
        ui->Combo1->addItem(otherNames[i] + QStringLiteral("（原価）"));
    ui->Combo1->addItem(QStringLiteral("定価金額計"));
    // Done before the signals are connected, so Combo1Change does not run before SumOtherLines has
    // loaded the totals.
    ui->Combo1->setCurrentIndex(0);
    FilterNumberKeys(ui->Edit3, false);
    connect(ui->Combo1, &QComboBox::currentIndexChanged, this,
            [this] { ui::guarded([this] { Combo1Change(); }); });
    connect(ui->Edit3, &QLineEdit::textChanged, this,
            [this] { ui::guarded([this] { Edit3Change(); }); });
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmKei2::~TFrmKei2()
{
    ui::releaseForm(this, ui);
}

void TFrmKei2::SumOtherLines()
{
    totals_ = linetools::SumOtherLines(target_.key, target_.level, target_.currentLine);
    Combo1Change();
}

void TFrmKei2::Combo1Change()
{
    // Covers both ends: -1 for no selection becomes 0, and a position past the totals becomes the
    // last one.
    const int item = std::clamp(ui->Combo1->currentIndex(), 0, int(totals_.size()) - 1);
    ui->Edit1->setText(shown(u"#,##0.###", totals_[item]));
    Edit3Change();
}

void TFrmKei2::Edit3Change()
{
    const QString text = ui->Edit3->text();
    if (text.isEmpty()) {
        ui->LKin->clear();
        return;
    }
    if (text == u"-")
        return;
    const int item = std::clamp(ui->Combo1->currentIndex(), 0, int(totals_.size()) - 1);
    // The rate is always a percentage in this calculator, unlike in TFrmKei1, where the chosen
    // item decides.
    const Fixed result
        = linetools::CalcResult(target_.rounding, boxNumber(ui->Edit3), totals_[item], true);
    CalcResult = result.toDouble();
    ui->LKin->setText(shown(u"#,##0.###", result));
}

// ---- 労務費 ------------------------------------------------------------------------------------

TFrmRoum1::TFrmRoum1(const CalcTarget &target, const std::array<Fixed, 5> &labourPrices,
                     QWidget *parent)
    : TFrmCalc(parent), ui(new Ui::TFrmRoum1), target_(target), prices_(labourPrices)
{
    ui->setupUi(this);
    setFixedSize(208, 160);
    FilterNumberKeys(ui->Edit1, false);
    FilterNumberKeys(ui->Edit2, false);
    connect(ui->Combo1, &QComboBox::currentIndexChanged, this,
            [this] { ui::guarded([this] { Combo1Change(); }); });
    connect(ui->Combo2, &QComboBox::currentIndexChanged, this,
            [this] { ui::guarded([this] { Combo2Change(); }); });
    connect(ui->Edit1, &QLineEdit::textChanged, this,
            [this] { ui::guarded([this] { EditChange(); }); });
    connect(ui->Edit2, &QLineEdit::textChanged, this,
            [this] { ui::guarded([this] { EditChange(); }); });
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmRoum1::~TFrmRoum1()
{
    ui::releaseForm(this, ui);
}

void TFrmRoum1::SumLabourFactors()
{
    {
        // clear() and addItem() change the current index and would set off Combo2Change while the
        // list is being rebuilt. Edit2 is set explicitly further down instead.
        const QSignalBlocker blocker(ui->Combo2);
        ui->Combo2->clear();
        for (int i = 0; i < 5; ++i)
            ui->Combo2->addItem(
                QStringLiteral("単価 %1 ： %2").arg(i + 1).arg(prices_[i].toString()));
        ui->Combo2->setCurrentIndex(0);
    }
    totals_ = linetools::SumLabourFactors(target_.key, target_.level);
    // Setting this box already triggers EditChange. On the first run Edit2 may still be empty, in
    // which case nothing is computed until the next line fills it.
    ui->Edit1->setText(shown(u"0.0000", totals_[std::max(0, ui->Combo1->currentIndex())]));
    ui->Edit2->setText(prices_[0].toString());
}

void TFrmRoum1::Combo1Change()
{
    // No direct call of EditChange is needed: a changed text triggers it, and an unchanged one
    // leaves the result as it was.
    ui->Edit1->setText(shown(u"0.0000", totals_[std::max(0, ui->Combo1->currentIndex())]));
}

void TFrmRoum1::Combo2Change()
{
    ui->Edit2->setText(prices_[std::clamp(ui->Combo2->currentIndex(), 0, 4)].toString());
}

void TFrmRoum1::EditChange()
{
    const QString factor = ui->Edit1->text();
    const QString price = ui->Edit2->text();
    if (factor.isEmpty() || price.isEmpty()) {
        ui->LKin->clear();
        return;
    }
    if (factor == u"-" || price == u"-")
        return;
    // Factor times price without a percentage: 2.5 at a price of 20,000 gives 50,000 before
    // rounding.
    const Fixed result = linetools::CalcResult(target_.rounding, boxNumber(ui->Edit1),
                                               boxNumber(ui->Edit2), false);
    CalcResult = result.toDouble();
    ui->LKin->setText(shown(u"#,##0.####", result));
}

// Reads the price from the box, so a typed one counts as well as one picked from the list.
// Unreadable text yields a default Fixed instead of an exception.
Fixed TFrmRoum1::LabourPrice() const
{
    try {
        return boxNumber(ui->Edit2);
    } catch (const NumberError &) {
        return Fixed();
    }
}

// ---- 単価・原価計算 ----------------------------------------------------------------------------

TFrmKei3::TFrmKei3(int rounding, const LineValues &line, QWidget *parent)
    : TFrmCalc(parent), ui(new Ui::TFrmKei3), rounding_(rounding), line_(line)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this, {{"Edit1", "基準値"}, {"Edit2", "率"}});
    setFixedSize(344, 64);
    FilterNumberKeys(ui->Edit1, true);
    FilterNumberKeys(ui->Edit2, true);
    // These slots are connected without ui::guarded because EditChange and Button1Click catch
    // NumberError themselves.
    connect(ui->Combo1, &QComboBox::currentIndexChanged, this, &TFrmKei3::Combo1Change);
    connect(ui->Edit1, &QLineEdit::textChanged, this, &TFrmKei3::EditChange);
    connect(ui->Edit2, &QLineEdit::textChanged, this, &TFrmKei3::EditChange);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmKei3::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmKei3::~TFrmKei3()
{
    ui::releaseForm(this, ui);
}

// Adapts the one window to the menu item named: title, caption, base value and whether that value
// may be typed. Only the amount variant leaves the base open for entry; the others take it from
// the line. An unlisted name does no more than hide the combo.
void TFrmKei3::SetupFor(const QString &item)
{
    const auto base = [this](const QString &caption, const QString &title, const QString &value,
                             bool editable) {
        setWindowTitle(caption);
        ui->LTitle->setText(title);
        ui->Edit1->setText(value);
        ui->Edit1->setReadOnly(!editable);
        QPalette palette = ui->Edit1->palette();
        palette.setColor(
            QPalette::Base,
            style()->standardPalette().color(editable ? QPalette::Base : QPalette::Button));
        ui->Edit1->setPalette(palette);
        // With click focus the Tab key skips a read-only base and goes on to the rate, while a
        // click still allows its text to be selected.
        ui->Edit1->setFocusPolicy(editable ? Qt::StrongFocus : Qt::ClickFocus);
    };
    ui->Combo1->hide();
    if (item == u"MnKinP") {
        base(QStringLiteral("単価・原価計算（金額×％）"), QStringLiteral("金  額"), QString(),
             true);
    } else if (item == u"MnTanP") {
        base(QStringLiteral("単価・原価計算（単価×％）"), QStringLiteral("単  価"), line_.price,
             false);
    } else if (item == u"MnGenP") {
        base(QStringLiteral("単価・原価計算（原価×％）"), QStringLiteral("原  価"), line_.cost,
             false);
    } else if (item == u"MnKakeP") {
        base(QStringLiteral("単価・原価計算（歩掛×）"), QString(), QString(), false);
        ui->Combo1->show();
        // More than a caption: EditChange compares this text with "％＝" to decide whether to
        // calculate in percent. With "＝" a factor of 0.5 on 20,000 gives 10,000, so changing the
        // text changes the result.
        ui->Label1->setText(QStringLiteral("＝"));
        ui->Combo1->setCurrentIndex(0);
        // Called directly because setCurrentIndex(0) sends no signal when the index is already 0,
        // and the factor would then not be filled in.
        Combo1Change();
    } else if (item == u"MnTeiP") {
        base(QStringLiteral("単価・原価計算（定価×％）"), QStringLiteral("定  価"), line_.listPrice,
             false);
    }
}

void TFrmKei3::Combo1Change()
{
    const QString factor = line_.factors[std::clamp(ui->Combo1->currentIndex(), 0, 4)];
    if (!factor.isEmpty())
        ui->Edit1->setText(factor);
}

void TFrmKei3::EditChange()
{
    if (ui->Edit1->text().isEmpty() || ui->Edit2->text().isEmpty()) {
        ui->Edit3->clear();
        return;
    }
    // A lone minus is a negative rate being typed; without this return it would end in the catch
    // below and beep.
    if (ui->Edit2->text() == u"-")
        return;
    try {
        const Fixed result
            = linetools::CalcResult(rounding_, boxNumber(ui->Edit2), boxNumber(ui->Edit1),
                                    ui->Label1->text() == QStringLiteral("％＝"));
        CalcResult = result.toDouble();
        ui->Edit3->setText(shown(u"#,##0.###", result));
    } catch (const NumberError &) {
        ui::beep(ui::Beep::Default);
    }
}

void TFrmKei3::Button1Click()
{
    try {
        // The converted values are discarded; the calls are there to throw on unreadable text. The
        // window then stays open for correction, and accept() is reached only when both boxes
        // convert.
        boxNumber(ui->Edit1);
        boxNumber(ui->Edit2);
    } catch (const NumberError &) {
        ui::alert(ui::Beep::Information, QStringLiteral("\r\n数値入力の誤り"), ui::BoxKind::Warning,
                  ui::Buttons::Ok, this);
        return;
    }
    accept();
}
