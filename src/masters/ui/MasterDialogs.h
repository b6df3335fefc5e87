#pragma once

#include "masters/ui/CodeTableDialog.h"

class DBGrid;
class DataSet;
class QWidget;

// What the master dialogs share beyond the code-table dialog: their fields' rules and
// labels, their grid columns and their place on the screen.
namespace masterdlg {

// Labels, ranges and required flags of the columns' fields (on an open or closed table).
void prepareFields(DataSet &table, const QList<CodeColumn> &columns);
// One grid column per entry, in order: field, title, width, input method.
void addColumns(DBGrid &grid, const QList<CodeColumn> &columns);
void centreOnScreen(QWidget &window);

} // namespace masterdlg
