#pragma once

#include <QByteArray>
#include <QString>

// The choices of the spreadsheet output: the sheet layout and its options, kept between uses in
// the options file Z7expexl.dat of the work folder.
struct SheetOptions {
    int layout = 0; // the sheet layout (CbPaper's item), 0 to 7
    bool borders = true; // CbKeisen
    bool pageBreaks = true; // CbPageBreak: manual page breaks with carry rows
    bool sheetPerLevel = false; // CbSheet: every construction item on a sheet of its own
    bool blankLumpSumPrice = false; // CbSiki: no unit price when quantity and unit read 1 式
    bool noMerges = false; // CbSpeed1 "処理速度優先": cells are not merged
    int titleSource = 2; // CbHyodai: 0 the typed title, 1 the cover's title, 2 the print header's
    QString title; // EdHyodai, the title of pages 2 onward when typed
    QString sentences[3] {QStringLiteral("下記の通りお見積り申し上げます。")}; // EdMMoji1-3
    QString carriedForward = QStringLiteral("次　葉　繰　越"); // EdJiyo, at the foot of a page
    QString total = QStringLiteral("合　　計"); // EdKei, at the end of a level
    QString broughtForward; // EdZenyo, at the head of a continued page; empty: no such row

    friend bool operator==(const SheetOptions &, const SheetOptions &) = default;
};

constexpr int SheetLayoutCount = 8;
constexpr int TitleSourceCount = 3;

// The options file's eight lines (CP932, CR LF): the layout digit and one "1"/"0" for each of
// the five options, the three sentences, the carried-forward, total and brought-forward texts,
// and the title source digit followed by the typed title.
QByteArray SheetOptionsText(const SheetOptions &options);

// The options a file's bytes give over the defaults: a missing line keeps the defaults of its
// controls and of all later ones, a first line shorter than five characters is passed over. A
// first character of line 1 or line 8 that is no digit ends the reading there with the
// conversion message in `error`; a digit beyond the lists keeps that list's default.
SheetOptions ReadSheetOptions(const QByteArray &bytes, QString *error = nullptr);

// Z7expexl.dat in the work folder.
QString SheetOptionsFile();
// The saved options, or the defaults when there is no file; a file that cannot be read gives
// what was read until then and its message in `error`.
SheetOptions LoadSheetOptions(QString *error = nullptr);
// Writes the options file; failures are IoError naming the file.
void SaveSheetOptions(const SheetOptions &options);
