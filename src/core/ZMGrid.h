#pragma once

#include <QTableView>

class QLineEdit;

// The program's data grid: one notch of the mouse wheel moves the current row by one line
// (as the Up and Down keys do) instead of scrolling, and the clipboard and undo commands act
// on the cell being edited.
class TZMGrid : public QTableView {
    Q_OBJECT
public:
    explicit TZMGrid(QWidget *parent = nullptr);

    // Each does nothing (or answers false, -1) while no cell is being edited.
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void Undo();
    bool CanUndo() const;
    void ClearSelection();
    void SelectAll();
    int SelLength() const;

    // The text box of the cell being edited, or none.
    QLineEdit *InplaceEditor() const;

protected:
    void wheelEvent(QWheelEvent *event) override;
};
