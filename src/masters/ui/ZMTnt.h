#pragma once

#include "masters/ui/CodeTableDialog.h"

// The staff (Z6TNT.DB): code 1 to 999 and name.
class TFrmTnt : public TFrmCodeTable {
    Q_OBJECT
public:
    explicit TFrmTnt(QWidget *parent = nullptr);
};
