#pragma once

#include <QDialog>

namespace Ui {
class TFrChgFuku;
}
class TFrmMis;

// 複合単価に変更: the composite unit-price formula of the line's item kind evaluated for the
// window's selected price (fMTan) or cost column, with the master or the entered values.
class TFrChgFuku : public QDialog {
    Q_OBJECT
public:
    explicit TFrChgFuku(TFrmMis *window, QWidget *parent = nullptr);
    ~TFrChgFuku() override;

    void Button1Click();
    double Value() const { return value_; }

private:
    Ui::TFrChgFuku *ui;
    TFrmMis *window_;
    double value_ = 0;
};
