/*
 * Turns a summary grid and the cover row of its estimate into export bytes or a workbook, once as
 * a material summary and once as a purchase order. Item numbers held as text in each chosen item
 * are looked up in constant tables that give the grid column or cover field to read. The builders
 * find the cover row first, write the cover items, then walk the grid rows in the chosen item
 * order. The two write functions pick the builder by the request's kind and put the finished
 * result into the named file.
 */
#include "exchange/SummaryExport.h"

#include "core/ZMTbl.h"
#include "exchange/EstimateText.h"
#include "exchange/ExportChoices.h"
#include "platform/db/Table.h"
#include "platform/sheet/Workbook.h"
#include "platform/sys/FileWrite.h"
#include "platform/text/NumberFormat.h"

#include <stdexcept>

namespace {

// ---- The tables -------------------------------------------------------------------------------

// The cover row of the estimate in the data module's cover table.
class CoverRow : public OpenedTable {
public:
    // Leaves the table standing on the estimate's row, or throws, so code that holds a CoverRow
    // can read fields without testing for a hit. Exports construct it before they produce output,
    // which means an unknown key ends the export early.
    CoverRow(TFrmDbm &dbm, const QString &key) : OpenedTable(dbm.TblKen)
    {
        if (!(*this)->FindKey({key}))
            throw std::runtime_error("ファイルの出力に失敗しました。");
    }
};

// Judges by the first item alone: a list that starts with an unlabelled item counts as no cover,
// whatever follows it.
bool coverChosen(const QList<ExportItem> &items)
{
    return !items.isEmpty() && !items.first().label.isEmpty();
}

// ---- Numbers -----------------------------------------------------------------------------------

// A number text of the grid as value × 10000: separators go; an empty text and a text with any
// character but digits, "-" and "." are 0; a text of those characters that is no number is
// refused with the system's message.
Fixed textToCurrency(const QString &text)
{
    // "1,234.5" becomes "1234.5" and then a raw value of 12345000. "12%" or a text with a space in
    // it stops the loop below and gives zero.
    QString t = text.isEmpty() ? QStringLiteral("0") : text;
    t.remove(u',');
    for (QChar c : std::as_const(t)) {
        if (!(c >= u'0' && c <= u'9') && c != u'-' && c != u'.')
            return Fixed();
    }
    // The character test lets through texts such as "1-2" or "1.2.3", so this conversion is where
    // they are refused.
    return Fixed::fromDouble(fmt::strToFloat(t));
}

QString plainNumber(Fixed value)
{
    return value.toString();
}

// The raw value carries four decimals, hence the scale of 4: raw 12340000 is 1234 and gives
// "1,234". The "0" in the pattern makes a zero amount show as a digit.
QString webWhole(Fixed value)
{
    return fmt::formatScaled(u",0", value.raw(), 4);
}

// Same scale as webWhole, but the pattern has no compulsory digit, so a zero amount leaves the
// cell blank.
QString sheetWhole(Fixed value)
{
    return fmt::formatScaledBlankZero(u",#", value.raw(), 4);
}

// Leaves the body open; the caller has to append the closing tags. The charset named here must
// agree with the bytes ExportTextLines makes, so change both together.
QString webHead(const QString &title)
{
    return QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" "
                          "content=\"text/html; charset=Shift_JIS\"><title>")
        + title.toHtmlEscaped() + QStringLiteral("</title></head><body>");
}

// Each use needs its own closing tag from the caller; both web pages open two tables this way.
const QString TableStart = QStringLiteral("<table border=\"1\" width=\"100%\">");

// ---- The summary table ----------------------------------------------------------------------

struct SummaryLine {
    // UTF-8 text, so it has to be read with fromUtf8.
    const char *label;
    // The number that an ExportItem carries as text in its field, and by which a chosen item is
    // found again.
    int item;
    // Index into a row of the grid, from 0.
    int column;
};

