#pragma once

#include "platform/ui/DbGrid.h"

// The program's data grid: one notch of the mouse wheel moves the current row by one line
// (as the Up and Down keys do) instead of scrolling, and the clipboard and undo commands act
// on the cell being edited.
class TZMGrid : public DBGrid {
    Q_OBJECT
public:
    explicit TZMGrid(QWidget *parent = nullptr);

    // Each does nothing (or returns false, -1) while no cell is being edited.
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void Undo();
    bool CanUndo() const;
    void ClearSelection();
    void SelectAll();
    int SelLength() const;

protected:
    void wheelEvent(QWheelEvent *event) override;
};
