#pragma once

#include "masters/ItemBulk.h"

#include <QDialog>

namespace Ui {
class TFrmRpl;
}

// 置換: a text replaced by another in the name, the part number and the unit of the selected
// items.
class TFrmRpl : public QDialog {
    Q_OBJECT
public:
    TFrmRpl(DataSet &items, QList<Bookmark> rows, QWidget *parent = nullptr);
    ~TFrmRpl() override;

    Ui::TFrmRpl *ui;
    void Button1Click();

private:
    DataSet &items_;
    QList<Bookmark> rows_;
};
