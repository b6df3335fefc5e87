/*
 * Brings the prices of two kinds of published price books into the item master, and reads and
 * writes the settings that steer both runs. Each run reads the whole input, updates the items
 * whose external code a line names, spools the other lines to work.dat and then turns those into
 * new items under codes found through a conversion table. A line with no code to be had goes to a
 * log of unprocessed data. Both runs share the two passes and the failure handling, and differ in
 * the callbacks they put into BookLines. Those callbacks share state: the one that reads a line
 * must run before the one that stores it. Table writes and logs are committed together at the end.
 */
#include "exchange/PriceBook.h"

#include "core/FieldRules.h"
#include "exchange/CommaText.h"
#include "exchange/ImportWarning.h"
#include "exchange/TextLines.h"
#include "masters/ItemLogs.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/sys/FileWrite.h"
#include "platform/sys/IoError.h"
#include "platform/sys/SystemErrors.h"
#include "platform/text/Cp932.h"
#include "platform/text/DateFormat.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace pricebook {

namespace {

constexpr int LastItemClass = 90; // class 91 on would give the special line codes

// Two is the least width, not the greatest: "7" gives "07", while "123" stays three digits. Text
// that is no number counts as 0 and gives "00".
QString twoDigits(const QString &text)
{
    return QStringLiteral("%1").arg(text.toInt(), 2, 10, QLatin1Char('0'));
}

// A price of the book beyond the item's declared rule (an item's price becomes a line's) stops
// the run, naming it as read or, once read, as the price the item would hold.
[[noreturn]] void refusePrice(const QString &shown)
{
    const FieldDomain &rule = FieldRuleOf(fieldrule::Items, "fTanka");
    throw LineError(QStringLiteral("項目 '%1' : '%2' ").arg(rule.caption, shown)
                    + dbdomain::rangeText(rule));
}

// Hands the price back unchanged or throws, so callers can use it inside an expression. The price
// is tested before it reaches the field, and a refused one ends the run instead of being altered.
Fixed priceAnItemHolds(Fixed price)
{
    const FieldDomain &rule = FieldRuleOf(fieldrule::Items, "fTanka");
    if (!dbdomain::refusal(rule, QVariant(price.toString())).isEmpty())
        refusePrice(price.toString());
    return price;
}

// The figure of a price's text; one beyond every amount is refused as beyond the price's range.
Fixed priceFigure(const QString &text)
{
    try {
        return Fixed::parse(text);
    } catch (const NumberError &error) {
        // refusePrice throws a LineError, and the handler below does not swallow it, since an
        // exception thrown in one handler is not caught by another of the same try. The other
        // kinds of number error drop through to the message after the block.
        if (error.kind() == NumberError::Kind::Overflow)
            refusePrice(text.trimmed());
    } catch (const std::exception &) { }
    throw LineError(QStringLiteral("単価 '%1' は数値ではありません。").arg(text.trimmed()));
}

// Where a value of the book went, for the run's warning.
QString itemPlace(int code)
{
    return QStringLiteral("品名ｺｰﾄﾞ %1").arg(code);
}

// A text of the book into an item's field: kept when the field's rule takes it, else what the
// rule keeps of it (a name cut to its width), said in the run's warning.
void putText(Field &field, const QString &text, int code, exchange::ImportWarning &warning)
{
    field.SetAsString(warning.bring(field, text, itemPlace(code)).toString());
}

// The text counts in hundredths, so the figure is divided by 100 before it is tested against the
// item's rule. The rule therefore sees the price as the item would hold it.
Fixed hundredths(const QString &text)
{
    const Fixed value = priceFigure(text);
    // Half a hundredth away from zero, without adding to the raw value: at the ends of the
    // range that sum would not fit.
    const std::int64_t raw = value.raw();
    // The remainder carries the sign of raw, hence the two tests. A raw 12350 leaves 50 and
    // becomes 123 + 1 = 124; -12350 leaves -50 and becomes -123 - 1 = -124; 12349 stays 123.
    const std::int64_t rest = raw % 100;
    return priceAnItemHolds(Fixed::fromRaw(raw / 100 + (rest >= 50 ? 1 : rest <= -50 ? -1 : 0)));
}

// A blank unit code is allowed and gives 0, while other text that is no whole number stops the
// run. Whether the unit exists is not asked here but when a new item is stored.
int unitCodeOf(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    const int code = trimmed.toInt(&ok);
    if (!ok)
        throw LineError(
            QStringLiteral("単位ｺｰﾄﾞ '%1' は有効な整数値ではありません。").arg(trimmed));
    return code;
}

// Reads a number from a conversion table cell. A bad cell stops the run with a LineError rather
// than passing over the row, so a blank class cell in a row that matches a code ends the run too.
int cellNumber(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        throw LineError(
            QStringLiteral("変換テーブルの '%1' は有効な整数値ではありません。").arg(text));
    return n;
}

// A row's classes, first and last: a class outside 1..99 is reported and the run goes on; a
// range whose last class is below its first is reported and gives no class.
std::optional<std::pair<int, int>> classRange(const QString &firstCell, const QString &lastCell,
                                              const std::function<void(const QString &)> &message)
{
    // The range test reports and does not reject: 0 to 5 is reported at its start and still
    // returned as it stands, so the callers must keep the classes they use within bounds
    // themselves. A range of 5 to 3 gives nullopt, and the callers then go on to the next row.
    const int first = cellNumber(firstCell);
    const int last = cellNumber(lastCell);
    if (message && (first < 1 || first > 99))
        message(QStringLiteral("start Hme error"));
    if (message && (last < 1 || last > 99))
        message(QStringLiteral("end Hme error"));
    if (last < first) {
        if (message)
            message(QStringLiteral("start Hme > end Hme error"));
        return std::nullopt;
    }
    return std::pair {first, last};
}

// Cuts a column out of a fixed-width line, with from counted in bytes from 1. Bytes are cut before
// decoding, because full-width characters take two bytes and character positions would not match
// the columns.
QString fixedText(const QByteArray &line, int from, int bytes)
{
    // A line may end before or inside a column. With 25 bytes, a column of 11 from byte 22 gives
    // the 4 bytes that are there, and one from byte 26 gives empty text.
    if (from - 1 >= line.size())
        return {};
    return cp932::fromField(
        QByteArrayView(line).sliced(from - 1, std::min<qsizetype>(bytes, line.size() - from + 1)));
}

// The side files are written unbuffered (createFile): a line the disk does not take fails
// here, with its reason, not unseen when the file is read back or closed.
void appendLine(QFile &file, const QByteArray &line)
{
    // Lines arrive here without their line end, so it is added again; the add pass later splits
    // work.dat by the same rule as the input.
    if (!filewrite::writeWhole(file, line + "\r\n"))
        throw LineError(QStringLiteral("ﾌｧｲﾙ ") + filewrite::writeFailure(file.fileName(), file));
}

void appendLine(hin::LogStream &log, const QByteArray &line)
{
    try {
        log.write(line + "\r\n");
    } catch (const IoError &error) {
        throw LineError(error.message());
    }
}

// Deletes work.dat when the run ends, however it ends; noted in the program's journal
// meanwhile, so that a start after a kill removes it.
struct WorkFile {
    explicit WorkFile(const QString &path) : file(path), note(path, QString()) { }
    ~WorkFile()
    {
        // The file must be closed before it can be removed on Windows. The destructor's body runs
        // before the members are destroyed, so the journal note outlives the file it names.
        file.close();
        file.remove();
    }
    QFile file;
    filewrite::LeftFileNote note;
};

// A log of the run, written beside its name: it takes the name with the run's commit
// (hin::CommitWithLogs), so that the log is always that of the last run that stood.
template<class Failed, class CountsT>
std::unique_ptr<hin::LogStream> createLog(const QString &path, const CountsT &counts)
{
    try {
        return std::make_unique<hin::LogStream>(path);
    } catch (const IoError &error) {
        throw Failed(error.message(), 0, counts);
    }
}

// The whole input file; a file that cannot be read, or that is no Shift-JIS text, fails the run
// before it starts.
template<class Failed, class CountsT>
QByteArray readInput(const QString &fileName, const CountsT &counts)
{
    QFile input(fileName);
    if (!input.open(QIODevice::ReadOnly))
        throw Failed(
            QStringLiteral("ﾌｧｲﾙ %1 を開けません。%2").arg(fileName, syserr::fileText(input)), 0,
            counts);
    QByteArray bytes = input.readAll();
    // The position found is a byte offset into the whole file; LineAt turns it into the line
    // number the failure reports.
    if (const qsizetype at = exchange::NotShiftJisAt(bytes); at >= 0)
        throw Failed(exchange::NotShiftJisReason(fileName), exchange::LineAt(bytes, at), counts);
    return bytes;
}

// Makes a side file of the run anew, empty.
template<class Failed, class CountsT>
void createFile(QFile &file, QIODevice::OpenMode mode, const CountsT &counts)
{
    if (!file.open(mode | QIODevice::Truncate | QIODevice::Unbuffered))
        throw Failed(QStringLiteral("ﾌｧｲﾙ %1 を作成できません。%2")
                         .arg(file.fileName(), syserr::fileText(file)),
                     0, counts);
}

// Runs the body of a book's run; a line that cannot be read or a table error drops the item
// being written and fails the run with the line and the counts reached.
template<class Failed, class CountsT, class Body>
void failingAt(Table &items, const QString &fileName, const qint64 &lineNo, const CountsT &counts,
               Body body)
{
    // An item left in edit or insert state would keep its half-written values in the caller's
    // table after the run, so it is cancelled before the failure is passed on.
    const auto dropItem = [&items] {
        if (items.State() == DataSetState::Edit || items.State() == DataSetState::Insert)
            items.Cancel();
    };
    // The line number and counts are taken by reference, so the handlers see them as they stood
    // when the body stopped. The transaction is a local of the body and is already destroyed by
    // the time a handler cancels the item.
    try {
        body();
    } catch (const LineError &error) {
        dropItem();
        throw Failed(error.message, lineNo, counts, fileName);
    } catch (const DbError &error) {
        dropItem();
        throw Failed(error.Message(), lineNo, counts, fileName);
    } catch (const IoError &error) {
        dropItem();
        throw Failed(error.message(), lineNo, counts, fileName);
    }
}

// What a book tells the two passes: whether a line names an item (which it then stands on)
// and what it writes there; the new code of a spooled line (0: the line goes to the log) and
// what it writes into the new item.
struct BookLines {
    // On true the items table must stand on the item found, because the update pass edits the
    // current record straight away. The parsed line is kept for storeUpdate, which is given no
    // line of its own.
    std::function<bool(const QByteArray &line)> findItem;
    std::function<void()> storeUpdate;
    // Parses the spooled line again and keeps it for storeNew. Looking for a free code may move
    // the items table, which does no harm since the pass appends a record afterwards.
    std::function<int(const QByteArray &line)> newCode;
    std::function<void(int code)> storeNew;
};

using Progress = std::function<void(qint64 position, qint64 maximum)>;

// The update pass over the input's lines from firstLine on: each line names an item that is
// updated, or goes to work.dat. lineNo follows the line being read (from 1).
void updatePass(const QList<QByteArray> &fileLines, qsizetype firstLine, qint64 size,
                const BookLines &book, Table &items, QFile &work, Counts &counts, qint64 &lineNo,
                const Progress &progress)
{
    // Lines before firstLine are passed over but still count towards the progress shown and the
    // line numbers.
    qint64 position = 0;
    for (qsizetype i = 0; i < firstLine && i < fileLines.size(); ++i)
        position += fileLines[i].size();
    for (qsizetype i = firstLine; i < fileLines.size(); ++i) {
        const QByteArray &raw = fileLines[i];
        lineNo = i + 1;
        // The two bytes stand for the line end that splitting removed; the sum serves the progress
        // display alone.
        position += raw.size() + 2;
        // An empty line keeps its number but is not counted as read and is not spooled.
        if (raw.isEmpty())
            continue;
        // Progress is reported at one line in 256, at the indexes 0, 256, 512 and so on, to keep
        // the callback from slowing the run.
        if ((i & 255) == 0)
            progress(position, size);
        ++counts.read;
        // The raw bytes are spooled, not the parsed values, so the add pass can read the line
        // afresh and the log can show it as the book had it.
        if (!book.findItem(raw)) {
            appendLine(work, raw);
            continue;
        }
        items.Edit();
        book.storeUpdate();
        items.Post();
        ++counts.updated;
    }
    progress(size, size);
}

// The add pass over work.dat: each spooled line becomes a new item under the code the book
// gives it, its other numbers 0 and no colour, or goes to the log.
void addPass(QFile &work, const BookLines &book, Table &items, hin::LogStream &log, Counts &counts,
             qint64 &lineNo, const Progress &progress)
{
    // Spooled lines no longer carry their place in the input. With 0 a failure in this pass is
    // reported without a line number instead of with the last one of the update pass.
    lineNo = 0;
    work.flush();
    // After the update pass the file stands at its end, and readAll reads from the current
    // position; without the seek it would find nothing to add.
    work.seek(0);
    const QByteArray spooled = work.readAll();
    // The numeric fields are collected once, ahead of the loop, rather than tested by type again
    // for each new item.
    std::vector<Field *> numbers;
    for (int i = 0; i < items.FieldCount(); ++i) {
        if (isNumberType(items.Fields(i).DataType()))
            numbers.push_back(&items.Fields(i));
    }
    Field &itemCode = items.FieldByName("fCD");
    Field &itemColor = items.FieldByName("fColor");
    qint64 position = 0;
    const QList<QByteArray> spooledLines = exchange::TextLines(spooled);
    for (qsizetype i = 0; i < spooledLines.size(); ++i) {
        const QByteArray &raw = spooledLines[i];
        position += raw.size() + 2;
        if ((i & 255) == 0)
            progress(position, spooled.size());
        const int code = book.newCode(raw);
        // A code of 0 means that the conversion table offers no free code. The line is logged and
        // counted, and the run goes on.
        if (code == 0) {
            appendLine(log, raw);
            ++counts.unprocessed;
            continue;
        }
        items.Append();
        itemCode.SetAsInteger(code);
        book.storeNew(code);
        // This runs after storeNew and fills what is still null, so the price just stored is kept.
        for (Field *field : numbers) {
            if (field->IsNull())
                field->SetAsInteger(0);
        }
        // Cleared after the zeros are filled in: done earlier, a numeric colour field would be
        // null again and take 0, which is not the same as no colour.
        itemColor.Clear();
        items.Post();
        ++counts.added;
    }
    progress(spooled.size(), spooled.size());
}

// Line 1 of a settings file: the three choices and the join text in double quotes.
QString settingsHead(int choice, int updateNames, int join, const QString &joinText)
{
    // A double quote inside the join text is doubled, as CSV asks: a"b is written as "a""b".
    return QStringLiteral("%1,%2,%3,\"%4\"")
        .arg(choice)
        .arg(updateNames)
        .arg(join)
        .arg(QString(joinText).replace(u'"', QStringLiteral("\"\"")));
}

// The table's rows as the settings file keeps them, each numbered in its first cell.
template<class Row>
QStringList settingsRows(const QList<Row> &rows)
{
    QStringList out;
    for (int i = 0; i < rows.size(); ++i) {
        QStringList cells = rows[i].cells();
        // The rows leave their first cell empty; the number written here follows the order of the
        // list, and reading the file back ignores it.
        cells[0] = QString::number(i + 1);
        out << commatext::join(cells);
    }
    return out;
}

// Reads line 1 (when it has its four items) into the choices and the rows after it.
template<class SettingsT, class Row>
SettingsT readSettings(const QStringList &lines, int SettingsT::*choice,
                       const std::function<int(int)> &choiceOf,
                       const std::function<Row(const QStringList &)> &rowOf)
{
    SettingsT settings;
    if (lines.isEmpty())
        return settings;
    const QStringList first = commatext::split(lines[0]);
    // A head line with another number of items leaves the choices at their defaults, and the rows
    // below are still read. Text that is no number reads as 0, so a damaged choice also gives a
    // valid value.
    if (first.size() == 4) {
        settings.*choice = choiceOf(first[0].toInt());
        settings.updateNames = first[1].toInt() == 1 ? 1 : 0;
        settings.join = first[2].toInt() == 1 ? 1 : 0;
        // The join text is held to 10 characters, whatever the file has.
        settings.joinText = first[3].left(10);
    }
    for (qsizetype i = 1; i < lines.size(); ++i)
        settings.rows << rowOf(commatext::split(lines[i]));
    return settings;
}

} // namespace

