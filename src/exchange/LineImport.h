#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

class TFrmDbm;

// Estimate lines from CSV: each file line appended as a line of one level of an estimate in
// the work tables, its fields taken from the items the user maps them to.
namespace lineimport {

// A field the import offers: the line field and its label.
struct LineField {
    QString field;
    QString label;
};
const QList<LineField> &LineFields(); // 35 rows, fHinCD first

// The items of a file line (numbered from 1 by the caller). Quoted: items as CSV writes them
// (commatext::splitCsv: an item in double quotes holds commas, and a doubled quote stands for
// one), as the estimate text export writes them; plain: the texts between commas. An empty
// line has no items; a comma at the end gives no further item.
QStringList SplitLine(QStringView line, bool quoted);

// A number as the numeric edit takes it: full-width digits, minus and point made
// half-width, commas dropped, the text ended at the first other character, decimals beyond
// the third cut off, leading zeros removed; "" when no number is left. An exponent after the
// digits (1.5E+03) moves the point as it says; nullopt for one beyond any figure (1E+100).
// `cut`, where given, tells whether digits other than 0 were cut off (the import says so).
std::optional<QString> NormalizeNumber(QStringView text, bool *cut = nullptr);

struct Row {
    QString field;
    int position = 0; // 0: not read
};

struct Options {
    QList<Row> rows;
    int startLine = 1;
    int endLine = 999;
    bool quoted = true;
    int defaultCode = 0; // 1001..90999
    int defaultKind = 0; // 100..9999
    int productivityFactor = 1; // fKake1 of a new line
    QString fileName; // named by every refusal
};

struct Result {
    int appended = 0;
    // The values the lines could not take as the file gave them and what they hold instead
    // (exchange::ImportWarning); empty when every value was taken as it was.
    QString warning;
};

// A value its field cannot take: nothing of the run stays.
class LineImportFailed : public std::runtime_error {
public:
    // fileName: the file the stop is named by, where the reason does not name it.
    LineImportFailed(const QString &reason, int fileLine, const QString &fileName = {});
    QString reason;
    int fileLine; // 0: no one line (the level's totals together)
    QString fileName;
    QString Message() const;
};

// Appends the file's lines to the level of the estimate (key) after its last line, numbered
// on (a file that would take the level past line 999 is refused whole), and lets the engine give
// them every price and amount a typed line gets and carry the level's totals up, in one operation;
// beforeChange runs once before the first write. A file that is no Shift-JIS text is refused before
// anything is written; messages name the fields by the labels of LineFields. A figure is read
// to the numeric box's three decimals (those beyond cut as the box cuts them; a field of fewer
// decimals rounds to its own), and one beyond the field's range, or
// a text that is no figure, becomes 0; a text wider than its field keeps what the field holds of
// it; a code or kind that is no whole number of its range takes the dialog's default: each said
// in the result's warning. The cost quantity follows the estimate quantity where
// the file gives none, as on a typed line.
Result ImportLines(TFrmDbm &dbm, const QByteArray &file, const Options &options, const QString &key,
                   int level, const std::function<void()> &beforeChange = {});

} // namespace lineimport
