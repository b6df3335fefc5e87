#pragma once

#include "tools/LineTools.h"

#include <QDialog>

#include <functional>

namespace Ui {
class TFrmTan;
}

// The bulk conversions of the estimate window: a line range of the shown level, a target or
// base, a whole percentage and a digit entry, checked by the base's OK step. Each dialog
// builds the parameters of its tool; the opener's OnRun rewrites the lines (with its undo
// snapshot and redisplay) and the dialog closes with OK once it returns. A refused entry or
// a run that fails keeps the dialog open.
class TFrmTan : public QDialog {
    Q_OBJECT
public:
    explicit TFrmTan(QWidget *parent = nullptr);
    ~TFrmTan() override;

    Ui::TFrmTan *ui;
    qint32 Percent = 0;
    qint32 Digits = 0;
    qint32 StartLine = 0;
    qint32 EndLine = 0;
    bool RangeFailed = false;

    // The lines of the shown level (the empty last box and a last line past it take it).
    void SetLineCount(int lines);
    // The smallest and largest line of the grid's selected rows into the range boxes.
    void SetSelection(int first, int last);
    linetools::LineRange Range() const { return {StartLine, EndLine}; }

    // The opener's run of the tool over the range; throws to keep the dialog open.
    std::function<void(TFrmTan &)> OnRun;

    void CkAllClick();
    void Edit1Exit();
    void Edit2Exit();
    void Button2Click(); // the OK step

protected:
    // The base OK step: the range and the numbers, refused with their boxes.
    void BaseOkStep();
    // A descendant's checks after the base step; false stops the step.
    virtual bool CheckEntries() { return true; }
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool percentTakesMinus_ = true;

private:
    int lineCount_ = 0;
};

// 単価一括変換 / 原価一括変換: price mode when the caption is "単価一括変換".
class TFrmTan1 : public TFrmTan {
    Q_OBJECT
public:
    // coverPriceRate: the cover's fTRitsu as text, shown for the master and composite bases.
    explicit TFrmTan1(const QString &coverPriceRate, QWidget *parent = nullptr);
    bool PriceMode() const;
    void Combo1Change();
    linetools::PriceConversion Conversion() const;

protected:
    bool CheckEntries() override;
    void showEvent(QShowEvent *event) override;

private:
    QString coverPriceRate_;
};

// 数量一括変換: both quantities from themselves.
class TFrmTan2 : public TFrmTan {
    Q_OBJECT
public:
    explicit TFrmTan2(QWidget *parent = nullptr);
    virtual linetools::QuantityConversion Conversion() const;

protected:
    bool CheckEntries() override;
};

// 見積数量一括変換 / 原価数量一括変換: one quantity (by the caption) from the one chosen.
class TFrmTan3 : public TFrmTan2 {
    Q_OBJECT
public:
    explicit TFrmTan3(QWidget *parent = nullptr);
    linetools::QuantityConversion Conversion() const override;
};

// 歩掛一括変更: the labour factor, to three decimals by the rounding of Combo2.
class TFrmTan4 : public TFrmTan {
    Q_OBJECT
public:
    explicit TFrmTan4(QWidget *parent = nullptr);
    int Rounding() const; // 1 四捨五入, 2 切り捨て, 3 切り上げ
};
