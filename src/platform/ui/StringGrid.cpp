#include "platform/ui/StringGrid.h"

StringGrid::StringGrid(QWidget *parent) : StringGrid(0, 0, parent) { }

StringGrid::StringGrid(int rows, int columns, QWidget *parent) : QTableWidget(rows, columns, parent)
{
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
}
