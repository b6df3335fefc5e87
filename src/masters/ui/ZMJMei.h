#pragma once

#include "masters/ui/CodeTableDialog.h"

// The condition names (Z6JYOMEI.DB): named sets of the six captions of an estimate cover's
// condition lines. Codes 1 to 3 cannot be deleted. In pick mode the dialog copies the
// chosen set into the cover of the estimate being edited.
class TFrmJMei : public TFrmCodeTable {
    Q_OBJECT
public:
    explicit TFrmJMei(QWidget *parent = nullptr);

    // Pick mode on the estimate window's cover row: OK (or a double click) puts it in edit
    // state and copies fMei1 … fMei6 into fJyo1 … fJyo6; the window posts it.
    void SetPickMode(DataSet &cover);

protected:
    bool PickRow() override;

private:
    void TblJMeiBeforeDelete(DataSet &ds);

    DataSet *cover_ = nullptr;
};
