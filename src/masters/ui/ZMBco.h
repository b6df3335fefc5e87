#pragma once

#include "masters/ui/CodeTableDialog.h"

// The remarks (Z6BCO.DB) or the line remarks (Z8MBC.DB): SelectMaster chooses which and opens
// the table; it runs before the dialog is shown.
class TFrmBco : public TFrmCodeTable {
    Q_OBJECT
public:
    explicit TFrmBco(QWidget *parent = nullptr);

    // 1 the line remarks, any other kind the remarks.
    void SelectMaster(int kind);
    QString NameHint;
};
