#pragma once

#include "masters/ItemCodeTools.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class Table;
namespace Ui {
class TFrmHani2;
class TFrmHani3;
class TFrmHani4;
} // namespace Ui

// 範囲指定: a range of item codes of the classification ClassCode (0: all), checked on OK.
class TFrmHani2 : public QDialog {
    Q_OBJECT
public:
    explicit TFrmHani2(QWidget *parent = nullptr);
    ~TFrmHani2() override;

    qint32 ClassCode = 0;
    QLineEdit *eStrHin = nullptr;
    QLineEdit *eEndHin = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

    int First() const;
    int Last() const;
    // Proposes a range in the code boxes.
    void SetRange(int first, int last);
    virtual void Button1Click();

protected:
    struct Derived { };
    TFrmHani2(QWidget *parent, Derived);
    void bindBase(QLineEdit *first, QLineEdit *last, QPushButton *ok, QPushButton *cancel);
    // The range check with its box; true when the range is good.
    bool RangeCheck();
    void refuse(const hin::Refusal &refusal, QLineEdit *newCode = nullptr);

private:
    Ui::TFrmHani2 *ui = nullptr;
};

// 品名ｺｰﾄﾞ変更: the items of a range moved to new codes with their set rows.
class TFrmHani3 : public TFrmHani2 {
    Q_OBJECT
public:
    explicit TFrmHani3(QWidget *parent = nullptr);
    ~TFrmHani3() override;
    Ui::TFrmHani3 *ui;
    // The last code written by the change (0 before it ran).
    int LastMovedCode = 0;
    void Button1Click() override;
};

// ﾃﾞｰﾀ削除: chosen fields emptied in every item of a range, through the item grid's table.
class TFrmHani4 : public TFrmHani2 {
    Q_OBJECT
public:
    explicit TFrmHani4(Table &items, QWidget *parent = nullptr);
    ~TFrmHani4() override;
    Ui::TFrmHani4 *ui;
    // The fields of the ticked boxes, in the order of the boxes.
    QStringList ChosenFields() const;
    void Button1Click() override;

private:
    Table &items_;
};
