#pragma once

#include <QTableWidget>

// A grid of plain texts (its cells are items, not the fields of records): every cell on one
// line, a text too wide for its column cut at the right with the mark "…", as the data grids
// draw theirs, so that a figure is never shown as another number.
class StringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit StringGrid(QWidget *parent = nullptr);
    StringGrid(int rows, int columns, QWidget *parent = nullptr);
};