// The order of the entries is the order in which SummaryLineItems offers them. A chosen item "30",
// for example, leads to column 6, the 金額 of the row. Column 19, the kind code, has no entry here
// and is read by the purchase order alone.
constexpr SummaryLine SummaryLines[] = {
    {"品ｺｰﾄﾞ", 68, 0},      {"品名", 26, 1},     {"見積数量", 27, 2},   {"原価数量", 45, 3},
    {"単位", 28, 4},        {"単価", 29, 5},     {"金額", 30, 6},       {"原価", 46, 7},
    {"原価金額", 47, 8},    {"粗利益", 48, 9},   {"利益率", 49, 10},    {"工数", 50, 11},
    {"ﾏｽﾀ単価", 51, 12},    {"ﾏｽﾀ原価", 52, 13}, {"品番", 25, 14},      {"外部ｺｰﾄﾞ1", 177, 15},
    {"外部ｺｰﾄﾞ2", 301, 16}, {"定価", 325, 17},   {"定価金額", 326, 18},
};

// Columns whose cells must not go through textToCurrency, which would turn a name into 0. A new
// text column in SummaryLines has to be added here too, otherwise it is treated as a number.
bool textColumn(int column)
{
    return column == 0 || column == 1 || column == 4 || column == 14 || column == 15
        || column == 16;
}

// Differs from textColumn in column 0: the item code is text but stands on the right. An unknown
// column, -1, also goes to the right.
bool leftColumn(int column)
{
    return column == 1 || column == 4 || column == 14 || column == 15 || column == 16;
}

// Selects how summaryCoverValue formats amounts: plain for text, whole with separators for the web
// page, whole with blank zeros for the workbook.
enum class Writer { Text, Web, Book };

QString summaryCoverValue(Table &cover, const QString &field, const SummaryExportRequest &request,
                          const ExportCoverAmounts &amounts, Writer writer)
{
    // The three formatters share one signature, so the choice is a plain function pointer that can
    // be handed on to ExportCoverValue.
    const auto amountText = writer == Writer::Text ? plainNumber
        : writer == Writer::Web                    ? webWhole
                                                   : sheetWhole;
    // For these two fields the number is taken straight from the cover row and formatted here,
    // bypassing ExportCoverValue: fTeiKin for the web page and the workbook, fRoumu1 for the
    // workbook only. BuildSummaryWorkbook stores both as numbers.
    if (field == u"fTeiKin" && writer != Writer::Text)
        return amountText(ExportNumberOf(cover, field));
    if (field == u"fRoumu1" && writer == Writer::Book)
        return amountText(ExportNumberOf(cover, field));
    return ExportCoverValue(cover, field, request.windowTexts, amounts, amountText);
}

// Gives an empty text for an unknown item (-1) and also for a row shorter than the column asked
// for, since value() does not fail outside the list.
QString cellOf(const QStringList &row, int column)
{
    return column >= 0 ? row.value(column) : QString();
}

// 64 stands in both for an unknown item and for a column the grid gave no width.
int widthOf(const SummaryGrid &grid, int column)
{
    return column >= 0 ? grid.columnWidths.value(column, 64) : 64;
}

// Items with an empty field are dropped, but an item whose number is unknown stays as -1. It then
// yields an empty cell, which keeps the later values in their places.
QList<int> chosenColumns(const QList<ExportItem> &items)
{
    QList<int> columns;
    for (const ExportItem &item : items) {
        if (!item.field.isEmpty())
            columns.append(SummaryColumnOf(item.field));
    }
    return columns;
}

// Uses the same test as chosenColumns. Headings and cells are both built from this list, so
// position i means the same item in each.
QList<ExportItem> chosenItems(const QList<ExportItem> &items)
{
    QList<ExportItem> chosen;
    for (const ExportItem &item : items) {
        if (!item.field.isEmpty())
            chosen.append(item);
    }
    return chosen;
}

// ---- The purchase order -----------------------------------------------------------------------

struct OrderLine {
    // Offered to the user through OrderLineItems.
    const char *label;
    int item;
    // Zero and above index the grid row; lineValue must deal with the negative values before it
    // reads a cell.
    int column; // -1: the running number; -2: the kind's name
    // Alignment and width serve the web page; the text export ignores them.
    bool left;
    int width;
    // True when the CSV gets the cell through OrderNumberText instead of as the grid shows it.
    bool csvNumber;
};

