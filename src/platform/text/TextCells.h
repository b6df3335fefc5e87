#pragma once

#include <QString>

// One value as a cell of the text files the exports write (comma-separated and
// TAB-separated lines), so that a value never splits its line or its row.
namespace textcells {

// A CSV cell: quoted, its double quotes doubled, when it holds a comma, a double quote or a
// line break, as spreadsheets read it; as it is otherwise.
inline QString csv(const QString &value)
{
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\r')
        && !value.contains(u'\n'))
        return value;
    QString quoted = value;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// A TAB-separated cell: tabs and line breaks become blanks.
inline QString tab(QString value)
{
    for (QChar &c : value) {
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    }
    return value;
}

} // namespace textcells
