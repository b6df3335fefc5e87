#pragma once

#include <QDialog>

namespace Ui {
class TFrmLay;
}
class Table;

// 印刷レイアウト選択: the page pattern (fLayout 0, 3 … 7) of the level row the table stands on.
class TFrmLay : public QDialog {
    Q_OBJECT
public:
    // FormCreate: the level's name and its layout chosen.
    TFrmLay(Table &levels, const QString &levelName, QWidget *parent = nullptr);
    ~TFrmLay() override;

private:
    void BtOkClick();
    Ui::TFrmLay *ui;
    Table &levels_;
};
