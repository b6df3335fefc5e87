#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

class Table;

// Item text files: the items of the item master written as fixed-length records, TAB text or
// CSV, and such files read back into the item master. Bytes are CP932 here, at the file
// boundary; positions and lengths of fixed records count bytes.
namespace itemtext {

enum Kind { Fixed = 0, Tab = 1, Csv = 2 };

// ---- Export ------------------------------------------------------------------------------

// A field the export offers: the item field, its label and its default byte count.
struct ExportField {
    QString field;
    QString label;
    int bytes;
};
// The 22 fields in their order; their byte counts add up to 479.
const QList<ExportField> &ExportFields();
int DefaultRecordLength(); // 479 + CR LF

struct ExportColumn {
    QString field;
    int bytes = 0; // fixed records only
};

struct ExportOptions {
    int first = 0;
    int last = 99999;
    Kind kind = Fixed;
    int recordLength = 481;
    bool crlf = true; // fixed records: CR LF after each record
    QList<ExportColumn> columns;
};

// One record in CP932. Fixed: each value cut to its byte count at a character boundary and
// padded with blanks to it, the record padded with blanks to the record length (less CR LF)
// and never cut; TAB: values joined by TAB (tabs and line breaks inside become blanks); CSV:
// values joined by commas, quoted as RFC 4180 asks where they hold a comma, a quote or a
// line break.
QByteArray Record(const QStringList &values, const ExportOptions &options);

// The value texts of the current item of the table for the columns (fHikCD: masterNumber).
QStringList ItemValues(Table &items, const QList<ExportColumn> &columns, int masterNumber);

// Writes the items of the open table whose codes lie in the range, in code order, into the
// file (replaced as a whole); returns the number of items written. A figure wider than its
// fixed-length column (which would be cut into another figure) stops it before the file is
// written, with a DbError naming the item, the field and the byte count it needs.
int ExportItems(Table &items, const ExportOptions &options, int masterNumber,
                const QString &fileName);

// ---- Detection ---------------------------------------------------------------------------

struct Detection {
    bool empty = true; // no record at all
    Kind kind = Fixed;
    bool lineEnds = false; // fixed records ended by CR LF
    int items = 0; // TAB and CSV: the items of a line
    int recordLength = 0; // fixed with line ends: the last preview line + CR LF
    qint64 recordCount = 0; // fixed with line ends: file size / record length
    QStringList preview; // up to five lines
};

// What kind of item text file the bytes (the file's beginning, fileSize its whole size) are.
// Commas inside an item in double quotes do not count as delimiters.
Detection Detect(const QByteArray &head, qint64 fileSize);

// ---- Import ------------------------------------------------------------------------------

// A row of the import's field grid: the item field (or the name parts fMei2, fMei3) and its
// label.
struct ImportField {
    QString field;
    QString label;
};
const QList<ImportField> &ImportFields(); // 23 rows, fCD first

struct ImportRow {
    QString field;
    int position = 0; // 0: not read
    int bytes = 0; // fixed records
};

struct ImportOptions {
    Kind kind = Fixed;
    bool quotedCsv = false; // CSV files: items in double quotes read as one (commatext::splitCsv)
    int recordLength = 0; // fixed records, CR LF included when present
    int startRecord = 1;
    int endRecord = 999999;
    bool fileCodes = false; // codes from the file's fCD; else numbered from startCode
    int startCode = 1001;
    int endCode = 99999;
    bool convertUnits = false; // unit codes to unit texts of TaniTbl.db
    QString join = QStringLiteral("_");
    QList<ImportRow> rows;
    QString fileName; // named by the refusal of a file that is no Shift-JIS text
};

struct Counts {
    int read = 0; // 読込み件数
    int posted = 0; // 更新件数
    int skipped = 0; // 読み飛ばし数
    // The texts the items could not hold whole and what they keep (exchange::ImportWarning);
    // empty when every value was taken as it was.
    QString warning;
};

// A run stopped by a value its field cannot take: nothing of the run stays.
class ImportFailed : public std::runtime_error {
public:
    ImportFailed(const QString &reason, int record, const Counts &counts,
                 const QString &fileName = {});
    QString reason;
    int record; // the record number (from 1) being read
    Counts counts; // reached before it
    QString fileName; // the file read, named beside the record
    QString Message() const;
};

// The code after a code of the range: the next number, passing over multiples of 1000.
int NextCode(int code);
// The name parts joined: part 1, then join and part 2 when it is not empty, then join and
// part 3 when it is not empty (a second join before it when part 2 is empty).
QString JoinName(const QString &part1, const QString &part2, const QString &part3,
                 const QString &join);
// The text without its trailing full-width spaces.
QString TrimFullWidthSpaces(const QString &text);

// The records of the file: lines (CR LF, LF or CR ended) for TAB and CSV, blocks of the
// record length for fixed records (a shorter final block is not a record).
QList<QByteArray> Records(const QByteArray &file, Kind kind, int recordLength);

// A record split as the options read it: the items of TAB and CSV lines, the bytes of fixed
// records.
struct ParsedRecord {
    QByteArray bytes;
    QStringList items;
};
ParsedRecord Parse(const QByteArray &record, const ImportOptions &options);

// The text of the row's field in a record: trailing blanks and NULs removed (leading blanks too
// for fixed records and numbers); nullopt when a quoted CSV record has fewer items than the
// position. A NUL before other characters stays in the text.
std::optional<QString> FieldText(const ParsedRecord &record, const ImportRow &row,
                                 const ImportOptions &options, bool numeric);

// Reads the file into the open item table (units: TaniTbl.db, open, when units are
// converted), in one transaction: on ImportFailed nothing of the run stays. A file that is no
// Shift-JIS text, a number beyond its field's declared rule and a text holding a NUL are refused;
// the messages name the fields by the captions of the field grid. A text wider than its field keeps
// what the field holds of it, said in the counts' warning.
Counts Import(const QByteArray &file, const ImportOptions &options, Table &items, Table *units,
              const std::function<void(int record)> &progress = {});

} // namespace itemtext