// ---- The conversion table ------------------------------------------------------------------

QStringList ConversionRow::cells() const
{
    // The order of the cells is the file's format, and fromCells reads by the same positions: cell
    // 0 is left for the row number and cell 2 is the arrow shown between the two ranges. A change
    // here must be made there as well.
    return {QString(), shownCodes, QStringLiteral("→"), shownClasses,
            start,     end,        firstClass,          lastClass};
}

// Takes back what cells wrote, without the row number and the arrow. A row with too few cells gets
// empty texts instead of failing; the search for a code later passes over a row whose start or end
// is empty.
ConversionRow ConversionRow::fromCells(const QStringList &cells)
{
    const auto cell = [&cells](int i) { return i < cells.size() ? cells[i] : QString(); };
    return {cell(1), cell(3), cell(4), cell(5), cell(6), cell(7)};
}

// Builds the two six-digit bounds and the texts shown for them. Parts 1, 2 and 3 give the start
// 010203, shown as 01-02-03. The class texts are taken as typed and are not checked until a run
// uses the row.
ConversionRow MakeRow(const QString &large1, const QString &middle1, const QString &small1,
                      const QString &large2, const QString &middle2, const QString &small2,
                      const QString &firstClass, const QString &lastClass)
{
    const QString start = twoDigits(large1) + twoDigits(middle1) + twoDigits(small1);
    const QString end = twoDigits(large2) + twoDigits(middle2) + twoDigits(small2);
    const auto shown = [](const QString &key) {
        return key.mid(0, 2) + u'-' + key.mid(2, 2) + u'-' + key.mid(4, 2);
    };
    return {shown(start) + QStringLiteral(" ～ ") + shown(end),
            firstClass + QStringLiteral(" ～ ") + lastClass,
            start,
            end,
            firstClass,
            lastClass};
}

