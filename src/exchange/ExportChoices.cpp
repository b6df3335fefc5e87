/*
 * Keeps the export dialog's chosen lists and carries them to and from a small CP932 file.
 * ExportChoiceList holds at least one row at all times, a blank one standing for an empty list.
 * The file has a first line with kind and cover option, then up to two blocks of three lines: a
 * count, the labels and the fields, the last two as comma text. ExportChoiceLines and
 * ReadExportChoicesText mirror each other, so a change to the layout has to be made in both.
 */
#include "exchange/ExportChoices.h"

#include "platform/sys/FileWrite.h"
#include "platform/sys/SystemErrors.h"
#include "platform/text/Cp932.h"
#include "platform/text/NumberFormat.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

ExportChoiceList::ExportChoiceList(const QList<ExportItem> &items) : rows_(items)
{
    // isEmpty, add and remove call rows_.first() without a size check, so the list must not be
    // left without a row.
    if (rows_.isEmpty())
        rows_.append(ExportItem {});
}

QList<ExportItem> ExportChoiceList::chosen() const
{
    QList<ExportItem> items;
    // Only the first row's label is tested: if it is blank the result is empty, whatever the later
    // rows hold.
    if (isEmpty())
        return items;
    for (const ExportItem &row : rows_) {
        if (!row.field.isEmpty())
            items.append(row);
    }
    return items;
}

bool ExportChoiceList::add(const ExportItem &item)
{
    // On an empty list the blank row takes part in this test too, so an item without a field is
    // refused there.
    for (const ExportItem &row : rows_) {
        if (row.field == item.field)
            return false;
    }
    if (rows_.size() == 1 && rows_.first().field.isEmpty())
        rows_.first() = item;
    else
        rows_.append(item);
    return true;
}

void ExportChoiceList::remove(int row)
{
    if (row < 0 || row >= rows_.size())
        return;
    if (rows_.size() > 1)
        rows_.removeAt(row);
    else
        rows_.first() = ExportItem {};
}

void ExportChoiceList::move(int from, int to)
{
    if (from < 0 || from >= rows_.size() || to < 0 || to >= rows_.size())
        return;
    // The target is the row's index after the move: with rows A, B, C, moving 0 to 2 gives B, C,
    // A.
    rows_.move(from, to);
}

void ExportChoiceList::setRows(QList<ExportItem> rows)
{
    rows_ = std::move(rows);
    if (rows_.isEmpty())
        rows_.append(ExportItem {});
}

const QList<ExportItem> &ExportCoverItems()
{
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const QList<ExportItem> items = [] {
        static const char *const table[][2] = {
            {"見積No.", "fMisNo2"},        {"提出日付", "fNengo2"},   {"提出先ｸﾞﾙｰﾌﾟNo.", "fGrpCD"},
            {"提出先ｸﾞﾙｰﾌﾟ名", "fGrpMei"}, {"提出先No.", "fTeiCD"},   {"提出先上", "fTei1"},
            {"提出先下", "fTei2"},         {"敬称", "fKeisyo"},       {"単価区分", "fTanKu"},
            {"単価率", "fTRitsu"},         {"端数", "fHasu"},         {"担当者No.", "fTanCD"},
            {"担当者", "fTMei"},           {"工事名", "fKMei"},       {"工事場所", "fKBasyo"},
            {"有効期限", "fKigen"},        {"備考", "fBikou"},        {"概要", "fGaiyo"},
            {"支払条件", "fHarai"},        {"条件名1", "fJyo1"},      {"条件名2", "fJyo2"},
            {"条件名3", "fJyo3"},          {"条件名4", "fJyo4"},      {"条件名5", "fJyo5"},
            {"条件名6", "fJyo6"},          {"印刷表題", "fHyodai"},   {"受注区分", "fJyuKu"},
            {"労務単価", "fRoumu1"},       {"消費税処理", "fZSyori"}, {"消費税率", "fZRitsu"},
            {"消費税端数", "fZHasu"},      {"メモ", "fMemo"},         {"自社名", "fSyaCD"},
            {"税抜金額", "fKin"},          {"税込金額", "fGenka"},    {"消費税", "fZei"},
            {"前月請求額", "fZenSei"},     {"当月入金額", "fNyukin"}, {"定価金額", "fTeiKin"},
        };
        QList<ExportItem> list;
        for (const auto &row : table)
            list.append({QString::fromUtf8(row[0]), QString::fromLatin1(row[1])});
        return list;
    }();
    return items;
}

QString ToCommaText(const QStringList &items)
{
    QStringList parts;
    for (const QString &item : items) {
        bool quote = false;
        for (QChar c : item) {
            // An empty item needs no quotes: a, empty, b becomes "a,,b" and reads back as three
            // items. A list of one empty item, however, gives an empty text, which reads back as
            // no items.
            if (c.unicode() <= u' ' || c == u'"' || c == u',')
                quote = true;
        }
        if (quote) {
            QString q = item;
            q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            parts.append(u'"' + q + u'"');
        } else {
            parts.append(item);
        }
    }
    return parts.join(u',');
}

