#pragma once

#include <QDialog>

#include <functional>

namespace Ui {
class TFrmSetSu;
}

// ｾｯﾄ数入力: the number of sets of a set item entered in a line. OK closes only when the box
// holds a number (decimals allowed); the opener reads it from eSu.
class TFrmSetSu : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSetSu(QWidget *parent = nullptr);
    ~TFrmSetSu() override;

    Ui::TFrmSetSu *ui;

    void Button2Click();
    bool run(); // modal; true for OK
    // Tests answer the dialog here instead of a modal loop: true for OK.
    static std::function<bool(TFrmSetSu &)> ModalHook;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override; // eSuKeyPress
};