QStringList SettingsLines(const Settings &settings)
{
    return QStringList {
               settingsHead(settings.kind, settings.updateNames, settings.join, settings.joinText)}
    + settingsRows(settings.rows);
}

// A choice other than 1 becomes 0, so a settings file cannot bring in a kind that the run does not
// know.
Settings ReadSettings(const QStringList &lines)
{
    return readSettings<Settings, ConversionRow>(
        lines, &Settings::kind, [](int kind) { return kind == 1 ? 1 : 0; },
        &ConversionRow::fromCells);
}

// ---- Lines ---------------------------------------------------------------------------------

LineError::LineError(const QString &message)
    : std::runtime_error(message.toStdString()), message(message)
{ }

// Strips the full-width space U+3000 at the end alone. Half-width spaces stay, and one standing
// last also keeps the full-width spaces before it.
QString TrimFullWidthSpaces(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == QChar(0x3000))
        --n;
    return text.left(n);
}

// The first line decides the layout for the whole file. Kind 0 is comma-separated, long from 12
// items on; other kinds are fixed-width, told apart by length in bytes: up to 60 the unit starts
// at byte 14, above that at byte 74, after the two name columns.
Layout LayoutOf(const QByteArray &firstLine, int kind)
{
    if (kind == 0)
        return commatext::split(cp932::toUnicode(firstLine)).size() >= 12 ? Layout::CsvLong
                                                                          : Layout::CsvShort;
    return firstLine.size() <= 60 ? Layout::Fixed14 : Layout::Fixed74;
}

