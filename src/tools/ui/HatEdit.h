#pragma once

#include "tools/LineTools.h"

#include <QDialog>

#include <functional>

namespace Ui {
class TFrEdHat;
}

// 発注先一括入力: one supplier code for the item lines of a line range of the shown level and,
// with CbOpt1, of the levels its level rows stand for. The opener runs the entry in OnRun.
class TFrEdHat : public QDialog {
    Q_OBJECT
public:
    explicit TFrEdHat(int lineCount, QWidget *parent = nullptr);
    ~TFrEdHat() override;

    Ui::TFrEdHat *ui;
    std::function<void(TFrEdHat &)> OnRun;

    linetools::LineRange Range() const;
    int Supplier() const;
    bool IntoLevels() const;

    void Edit1Exit();
    void Edit2Exit();
    // Shows the supplier of the typed code; false (after its box) when there is none.
    bool EdHatCDExit();
    void DbHat5Click();
    void Button2Click();

private:
    int lineCount_;
    QList<int> codes_; // DbHat5's suppliers by item
};
