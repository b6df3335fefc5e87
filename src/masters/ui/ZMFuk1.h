#pragma once

#include "masters/ui/FormulaMaster.h"

class QPushButton;

// The numbered composite unit-price formulas (Z9FUK.DB) and the two formula constants L and
// M of the settings record.
class TFrmFuk1 : public TFrmFormulaMaster {
    Q_OBJECT
public:
    explicit TFrmFuk1(QWidget *parent = nullptr);

    // True when wrong; the check takes A to V, the typing filter leaves out N, O and P.
    static bool CheckFormula(QStringView text);
    // The legend text of a constant: "定数＝ " and its value, blank when it is not set.
    static QString ConstantText(const QVariant &value);

    QPushButton *ConstantButton(const QString &name) const; // "fFLSu1" or "fFMSu1"

private:
    void fFLSu1Click(QPushButton *button);
    void showConstant(const QString &name);
};