// 利益率 and 工数 are not marked as CSV numbers and so keep the grid's text. Two entries draw on column
// 19: 品種ｺｰﾄﾞ writes the code itself and 品種名 the name looked up from it. The list price columns 17
// and 18 cannot be chosen for an order.
constexpr OrderLine OrderLines[] = {
    {"行番号", 24, -1, false, 30, false},     {"品種ｺｰﾄﾞ", 67, 19, false, 30, false},
    {"品種名", 128, -2, true, 80, false},     {"品ｺｰﾄﾞ", 68, 0, false, 50, false},
    {"品番", 25, 14, true, 120, false},       {"品名", 26, 1, true, 300, false},
    {"見積数量", 27, 2, false, 60, true},     {"原価数量", 45, 3, false, 60, true},
    {"単位", 28, 4, true, 30, false},         {"単価", 29, 5, false, 80, true},
    {"原価", 46, 7, false, 80, true},         {"金額", 30, 6, false, 80, true},
    {"原価金額", 47, 8, false, 80, true},     {"粗利益", 48, 9, false, 80, true},
    {"利益率", 49, 10, false, 80, false},     {"工数", 50, 11, false, 80, false},
    {"ﾏｽﾀ単価", 51, 12, false, 80, true},     {"ﾏｽﾀ原価", 52, 13, false, 80, true},
    {"外部ｺｰﾄﾞ1", 177, 15, true, 120, false}, {"外部ｺｰﾄﾞ2", 301, 16, true, 120, false},
};

// Null for a field that is no number or is not in the table, so callers must test it. Otherwise
// the pointer goes into the constant table and stays valid for the whole run.
const OrderLine *orderLineOf(const QString &field)
{
    const std::optional<int> item = fmt::toInt(field.trimmed());
    if (!item)
        return nullptr;
    for (const OrderLine &line : OrderLines) {
        if (line.item == *item)
            return &line;
    }
    return nullptr;
}

// Where a cover item of the purchase order comes from: 'S' the own company's field, 'K' the
// cover's, 'D' the submission date, 'A' and 'C' the summary's total amount and cost amount.
struct OrderCover {
    const char *label;
    int item;
    char source;
    // Null for the sources 'D', 'A' and 'C', which read no table; coverValue may use it only under
    // 'S' and 'K'.
    const char *field;
};

// 0 is a real item number here (印刷表題), so a failed conversion has to be told apart by the empty
// optional and not by a zero.
constexpr OrderCover OrderCovers[] = {
    {"自社名１", 145, 'S', "fMei1"},
    {"自社名２", 146, 'S', "fMei2"},
    {"自社名３", 147, 'S', "fMei3"},
    {"自社住所１", 148, 'S', "fAdd1"},
    {"自社住所２", 149, 'S', "fAdd2"},
    {"自社郵便番号", 151, 'S', "fYubin"},
    {"自社電話１", 152, 'S', "fTel1"},
    {"自社電話２", 153, 'S', "fTel2"},
    {"自社ﾒｰﾙｱﾄﾞﾚｽ", 320, 'S', "fMail"},
    {"自社URL", 321, 'S', "fURL"},
    {"印刷表題", 0, 'K', "fHyodai"},
    {"見積No.", 1, 'K', "fMisNo2"},
    {"提出先ｸﾞﾙｰﾌﾟNo.", 322, 'K', "fGrpCD"},
    {"提出先ｸﾞﾙｰﾌﾟ名", 319, 'K', "fGrpMei"},
    {"提出先No.", 100, 'K', "fTeiCD"},
    {"提出日付", 3, 'D', nullptr},
    {"提出先上", 4, 'K', "fTei1"},
    {"提出先下", 5, 'K', "fTei2"},
    {"敬称", 6, 'K', "fKeisyo"},
    {"単価率", 43, 'K', "fTRitsu"},
    {"担当者No.", 66, 'K', "fTanCD"},
    {"担当者", 10, 'K', "fTMei"},
    {"見積金額", 14, 'A', nullptr},
    {"見積原価", 44, 'C', nullptr},
    {"工事名", 15, 'K', "fKMei"},
    {"工事場所", 16, 'K', "fKBasyo"},
    {"有効期限", 17, 'K', "fKigen"},
    {"備考", 18, 'K', "fBikou"},
    {"条件名1", 19, 'K', "fJyo1"},
    {"条件名2", 20, 'K', "fJyo2"},
    {"条件名3", 21, 'K', "fJyo3"},
    {"条件名4", 22, 'K', "fJyo4"},
    {"条件名5", 182, 'K', "fJyo5"},
    {"条件名6", 183, 'K', "fJyo6"},
    {"メモ", 23, 'K', "fMemo"},
};

// Reads the row the table stands on at the moment; a null field becomes an empty text.
QString fieldText(Table &table, const char *field)
{
    const Field &f = table.FieldByName(field);
    return f.IsNull() ? QString() : f.AsString();
}