// Reads one line by the layout found for the file. The short layouts carry no name, so hasName is
// left unset for them, and callers must not store a name from such a line.
Line ReadLine(const QByteArray &bytes, Layout layout, const QString &join)
{
    Line line;
    if (layout == Layout::CsvLong || layout == Layout::CsvShort) {
        const QStringList items = commatext::split(cp932::toUnicode(bytes));
        const bool longLayout = layout == Layout::CsvLong;
        // The number asked for is one more than the last index read below, 9 for the long layout
        // and 7 for the short one, so the item accesses stay in range.
        if (items.size() < (longLayout ? 10 : 8))
            throw LineError(QStringLiteral("項目が足りません（%1 項目）。").arg(items.size()));
        line.code = items[0];
        if (longLayout) {
            line.name = items[1] + join + items[2];
            line.hasName = true;
        }
        line.unitCode = unitCodeOf(items[longLayout ? 6 : 4]);
        line.price = hundredths(items[longLayout ? 9 : 7]);
        return line;
    }
    // The two fixed layouts have the unit and price at the same distance from their base: unit in
    // 2 bytes at the base, price in 11 bytes from base + 8. That puts the price at bytes 22 to 32
    // or 82 to 92.
    const int base = layout == Layout::Fixed14 ? 14 : 74;
    line.code = fixedText(bytes, 1, 10);
    if (layout == Layout::Fixed74) {
        line.name = TrimFullWidthSpaces(fixedText(bytes, 11, 30)) + join
            + TrimFullWidthSpaces(fixedText(bytes, 41, 30));
        line.hasName = true;
    }
    line.unitCode = unitCodeOf(fixedText(bytes, base, 2));
    line.price = hundredths(fixedText(bytes, base + 8, 11));
    return line;
}

// ---- The run -------------------------------------------------------------------------------

RunFailed::RunFailed(const QString &reason, qint64 line, const Counts &counts,
                     const QString &fileName)
    : std::runtime_error(reason.toStdString()), reason(reason), line(line), counts(counts),
      fileName(fileName)
{ }

QString RunFailed::Message() const
{
    QString text = reason;
    if (line > 0 && !fileName.isEmpty())
        text += QStringLiteral("\r\nﾌｧｲﾙ %1 の %2 行目で更新を中止しました。")
                    .arg(fileName)
                    .arg(line);
    else if (line > 0)
        text += QStringLiteral("\r\n%1 行目で更新を中止しました。").arg(line);
    else
        text += QStringLiteral("\r\n更新を中止しました。");
    return text + QStringLiteral("\r\n品名ﾏｽﾀは変更されていません。");
}

QString LogFileName()
{
    return QStringLiteral("建設物価未処理データ.txt");
}

