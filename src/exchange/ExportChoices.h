#pragma once

#include "exchange/EstimateExport.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The export dialog's choices: the output kind, the cover option and the two chosen lists,
// kept between runs in a choices file (ExpMei50.dat for the estimate export).

// A chosen list as the dialog shows it under its header: never without a row; a list without
// items keeps one blank row.
class ExportChoiceList {
public:
    ExportChoiceList() : rows_ {ExportItem {}} { }
    explicit ExportChoiceList(const QList<ExportItem> &items);

    const QList<ExportItem> &rows() const { return rows_; }
    // No item: the first row has no label.
    bool isEmpty() const { return rows_.first().label.isEmpty(); }
    // The rows that name a field, in order: what the writers write.
    QList<ExportItem> chosen() const;
    // Appends the item (an empty list takes it in its blank row); false, changing nothing,
    // when a row already carries its field, whatever its label.
    bool add(const ExportItem &item);
    // Removes the row; the only row is cleared instead.
    void remove(int row);
    // Moves a row to a new place (a row dragged in the list).
    void move(int from, int to);
    // The rows as a choices file gives them: R rows including the header.
    void setRows(QList<ExportItem> rows);

private:
    QList<ExportItem> rows_;
};

struct ExportChoices {
    int kind = 0; // 0 TAB text, 1 CSV, 2 web page, 3 workbook
    bool coverOption = true;
    ExportChoiceList cover;
    ExportChoiceList lines;
};

// The 39 cover items the export offers, in their order.
const QList<ExportItem> &ExportCoverItems();

// The comma text of a list of texts and back: items with blanks, quotes or commas are quoted
// with doubled quotes; reading splits at commas and at blanks outside quotes.
QString ToCommaText(const QStringList &items);
QStringList FromCommaText(const QString &text);

// Reads a choices file over the choices: a missing file changes nothing, a file that ends
// early or has an empty line where a block is expected keeps what follows at the values
// given. A kind or count that is no number stops the reading there with the system's
// conversion message (fmt::ConversionError); what was read until then stays. A kind the
// caller does not offer (`kindAllowed` false) reads as CSV.
void ReadExportChoices(const QString &fileName, ExportChoices &choices,
                       bool (*kindAllowed)(int) = nullptr);

// The same from the file's bytes.
void ReadExportChoicesText(const QByteArray &bytes, ExportChoices &choices,
                           bool (*kindAllowed)(int) = nullptr);

// The lines of the choices file (without their line ends).
QStringList ExportChoiceLines(const ExportChoices &choices);
// Writes the file whole (CP932, CR LF), through a work file.
void WriteExportChoices(const QString &fileName, const ExportChoices &choices);
