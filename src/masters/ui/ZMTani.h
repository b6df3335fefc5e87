#pragma once

#include "masters/ui/CodeTableDialog.h"

// The units (Z6TANI.DB): code 1 to 40 and a unit of at most two full-width characters.
class TFrmTani : public TFrmCodeTable {
    Q_OBJECT
public:
    explicit TFrmTani(QWidget *parent = nullptr);
};