// The tables a purchase order reads: the cover, the own company named by it and the item kinds.
class OrderSources {
public:
    // The cover has to be on its row first, because its fSyaCD names the own company to look for.
    // If the estimate is not found, CoverRow throws before the other two tables are opened.
    OrderSources(TFrmDbm &dbm, const OrderExportRequest &request)
        : request_(request), cover_(dbm, request.key), company_(dbm.TblSya), kinds_(dbm.TblHsy)
    {
        const QString code = cover_->FieldByName("fSyaCD").AsString().trimmed();
        const std::optional<int> number = fmt::toInt(code);
        // Stays false when fSyaCD is no number or names no company. The 'S' items are then written
        // empty instead of being read from whatever row the table stands on.
        hasCompany_ = number && company_->FindKey({*number});
    }

    // The reference is good only as long as this object lives.
    Table &cover() { return *cover_; }

    // Finds the item by number and reads it from the source its entry names; an unknown or
    // non-numeric item gives an empty text. Only the two totals depend on csv.
    QString coverValue(const ExportItem &item, bool csv)
    {
        const std::optional<int> number = fmt::toInt(item.field.trimmed());
        if (!number)
            return {};
        for (const OrderCover &c : OrderCovers) {
            if (c.item != *number)
                continue;
            switch (c.source) {
            case 'S':
                return hasCompany_ ? fieldText(*company_, c.field) : QString();
            case 'K':
                return fieldText(*cover_, c.field);
            case 'D':
                return request_.submissionDate;
            default: {
                // The last grid row is taken as the total row: column 6 is its amount for 'A',
                // column 8 its cost amount for 'C'. With no rows the total is empty, which the CSV
                // turns into the text of zero through OrderNumberText.
                const QString total = request_.grid.rows.empty()
                    ? QString()
                    : request_.grid.rows.back().value(c.source == 'A' ? 6 : 8);
                return csv ? OrderNumberText(total) : total;
            }
            }
        }
        return {};
    }

    // The name of a kind code (column 19); empty when the table has none.
    QString kindName(const QString &code)
    {
        // Each call moves the kinds table, so fMei is read only after a hit; after a miss it would
        // not belong to this code.
        const int number = fmt::strToInt(code.trimmed());
        return kinds_->FindKey({number}) ? kinds_->FieldByName("fMei").AsString() : QString();
    }

    // The number is the caller's count of rows written so far, used only by the running-number
    // column. The two negative columns are settled before the row is indexed.
    QString lineValue(const OrderLine &line, const QStringList &row, int number, bool csv)
    {
        if (line.column == -1)
            return QString::number(number);
        if (line.column == -2)
            return kindName(row.value(19));
        const QString text = row.value(line.column);
        return csv && line.csvNumber ? OrderNumberText(text) : text;
    }

private:
    // Held by reference, so the request must outlive this object.
    const OrderExportRequest &request_;
    // Members are built in the order declared here, and the constructor body relies on the cover
    // being found by then.
    CoverRow cover_;
    OpenedTable company_;
    OpenedTable kinds_;
    bool hasCompany_ = false;
};

} // namespace

// ---- The summary table ----------------------------------------------------------------------

const QList<ExportItem> &SummaryLineItems()
{
    // Built on the first call and kept, so the returned reference stays valid. The item number is
    // stored as decimal text, which SummaryColumnOf converts back.
    static const QList<ExportItem> items = [] {
        QList<ExportItem> list;
        for (const SummaryLine &line : SummaryLines)
            list.append({QString::fromUtf8(line.label), QString::number(line.item)});
        return list;
    }();
    return items;
}

const QList<ExportItem> &SummaryCoverItems()
{
    static const QList<ExportItem> items = [] {
        // These cover fields are taken out of the general list and so are not offered for the
        // summary.
        static const char *const leftOut[] = {"fTanKu", "fGenka", "fZei", "fZenSei", "fNyukin"};
        QList<ExportItem> list;
        for (const ExportItem &item : ExportCoverItems()) {
            bool kept = true;
            for (const char *field : leftOut)
                kept = kept && item.field != QLatin1String(field);
            if (kept)
                list.append(item);
        }
        return list;
    }();
    return items;
}

