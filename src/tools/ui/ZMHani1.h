#pragma once

#include <QDialog>

#include <functional>

namespace Ui {
class TFrmHani1;
}

// 範囲入力: a first and a last line of the shown level. OK checks them against the level's
// lines and closes only with a valid range; the opener reads the two boxes.
class TFrmHani1 : public QDialog {
    Q_OBJECT
public:
    // currentLine: the window's current line (the line being inserted gets its number);
    // lineCount: the lines of the shown level.
    TFrmHani1(int currentLine, int lineCount, QWidget *parent = nullptr);
    ~TFrmHani1() override;

    Ui::TFrmHani1 *ui;
    qint32 MaxLine = 0;
    qint32 CurrentLine = 0;

    // For openers that fix the kind of range: the highest line, the range choice hidden.
    void SetMaxLine(int lines);
    int RangeKind() const; // the index of Rg1
    void SetRangeKind(int index);
    void Button1Click();

    bool run(); // modal; true for OK
    // Tests answer the dialog here instead of a modal loop: true for OK.
    static std::function<bool(TFrmHani1 &)> ModalHook;
};
