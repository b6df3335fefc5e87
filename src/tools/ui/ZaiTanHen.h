#pragma once

#include "tools/ItemChange.h"

#include <QDialog>

#include <functional>

namespace Ui {
class TFrZaiTan1;
}

// 材料集計 品名・単価変更: the new name, unit price and cost of one summary row, written into
// every line the row stands for by the estimate window's change step.
class TFrZaiTan1 : public QDialog {
    Q_OBJECT
public:
    // apply runs the change (with the window's undo snapshot and recalculation around it).
    explicit TFrZaiTan1(std::function<void(const summary::ItemChange &)> apply,
                        QWidget *parent = nullptr);
    ~TFrZaiTan1() override;

    Ui::TFrZaiTan1 *ui;
    int Kind = 0; // column 19 of the row
    bool LumpSum = false; // the row is a lump sum
    QStringList Levels; // the summary's chosen levels

    // The boxes from a summary row: code, name (both name boxes), price and cost (old and new).
    void Fill(const QStringList &row);
    void Button1Click();

private:
    std::function<void(const summary::ItemChange &)> apply_;
};