// Returns -1 for a text that is no number as well as for a number outside the table; cellOf,
// widthOf and the column tests all accept that value.
int SummaryColumnOf(const QString &item)
{
    const std::optional<int> number = fmt::toInt(item.trimmed());
    if (!number)
        return -1;
    for (const SummaryLine &line : SummaryLines) {
        if (line.item == *number)
            return line.column;
    }
    return -1;
}

// Writes each cover item as a line of its own, then one line for each grid row with the values in
// the chosen order. No headings are written.
QByteArray SummaryTextBytes(TFrmDbm &dbm, const SummaryExportRequest &request)
{
    // Kind 0 is tab-separated; WriteSummaryExport sends the web page and the workbook elsewhere,
    // which leaves 1 for CSV.
    const bool csv = request.kind != 0;
    const QChar separator = csv ? u',' : u'\t';
    // Looked up even when no cover is asked for, so a missing estimate fails the export in either
    // case.
    CoverRow cover(dbm, request.key);
    QStringList out;
    if (request.coverOption && coverChosen(request.coverItems)) {
        const ExportCoverAmounts amounts = ExportAmountsOf(*cover);
        for (const ExportItem &item : chosenItems(request.coverItems))
            out.append(ExportTextValue(
                summaryCoverValue(*cover, item.field, request, amounts, Writer::Text), csv));
    }
    const QList<int> columns = chosenColumns(request.lineItems);
    for (const QStringList &row : request.grid.rows) {
        QStringList values;
        for (const int column : columns) {
            QString value = cellOf(row, column);
            // An empty cell stays empty instead of becoming 0, and "1,200" is parsed to 1200
            // before it is written. Unlike in the purchase order, this happens in the
            // tab-separated form as well.
            if (column >= 0 && !textColumn(column) && !value.isEmpty())
                value = plainNumber(textToCurrency(value));
            values.append(ExportTextValue(value, csv));
        }
        out.append(values.join(separator));
    }
    return ExportTextLines(out);
}

QByteArray SummaryWebPageBytes(TFrmDbm &dbm, const SummaryExportRequest &request)
{
    CoverRow cover(dbm, request.key);
    QStringList out;
    // The page title comes from the cover row, whether or not cover items were chosen.
    out.append(webHead(cover->FieldByName("fKMei").AsString()));
    // The first table is opened and closed in every case; without cover items it is simply empty.
    out.append(TableStart);
    if (request.coverOption && coverChosen(request.coverItems)) {
        const ExportCoverAmounts amounts = ExportAmountsOf(*cover);
        for (const ExportItem &item : chosenItems(request.coverItems))
            out.append(QStringLiteral("<tr><th>") + item.label.toHtmlEscaped()
                       + QStringLiteral("</th><td>")
                       + summaryCoverValue(*cover, item.field, request, amounts, Writer::Web)
                             .toHtmlEscaped()
                       + QStringLiteral("</td></tr>"));
    }
    out.append(QStringLiteral("</table><br>"));
    out.append((request.levelNumber + u' ' + request.levelName).toHtmlEscaped()
               + QStringLiteral("<br>"));
    out.append(TableStart);
    const QList<ExportItem> items = chosenItems(request.lineItems);
    QString heading = QStringLiteral("<tr>");
    for (const ExportItem &item : items)
        heading += QStringLiteral("<th width=%1>")
                       .arg(widthOf(request.grid, SummaryColumnOf(item.field)))
            + item.label.toHtmlEscaped() + QStringLiteral("</th>");
    out.append(heading + QStringLiteral("</tr>"));
    for (const QStringList &row : request.grid.rows) {
        QString line = QStringLiteral("<tr>");
        for (const ExportItem &item : items) {
            const int column = SummaryColumnOf(item.field);
            const QString value = cellOf(row, column);
            // An empty cell gets a single space as its content. The value is added after both
            // arg() calls for the same reason as in the heading.
            line += QStringLiteral("<td ALIGN=%1 width=%2>")
                        .arg(leftColumn(column) ? QStringLiteral("left") : QStringLiteral("right"))
                        .arg(widthOf(request.grid, column))
                + (value.isEmpty() ? QStringLiteral(" ") : value.toHtmlEscaped())
                + QStringLiteral("</td>");
        }
        out.append(line + QStringLiteral("</tr>"));
    }
    out.append(QStringLiteral("</table><br>"));
    out.append(QStringLiteral("</body></html>"));
    return ExportTextLines(out);
}

