/*
 * Builds an estimate export completely in memory, either as tab or comma separated text or as a
 * web page, and then replaces the target file with it. Both builders open an EstimateWalk, write
 * the chosen cover items, then go level by level through the lines and collect the output as a
 * list of strings. ExportTextLines turns that list into bytes at the end, so encoding and line
 * ends are decided in one place. An item without a field is skipped in every loop.
 */
#include "exchange/EstimateText.h"

#include "platform/db/Table.h"
#include "platform/sys/FileWrite.h"
#include "platform/text/Cp932.h"
#include "platform/text/NumberFormat.h"
#include "platform/text/TextCells.h"

#include <QStringList>

namespace {

bool isOneOf(const QString &field, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (field == QLatin1String(name))
            return true;
    }
    return false;
}

bool hasCoverRows(const EstimateExportRequest &request)
{
    // The first item decides for the whole list: if its label is empty, no cover rows are written,
    // whatever follows it.
    return request.coverOption && !request.coverItems.isEmpty()
        && !request.coverItems.first().label.isEmpty();
}

QString plainAmount(Fixed value)
{
    return value.toString();
}

QString groupedWhole(Fixed value)
{
    // The raw value carries four decimal places, so raw 12340000 is 1234 and comes out as 1,234.
    return fmt::formatScaled(u",0", value.raw(), 4);
}

