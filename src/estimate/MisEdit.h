#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class TFrMeiEd1;
class TFrMeiEd2;
} // namespace Ui
class QLineEdit;
class TFrmMis;

// The name of a line kind (fGyoKu) as the property dialogs show it; empty for other kinds.
QString LineKindName(int kind);

// An automatic-item formula written out in words for a line of the productivity class
// (fKake1): "A*J/100" → "単価*単価率/100"; "T" becomes the class's factor first.
QString AutoFormulaInWords(const QString &formula, int factorClass);
// A composite formula of a kind in words, T standing for the line's factor number.
QString CompositeFormulaInWords(QString formula, int factorNumber);

// The property dialogs edit the estimate window's current line in place: their boxes are
// bound to its line data source. OK posts the line, ｷｬﾝｾﾙ cancels its changes; Enter moves to
// the next box and Shift+Enter to the previous one.
class TFrMeiEd1 : public QDialog {
    Q_OBJECT
public:
    explicit TFrMeiEd1(TFrmMis *window, QWidget *parent = nullptr); // FormCreate
    ~TFrMeiEd1() override;

    void Button2Click(); // OK
    void Button1Click(); // ｷｬﾝｾﾙ
    void BtHinAddClick(); // 品名マスタ更新
    void SetKindName(const QString &name); // EdHsyMei
    void SetLevelName(const QString &name); // EdKomMei

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void DbKake1Change(int index);
    Ui::TFrMeiEd1 *ui;
    TFrmMis *window_;
    QString factorName_; // fKaMei0 as DbKake1 was entered
};

class TFrMeiEd2 : public QDialog {
    Q_OBJECT
public:
    explicit TFrMeiEd2(TFrmMis *window, QWidget *parent = nullptr);
    ~TFrMeiEd2() override;

    void Button2Click();
    void Button1Click();
    void SetLevelName(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::TFrMeiEd2 *ui;
    TFrmMis *window_;
};