// Expects a book that already has its first sheet. With the cover option that sheet takes the
// cover and a second one the lines; without it the lines go on the first sheet.
void BuildSummaryWorkbook(TFrmDbm &dbm, const SummaryExportRequest &request, sheet::Workbook &book)
{
    CoverRow cover(dbm, request.key);
    sheet::Worksheet *ws = &book.sheet(0);
    // The names follow the option alone, so an option set with no items chosen leaves an empty 件名
    // sheet in front of the lines.
    ws->setName(request.coverOption ? QStringLiteral("件名") : QStringLiteral("明細1"));
    if (request.coverOption && coverChosen(request.coverItems)) {
        ws->setColumnWidth(1, 15);
        ws->setColumnWidth(2, 30);
        const ExportCoverAmounts amounts = ExportAmountsOf(*cover);
        int row = 1;
        for (const ExportItem &item : chosenItems(request.coverItems)) {
            ws->setText(row, 1, item.label);
            const QString value
                = summaryCoverValue(*cover, item.field, request, amounts, Writer::Book);
            // These three amounts go in as numbers, so that the sheet can calculate with them; the
            // other cover values stay texts.
            if (item.field == u"fKin" || item.field == u"fTeiKin" || item.field == u"fRoumu1")
                ws->setNumberText(row, 2, value);
            else
                ws->setText(row, 2, value);
            ++row;
        }
    }
    // From here on ws means the sheet for the lines, and nothing more can be written to the cover
    // sheet through it.
    if (request.coverOption)
        ws = &book.addSheet(QStringLiteral("材料集計"));
    const QList<ExportItem> items = chosenItems(request.lineItems);
    for (int i = 0; i < items.size(); ++i) {
        const int column = SummaryColumnOf(items[i].field);
        ws->setText(1, i + 1, items[i].label);
        // Turns the grid's width into the sheet's smaller unit by whole division: the default 64
        // gives 64 / 8 + 1 = 9. The added 1 keeps a narrow column from ending up at width 0.
        ws->setColumnWidth(i + 1, widthOf(request.grid, column) / 8 + 1);
    }
    // Rows and columns of the sheet count from 1, and row 1 holds the headings.
    int row = 2;
    for (const QStringList &cells : request.grid.rows) {
        for (int i = 0; i < items.size(); ++i) {
            const int column = SummaryColumnOf(items[i].field);
            const QString value = cellOf(cells, column);
            // Numbers as the grid shows them, so that they sum; codes and names as texts.
            if (column >= 0 && !textColumn(column))
                ws->setNumberText(row, i + 1, value);
            else
                ws->setText(row, i + 1, value);
        }
        ++row;
    }
}

// Kind 3 saves a workbook, 2 a web page, and the remaining kinds text. In each case the content is
// complete before the file is touched, so an exception while building it leaves an existing file
// as it was.
void WriteSummaryExport(TFrmDbm &dbm, const SummaryExportRequest &request, const QString &fileName)
{
    if (request.kind == 3) {
        sheet::Workbook book;
        BuildSummaryWorkbook(dbm, request, book);
        book.save(fileName);
        return;
    }
    filewrite::replaceFile(fileName,
                           request.kind == 2 ? SummaryWebPageBytes(dbm, request)
                                             : SummaryTextBytes(dbm, request));
}

// ---- The purchase order -----------------------------------------------------------------------

const QList<ExportItem> &OrderLineItems()
{
    // Kept after the first call like SummaryLineItems; orderLineOf reads the number text back.
    static const QList<ExportItem> items = [] {
        QList<ExportItem> list;
        for (const OrderLine &line : OrderLines)
            list.append({QString::fromUtf8(line.label), QString::number(line.item)});
        return list;
    }();
    return items;
}

const QList<ExportItem> &OrderCoverItems()
{
    static const QList<ExportItem> items = [] {
        QList<ExportItem> list;
        for (const OrderCover &cover : OrderCovers)
            list.append({QString::fromUtf8(cover.label), QString::number(cover.item)});
        return list;
    }();
    return items;
}

// An empty text becomes the text of zero here, whereas SummaryTextBytes leaves empty cells empty.
QString OrderNumberText(const QString &text)
{
    return plainNumber(textToCurrency(text));
}

