#pragma once

#include "core/Fixed.h"
#include "tools/LineTools.h"

#include <QDialog>
#include <QString>

#include <array>

namespace Ui {
class TFrmKei1;
class TFrmKei2;
class TFrmKei3;
class TFrmRoum1;
} // namespace Ui
class QLineEdit;

// The estimate whose shown level the calculators sum, as the window gives it.
struct CalcTarget {
    QString key; // fMisNo
    int level = 0; // the shown level
    int rounding = 1; // the cover's fHasu
    int lineCount = 0; // lines of the level
    int currentLine = 0; // the window's current line (the line being inserted gets its number)
};

// The four calculators change no table: each shows a rounded CalcResult, which the window
// writes into its current line after OK. A box that does not read as a number is reported
// by the application's error box and the shown result stays (TFrmKei3 only beeps).
class TFrmCalc : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    double CalcResult = 0;

protected:
    // Digits, Backspace, Enter, Esc, "-" and "." (one "." only where onePoint).
    void FilterNumberKeys(QLineEdit *box, bool onePoint);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QLineEdit *> numberBoxes_;
    QList<QLineEdit *> onePointBoxes_;
};

// 単価・原価計算（範囲×％）: a total over a line range × a percentage or a factor.
class TFrmKei1 : public TFrmCalc {
    Q_OBJECT
public:
    explicit TFrmKei1(const CalcTarget &target, QWidget *parent = nullptr);
    ~TFrmKei1() override;

    Ui::TFrmKei1 *ui;
    int RangeKind = 0;

    void SetRange(const QString &first, const QString &last);
    void SumRange();
    void Combo1Change();
    void Edit3Change();
    void Button3Click(); // 範囲変更
    linetools::RangeTotals Totals() const { return totals_; }

private:
    CalcTarget target_;
    linetools::RangeTotals totals_ {};
};

// 単価・原価計算（合計×％）: a total of the level's other lines × a percentage.
class TFrmKei2 : public TFrmCalc {
    Q_OBJECT
public:
    // otherNames: the settings' names of the other cost columns (fBunMei1 … fBunMei4).
    TFrmKei2(const CalcTarget &target, const std::array<QString, 4> &otherNames,
             QWidget *parent = nullptr);
    ~TFrmKei2() override;

    Ui::TFrmKei2 *ui;
    void SumOtherLines();
    void Combo1Change();
    void Edit3Change();

private:
    CalcTarget target_;
    linetools::LevelTotals totals_ {};
};

// 労務費 計算: a labour-factor total of the level × a labour unit price.
class TFrmRoum1 : public TFrmCalc {
    Q_OBJECT
public:
    TFrmRoum1(const CalcTarget &target, const std::array<Fixed, 5> &labourPrices,
              QWidget *parent = nullptr);
    ~TFrmRoum1() override;

    Ui::TFrmRoum1 *ui;
    void SumLabourFactors();
    void Combo1Change();
    void Combo2Change();
    void EditChange();
    // The labour unit price of Edit2, stored beside the result.
    Fixed LabourPrice() const;

private:
    CalcTarget target_;
    std::array<Fixed, 5> prices_;
    linetools::FactorTotals totals_ {};
};

// 単価・原価計算（金額/単価/原価/定価×％, 歩掛×）: one value of the current line × a percentage
// or a factor.
class TFrmKei3 : public TFrmCalc {
    Q_OBJECT
public:
    // What the current line offers as base values.
    struct LineValues {
        QString price, cost, listPrice; // fMTan, fMGen, fTeiTan as currency text
        std::array<QString, 5> factors; // fMKake1 … fMKake5, empty when null
    };
    TFrmKei3(int rounding, const LineValues &line, QWidget *parent = nullptr);
    ~TFrmKei3() override;

    Ui::TFrmKei3 *ui;
    // For the menu item of that component name (MnKinP, MnTanP, MnGenP, MnKakeP, MnTeiP).
    void SetupFor(const QString &item);
    void Combo1Change();
    void EditChange();
    void Button1Click();

private:
    int rounding_;
    LineValues line_;
};
