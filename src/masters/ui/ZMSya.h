#pragma once

#include "masters/ui/CodeTableDialog.h"

// The own company's names, addresses and numbers (Z8SYA.db), one row per code 1 to 999.
class TFrmSya : public TFrmCodeTable {
    Q_OBJECT
public:
    explicit TFrmSya(QWidget *parent = nullptr);
};