QString html(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

QString ExportTextValue(const QString &value, bool csv)
{
    return csv ? textcells::csv(value) : textcells::tab(value);
}

QByteArray ExportTextLines(const QStringList &lines)
{
    QByteArray bytes;
    // Every line gets its line end, the last one too; an empty list gives no bytes.
    for (const QString &line : lines) {
        bytes += cp932::fromUnicode(line);
        bytes += "\r\n";
    }
    return bytes;
}

QByteArray EstimateTextBytes(TFrmDbm &dbm, const EstimateExportRequest &request)
{
    // Kind 0 means tab separated, any other kind CSV; the flag must govern both the separator and
    // the form of each value, or the two would not match.
    const bool csv = request.kind != 0;
    const QChar separator = csv ? u',' : u'\t';
    EstimateWalk walk(dbm, request.key);
    QStringList out;
    if (hasCoverRows(request)) {
        const ExportCoverAmounts amounts = walk.coverAmounts();
        // Each cover item takes a line of its own, holding the value without its label.
        for (const ExportItem &item : request.coverItems) {
            if (item.field.isEmpty())
                continue;
            out.append(ExportTextValue(ExportCoverValue(walk.cover(), item.field,
                                                        request.windowTexts, amounts, plainAmount),
                                       csv));
        }
    }
    Table &lines = walk.lines();
    // nextLevel leaves the table on the level's first line, so the inner loop needs no First; a
    // level without lines adds nothing.
    while (walk.nextLevel()) {
        for (; !lines.Eof(); lines.Next()) {
            const int kind = lines.FieldByName("fGyoKu").AsInteger();
            // Kinds 4 to 6 are left out of the text only; the web page writes them. The test comes
            // before the level-row check, which refuses a code that is no whole number, so the
            // codes of skipped lines are never converted.
            if (kind >= 4 && kind <= 6)
                continue;
            const bool levelRow = ExportLineIsLevelRow(lines);
            QStringList values;
            for (const ExportItem &item : request.lineItems) {
                if (!item.field.isEmpty())
                    values.append(
                        ExportTextValue(ExportLineValue(walk, item.field, levelRow), csv));
            }
            out.append(values.join(separator));
        }
    }
    return ExportTextLines(out);
}

WebColumn EstimateWebValueColumn(const QString &field)
{
    if (field == u"fGyoKu")
        return {"left", 10};
    if (field == u"fTani")
        return {"left", 30};
    if (field == u"fHinCD")
        return {"left", 50};
    if (field == u"fHinban")
        return {"left", 120};
    if (field == u"fMei")
        return {"left", 300};
    if (isOneOf(field, {"fGyoNo", "fHinsyu", "fEGen3", "fEKei4"}))
        return {"right", 30};
    if (isOneOf(field, {"fKake", "fMKake1", "fMKake2"}))
        return {"right", 50};
    if (isOneOf(field, {"fMSu", "fGSu"}))
        return {"right", 60};
    if (isOneOf(field,
                {"fMTan", "fMasTan", "fMGen", "fMasGen", "fKin", "fGen", "fZai", "fZGen", "fRoumu",
                 "fRGen", "fKeihi", "fKGen", "fEKei", "fEGen", "fEKei1", "fEGen1", "fEKei2",
                 "fEGen2"}))
        return {"right", 80};
    // Fields not named above land here, fHatMei among them.
    return {"left", 200};
}

// Headings have a width list separate from that of the value cells, and the two can differ: fGSu
// gets 80 here and 60 in EstimateWebValueColumn. A new field may need an entry in both.
int EstimateWebHeadingWidth(const QString &field)
{
    if (field == u"fGyoKu")
        return 10;
    if (isOneOf(field, {"fGyoNo", "fHinsyu", "fTani", "fRitsu1", "fRitsu2", "fHatCD"}))
        return 30;
    if (isOneOf(field, {"fHinCD", "fKake"}))
        return 50;
    if (field == u"fMSu")
        return 60;
    if (isOneOf(field, {"fMTan", "fKin"}))
        return 80;
    if (field == u"fHinban")
        return 120;
    if (field == u"fHatMei")
        return 200;
    if (field == u"fMei")
        return 300;
    return 80; // every other item: one width of its own
}

// The page consists of one table for the cover and one for each level. Labels and values pass
// through html(), so characters such as < or & in the data appear as text and cannot break the
// markup.
QByteArray EstimateWebPageBytes(TFrmDbm &dbm, const EstimateExportRequest &request)
{
    static const QString table = QStringLiteral("<table border=\"1\" width=\"100%\">");
    static const QString tableEnd = QStringLiteral("</table><br>");
    EstimateWalk walk(dbm, request.key);
    Table &cover = walk.cover();
    QStringList out;
    // The declared charset has to agree with the code page 932 encoding that ExportTextLines
    // applies to the finished lines.
    out.append(QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" "
                              "content=\"text/html; charset=Shift_JIS\"><title>")
               + html(cover.FieldByName("fKMei").AsString())
               + QStringLiteral("</title></head><body>"));
    // The cover table is opened and closed even when no cover rows are written.
    out.append(table);
    if (hasCoverRows(request)) {
        const ExportCoverAmounts amounts = walk.coverAmounts();
        for (const ExportItem &item : request.coverItems) {
            if (item.field.isEmpty())
                continue;
            out.append(QStringLiteral("<tr><th>") + html(item.label) + QStringLiteral("</th><td>")
                       + html(ExportCoverValue(cover, item.field, request.windowTexts, amounts,
                                               groupedWhole))
                       + QStringLiteral("</td></tr>"));
        }
    }
    out.append(tableEnd);

    // Built once, as the chosen items are the same for every level, and repeated at the top of
    // each level's table.
    QString headingRow = QStringLiteral("<tr>");
    for (const ExportItem &item : request.lineItems) {
        if (!item.field.isEmpty())
            headingRow += QStringLiteral("<th width=%1>").arg(EstimateWebHeadingWidth(item.field))
                + html(item.label) + QStringLiteral("</th>");
    }
    headingRow += QStringLiteral("</tr>");

    Table &lines = walk.lines();
    const QString key = request.key;
    while (walk.nextLevel()) {
        const int level = walk.levels().FieldByName("fKouNo").AsInteger();
        // Level 0 gets no name line and keeps the range that nextLevel set.
        if (level != 0) {
            // The line that stands for the level in its parent level names it.
            lines.CancelRange();
            // The naming line carries the level number as its item code, so level 7 is sought as
            // fHinCD "7" within this estimate. It lies outside the level's own range, hence the
            // cancelled range. If none is found, the table follows without a name.
            if (lines.Locate(QStringLiteral("fMisNo;fHinCD"), {key, QString::number(level)}))
                out.append(QString::number(level) + u' '
                           + html(lines.FieldByName("fMei").AsString()) + QStringLiteral("<br>"));
            // The search removed the range and may have moved the record; without these two calls
            // the loop below would start at the wrong line and run on into other levels.
            lines.SetRange({key, level}, {key, level});
            lines.First();
        }
        out.append(table);
        out.append(headingRow);
        for (; !lines.Eof(); lines.Next()) {
            const bool levelRow = ExportLineIsLevelRow(lines);
            QString row = QStringLiteral("<tr>");
            for (const ExportItem &item : request.lineItems) {
                if (item.field.isEmpty())
                    continue;
                const WebColumn column = EstimateWebValueColumn(item.field);
                QString value;
                // This test must precede the number formatting, because fMasTan and fMasGen are in
                // both lists: a level row writes 0 for them, an ordinary line its stored figure.
                // Other amounts of a level row, such as fKin, are still formatted as numbers.
                if (levelRow
                    && isOneOf(item.field,
                               {"fKake", "fMasTan", "fMasGen", "fMKake1", "fMKake2", "fRitsu1",
                                "fSouTan", "fSouKin"}))
                    value = QStringLiteral("0");
                else if (isOneOf(item.field, {"fMSu",    "fGSu",   "fMTan",  "fMasTan", "fMGen",
                                              "fMasGen", "fKin",   "fGen",   "fZai",    "fZGen",
                                              "fRoumu",  "fRGen",  "fKeihi", "fKGen",   "fEKei",
                                              "fEGen",   "fEKei1", "fEGen1", "fEKei2",  "fEGen2"}))
                    value = groupedWhole(ExportNumberOf(lines, item.field));
                else
                    value = ExportLineValue(walk, item.field, levelRow);
                // The place markers are filled before the value is appended, so a value that
                // itself contains %1 stays as it is.
                row += QStringLiteral("<td ALIGN=%1 width=%2>")
                           .arg(QLatin1String(column.align))
                           .arg(column.width)
                    + html(value) + QStringLiteral("</td>");
            }
            out.append(row + QStringLiteral("</tr>"));
        }
        out.append(tableEnd);
    }
    out.append(QStringLiteral("</body></html>"));
    return ExportTextLines(out);
}

void WriteEstimateText(TFrmDbm &dbm, const EstimateExportRequest &request, const QString &fileName)
{
    // The bytes are complete before replaceFile is called, so an error during the walk leaves an
    // existing file untouched, and the tables are already released when writing starts.
    filewrite::replaceFile(fileName, EstimateTextBytes(dbm, request));
}

void WriteEstimateWebPage(TFrmDbm &dbm, const EstimateExportRequest &request,
                          const QString &fileName)
{
    filewrite::replaceFile(fileName, EstimateWebPageBytes(dbm, request));
}
