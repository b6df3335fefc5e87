#pragma once

#include <QString>
#include <QStringList>

// Comma text: the form of a list of strings in the side files of the imports and exports and
// in the quoted CSV the imports read.
namespace commatext {

// The items joined by commas; an item holding a blank, a control character, a comma or a
// double quote is quoted (its quotes doubled); a list of one empty item is "".
QString join(const QStringList &items);

// The items of a comma text: leading blanks and control characters skipped; a quoted item
// runs to its closing quote (a doubled quote stands for one; an unclosed one to the end);
// other items run to the next comma, blank or control character; blanks after an item are
// skipped, and a comma after them starts the next item; two commas give an empty item, a
// comma at the end a final empty one.
QStringList split(QStringView text);

// The items of a CSV line, as spreadsheets and the item export write them: items are
// separated by commas; an item whose first character after any blanks is a double quote runs
// to its closing quote (a doubled quote stands for one, an unclosed quote runs to the end of
// the line), and what follows the closing quote up to the next comma is added to it; any
// other item is the text between two commas, blanks included. An empty line has no items.
QStringList splitCsv(QStringView line);

} // namespace commatext
