#pragma once

#include "estimate/ZMHani.h"

namespace Ui {
class TFrmHani5;
}
class TFrmMis;

// 数量範囲合計: the estimate quantities of a range of the shown level's lines (priced and
// price-text lines, not level rows, not the current line; with CbTani only those of the
// unit EdTani) summed into the current line's quantity.
class TFrmHani5 : public TFrmHani0 {
    Q_OBJECT
public:
    explicit TFrmHani5(TFrmMis *window, QWidget *parent = nullptr);
    ~TFrmHani5() override;

    void CbTaniClick();

protected:
    void Button1Click() override;

private:
    Ui::TFrmHani5 *page;
    TFrmMis *window_;
};
