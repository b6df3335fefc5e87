#pragma once

#include "core/Fixed.h"
#include "spreadsheet/SheetOptions.h"

#include <QString>

class TFrmDbm;
namespace sheet {
class Workbook;
}

// What the spreadsheet output writes: the estimate (its key in the work tables), the options of
// the dialog, what the estimate window shows of the cover besides its fields, and the file.
struct SheetRun {
    QString key; // fMisNo
    QString date; // the submission date as the window shows it: era, year, 年, month, 月, day, 日
    SheetOptions options;
    bool underscoreAsBlank = true; // HinUBFlg: a name's first "_" prints as a blank
    QString fileName;
};

// The cover's amount, tax and total as the sheets show them, by the cover's tax handling
// (1 added to the amount, 2 entered by hand and included, 3 included in the prices; any other
// handling shows zeros). The tax is rounded to whole yen by the cover's tax rounding.
struct SheetAmounts {
    Fixed amount;
    Fixed tax;
    Fixed total;
    friend bool operator==(const SheetAmounts &, const SheetAmounts &) = default;
};
SheetAmounts SheetCoverAmounts(int taxMode, Fixed kin, int rate, int taxRounding, Fixed zei,
                               Fixed souKin);

// A number of the detail as the sheets write it: ",#" whole, ",#.#" up to one decimal, ",#.###"
// up to three, thousands separated, halves away from zero, nothing for a value that rounds to 0.
QString SheetNumberText(const QString &pattern, Fixed value);

// Builds the workbook of the estimate in the run's layout, from the data module's tables (the
// cover, its levels in use in their order, their lines, the print headers, the own company).
// The tables are left closed and the level table's order and filter cleared, also when an
// error ends the run.
void BuildEstimateSheets(TFrmDbm &dbm, const SheetRun &run, sheet::Workbook &book);

// Builds the workbook and saves it under the run's file name (through a work file, so that a
// failure leaves no half file). Errors reach the caller: database, number and file errors.
void WriteEstimateSheets(TFrmDbm &dbm, const SheetRun &run);
