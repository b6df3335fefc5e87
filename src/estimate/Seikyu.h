#pragma once

#include "core/Fixed.h"

#include <QDialog>

namespace Ui {
class TFrSeikyu;
}
class QButtonGroup;
class TFrmMis;

// 請求書　詳細: the bill figures of an estimate whose print title is a bill, and how its
// payments are entered. The previous bill and the payments are edited in the window's cover
// directly; cancelling puts back what they were when the dialog opened.
class TFrSeikyu : public QDialog {
    Q_OBJECT
public:
    explicit TFrSeikyu(TFrmMis *window); // FormCreate
    ~TFrSeikyu() override;

    // Sets the payment mode from the cover and binds the two data edits.
    void InitPaymentMode();
    // 当月請求額 and 前月繰越額 from the cover's previous bill and payments.
    void RecalcBillFigures();
    void RbKubunClick(int index);
    void Button2Click();

    Fixed SalesAmount;
    Fixed TaxAmount;
    Fixed OriginalZenSei;
    Fixed OriginalNyukin;

    Ui::TFrSeikyu *ui;

protected:
    void done(int result) override; // FormClose
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPaymentEdit();

    TFrmMis *window_;
    QButtonGroup *kubun_;
};
