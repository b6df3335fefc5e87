#pragma once

#include "masters/ui/CodeTableDialog.h"

// The suppliers (Z6HAT.db): code 1 to 999 and name.
class TFrmHat : public TFrmCodeTable {
    Q_OBJECT
public:
    explicit TFrmHat(QWidget *parent = nullptr);
};