// A row needs an item code and at least one of quantity, unit price and amount. The test is for
// empty text, so a cell showing "0" counts as filled. A total row without a code is skipped,
// although coverValue still reads it.
bool OrderWritesRow(const QStringList &row)
{
    return !row.value(0).isEmpty()
        && (!row.value(2).isEmpty() || !row.value(5).isEmpty() || !row.value(6).isEmpty());
}

// Cover values come first, one to a line, then the rows OrderWritesRow accepts. There is no
// separate cover option here; the chosen items alone decide.
QByteArray OrderTextBytes(TFrmDbm &dbm, const OrderExportRequest &request)
{
    const bool csv = request.kind == 1;
    const QChar separator = csv ? u',' : u'\t';
    OrderSources sources(dbm, request);
    QStringList out;
    if (coverChosen(request.coverItems)) {
        for (const ExportItem &item : chosenItems(request.coverItems))
            out.append(ExportTextValue(sources.coverValue(item, csv), csv));
    }
    QList<const OrderLine *> lines;
    // An unknown item is kept as a null pointer and written as an empty value, so the values after
    // it do not shift to the left.
    for (const ExportItem &item : chosenItems(request.lineItems))
        lines.append(orderLineOf(item.field));
    int number = 0;
    for (const QStringList &row : request.grid.rows) {
        if (!OrderWritesRow(row))
            continue;
        // Counts only the rows written, so the numbers have no gaps: if the second of three rows
        // is skipped, the others get 1 and 2.
        ++number;
        QStringList values;
        for (const OrderLine *line : lines)
            values.append(ExportTextValue(
                line ? sources.lineValue(*line, row, number, csv) : QString(), csv));
        out.append(values.join(separator));
    }
    return ExportTextLines(out);
}

// Passes false for csv throughout, so amounts appear exactly as the grid shows them. Row choice
// and numbering match OrderTextBytes.
QByteArray OrderWebPageBytes(TFrmDbm &dbm, const OrderExportRequest &request)
{
    OrderSources sources(dbm, request);
    QStringList out;
    out.append(webHead(sources.cover().FieldByName("fKMei").AsString()));
    out.append(TableStart);
    if (coverChosen(request.coverItems)) {
        for (const ExportItem &item : chosenItems(request.coverItems))
            out.append(QStringLiteral("<tr><th>") + item.label.toHtmlEscaped()
                       + QStringLiteral("</th><td>")
                       + sources.coverValue(item, false).toHtmlEscaped()
                       + QStringLiteral("</td></tr>"));
    }
    out.append(QStringLiteral("</table><br>"));
    out.append(TableStart);
    const QList<ExportItem> items = chosenItems(request.lineItems);
    QString heading = QStringLiteral("<tr>");
    for (const ExportItem &item : items) {
        const OrderLine *line = orderLineOf(item.field);
        // 80 is the width for an item not in the table; the cells below use the same fallback to
        // stay in line with their heading.
        heading += QStringLiteral("<th width=%1>").arg(line ? line->width : 80)
            + item.label.toHtmlEscaped() + QStringLiteral("</th>");
    }
    out.append(heading + QStringLiteral("</tr>"));
    int number = 0;
    for (const QStringList &row : request.grid.rows) {
        if (!OrderWritesRow(row))
            continue;
        ++number;
        QString cells = QStringLiteral("<tr>");
        for (const ExportItem &item : items) {
            const OrderLine *line = orderLineOf(item.field);
            // An unknown item gives an empty cell on the right. Empty values stay empty here,
            // without the space the summary page puts in.
            cells += QStringLiteral("<td ALIGN=%1 width=%2>")
                         .arg(line && line->left ? QStringLiteral("left") : QStringLiteral("right"))
                         .arg(line ? line->width : 80)
                + (line ? sources.lineValue(*line, row, number, false) : QString()).toHtmlEscaped()
                + QStringLiteral("</td>");
        }
        out.append(cells + QStringLiteral("</tr>"));
    }
    out.append(QStringLiteral("</table></body></html>"));
    return ExportTextLines(out);
}

// Kind 2 gives the web page, 1 CSV and others tab-separated text; there is no workbook form for
// orders. The bytes are complete before replaceFile is called.
void WriteOrderExport(TFrmDbm &dbm, const OrderExportRequest &request, const QString &fileName)
{
    filewrite::replaceFile(fileName,
                           request.kind == 2 ? OrderWebPageBytes(dbm, request)
                                             : OrderTextBytes(dbm, request));
}
