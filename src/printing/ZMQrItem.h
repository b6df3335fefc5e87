#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class DataSet;
class TFrmQr0;

// The data items of the report layouts: a label named "KPr" + band digit + page-kind digit
// + a three-digit item code shows one value of the estimate. Numbers pass as fixed point
// (value × 10000) and are written as plain number texts; the label adds separators and
// the yen mark itself. A label the layout does not hold is skipped.

// What a report prints of an estimate besides its tables: the estimate key, and what the
// estimate window shows of it (its caption, amount rounding and material summary).
struct ReportEstimate {
    QString key; // fMisNo
    QString caption; // the estimate window's caption: job title and image file name
    int amountRounding = 1; // the cover's fKinHa as the window keeps it
    // The levels the material summary is limited to (empty: all levels).
    QStringList summaryLevels;
    // Cells 6 (amount) and 8 (cost amount) of the material summary's last row.
    QString summaryAmount, summaryCost;
    // The material summary's rows as the window shows them (its grid's rows 1 …), every
    // column, and the supplier the summary is limited to (0: none), for the material-summary
    // and purchase-order reports.
    std::vector<QStringList> summaryRows;
    int supplierCode = 0;
};

// A number text of digits, ",", "-" and "." as value × 10000; 0 for an empty text or a
// text with any other character. A text of those characters that is no number ("-",
// "1.2.3") throws fmt::ConversionError.
qint64 TextToCurrency(const QString &text);

// Sets the caption of the label "KPr" + (bandKind × 1000 + code), when the layout has it.
void SetItem(TFrmQr0 &form, int bandKind, int code, const QString &text);

// Writes a number into the label of bandKind (band × 10 + page kind) and code and into its
// companions: "B" the decimal part of the split form, "C" a value the split form cannot
// show. zeroBlank leaves the label blank for 0; trimMode 0 shows exactly `decimals`
// places, any other mode drops trailing zeros (mode 1 also the B companion's ".00").
void SetNumberItem(TFrmQr0 &form, int bandKind, int code, bool zeroBlank, int trimMode,
                   int decimals, bool split, qint64 value);

// The quantity items of the current detail line (027 fMSu, 045 fGSu, 069 fMSu − fGSu) with
// the quantity decimals, by the layout's zero, trim and split options.
void SetQuantityItem(TFrmQr0 &form, DataSet &line, int bandKind, int code);

// The price items of the current detail line (029 the price, or the tax-included price in
// tax mode 3; 046 cost; 051, 052 master price and cost; 071, 094, 095 differences; 325
// list price) with the price decimals. The layout's omission mode leaves the price of a
// line of quantity 1 (mode 2: of unit "式") blank; reports other than the estimate also
// require a cost quantity of 1.
void SetPriceItem(TFrmQr0 &form, DataSet &line, int bandKind, int code, int taxMode);

// Items 150 and 323 of bandKind from an item name: with label 323 in the layout the part
// after the name's second single-byte underscore goes there, with label 150 the part after
// the first; the form's UnderscoreAsBlank turns every underscore left into a blank. Answers
// the rest, which item 026 shows.
QString SplitItemName(TFrmQr0 &form, int bandKind, QString name);

// A line or item picture (JPEG) in the picture component "IPr2" + design + "293", fitted
// into the frame of the label "KPr2" + design + "293" by the label's alignment; nothing
// without both components or for bytes that are no picture.
void ShowItemPicture(TFrmQr0 &form, int design, const QByteArray &jpeg);

// The page number of item 002 by the layout's numbering: nothing before PageNoFrom, then
// PageCounter + PageNoStart - PageNoFrom, bare, in brackets or between dashes.
QString PageNumberText(const TFrmQr0 &form);

// A value of a line or cover field as fixed point: text fields hold number texts (an
// empty or unreadable one counts 0), the others their number.
qint64 FieldCurrency(DataSet &data, const char *field);

// Fills the estimate-header items of one band, for page kinds 1 to 7, from the cover row
// of the estimate (Z9KENMEI.DB through the data module's TblKen, left on that row), the
// settings, the own company, the memo pages and the window's material summary.
void FillEstimateHeaderItems(TFrmQr0 &form, int reportKind, bool blankZeroAmount,
                             bool printSubmitDate, int band, const ReportEstimate &estimate);