// Finds a free item code by the first six characters of the book's code. The rows are tried in
// order, and a matching row whose classes are missing or full lets a later one have its turn.
// Returns 0 when none gives a code.
int NewItemCode(const QString &code, const QList<ConversionRow> &rows,
                const std::function<bool(int)> &classExists,
                const std::function<int(int)> &firstFree,
                const std::function<void(const QString &)> &message)
{
    bool ok = false;
    const int key = code.left(6).toInt(&ok);
    if (!ok)
        throw LineError(QStringLiteral("建設物価コード '%1' は分類を表していません。").arg(code));
    for (const ConversionRow &row : rows) {
        if (row.start.trimmed().isEmpty() || row.end.trimmed().isEmpty())
            continue;
        // Bounds are inclusive and compared as numbers, so leading zeros do not matter: 0102030001
        // gives the key 10203, which lies within a row from 010200 to 010299.
        if (key < cellNumber(row.start) || key > cellNumber(row.end))
            continue;
        const std::optional<std::pair<int, int>> classes
            = classRange(row.firstClass, row.lastClass, message);
        if (!classes)
            continue;
        const auto [first, last] = *classes;
        // Limits the classes to those an item may have: a row from 0 to 95 is searched from 1 to
        // 90. With classes 12 to 14 and 12 full, the code comes from 13 if that class exists.
        for (int cls = std::max(first, 1); cls <= std::min(last, LastItemClass); ++cls) {
            if (!classExists(cls))
                continue;
            if (const int free = firstFree(cls); free > 0)
                return free;
        }
    }
    return 0;
}

// Updates items from a book with a heading line. The input is read and checked before the log and
// work.dat are made, so a file that cannot be used leaves no side files. Failures come out as
// RunFailed with the counts reached.
Counts Run(const QString &fileName, const RunOptions &options, Table &items, Table &classes,
           Table &units)
{
    Counts counts;
    const QByteArray bytes = readInput<RunFailed>(fileName, counts);
    const auto log = createLog<RunFailed>(options.workFolder + LogFileName(), counts);
    WorkFile work(options.workFolder + QStringLiteral("work.dat"));
    createFile<RunFailed>(work.file, QIODevice::ReadWrite, counts);
    const Progress progress = [&options, &counts](qint64 position, qint64 maximum) {
        // Position and maximum are both passed on in units of 128 bytes, so their ratio holds:
        // 12800 of 25600 bytes is reported as 100 of 200.
        if (options.progress)
            options.progress(position / 128, maximum / 128, counts);
    };

    qint64 lineNo = 0;
    failingAt<RunFailed>(items, fileName, lineNo, counts, [&] {
        appendLine(*log,
                   cp932::fromUnicode(QStringLiteral("更新開始　")
                                      + fmt::formatDateTime(u"ddddd tt", options.started)));
        const QList<QByteArray> fileLines = exchange::TextLines(bytes);
        // An empty file has no first line to take a layout from. Nothing is written to the tables,
        // so no commit will give the log its name, and it is published here directly.
        if (fileLines.isEmpty()) {
            log->publish();
            return;
        }
        const Layout layout = LayoutOf(fileLines.front(), options.kind);
        const bool longLayout = layout == Layout::CsvLong || layout == Layout::Fixed74;

        // The first item in item-number order for every external code.
        QHash<QString, int> byCode;
        {
            // A second table on the same data walks the items by the other index, so the caller's
            // table keeps the order that its FindKey by item code relies on. The block closes it
            // before the transaction begins.
            Table byNumber(items.DatabaseName(), items.TableName(), QStringLiteral("ix2"));
            byNumber.SetSessionName(items.SessionName());
            byNumber.Open();
            for (byNumber.First(); !byNumber.Eof(); byNumber.Next()) {
                const Field &code = byNumber.FieldByName("fExpCD1");
                if (!code.IsNull() && !byCode.contains(code.AsString()))
                    byCode.insert(code.AsString(), byNumber.FieldByName("fCD").AsInteger());
            }
        }
        Field &itemCode = items.FieldByName("fCD");
        Field &itemName = items.FieldByName("fMei");
        Field &itemPrice = items.FieldByName("fTanka");
        exchange::ImportWarning warning;
        // Remembers for each class how far the search for a free number has come, so a large class
        // is not searched from 1 again for every new item.
        std::unordered_map<int, int> nextNumber;
        const auto classExists = [&classes](int cls) { return classes.FindKey({cls}); };
        const auto firstFree = [&items, &nextNumber](int cls) {
            int &n = nextNumber.try_emplace(cls, 1).first->second;
            // The number returned is not stepped past at once; the next call finds it taken by the
            // item just added. With 12001 and 12002 in use the first call gives 12003 and the next
            // 12004. Past 999 the class is full and gives 0.
            while (n <= 999 && items.FindKey({cls * 1000 + n}))
                ++n;
            return n <= 999 ? cls * 1000 + n : 0;
        };
        Line line;
        BookLines book;
        book.findItem = [&](const QByteArray &raw) {
            line = ReadLine(raw, layout, options.join);
            const auto found = byCode.constFind(line.code);
            // The lookup by code also places the items table on the record to be edited. If the
            // item is no longer found the line is spooled like one with an unknown code.
            return found != byCode.cend() && items.FindKey({*found});
        };
        book.storeUpdate = [&] {
            itemPrice.SetAsFloat(line.price.toDouble());
            // The names in the master are replaced only if the user asked for it and the layout
            // has them; otherwise an update would empty them.
            if (options.updateNames && longLayout)
                putText(itemName, line.name, itemCode.AsInteger(), warning);
        };
        book.newCode = [&](const QByteArray &raw) {
            line = ReadLine(raw, layout, options.join);
            return NewItemCode(line.code, options.rows, classExists, firstFree, options.message);
        };
        book.storeNew = [&](int code) {
            if (longLayout)
                putText(itemName, line.name, code, warning);
            putText(items.FieldByName("fExpCD1"), line.code, code, warning);
            itemPrice.SetAsFloat(line.price.toDouble());
            // A unit code that the units table does not have leaves the new item without a unit,
            // and the line is still added.
            if (units.FindKey({line.unitCode}))
                putText(items.FieldByName("fTani"), units.FieldByName("fTan").AsString(), code,
                        warning);
        };

        // Both passes lie in one transaction, so a failure in the add pass also takes back the
        // updates already posted.
        Transaction transaction(items);
        // Starts at index 1: the first line served to tell the layout and is not read as data.
        updatePass(fileLines, 1, bytes.size(), book, items, work.file, counts, lineNo, progress);
        addPass(work.file, book, items, *log, counts, lineNo, progress);
        hin::CommitWithLogs(transaction, {log.get()}, items.Folder());
        // Set once the commit has gone through, so a failed run reports its reason without a list
        // of values it did not keep.
        counts.warning = warning.text();
    });
    return counts;
}

