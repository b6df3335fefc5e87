#pragma once

#include "tools/LineTools.h"

#include <QDialog>

#include <functional>

namespace Ui {
class TFrmSort1;
}

// 範囲指定でｿｰﾄ: orders a line range of the shown level by class and item code and, with
// CBox1, merges runs of equal item lines. The opener fills the range labels and runs the sort
// in OnRun; the dialog closes with OK once it returns.
class TFrmSort1 : public QDialog {
    Q_OBJECT
public:
    // currentLine and lineCount: for the range dialog of 範囲変更.
    TFrmSort1(int currentLine, int lineCount, QWidget *parent = nullptr);
    ~TFrmSort1() override;

    Ui::TFrmSort1 *ui;
    std::function<void(TFrmSort1 &)> OnRun;

    void SetRange(const QString &first, const QString &last);
    linetools::LineRange Range() const;
    bool Merge() const;
    void Button1Click();
    void Button3Click(); // 範囲変更

private:
    int currentLine_;
    int lineCount_;
};
