#pragma once

#include <QDialog>

namespace Ui {
class TFrDelMei;
}

// 明細行削除: the conditions of the zero-line deletion. 削除 (BtOk) is enabled exactly while
// at least one condition is ticked.
class TFrDelMei : public QDialog {
    Q_OBJECT
public:
    explicit TFrDelMei(QWidget *parent = nullptr);
    ~TFrDelMei() override;

    bool ByQuantity() const; // CbSu 見積数量=0
    bool ByPrice() const; // CbTan 見積単価=0

private:
    void CbSuClick();
    Ui::TFrDelMei *ui;
};
