#pragma once

#include "masters/ui/CodeTableDialog.h"

// 建設物価単位設定: the price-book unit table TaniTbl.db of the work folder, unit codes 1 to
// 99 of the construction price book and the unit texts the items take for them.
class TFrTaniKB : public TFrmCodeTable {
    Q_OBJECT
public:
    explicit TFrTaniKB(QWidget *parent = nullptr);
};

// The main window's 建設物価単位: the dialog, shown modally.
void ShowPriceBookUnits(QWidget *owner);
