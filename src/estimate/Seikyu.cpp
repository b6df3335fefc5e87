/*
 * Shows the figures of a bill and edits the previous bill and the payments straight in the cover
 * row. The constructor remembers the two original amounts and the tax split; InitPaymentMode then
 * selects the payment mode and binds the data edits, so it has to run before the user can edit.
 * Leaving an edit or changing the mode recomputes the figures from the cover through
 * RecalcBillFigures. Accepting and rejecting both end in done, which stores the mode or puts the
 * originals back and then unbinds the edits.
 */
#include "estimate/Seikyu.h"

#include "core/CoverTax.h"
#include "core/ZMTbl.h"
#include "core/myLib50.h"
#include "estimate/RadioItems.h"
#include "estimate/ZM50Mis.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"

#include "ui_Seikyu.h"

#include <QEvent>
#include <QTimer>

namespace {

// Makes a number box a pure display: no focus, no typing, white on blue. Minus is allowed because
// payments can exceed the previous bill.
void setUpFigure(TSaNumEdit *box)
{
    box->setIntegerLength(13);
    box->setDecimalLength(0);
    box->setMinus(true);
    box->setComma(true);
    box->setAlignment(TSaNumEdit::taRightJustify);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    box->setColor(QColor(0, 0, 255));
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::white);
    box->setPalette(palette);
}

void showFigure(TSaNumEdit *box, Fixed value)
{
    box->SetText(RoundValue(RoundingKind::HalfUp, 0, value).toString());
}

} // namespace

TFrSeikyu::TFrSeikyu(TFrmMis *window) : QDialog(window), ui(new Ui::TFrSeikyu), window_(window)
{
    ui->setupUi(this);
    kubun_ = radioItems(ui->RbKubun);
    for (TSaNumEdit *box : {ui->EdNyukin, ui->EdKuri, ui->EdKin, ui->EdZei, ui->EdSei})
        setUpFigure(box);

    Table &cover = window_->Document().TblKen;
    // The amounts are kept as raw fixed-point values, so done can compare and restore them
    // exactly, without a rounding step.
    OriginalZenSei = Fixed::fromRaw(cover.FieldByName("fZenSei").AsCurrency());
    OriginalNyukin = Fixed::fromRaw(cover.FieldByName("fNyukin").AsCurrency());
    // The format is set on the cover's own fields, which outlive the dialog, so done has to clear
    // it again.
    for (const char *name : {"fZenSei", "fNyukin"})
        cover.FieldByName(name).SetDisplayFormat(QStringLiteral(",0"));

    // Without a split both amounts keep their default value and the figures are shown from that.
    if (const std::optional<TaxSplit> split = SplitCoverTax(cover)) {
        TaxAmount = split->tax;
        SalesAmount = split->exclusive;
    }
    showFigure(ui->EdKin, SalesAmount);
    showFigure(ui->EdZei, TaxAmount);
    showFigure(ui->EdNyukin, OriginalNyukin);
    RecalcBillFigures();
    for (QWidget *edit :
         {static_cast<QWidget *>(ui->DbZenSei), static_cast<QWidget *>(ui->DbNyukin)})
        edit->installEventFilter(this);

    // idClicked comes from the user's clicks and not from setChecked, so selecting a button in
    // code does not clear the payments.
    connect(kubun_, &QButtonGroup::idClicked, this,
            [this](int index) { ui::guarded([&] { RbKubunClick(index); }); });
    connect(ui->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::reject);
}

TFrSeikyu::~TFrSeikyu()
{
    ui::releaseForm(this, ui);
}

// Leaving either data edit recomputes the figures, once the edit has written its text.
bool TFrSeikyu::eventFilter(QObject *watched, QEvent *event)
{
    // The zero timer runs after the current event is finished; with the dialog as its context it
    // is dropped if the dialog is destroyed first.
    if (event->type() == QEvent::FocusOut)
        QTimer::singleShot(0, this, [this] { ui::guarded([this] { RecalcBillFigures(); }); });
    return QDialog::eventFilter(watched, event);
}

void TFrSeikyu::InitPaymentMode()
{
    {
        const QSignalBlocker quiet(kubun_);
        const int mode = window_->Document().TblKen.FieldByName("fNyuKu").AsInteger();
        // A stored mode without a button leaves the selection as it is.
        if (QAbstractButton *button = kubun_->button(mode))
            button->setChecked(true);
    }
    ui->DbZenSei->SetDataSource(&window_->Document().DsrKen);
    ui->DbZenSei->SetDataField(QStringLiteral("fZenSei"));
    ui->DbNyukin->SetDataSource(&window_->Document().DsrKen);
    ui->DbNyukin->SetDataField(QStringLiteral("fNyukin"));
    showPaymentEdit();
}

