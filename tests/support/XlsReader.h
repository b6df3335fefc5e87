#pragma once

#include "platform/sheet/Workbook.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

// A small reader of classic workbook files (a compound file with a BIFF8 "Workbook" stream),
// for tests that read back what the program wrote: sheet names, cells with their values and
// formats, merged areas, column widths, row heights, page set-up, manual page breaks and the
// drawn rectangles. It fills our own workbook model, so a test asks the read workbook what it
// would ask the written one.
namespace xlsread {

// A drawn shape as the file anchors it: cells from 0 and offsets in 1/1024 of the column and
// 1/256 of the row.
struct Shape {
    int shapeType = 0; // 1 rectangle
    int objectType = -1; // of the shape's object record, 2 rectangle
    int column1 = 0, dx1 = 0, row1 = 0, dy1 = 0;
    int column2 = 0, dx2 = 0, row2 = 0, dy2 = 0;
    quint32 fillColor = 0; // 0xRRGGBB
    quint32 lineColor = 0;
    double lineWeight = 0; // points
};

struct File {
    std::unique_ptr<sheet::Workbook> book;
    std::vector<std::vector<Shape>> shapes; // by sheet
    QStringList records; // the record numbers of the first sheet's substream, in order (hex)
    QStringList problems; // what did not read as the format says
    bool ok() const { return book && problems.isEmpty(); }
};

// The stream of that name in a compound file (the root storage only); empty when there is
// none or the bytes are no compound file.
QByteArray streamOf(const QByteArray &compoundFile, const QString &name);

File read(const QByteArray &bytes);
File readFile(const QString &fileName);

// LibreOffice's program, or an empty text when it is not installed (tests that convert with it
// skip then).
QString libreOffice();
// Converts a file with LibreOffice, headless and with a profile of its own, into outDir
// ("csv": the first sheet's values; "pdf"); returns the converted file's path, or an empty
// text when the conversion failed.
QString convertWithLibreOffice(const QString &fileName, const QString &format,
                               const QString &outDir);
// Several files in one run of LibreOffice; an empty text for each that failed.
QStringList convertWithLibreOffice(const QStringList &fileNames, const QString &format,
                                   const QString &outDir);
// Every sheet of a workbook as LibreOffice shows it (converted to CSV in one run): the rows of
// cells of each sheet by the sheet's name; empty when LibreOffice is not installed or failed.
std::map<QString, QList<QStringList>> sheetsThroughLibreOffice(const QString &fileName,
                                                               const QString &outDir);
// The pages of a PDF file as its page objects count them; -1 when it cannot be read.
int pdfPageCount(const QString &fileName);
// The text of a PDF file's pages as a reader shows them, extracted by pdftotext (from
// poppler-utils), pages divided by a form feed; a null text when pdftotext is not installed
// or cannot read the file.
QString pdfText(const QString &fileName);

} // namespace xlsread
