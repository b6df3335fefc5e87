#pragma once

#include <QDialog>
#include <QString>

#include <functional>

namespace Ui {
class TFrmHen1;
}

// 品登録: copies an item line of the shown level into the item master in use under a chosen
// code (by default the line's own), asking before it overwrites an item.
class TFrmHen1 : public QDialog {
    Q_OBJECT
public:
    // The estimate window's side of the dialog.
    struct Window {
        QString key; // fMisNo
        int level = 0; // the shown level
        int lineCount = 0;
        int currentLine = 0; // the grid's current line
        std::function<void(int line)> moveTo; // moves the grid to the line of that number
        std::function<void()> registered; // after an item was written
    };
    explicit TFrmHen1(const Window &window, QWidget *parent = nullptr);
    ~TFrmHen1() override;

    Ui::TFrmHen1 *ui;

    void ShowLine();
    void eGyoNoExit();
    void Button1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override; // eGyoNoKeyPress

private:
    Window window_;
};
