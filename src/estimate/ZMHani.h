#pragma once

#include <QDialog>

namespace Ui {
class TFrmHani0;
}
class RangeBoxes;

// The range dialog base: a start and an end line (4 digits each), checked against the
// highest line number its opener sets. Its OK accepts a right range; a derived dialog's OK
// works on the range once CheckRange passed.
class TFrmHani0 : public QDialog {
    Q_OBJECT
public:
    explicit TFrmHani0(QWidget *parent = nullptr);
    ~TFrmHani0() override;

    void SetMaxLine(int lines);
    void SetRange(const QString &start, const QString &end);
    void SetRangeLabel(const QString &label); // the caption of the range's group
    int StartLine() const;
    int EndLine() const;

    void CbAll1Click();
    void Edit1Exit();
    void Edit2Exit();

protected:
    virtual void Button1Click();
    // The checks of OK, each refusal after its beep and box with the focus on the start box.
    bool CheckRange();
    QWidget *ExtraPanel() const; // room for a derived dialog's own controls
    Ui::TFrmHani0 *ui;
    RangeBoxes *boxes_; // Edit1KeyPress
    int maxLine_ = 0;
};
