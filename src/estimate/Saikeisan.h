#pragma once

#include <QDialog>

namespace Ui {
class TFrSai1;
}

// 再計算: the options of the full recalculation. CompositeOption, set by OK: 0 composite
// prices stay; 1 master values, 2 the master value unless it is 0, 3 the entered values.
class TFrSai1 : public QDialog {
    Q_OBJECT
public:
    explicit TFrSai1(QWidget *parent = nullptr);
    ~TFrSai1() override;

    qint16 CompositeOption = 0;

private:
    void CbFuku1Click();
    void Button1Click();
    Ui::TFrSai1 *ui;
};
