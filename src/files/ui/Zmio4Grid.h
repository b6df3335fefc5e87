#pragma once

#include "files/ZMio.h"

class DBGridColumns;

// The estimate window's side of the grid records of versions 4 and 3, which carry the
// columns the line grid shows rather than stored layouts.
namespace zmio {

// Gives a line grid the columns a file of version 4 or 3 named, in their order: the grid's
// column at each position takes the field, width, read-only flag (never for "fKin") and
// title alignment, the field's display label in the grid's data set as its title (the
// field name when the data set has no such field) and hiragana input for "fMei" and
// "fBikou", closed input for the others. A grid with fewer columns gains them; columns
// beyond the file's are removed. The colours are not taken.
void ApplyLineGridColumns(DBGridColumns &columns, const QList<LineGridColumn> &fileColumns);

} // namespace zmio
