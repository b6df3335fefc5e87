#pragma once

#include "platform/db/DataSource.h"

#include <QDialog>

namespace Ui {
class TFrmSel1;
}
class Field;

// The look-up list behind the unit and kind columns of the item grid: lists the units or the
// kinds, writes the chosen one into the current item at once and puts the former value back
// on cancel.
class TFrmSel1 : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSel1(QWidget *parent = nullptr);
    ~TFrmSel1() override;

    // The unit column: lists "fCode;fMei" of the units, writes fMei into the item's fTani.
    void SetUpForUnit(const QString &currentUnit);
    // The kind column: lists "fCD;fMei" of the kinds, writes fCD into the item's fHinsyu.
    void SetUpForKind(const Field &currentKind);

    QString OldTani;
    int OldHinsyu = 0;

    // ｷｬﾝｾﾙ and Escape: the former value goes back into the item being edited.
    void reject() override;

private:
    Ui::TFrmSel1 *ui;
    DataSource DsrSel;
};
