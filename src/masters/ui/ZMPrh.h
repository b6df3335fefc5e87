#pragma once

#include "masters/ui/CodeTableDialog.h"

// The print headers (Z8PRH.db): the captions and texts the estimate reports print around the
// lines of a level. Codes 98 and 99 are the system's and cannot be deleted. In pick mode
// the dialog assigns a header to a level row of the estimate being edited.
class TFrmPrh : public TFrmCodeTable {
    Q_OBJECT
public:
    explicit TFrmPrh(QWidget *parent = nullptr);

    // Pick mode on the level row the estimate window positioned: OK (or a double click)
    // sets its fPNo to the chosen code, 自動 to 0; both post it.
    void SetPickMode(DataSet &level);

protected:
    bool PickRow() override;

private:
    void TblPrhBeforeDelete(DataSet &ds);
    void assign(int code);

    DataSet *level_ = nullptr;
};
