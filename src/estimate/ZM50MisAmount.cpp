// 金額設定 and 金額表示 of the estimate window.
#include "estimate/ZM50Mis.h"

#include "core/ZMTbl.h"
#include "estimate/KinSet.h"
#include "tools/ui/ZMKin.h"

void TFrmMis::MnKinClick()
{
    TFrmKin dialog(*this, this);
    dialog.ShowCurrentTotal(Key(), ShownLevel());
    dialog.exec();
}

void TFrmMis::K6Click()
{
    // The rounding kind is read from the cover at each call, so a changed fKinHa counts at the
    // next opening.
    TFrmKinH dialog(AmountFigures::read(TblKen, dbm().TblDrv, AmountRounding()), this);
    dialog.exec();
}
