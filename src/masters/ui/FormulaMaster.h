#pragma once

#include "masters/ui/CodeTableDialog.h"

#include <QList>
#include <QPair>
#include <QStringView>

class QTableWidget;

// The letters a formula of a formula master may use: A to T and V for the automatically
// calculated items, A to V for the composite unit prices (whose dialog refuses N, O and P
// only as they are typed).
struct FormulaLetters {
    QStringView letters;
    bool contains(QChar ch) const { return letters.contains(ch); }
};

// The formula check of both formula masters: true when the text is wrong. The text is a
// formula of digits, points, + - * /, parentheses and the given letters; refused are other
// characters, unbalanced parentheses, an operator or point first, neighbours that cannot
// stand together (a digit or letter before "(", a letter before a digit or letter, two
// operators but "*-" and "/-", …) and a division by a literal zero. The last character is
// not tested by itself, so a text ending in an operator passes. An empty text is not wrong.
bool CheckFormula(QStringView text, FormulaLetters letters);

// The shape both formula masters share: the code-table dialog with a legend grid StrGrd1 of
// the formula letters at the right, a typing filter on the formula columns and formula
// fields that store their text upper-cased once it passes the check.
class TFrmFormulaMaster : public TFrmCodeTable {
    Q_OBJECT
public:
    using Legend = QList<QPair<QString, QString>>; // letter, label

    TFrmFormulaMaster(const CodeTableSpec &spec, FormulaLetters typed, FormulaLetters checked,
                      const Legend &legend, int legendRows, QWidget *parent);

    QTableWidget *LegendGrid() const { return legend_; }
    // A character typed into a formula cell passes when it can be part of a formula:
    // control keys, "()*+-./", digits and the typed letter set in either case.
    bool FormulaCharAllowed(QChar ch) const;

protected:
    // Both formula fields: empty stores empty; otherwise upper-cased, checked and stored, or
    // refused with "<label>入力の誤り" and the field keeps its value.
    void bindFormulaField(const QString &field);
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    QWidget *legendPanel() const { return legendPanel_; }

private:
    void fitLegend();

    FormulaLetters typed_;
    FormulaLetters checked_;
    int legendRows_;
    QWidget *legendPanel_;
    QTableWidget *legend_;
};
