#pragma once

#include "core/ZMTbl.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

class DataSet;
namespace Ui {
class TFrSelKake;
}

// 歩掛選択: the choice of one of a line's five productivity factors. The caller fills it with
// LoadFactors, may replace the two message lines, shows it and reads the choice.
class TFrSelKake : public QDialog {
    Q_OBJECT
public:
    explicit TFrSelKake(QWidget *parent = nullptr);
    ~TFrSelKake() override;

    Ui::TFrSelKake *ui;

    // The choice after OK: the value (fixed point, four decimals; 0 when the row has none),
    // its number 1 to 5 (0 when the row has no value) and the row's name.
    qint64 ChosenValue = 0;
    qint16 ChosenNumber = 0;
    QString ChosenName;
    QString ValueFormat = QStringLiteral("0.0000");

    // Fills the dialog for a line of the item kind: the names from the kind master, the
    // code, name and factor values from the line (source 4: the data module's TblMei4, any
    // other: currentLine, the estimate window's current line).
    void LoadFactors(int kind, int source, int code, DataSet *currentLine);
    // The same for the engine's question, which carries the line's code, name and factors
    // as read from its line, and its two message lines.
    void LoadFactors(const TFrmDbm::EngineHost::FactorChoice &choice);
    void SetMessages(const QString &line1, const QString &line2);
    int SelectedRow() const; // 1 … 5, 0 when none
    void SelectRow(int row);
    bool DefaultChecked() const;

    // Shows the dialog modally; true for OK.
    bool run();
    // Tests answer the dialog here instead of a modal loop: true for OK.
    static std::function<bool(TFrSelKake &)> ModalHook;

    void BtnOkClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fill(int kind, const QString &code, const QString &name,
              const std::array<std::optional<double>, 5> &values);
    void sizeToContents();
};