// ---- The estimating-data book -----------------------------------------------------------------

namespace {

// The widths of an item's name and unit, as their fields declare them.
int itemNameBytes()
{
    return FieldRuleOf(fieldrule::Items, "fMei").width;
}
int unitBytes()
{
    return FieldRuleOf(fieldrule::Items, "fTani").width;
}

// Full-width katakana and symbols with their half-width forms.
const QHash<QChar, QString> &halfWidthForms()
{
    // Built at the first call and kept from then on. The key is the first UTF-16 unit of the left
    // text, so a new entry must have a single unit there; the right text may have two, as a voiced
    // kana becomes a letter and its mark.
    static const QHash<QChar, QString> forms = [] {
        const char16_t *pairs[][2] = {
            {u"ア", u"ｱ"},  {u"ィ", u"ｨ"},  {u"イ", u"ｲ"},  {u"ゥ", u"ｩ"},  {u"ウ", u"ｳ"},
            {u"ェ", u"ｪ"},  {u"エ", u"ｴ"},  {u"ォ", u"ｫ"},  {u"オ", u"ｵ"},  {u"カ", u"ｶ"},
            {u"ガ", u"ｶﾞ"}, {u"キ", u"ｷ"},  {u"ギ", u"ｷﾞ"}, {u"ク", u"ｸ"},  {u"グ", u"ｸﾞ"},
            {u"ケ", u"ｹ"},  {u"ゲ", u"ｹﾞ"}, {u"コ", u"ｺ"},  {u"ゴ", u"ｺﾞ"}, {u"サ", u"ｻ"},
            {u"ザ", u"ｻﾞ"}, {u"シ", u"ｼ"},  {u"ジ", u"ｼﾞ"}, {u"ス", u"ｽ"},  {u"ズ", u"ｽﾞ"},
            {u"セ", u"ｾ"},  {u"ゼ", u"ｾﾞ"}, {u"ソ", u"ｿ"},  {u"ゾ", u"ｿﾞ"}, {u"タ", u"ﾀ"},
            {u"ダ", u"ﾀﾞ"}, {u"チ", u"ﾁ"},  {u"ヂ", u"ﾁﾞ"}, {u"ッ", u"ｯ"},  {u"ツ", u"ﾂ"},
            {u"ヅ", u"ﾂﾞ"}, {u"テ", u"ﾃ"},  {u"デ", u"ﾃﾞ"}, {u"ト", u"ﾄ"},  {u"ド", u"ﾄﾞ"},
            {u"ナ", u"ﾅ"},  {u"ニ", u"ﾆ"},  {u"ヌ", u"ﾇ"},  {u"ネ", u"ﾈ"},  {u"ノ", u"ﾉ"},
            {u"ハ", u"ﾊ"},  {u"バ", u"ﾊﾞ"}, {u"パ", u"ﾊﾟ"}, {u"ヒ", u"ﾋ"},  {u"ビ", u"ﾋﾞ"},
            {u"ピ", u"ﾋﾟ"}, {u"フ", u"ﾌ"},  {u"ブ", u"ﾌﾞ"}, {u"プ", u"ﾌﾟ"}, {u"ヘ", u"ﾍ"},
            {u"ベ", u"ﾍﾞ"}, {u"ペ", u"ﾍﾟ"}, {u"ホ", u"ﾎ"},  {u"ボ", u"ﾎﾞ"}, {u"ポ", u"ﾎﾟ"},
            {u"マ", u"ﾏ"},  {u"ミ", u"ﾐ"},  {u"ム", u"ﾑ"},  {u"メ", u"ﾒ"},  {u"モ", u"ﾓ"},
            {u"ャ", u"ｬ"},  {u"ヤ", u"ﾔ"},  {u"ュ", u"ｭ"},  {u"ユ", u"ﾕ"},  {u"ョ", u"ｮ"},
            {u"ヨ", u"ﾖ"},  {u"ラ", u"ﾗ"},  {u"リ", u"ﾘ"},  {u"ル", u"ﾙ"},  {u"レ", u"ﾚ"},
            {u"ロ", u"ﾛ"},  {u"ワ", u"ﾜ"},  {u"ヲ", u"ｦ"},  {u"ン", u"ﾝ"},  {u"ヴ", u"ｳﾞ"},
            {u"ー", u"ｰ"},  {u"。", u"｡"},  {u"「", u"｢"},  {u"」", u"｣"},  {u"、", u"､"},
            {u"・", u"･"},  {u"゛", u"ﾞ"},  {u"゜", u"ﾟ"},  {u"　", u" "},
        };
        QHash<QChar, QString> map;
        for (const auto &pair : pairs)
            map.insert(QChar(pair[0][0]), QString::fromUtf16(pair[1]));
        return map;
    }();
    return forms;
}

// Keys are compared as Shift-JIS bytes and not as numbers, since they may hold letters: digits
// sort before capitals, and a key sorts before a longer one that begins with it.
QByteArray keyBytes(const QString &text)
{
    return cp932::fromUnicode(text);
}

int wholeCell(const QString &text)
{
    return cellNumber(text);
}

} // namespace

// Differs from the other table's row by a ninth cell, the last code given out. KeyRow::fromCells
// reads by these positions.
QStringList KeyRow::cells() const
{
    return {QString(), shownKeys,  QStringLiteral("→"), shownClasses, start,
            end,       firstClass, lastClass,           lastCode};
}

