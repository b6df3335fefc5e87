/*
 * Turns one estimate into workbook sheets. An EstimateWalk opened on the estimate's key supplies
 * the cover, the line table and the current level. BuildEstimateWorkbook puts label and value
 * pairs of the cover on the first sheet when asked, then gives each level a sheet with headings in
 * row 1 and data from row 2. The field decides whether a value becomes a number cell or text.
 * WriteEstimateWorkbook saves only once the whole build has returned.
 */
#include "exchange/EstimateWorkbook.h"

#include "platform/db/Table.h"
#include "platform/sheet/Workbook.h"
#include "platform/text/NumberFormat.h"

#include <algorithm>

namespace {

QString wholeNumber(Fixed value)
{
    return fmt::formatScaledBlankZero(u",#", value.raw(), 4);
}

// The number pattern of a line item, for the quantities, prices and amounts.
const char *patternOf(const QString &field)
{
    if (field == u"fMSu" || field == u"fGSu")
        return ",#.##";
    if (field == u"fMTan" || field == u"fMGen")
        return ",#.#";
    if (field == u"fKin" || field == u"fGen")
        return ",#";
    // Null sends the field down the general path of BuildEstimateWorkbook, where the table's field
    // type decides between number and text.
    return nullptr;
}

// Writes a value: a number the export formatted, or a number field's text, as a number cell
// shown the same way; any other value as text, so that codes such as "00123" keep their zeros.
void put(sheet::Worksheet &ws, int row, int column, const QString &value, bool number)
{
    if (number)
        ws.setNumberText(row, column, value);
    else
        ws.setText(row, column, value);
}

} // namespace

int EstimateWorkbookColumnWidth(Table &lines, const QString &field)
{
    static const std::pair<const char *, int> widths[] = {
        {"fGyoKu", 3}, {"fGyoNo", 5}, {"fHinsyu", 5}, {"fHinCD", 8}, {"fHatMei", 20}, {"fMei", 40}};
    for (const auto &[name, width] : widths) {
        if (field == QLatin1String(name))
            return width;
    }
    // Zero tells the caller to leave the column width alone; an item without a field has no name
    // to look up.
    if (field.isEmpty())
        return 0;
    return std::clamp(lines.FieldByName(field).DisplayWidth(), 1, 255);
}

void BuildEstimateWorkbook(TFrmDbm &dbm, const EstimateWorkbookRequest &request,
                           sheet::Workbook &book)
{
    EstimateWalk walk(dbm, request.key);
    sheet::Worksheet *ws = &book.sheet(0);
    // Without a cover sheet the first sheet serves level 1 itself, so it takes that level's name
    // here.
    ws->setName(request.coverSheet ? QStringLiteral("件名") : QStringLiteral("明細1"));

    // A list whose first row has no label counts as empty, as in ExportChoiceList::isEmpty; the
    // cover sheet then keeps its name but gets no rows.
    const bool coverRows = request.coverSheet && !request.coverItems.isEmpty()
        && !request.coverItems.first().label.isEmpty();
    if (coverRows) {
        ws->setColumnWidth(1, 15);
        ws->setColumnWidth(2, 30);
        const ExportCoverAmounts amounts = walk.coverAmounts();
        int row = 1;
        for (const ExportItem &item : request.coverItems) {
            // Skipped before the row counter moves, so the cover rows stay contiguous.
            if (item.field.isEmpty())
                continue;
            ws->setText(row, 1, item.label);
            if (item.field == u"fRoumu1") {
                // The labour price is a text of the cover written as a whole number.
                ws->setNumberText(row, 2, wholeNumber(ExportNumberOf(walk.cover(), item.field)));
            } else {
                const bool amount
                    = item.field == u"fKin" || item.field == u"fGenka" || item.field == u"fZei";
                put(*ws, row, 2,
                    ExportCoverValue(walk.cover(), item.field, request.windowTexts, amounts,
                                     wholeNumber),
                    amount);
            }
            ++row;
        }
    }

    Table &lines = walk.lines();
    while (walk.nextLevel()) {
        // Without a cover sheet, levels 1 to 3 use the first sheet and then add 明細2 and 明細3; with
        // one, all three are added after it.
        if (request.coverSheet || walk.levelNumber() > 1) {
            ws = &book.addSheet(QStringLiteral("明細%1").arg(walk.levelNumber()));
        }
        for (int j = 0; j < request.lineItems.size(); ++j) {
            const ExportItem &item = request.lineItems[j];
            ws->setText(1, j + 1, item.label);
            if (const int width = EstimateWorkbookColumnWidth(lines, item.field))
                ws->setColumnWidth(j + 1, width);
        }
        int row = 2;
        for (; !lines.Eof(); lines.Next()) {
            const int kind = lines.FieldByName("fGyoKu").AsInteger();
            // The row counter stays put for a skipped line, so the sheet has no gap, while the
            // loop header still moves the table on.
            if (kind >= 4 && kind <= 6)
                continue;
            const bool levelRow = ExportLineIsLevelRow(lines);
            for (int j = 0; j < request.lineItems.size(); ++j) {
                const QString &field = request.lineItems[j].field;
                // The column stays blank under its heading, because j + 1 fixes an item's column
                // in both loops.
                if (field.isEmpty())
                    continue;
                if (const char *pattern = patternOf(field)) {
                    ws->setNumberText(row, j + 1,
                                      fmt::formatScaledBlankZero(QString::fromLatin1(pattern),
                                                                 ExportNumberOf(lines, field).raw(),
                                                                 4));
                    continue;
                }
                // fHatMei is written as text even if its table field is numeric.
                const bool number = field != u"fHatMei" && lines.FieldByName(field).IsNumeric();
                put(*ws, row, j + 1, ExportLineValue(walk, field, levelRow), number);
            }
            ++row;
        }
    }
}

void WriteEstimateWorkbook(TFrmDbm &dbm, const EstimateWorkbookRequest &request)
{
    sheet::Workbook book;
    BuildEstimateWorkbook(dbm, request, book);
    book.save(request.fileName);
}
