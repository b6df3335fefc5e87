#pragma once

#include <QDialog>

namespace Ui {
class TFrmPst;
}

// 貼り付けｵﾌﾟｼｮﾝ: where lines pasted on the level's last line go. OK (Button1) after the last
// line, Button2 (cancel) before it. Beeps as it is created.
class TFrmPst : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPst(QWidget *parent = nullptr);
    ~TFrmPst() override;

private:
    Ui::TFrmPst *ui;
};
