#pragma once

#include <QDialog>
#include <QStringList>

namespace Ui {
class TFrmHpt;
}

// 複写設定: where the item clipboard is pasted and which fields it copies.
class TFrmHpt : public QDialog {
    Q_OBJECT
public:
    explicit TFrmHpt(QWidget *parent = nullptr);
    ~TFrmHpt() override;

    Ui::TFrmHpt *ui;
    // The last code written by the paste (0 before it ran).
    int LastPastedCode = 0;
    int Target() const;
    QStringList ChosenFields() const;
    void Button1Click();
};