QStringList FromCommaText(const QString &text)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype p = 0;
    // The bounds test inside lets the skipping loops run up to the end of the text.
    const auto blank = [&](qsizetype i) { return i < n && text[i].unicode() <= u' '; };
    while (blank(p))
        ++p;
    while (p < n) {
        QString item;
        if (text[p] == u'"') {
            ++p;
            while (p < n) {
                // A doubled quote stands for one and a single quote closes the item, so "a""b",c
                // gives a"b and c. Without a closing quote the item takes the rest of the text.
                if (text[p] == u'"') {
                    if (p + 1 < n && text[p + 1] == u'"') {
                        item += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < n && text[p].unicode() > u' ' && text[p] != u',')
                ++p;
            item = text.mid(start, p - start);
        }
        items.append(item);
        while (blank(p))
            ++p;
        if (p < n && text[p] == u',') {
            // A comma at the very end stands for one more empty item: "a," gives a and an empty
            // text. The main loop would stop before adding it.
            if (p + 1 == n)
                items.append(QString());
            do
                ++p;
            while (blank(p));
        }
    }
    return items;
}

namespace {

// A block of the file: its first line ("1" or "2" and R), the labels and the fields.
void readBlock(const QStringList &lines, qsizetype &at, ExportChoiceList &list)
{
    // The three digits after the block number count the header too: "1003" means 3 rows, so two
    // items. A failed conversion leaves the list untouched, as setRows comes last.
    const int count = fmt::strToInt(lines[at].mid(1, 3));
    ++at;
    QList<ExportItem> rows(qMax(count - 1, 0));
    const auto column = [&](QString ExportItem::*member) {
        if (at >= lines.size())
            return;
        const QStringList items = FromCommaText(lines[at]);
        ++at;
        // Item 0 is the header cell. Surplus items are dropped, and rows the line does not reach
        // keep blank texts.
        for (qsizetype i = 1; i < items.size() && i - 1 < rows.size(); ++i)
            rows[i - 1].*member = items[i];
    };
    column(&ExportItem::label);
    column(&ExportItem::field);
    for (ExportItem &row : rows)
        row.field = row.field.trimmed();
    list.setRows(rows);
}

} // namespace

void ReadExportChoices(const QString &fileName, ExportChoices &choices, bool (*kindAllowed)(int))
{
    QFile file(fileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("%1 を開けません: %2")
                .arg(QDir::toNativeSeparators(fileName), syserr::fileText(file))
                .toStdString());
    ReadExportChoicesText(file.readAll(), choices, kindAllowed);
}

void ReadExportChoicesText(const QByteArray &bytes, ExportChoices &choices,
                           bool (*kindAllowed)(int))
{
    QStringList lines = cp932::toUnicode(bytes).split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // The CR LF that ends the last line leaves an empty piece after the split, which is not a line
    // of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return;
    const QString first = lines[0];
    const qsizetype comma = first.indexOf(u',');
    // "2,0" gives kind 2 and no cover; a line without a comma is the cover option alone and leaves
    // the kind as it was.
    QString option = first;
    if (comma >= 0) {
        const int kind = fmt::strToInt(first.left(comma));
        choices.kind = (kindAllowed && !kindAllowed(kind)) ? 1 : kind;
        option = first.mid(comma + 1);
    }
    if (!option.isEmpty())
        choices.coverOption = option == u"1";
    qsizetype at = 1;
    // The cover block may be absent. A line starting with 2 then goes straight to the second test,
    // and choices.cover keeps the rows it came with.
    if (at < lines.size() && lines[at].startsWith(u'1'))
        readBlock(lines, at, choices.cover);
    if (at < lines.size() && lines[at].startsWith(u'2'))
        readBlock(lines, at, choices.lines);
}

QStringList ExportChoiceLines(const ExportChoices &choices)
{
    QStringList out;
    out.append(QStringLiteral("%1,%2").arg(choices.kind).arg(choices.coverOption ? 1 : 0));
    const auto block = [&out](int base, const ExportChoiceList &list) {
        // Both lists start with a header cell, so two items make three entries and the cover's
        // count line reads 1003.
        QStringList labels {QStringLiteral("項目名")};
        QStringList fields {QString()};
        for (const ExportItem &row : list.rows()) {
            labels.append(row.label);
            fields.append(row.field);
        }
        out.append(QString::number(base + labels.size()));
        out.append(ToCommaText(labels));
        out.append(ToCommaText(fields));
    };
    if (!choices.cover.isEmpty())
        block(1000, choices.cover);
    // Written even when empty: the blank row makes the count 2002 and reads back as one blank row.
    block(2000, choices.lines);
    return out;
}

void WriteExportChoices(const QString &fileName, const ExportChoices &choices)
{
    // The bytes are complete before the file is touched, so a failure while building them leaves
    // the old file alone.
    QByteArray bytes;
    for (const QString &line : ExportChoiceLines(choices))
        bytes += cp932::fromUnicode(line) + "\r\n";
    filewrite::replaceFile(fileName, bytes);
}
