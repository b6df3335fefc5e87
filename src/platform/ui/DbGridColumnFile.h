#pragma once

#include <QString>

class DBGridColumns;

// The column collection of a data grid kept in a file (the grids' column layouts of the
// masters and the guides): field, title, width, visibility and alignments of each column, in
// order, as UTF-8 text lines.
namespace gridcolumns {

// Writes the columns; false when the file cannot be written.
bool save(const DBGridColumns &columns, const QString &path);
// Replaces the columns by those of the file; false, with the columns unchanged, when the file
// is missing or is no column file. A column keeps what the file does not hold (its list, its
// 「…」 button, its read-only mark and input method) from the column of the same field it
// replaces.
bool load(DBGridColumns &columns, const QString &path);

} // namespace gridcolumns
