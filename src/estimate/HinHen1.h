#pragma once

#include <QDialog>

namespace Ui {
class TFrHinHen1;
}
class QLineEdit;
class TFrmMis;

// 品名置換: replaces a text in the names of a range of lines of the window's current level.
class TFrHinHen1 : public QDialog {
    Q_OBJECT
public:
    explicit TFrHinHen1(TFrmMis *window, QWidget *parent = nullptr);
    ~TFrHinHen1() override;

    void Button1Click();
    void CkAllClick();
    void Edit1Exit();
    void Edit2Exit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override; // Edit1KeyPress

private:
    Ui::TFrHinHen1 *ui;
    TFrmMis *window_;
};

// The key filter of the range boxes: digits, Backspace, Enter and Escape pass; any other key
// beeps and is dropped. True when the key passes.
bool RangeBoxKeyPasses(int key, const QString &text);
