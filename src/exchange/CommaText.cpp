/*
 * Converts between a list of strings and one line of comma-separated text. join quotes exactly the
 * items that split would otherwise cut or misread, so split gives back the list that join was
 * given. splitCsv follows looser rules for lines from elsewhere: there only commas separate, and
 * blanks belong to the item.
 */
#include "exchange/CommaText.h"

namespace commatext {

namespace {

bool isBlank(QChar c)
{
    // Tabs and line breaks count as blank, but the full-width space U+3000 does not.
    return c.unicode() <= u' ';
}

} // namespace

QString join(const QStringList &items)
{
    // Joined plainly, this list would give an empty text, which split reads as no items at all.
    if (items.size() == 1 && items.front().isEmpty())
        return QStringLiteral("\"\"");
    QStringList out;
    out.reserve(items.size());
    for (const QString &item : items) {
        bool quote = false;
        for (QChar c : item) {
            if (isBlank(c) || c == u',' || c == u'"') {
                quote = true;
                break;
            }
        }
        if (!quote) {
            out << item;
            continue;
        }
        QString quoted = item;
        // The inner quotes are doubled before the outer ones go on: a"b becomes "a""b".
        quoted.replace(u'"', QStringLiteral("\"\""));
        out << u'"' + quoted + u'"';
    }
    return out.join(u',');
}

QStringList split(QStringView text)
{
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    if (i >= n)
        return items;
    for (;;) {
        QString item;
        // A closing quote ends the item even without a separator after it: "a"b gives the two
        // items a and b.
        if (i < n && text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const qsizetype start = i;
            // A quote inside an unquoted item is an ordinary character here.
            while (i < n && text[i] != u',' && !isBlank(text[i]))
                ++i;
            item = text.mid(start, i - start).toString();
        }
        items << item;
        while (i < n && isBlank(text[i]))
            ++i;
        if (i >= n)
            break;
        // At most one comma is consumed per item, so a,,b keeps its empty middle item. The text a,
        // b c, gives a, b, c and an empty item.
        if (text[i] == u',') {
            ++i;
            while (i < n && isBlank(text[i]))
                ++i;
            if (i >= n) {
                items << QString(); // a comma at the end: a final empty item
                break;
            }
        }
        // Otherwise a blank separated two items: the next one starts here.
    }
    return items;
}

QStringList splitCsv(QStringView line)
{
    QStringList items;
    const qsizetype n = line.size();
    if (n == 0)
        return items;
    qsizetype i = 0;
    for (;;) {
        // first only looks ahead for a quote; i stays put, so an unquoted item keeps its leading
        // blanks.
        qsizetype first = i;
        while (first < n && line[first] == u' ')
            ++first;
        QString item;
        if (first < n && line[first] == u'"') {
            i = first + 1;
            while (i < n) {
                if (line[i] == u'"') {
                    if (i + 1 < n && line[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += line[i++];
            }
        }
        // For an unquoted item this takes the whole text up to the comma; for a quoted one it adds
        // the rest, so "a,b"x,c gives a,bx and c.
        const qsizetype comma = line.indexOf(u',', i);
        const qsizetype end = comma < 0 ? n : comma;
        item += line.sliced(i, end - i);
        items << item;
        // The end is tested only after an item was added, so a line ending in a comma gets a final
        // empty item.
        if (comma < 0)
            break;
        i = comma + 1;
    }
    return items;
}

} // namespace commatext
