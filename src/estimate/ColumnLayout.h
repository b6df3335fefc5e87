#pragma once

#include "files/ColumnLayoutFile.h"

#include <QList>
#include <QString>

class DBGrid;
class TFrmDbm;

// The line-grid column layouts of the current estimate window (FrmMis): the estimate keeps
// one layout per kind as rows of Z7Grid.DB of the data module handed in, which these put
// into the window's line grid and take back from it. Each does nothing while no estimate
// window is current.
namespace layout {

// The estimate's rows of the kind from a column-layout file; a missing or empty file
// changes nothing. Throws IoError for a file that cannot be read.
void LoadColumnFile(TFrmDbm &dbm, const QString &fileName, int kind);
void LoadColumns(TFrmDbm &dbm, const QList<LayoutColumn> &columns, int kind);
// The grid's columns from the estimate's rows of the kind (kept when it has none) and the
// line page's caption.
void ApplyLineGridColumns(TFrmDbm &dbm, int kind);
// The width a grid column of the field shows at. A figure column stored at the catalogue's
// width (no one chose another) is as wide as the grid's font needs for its widest figure,
// bold as a level row may be drawn; any other stored width is the user's and stays.
int ShownColumnWidth(const DBGrid &grid, const QString &field, int storedWidth);
// The grid's columns as the estimate's rows of the kind.
void SaveGridColumns(TFrmDbm &dbm, int kind);
// The bill layout of estimates of format version 500 (kind 3) becomes kind 1.
void RekeyOldGridLayout(TFrmDbm &dbm);

} // namespace layout
