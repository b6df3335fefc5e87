#pragma once

#include <QDialog>

namespace Ui {
class TFrMisDrv;
}
class QButtonGroup;

// 計算設定: the estimate's amount rounding and the rule for lines whose unit is a percent.
class TFrMisDrv : public QDialog {
    Q_OBJECT
public:
    explicit TFrMisDrv(QWidget *parent = nullptr);
    ~TFrMisDrv() override;

    int KinHaIndex() const; // rKinHa's item: the rounding kind − 1
    void SetKinHaIndex(int index);
    int TaniPerIndex() const; // rTaniPer's item: the percent rule
    void SetTaniPerIndex(int index);

    void Button2Click();
    void BtIniClick(); // the program's defaults, stored only with OK

    Ui::TFrMisDrv *ui;

private:
    QButtonGroup *kinHa_;
    QButtonGroup *taniPer_;
};
