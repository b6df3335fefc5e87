#pragma once

#include <QDialog>

namespace Ui {
class TFrHinHen1;
}
class RangeBoxes;
class TFrmMis;

// 品名置換: replaces a text in the names of a range of lines of the window's current level.
class TFrHinHen1 : public QDialog {
    Q_OBJECT
public:
    explicit TFrHinHen1(TFrmMis *window, QWidget *parent = nullptr);
    ~TFrHinHen1() override;

    void Button1Click();
    void CkAllClick();
    void Edit1Exit();
    void Edit2Exit();

private:
    Ui::TFrHinHen1 *ui;
    RangeBoxes *boxes_; // Edit1KeyPress
    TFrmMis *window_;
};
