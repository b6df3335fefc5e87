#pragma once

#include "masters/ui/CodeTableDialog.h"

// The construction-item names (Z6KOM.DB): code 1 to 999 and name.
class TFrmKom : public TFrmCodeTable {
    Q_OBJECT
public:
    explicit TFrmKom(QWidget *parent = nullptr);
};
