#pragma once

#include "masters/ui/FormulaMaster.h"

// The automatically calculated items (Z9KIS.DB): for an item kind and code, the unit-price
// and cost formulas, the range of estimate lines their totals (K to P) come from and how the
// line behaves on recalculation.
class TFrmKis2 : public TFrmFormulaMaster {
    Q_OBJECT
public:
    explicit TFrmKis2(QWidget *parent = nullptr);

    static bool CheckFormula(QStringView text); // true when wrong; letters A to T and V
    static const QStringList &SyuTaiEntries(); // "1 ｺｰﾄﾞ" … "4 労務費"
    static const QStringList &KeiKuEntries();
    static const QStringList &KeiKu2Entries();

protected:
    void DBGrd1ColEnter() override;

private:
    void applyRangeRule(); // fSyuTai 1: the range fields required and editable
    void TblKisBeforePost(DataSet &ds);
    void TblKisfKeiKuValidate(Field &field);

    int lastKey_ = 0; // the last key pressed in the grid (37: Left)
};
