#pragma once

#include "core/Fixed.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

class Table;

// The price-book imports: a published price book's file read into the item master. The
// update pass sets the price (and on request the name) of each item whose external code the
// line names; the lines that found none are spooled to work.dat, and the add pass makes a new
// item of each of them under a code the conversion table gives, or logs the line.
namespace pricebook {

// ---- The conversion table ------------------------------------------------------------------

// One row: a range of price-book keys mapped to a range of classifications.
struct ConversionRow {
    QString shownCodes; // cell 1
    QString shownClasses; // cell 3
    QString start; // cell 4: "000000" (six digits)
    QString end; // cell 5
    QString firstClass; // cell 6, as typed
    QString lastClass; // cell 7
    QStringList cells() const; // the eight cells, as the settings file keeps them
    static ConversionRow fromCells(const QStringList &cells);
};

// "12-03-01 ～ 12-03-99" and the six-digit keys of a range typed as 大, 中, 小.
ConversionRow MakeRow(const QString &large1, const QString &middle1, const QString &small1,
                      const QString &large2, const QString &middle2, const QString &small2,
                      const QString &firstClass, const QString &lastClass);

// The settings file hinload_KB.dat: line 1 the three choices and the join text, then the
// table's rows as comma text.
struct Settings {
    int kind = 0; // 0 CSV, 1 fixed records
    int updateNames = 0; // 0 する, 1 しない
    int join = 0; // 0 underscore, 1 the join text
    QString joinText;
    QList<ConversionRow> rows;
};
QStringList SettingsLines(const Settings &settings);
Settings ReadSettings(const QStringList &lines);

// ---- Lines of the construction price book ---------------------------------------------------

enum class Layout { CsvLong, CsvShort, Fixed14, Fixed74 };
// The layout the first line of a file of that kind (0 CSV, 1 fixed) chooses.
Layout LayoutOf(const QByteArray &firstLine, int kind);

struct Line {
    QString code; // the price-book code
    QString name; // 品目名, join, 規格 (long layouts), else empty
    bool hasName = false;
    int unitCode = 0;
    Fixed price; // the stored unit price: the file's hundredths ÷ 100
};

// A line that cannot be read (too few items, a price or unit code that is no number).
class LineError : public std::runtime_error {
public:
    explicit LineError(const QString &message);
    QString message;
};

// Reads one line of the layout; join is put between 品目名 and 規格.
Line ReadLine(const QByteArray &line, Layout layout, const QString &join);

// The text without its trailing full-width spaces.
QString TrimFullWidthSpaces(const QString &text);

// ---- The run -------------------------------------------------------------------------------

struct Counts {
    int read = 0; // 読込件数
    int updated = 0; // 更新件数
    int added = 0; // 追加件数
    int unprocessed = 0; // 未処理件数
    // The values of the book the items' fields could not hold as read, and what they keep
    // (exchange::ImportWarning); empty when every value was kept as it was.
    QString warning;
};

// Progress of a run in blocks of 128 bytes of the pass's file, with the counts so far.
using ProgressFn = std::function<void(qint64 position, qint64 maximum, const Counts &counts)>;

struct RunOptions {
    int kind = 0; // 0 CSV, 1 fixed records
    bool updateNames = true;
    QString join = QStringLiteral("_");
    QList<ConversionRow> rows;
    QString workFolder; // work.dat and the log
    QDateTime started = QDateTime::currentDateTime();
    // The messages about faulty table rows ("start Hme error" …).
    std::function<void(const QString &)> message;
    ProgressFn progress;
};

// A run stopped by a line that cannot be read: nothing of the run stays in the item master.
class RunFailed : public std::runtime_error {
public:
    RunFailed(const QString &reason, qint64 line, const Counts &counts,
              const QString &fileName = {});
    QString reason;
    qint64 line; // the line of the file (from 1), 0 for work.dat's
    Counts counts;
    QString fileName; // the file read, named beside the line
    QString Message() const;
};

QString LogFileName(); // 建設物価未処理データ.txt

// Reads the file into the item master (items: Z9HINMEI.DB, classes: Z9HIMST.DB, units:
// TaniTbl.db, all open) in one transaction. The log of unprocessed lines is written anew in
// the work folder and takes its name with the commit (hin::CommitWithLogs): a run that fails
// or is killed leaves the former log. work.dat is deleted at the end, also after a failure,
// and by the next start after a kill.
Counts Run(const QString &fileName, const RunOptions &options, Table &items, Table &classes,
           Table &units);

// The item code for a new item of the price-book code: the first free number of the first
// existing class of the first row whose range holds the code's first six characters; 0 when
// none. classExists answers for the classes, firstFree the first free code of a class (0 when
// its numbers 1 to 999 are all taken). Classes outside 1..90 give no code: their numbers
// would be level codes or the special line codes.
int NewItemCode(const QString &code, const QList<ConversionRow> &rows,
                const std::function<bool(int)> &classExists,
                const std::function<int(int)> &firstFree,
                const std::function<void(const QString &)> &message);

// ---- The estimating-data book -----------------------------------------------------------------

// One row of the second book's table: a range of keys (分類２ and 表コード) mapped to a range
// of classifications, with the last code the row gave while the dialog is open.
struct KeyRow {
    QString shownKeys; // cell 1: "1234-AB100 ～ 1234-AB900"
    QString shownClasses; // cell 3
    QString start; // cell 4: 分類２ (four digits), 表コード and "00000", cut to 9
    QString end; // cell 5
    QString firstClass; // cell 6
    QString lastClass; // cell 7
    QString lastCode; // cell 8
    QStringList cells() const; // the nine cells
    static KeyRow fromCells(const QStringList &cells);
};
KeyRow MakeKeyRow(const QString &class2Start, const QString &tableStart, const QString &class2End,
                  const QString &tableEnd, const QString &firstClass, const QString &lastClass);
// 分類２ as the edit leaves it: padded with leading zeros to four digits.
QString PadClass2(const QString &text);

struct KeySettings {
    int convert = 0; // 0 変換する, 1 when too long, 2 変換しない
    int updateNames = 0;
    int join = 0;
    QString joinText;
    QList<KeyRow> rows; // the last codes emptied on reading
};
QStringList KeySettingsLines(const KeySettings &settings);
KeySettings ReadKeySettings(const QStringList &lines);

// Full-width letters, digits, symbols, spaces and katakana in their half-width forms;
// characters without one stay.
QString ToHalfWidth(const QString &text);
// The name as the choice (0, 1 or 2) converts it; 1 converts only a name longer than
// fMei's 80 bytes.
QString ConvertName(const QString &name, int convert);

struct KeyCounts : Counts {
    int overlong = 0; // 品名ｵｰﾊﾞｰ件数
};

struct KeyRunOptions {
    int convert = 0;
    bool updateNames = true;
    QString join = QStringLiteral("_");
    QList<KeyRow> *rows = nullptr; // their last codes advance
    QString workFolder;
    QDateTime started = QDateTime::currentDateTime();
    std::function<void(const QString &)> message;
    ProgressFn progress;
};

QString KeyLogFileName(); // 積算資料未処理データ.txt
QString OverlongLogFileName(); // 積算資料品名オーバーデータ.txt

class KeyRunFailed : public RunFailed {
public:
    KeyRunFailed(const QString &reason, qint64 line, const KeyCounts &counts,
                 const QString &fileName = {});
    KeyCounts keyCounts;
};

// Reads the estimating-data book's CSV into the item master (items and classes open), in one
// transaction; its two logs are written anew and take their names with the commit, as Run's,
// and work.dat goes as Run's.
KeyCounts RunKeyBook(const QString &fileName, const KeyRunOptions &options, Table &items,
                     Table &classes);

// The item code for a new item of the key (分類２ and 表コード as one text): rows whose
// range holds the key as text, from their last code on (else from number 1 of their first
// class); the code found becomes the row's last code. 0 when none.
int NewKeyItemCode(const QString &key, QList<KeyRow> &rows,
                   const std::function<bool(int)> &classExists,
                   const std::function<bool(int)> &codeTaken,
                   const std::function<void(const QString &)> &message);

} // namespace pricebook
