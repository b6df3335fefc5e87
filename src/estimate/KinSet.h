#pragma once

#include "core/AmountSetting.h"

#include <QDialog>

#include <array>
#include <functional>

namespace zmio {
struct EstimateWindowState;
}

namespace Ui {
class TFrmKin;
}
class QLineEdit;
class QPushButton;
class TFrmMis;
class TFrmDbm;
class TFrSisan;

// 金額設定: sets the total of the level the estimate window shows to a target amount by
// scaling the unit prices (見積計) or the costs (原価計) of its item lines and of the levels
// below (core/AmountSetting). OK rewrites the estimate; 試算 shows the result of a scratch copy
// beside the estimate first; 新規見積書 opens the adjusted copy as a new untitled estimate.
// The choices persist in kinset.dat of the work folder.
class TFrmKin : public QDialog {
    Q_OBJECT
public:
    explicit TFrmKin(TFrmMis &window, QWidget *parent = nullptr);
    ~TFrmKin() override;

    Ui::TFrmKin *ui;

    // The current totals of the level (見積計, 原価計); Edit1 shows the one chosen.
    void ShowCurrentTotal(const QString &key, int level);
    void Combo1Change();
    void Button3Click(); // the band choices of the settings record
    // The target and the exclusion codes; false after the box that names what is wrong.
    bool CheckInput();
    void SaveSettings();
    void Button1Click(); // OK
    void BtCalcClick(QPushButton *sender); // 試算 (BtCalc) or 新規見積書 (BtNew)

    std::array<Fixed, 2> KinCurrentTotals {};
    amount::RemainderPos RemainderLinePos;

    // Tests answer the preview here instead of its modal loop: true for 確定.
    static std::function<bool(TFrSisan &)> PreviewHook;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::array<QLineEdit *, 10> exclusionEdits() const; // kind 1, code 1, kind 2 …
    amount::BandChoices bandChoices() const;
    amount::Choices choices() const;
    // The typed target in whole yen: NumberError beyond what an amount holds.
    Fixed targetAmount() const;
    int shownLevel() const;
    // The factor of the choices; false after the box that says why there is none.
    bool formFactor(const amount::Choices &c, amount::ScaleFactorResult &factor);
    // Asks before a run that misses its target; true when it may go on.
    bool acceptShortfall(const amount::Choices &c, const amount::Outcome &outcome);
    // OK's work; a trial confirmed has answered for its shortfall already.
    void apply(bool shortfallAnswered);
    bool preview();
    void newEstimateFromCopy(const zmio::EstimateWindowState &copied);
    TFrmDbm &dbm() const; // the window's

    TFrmMis &window_;
    QString key_;
    int level_ = 0;
};
