#pragma once

#include "masters/ItemBulk.h"

#include <QDialog>

namespace Ui {
class TFrmTan5;
}

// 単価一括変更 (also 原価一括変更 and 定価一括変更): the target price of the selected items set to
// a percentage of a source price, rounded to a position. The window sets the caption and
// Label2 ("単価＝", "原価＝", "定価＝"), which names the field written.
class TFrmTan5 : public QDialog {
    Q_OBJECT
public:
    TFrmTan5(DataSet &items, QList<Bookmark> rows, QWidget *parent = nullptr);
    ~TFrmTan5() override;

    Ui::TFrmTan5 *ui;

    // The change as the boxes give it; fmt::ConversionError for a percentage that is not a
    // whole number.
    hin::PriceChange Change() const;
    virtual void Button1Click();

protected:
    DataSet &items_;
    QList<Bookmark> rows_;
    int rounding() const;
};

// 歩掛１一括変更: one of the five factors set to a percentage of one of them.
class TFrmKake1 : public TFrmTan5 {
    Q_OBJECT
public:
    TFrmKake1(DataSet &items, QList<Bookmark> rows, QWidget *parent = nullptr);
    hin::FactorChange FactorChange() const;
    void Button1Click() override;
};
