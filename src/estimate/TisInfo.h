#pragma once

#include <QDialog>

namespace Ui {
class TFrTisInfo;
}
class TFrmMis;

// 提出先　情報: the customer's postal code, addresses and telephone numbers kept in the
// cover, edited in the cover directly (there is no cancel).
class TFrTisInfo : public QDialog {
    Q_OBJECT
public:
    explicit TFrTisInfo(TFrmMis *window); // FormCreate
    ~TFrTisInfo() override;

    void Button1Click();

    Ui::TFrTisInfo *ui;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override; // the edits' entry prompts
};
