#pragma once

#include "tools/AmountDisplay.h"

#include <QDialog>

namespace Ui {
class TFrmKinH;
}

// 金額表示: the money figures of an estimate's cover in a table of two columns, captions and
// values (AmountDisplayRows). Closed with 閉じる.
class TFrmKinH : public QDialog {
    Q_OBJECT
public:
    explicit TFrmKinH(const AmountFigures &figures, QWidget *parent = nullptr);
    ~TFrmKinH() override;

    Ui::TFrmKinH *ui;

private:
    void FormCreate(const AmountFigures &figures);
};