void TFrSeikyu::showPaymentEdit()
{
    ui->DbNyukin->setVisible(kubun_->checkedId() == 1);
    // isHidden gives the edit's own state; isVisible would still be false for both edits before
    // the dialog is shown.
    ui->EdNyukin->setVisible(ui->DbNyukin->isHidden());
}

void TFrSeikyu::RecalcBillFigures()
{
    Table &cover = window_->Document().TblKen;
    const Fixed previous = Fixed::fromRaw(cover.FieldByName("fZenSei").AsCurrency());
    const Fixed payments = Fixed::fromRaw(cover.FieldByName("fNyukin").AsCurrency());
    // With 100,000 previous, 50,000 sales, 5,000 tax and 30,000 paid, the bill is 125,000 and the
    // carried amount 70,000.
    showFigure(ui->EdSei, previous + (SalesAmount + TaxAmount) - payments);
    showFigure(ui->EdKuri, previous - payments);
}

void TFrSeikyu::RbKubunClick(int index)
{
    Table &cover = window_->Document().TblKen;
    if (index == 1) {
        Table &lines = window_->Document().DataModule().TblMei;
        const bool wasOpen = lines.Active();
        if (!wasOpen)
            lines.Open();
        bool paymentLine = false;
        {
            // Closes the lines table on leaving the block, also when Locate throws, but only if it
            // was opened here.
            struct Close {
                Table &table;
                bool wasOpen;
                ~Close()
                {
                    if (!wasOpen)
                        table.Close();
                }
            } close {lines, wasOpen};
            paymentLine = lines.Locate(QStringLiteral("fMisNo;fGyoKu"),
                                       {cover.FieldByName("fMisNo").AsString(), 11});
        }
        if (paymentLine) {
            ui::alert(
                ui::Beep::Information,
                QStringLiteral(
                    "明細に入金行が存在します。入金行を削除した後、入金区分を変更してください。"),
                ui::BoxKind::Warning);
            ui->DbZenSei->setFocus(Qt::OtherFocusReason);
            // The refused change falls back to mode 0, and nothing has been written to the cover
            // on this path.
            const QSignalBlocker quiet(kubun_);
            kubun_->button(0)->setChecked(true);
            return;
        }
    } else {
        // Edit is called from Browse only, so a cover already being changed goes on with its
        // pending values.
        if (cover.State() == DataSetState::Browse)
            cover.Edit();
        cover.FieldByName("fNyukin").SetAsInteger(0);
        ui->EdNyukin->SetText(QStringLiteral("0"));
        RecalcBillFigures();
    }
    showPaymentEdit();
}

void TFrSeikyu::Button2Click()
{
    // Leaving a data edit stores its pending text first.
    ui->Button2->setFocus(Qt::OtherFocusReason);
    if (ui->DbZenSei->hasFocus() || ui->DbNyukin->hasFocus())
        return; // the edit refused its text
    accept();
}

void TFrSeikyu::done(int result)
{
    Table &cover = window_->Document().TblKen;
    ui::guarded([&] {
        for (const char *name : {"fZenSei", "fNyukin"})
            cover.FieldByName(name).SetDisplayFormat(QString());
        if (result == QDialog::Accepted) {
            if (cover.State() == DataSetState::Browse)
                cover.Edit();
            // checkedId is -1 when no button is checked; that is stored as 0.
            cover.FieldByName("fNyuKu").SetAsInteger(std::max(0, kubun_->checkedId()));
        } else if (Fixed::fromRaw(cover.FieldByName("fZenSei").AsCurrency()) != OriginalZenSei
                   || Fixed::fromRaw(cover.FieldByName("fNyukin").AsCurrency()) != OriginalNyukin) {
            // Reached only when an amount differs, so cancelling an untouched dialog does not put
            // the cover into edit state.
            if (cover.State() == DataSetState::Browse)
                cover.Edit();
            cover.FieldByName("fZenSei").SetAsCurrency(OriginalZenSei.raw());
            cover.FieldByName("fNyukin").SetAsCurrency(OriginalNyukin.raw());
        }
    });
    // The edits must not write into the cover once the dialog is gone.
    ui->DbZenSei->SetDataSource(nullptr);
    ui->DbNyukin->SetDataSource(nullptr);
    QDialog::done(result);
}