KeyRow KeyRow::fromCells(const QStringList &cells)
{
    const auto cell = [&cells](int i) { return i < cells.size() ? cells[i] : QString(); };
    return {cell(1), cell(3), cell(4), cell(5), cell(6), cell(7), cell(8)};
}

// Fills with zeros on the left up to four characters, so that keys compare position by position:
// "12" gives "0012", and empty text "0000". Longer text is kept whole.
QString PadClass2(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.size() >= 4 ? trimmed : QString(4 - trimmed.size(), u'0') + trimmed;
}

// A key is four characters of class and five of table, the table part filled with zeros on the
// right. Class 101 with table a1 gives 0101A1000, shown as 0101-A1000. The end is filled in the
// same way, so an end of A1 reaches A1000 and not A1001. The cut at the fourth character relies on
// a class of at most four.
KeyRow MakeKeyRow(const QString &class2Start, const QString &tableStart, const QString &class2End,
                  const QString &tableEnd, const QString &firstClass, const QString &lastClass)
{
    const QString start
        = (PadClass2(class2Start) + tableStart.toUpper() + QStringLiteral("00000")).left(9);
    const QString end
        = (PadClass2(class2End) + tableEnd.toUpper() + QStringLiteral("00000")).left(9);
    return {PadClass2(class2Start) + u'-' + start.mid(4, 5) + QStringLiteral(" ～ ")
                + PadClass2(class2End) + u'-' + end.mid(4, 5),
            firstClass + QStringLiteral(" ～ ") + lastClass,
            start,
            end,
            firstClass,
            lastClass,
            QString()};
}

QStringList KeySettingsLines(const KeySettings &settings)
{
    return QStringList {settingsHead(settings.convert, settings.updateNames, settings.join,
                                     settings.joinText)}
    + settingsRows(settings.rows);
}

KeySettings ReadKeySettings(const QStringList &lines)
{
    return readSettings<KeySettings, KeyRow>(
        lines, &KeySettings::convert, [](int convert) { return std::clamp(convert, 0, 2); },
        [](const QStringList &cells) {
            KeyRow row = KeyRow::fromCells(cells);
            // The last code given out belongs to an earlier use of the table. With it cleared, the
            // search starts again from the row's first class and steps over the codes in use.
            row.lastCode.clear();
            return row;
        });
}

// Full-width letters, digits and signs are shifted by arithmetic, the rest is looked up, and a
// character without a half-width form stays as it is. A voiced kana becomes two characters, yet in
// Shift-JIS it takes two bytes either way, so the text does not grow in bytes.
QString ToHalfWidth(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const QHash<QChar, QString> &forms = halfWidthForms();
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // U+FF01 to U+FF5E lie in the same order as ASCII 0x21 to 0x7E: U+FF21, the full-width A,
        // gives 0x41.
        if (u >= 0xFF01 && u <= 0xFF5E) {
            out += QChar(char16_t(u - 0xFF01 + 0x21));
            continue;
        }
        const auto form = forms.constFind(c);
        if (form != forms.cend())
            out += *form;
        else
            out += c;
    }
    return out;
}

// 0 converts in any case, 1 only a name wider in bytes than the item's field, and 2 leaves it
// alone. A converted name can still be too wide; cutting it is left to the store step.
QString ConvertName(const QString &name, int convert)
{
    if (convert == 0 || (convert == 1 && cp932::byteLength(name) > itemNameBytes()))
        return ToHalfWidth(name);
    return name;
}

QString KeyLogFileName()
{
    return QStringLiteral("積算資料未処理データ.txt");
}

QString OverlongLogFileName()
{
    return QStringLiteral("積算資料品名オーバーデータ.txt");
}

// The base class keeps just the common counts, so the full set, with the number of overlong names,
// is held here beside it.
KeyRunFailed::KeyRunFailed(const QString &reason, qint64 line, const KeyCounts &counts,
                           const QString &fileName)
    : RunFailed(reason, line, counts, fileName), keyCounts(counts)
{ }

// Finds a free item code for a nine-character key and notes it in the matching row, so rows is
// changed by the call. A row with no code left passes the key on to the next matching one; 0 means
// that none had a code.
int NewKeyItemCode(const QString &key, QList<KeyRow> &rows,
                   const std::function<bool(int)> &classExists,
                   const std::function<bool(int)> &codeTaken,
                   const std::function<void(const QString &)> &message)
{
    const QByteArray k = keyBytes(key);
    for (KeyRow &row : rows) {
        if (row.start.trimmed().isEmpty() || row.end.trimmed().isEmpty())
            continue;
        if (k < keyBytes(row.start) || keyBytes(row.end) < k)
            continue;
        const std::optional<std::pair<int, int>> classes
            = classRange(row.firstClass, row.lastClass, message);
        if (!classes)
            continue;
        const auto [first, last] = *classes;
        int cls = first;
        int number = 1;
        // Goes on after the code this row gave last: 12034 leads to class 12, number 35, and 12999
        // to class 13, number 1. Numbers below that point are not looked at again, even where one
        // is free.
        if (!row.lastCode.trimmed().isEmpty()) {
            const int lastCode = wholeCell(row.lastCode);
            cls = lastCode / 1000;
            number = lastCode % 1000 + 1;
            if (number > 999) {
                ++cls;
                number = 1;
            }
        }
        // The remembered number counts for the first class tried. The step to the next class sets
        // it back to 1, also when a missing class is passed over by continue.
        for (; cls <= std::min(last, LastItemClass); ++cls, number = 1) {
            if (cls < 1 || !classExists(cls))
                continue;
            for (; number <= 999; ++number) {
                const int code = cls * 1000 + number;
                if (!codeTaken(code)) {
                    row.lastCode = QString::number(code);
                    return code;
                }
            }
        }
    }
    return 0;
}

