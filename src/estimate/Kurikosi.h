#pragma once

#include <QDialog>

namespace Ui {
class TFrKuri1;
}

// 請求繰越処理: the carry-over's option, 0 removes every line and level, 1 keeps the
// construction-item rows.
class TFrKuri1 : public QDialog {
    Q_OBJECT
public:
    explicit TFrKuri1(QWidget *parent = nullptr);
    ~TFrKuri1() override;

    qint16 Option() const; // the index of RadioGroup1's chosen item

private:
    Ui::TFrKuri1 *ui;
};
