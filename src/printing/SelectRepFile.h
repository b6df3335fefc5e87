#pragma once

#include <QDialog>

namespace Ui {
class TFrSelRep;
}
class QListWidget;

// The choice of the report slots whose layout files are stored with the estimate: a check
// list of the ten slots, OK and Cancel.
class TFrSelRep : public QDialog {
    Q_OBJECT
public:
    explicit TFrSelRep(QWidget *parent = nullptr);
    ~TFrSelRep() override;

    QListWidget *CkRep2() const;

private:
    Ui::TFrSelRep *ui;
};

extern TFrSelRep *FrSelRep;