// Updates items from the estimating-data book, which is comma-separated and has its external codes
// in fExpCD2. It keeps a second log, for names wider than the item's field. The rows passed in the
// options are changed as codes are given out.
KeyCounts RunKeyBook(const QString &fileName, const KeyRunOptions &options, Table &items,
                     Table &classes)
{
    KeyCounts counts;
    const QByteArray bytes = readInput<KeyRunFailed>(fileName, counts);
    const auto log = createLog<KeyRunFailed>(options.workFolder + KeyLogFileName(), counts);
    const auto overlong
        = createLog<KeyRunFailed>(options.workFolder + OverlongLogFileName(), counts);
    WorkFile work(options.workFolder + QStringLiteral("work.dat"));
    createFile<KeyRunFailed>(work.file, QIODevice::ReadWrite, counts);
    const Progress progress = [&options, &counts](qint64 position, qint64 maximum) {
        if (options.progress)
            options.progress(position / 128, maximum / 128, counts);
    };
    QList<KeyRow> noRows;
    // Without a conversion table the list is empty, no code can be found, and lines naming no
    // known item all go to the log.
    QList<KeyRow> &rows = options.rows ? *options.rows : noRows;

    qint64 lineNo = 0;
    failingAt<KeyRunFailed>(items, fileName, lineNo, counts, [&] {
        appendLine(*overlong, cp932::fromUnicode(QStringLiteral("品名ｺｰﾄﾞ        読込データ")));
        appendLine(*log,
                   cp932::fromUnicode(QStringLiteral("更新開始　")
                                      + fmt::formatDateTime(u"ddddd tt", options.started)));
        const QList<QByteArray> fileLines = exchange::TextLines(bytes);
        const auto nameOf = [&options](const QStringList &items) {
            return ConvertName(items[3] + options.join + items[4], options.convert);
        };
        Field &itemName = items.FieldByName("fMei");
        Field &itemPrice = items.FieldByName("fTanka");
        exchange::ImportWarning warning;
        const auto storeName = [&](const QString &name, int code, const QByteArray &raw) {
            // A name longer than the item's is kept as far as it fits, logged and said.
            putText(itemName, name, code, warning);
            // The log line has the item code, a tab and the line as read, so the full name can
            // still be looked up after the field has taken a shortened one.
            if (cp932::byteLength(name) > itemNameBytes()) {
                appendLine(*overlong, QByteArray::number(code) + '\t' + raw);
                ++counts.overlong;
            }
        };
        // This book's prices are taken as they stand, unlike those of the other run, which are
        // divided by 100.
        const auto price = [](const QString &text) { return priceAnItemHolds(priceFigure(text)); };

        // The first item in code order for every external code of this book.
        QHash<QString, int> byCode;
        // The walk uses the caller's table and leaves it at its end; the passes then place it anew
        // by FindKey or append to it. An item without a code is left out, and for a repeated code
        // the first item met is kept.
        for (items.First(); !items.Eof(); items.Next()) {
            const Field &code = items.FieldByName("fExpCD2");
            if (!code.IsNull() && !byCode.contains(code.AsString()))
                byCode.insert(code.AsString(), items.FieldByName("fCD").AsInteger());
        }
        const auto classExists = [&classes](int cls) { return classes.FindKey({cls}); };
        const auto codeTaken = [&items](int code) { return items.FindKey({code}); };
        QByteArray raw;
        QStringList fields;
        // Fills raw and fields, which the store callbacks read afterwards. The least number of
        // items guards the indexes used: 7 for an update, which reads up to item 6, and 19 for a
        // new item, whose key is items 17 and 18.
        const auto readFields = [&](const QByteArray &line, qsizetype least) {
            raw = line;
            fields = commatext::split(cp932::toUnicode(line));
            if (fields.size() < least)
                throw LineError(QStringLiteral("項目が足りません（%1 項目）。").arg(fields.size()));
        };
        int updating = 0;
        BookLines book;
        book.findItem = [&](const QByteArray &line) {
            readFields(line, 7);
            const auto found = byCode.constFind(fields[2]);
            if (found == byCode.cend() || !items.FindKey({*found}))
                return false;
            // Kept for storeUpdate, which needs the item's code to name the place in the warning
            // and in the log of overlong names.
            updating = *found;
            return true;
        };
        book.storeUpdate = [&] {
            itemPrice.SetAsFloat(price(fields[6]).toDouble());
            if (options.updateNames)
                storeName(nameOf(fields), updating, raw);
        };
        book.newCode = [&](const QByteArray &line) {
            readFields(line, 19);
            return NewKeyItemCode(fields[17] + fields[18], rows, classExists, codeTaken,
                                  options.message);
        };
        book.storeNew = [&](int code) {
            storeName(nameOf(fields), code, raw);
            putText(items.FieldByName("fExpCD2"), fields[2], code, warning);
            itemPrice.SetAsFloat(price(fields[6]).toDouble());
            // The unit is made half-width only if it is wider than its field; one that fits is
            // stored as the book writes it.
            const QString unit
                = cp932::byteLength(fields[5]) > unitBytes() ? ToHalfWidth(fields[5]) : fields[5];
            putText(items.FieldByName("fTani"), unit, code, warning);
            putText(items.FieldByName("fTiiki"), fields[9], code, warning);
        };

        Transaction transaction(items);
        // Starts at index 0, as this book has no heading line and its first line is already data.
        updatePass(fileLines, 0, bytes.size(), book, items, work.file, counts, lineNo, progress);
        addPass(work.file, book, items, *log, counts, lineNo, progress);
        // Both logs take their names with the commit, so they belong to the same run as the items
        // in the master.
        hin::CommitWithLogs(transaction, {log.get(), overlong.get()}, items.Folder());
        counts.warning = warning.text();
    });
    return counts;
}

} // namespace pricebook
