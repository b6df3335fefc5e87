/*
 * Turns a grid's columns into tab-separated text lines under a signature line, and rebuilds them
 * from such text. Loading goes in stages: every line is parsed into a Row, what the text lacks is
 * copied from the present columns, and only then is the collection cleared and filled again. A bad
 * line is thus met before the columns are touched.
 */
#include "platform/ui/DbGridColumnFile.h"

#include "platform/sys/FileWrite.h"
#include "platform/ui/DbGridModel.h"

#include <QFile>
#include <QStringList>

#include <vector>

namespace gridcolumns {

namespace {

const QByteArray Signature = "ZMGRIDCOLUMNS 1";

struct Row {
    QString field;
    QString title;
    int width = -1;
    bool visible = true;
    int alignment = 0; // 0 none set
    int titleAlignment = int(Qt::AlignLeft);
};

// The backslash goes first: done last, it would double the backslashes the tab and newline steps
// put in. A tab becomes \t, while a backslash followed by the letter t becomes \\t, so unescaped
// can tell them apart.
QString escaped(QString text)
{
    return text.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'\t', QStringLiteral("\\t"))
        .replace(u'\n', QStringLiteral("\\n"));
}

QString unescaped(const QString &text)
{
    QString out;
    // Each escape is taken as a pair, so \\t gives a backslash and a t, not a tab. An unknown
    // escape yields its second character; a lone backslash at the end is kept.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar c = text[++i];
            out += c == u't' ? QChar(u'\t') : c == u'n' ? QChar(u'\n') : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

bool save(const DBGridColumns &columns, const QString &path)
{
    QByteArray bytes = Signature + '\n';
    for (int i = 0; i < columns.Count(); ++i) {
        const DBGridColumn &c = columns[i];
        const QStringList parts {escaped(c.FieldName()),
                                 escaped(c.TitleCaption()),
                                 QString::number(c.Width()),
                                 c.Visible() ? QStringLiteral("1") : QStringLiteral("0"),
                                 QString::number(c.Alignment() ? int(*c.Alignment()) : 0),
                                 QString::number(int(c.TitleAlignment()))};
        bytes += parts.join(u'\t').toUtf8() + '\n';
    }
    try {
        filewrite::replaceFile(path, bytes);
    } catch (...) {
        return false;
    }
    return true;
}

bool load(DBGridColumns &columns, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.front().trimmed() != Signature)
        return false;
    std::vector<Row> rows;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // The newline after the last column leaves an empty piece behind the split.
        if (lines[i].isEmpty())
            continue;
        const QStringList parts = QString::fromUtf8(lines[i]).split(u'\t');
        if (parts.size() < 6)
            return false;
        bool ok = true;
        Row r;
        r.field = unescaped(parts[0]);
        r.title = unescaped(parts[1]);
        r.width = parts[2].toInt(&ok);
        r.visible = parts[3] != u"0";
        r.alignment = parts[4].toInt();
        r.titleAlignment = parts[5].toInt();
        // Of the numbers only the width is checked: an unreadable cell alignment reads as 0, which
        // counts as none set.
        if (!ok || r.field.isEmpty())
            return false;
        rows.push_back(r);
    }
    // What a file does not hold (the list of a column, its 「…」 button, its read-only mark
    // and input method) stays as the designed column of the same field had it.
    struct Designed {
        QString field;
        QStringList pickList;
        bool ellipsis = false;
        bool readOnly = false;
        ImeMode ime = ImeMode::DontCare;
    };
    // Held by value, because Clear destroys the columns these are read from.
    std::vector<Designed> designed;
    for (int i = 0; i < columns.Count(); ++i) {
        const DBGridColumn &c = columns[i];
        designed.push_back(
            {c.FieldName(), c.PickList(), c.EllipsisButton(), c.ReadOnly(), c.ImeMode()});
    }
    const DBGridColumns::Update update(columns);
    // Puts the collection back to default columns, which the first Add replaces. A file with the
    // signature alone therefore leaves the grid showing the data set's fields.
    columns.Clear();
    for (const Row &r : rows) {
        DBGridColumn &c = columns.Add();
        c.SetFieldName(r.field);
        for (const Designed &d : designed) {
            if (d.field.compare(r.field, Qt::CaseInsensitive) != 0)
                continue;
            c.SetPickList(d.pickList);
            c.SetEllipsisButton(d.ellipsis);
            c.SetReadOnly(d.readOnly);
            c.SetImeMode(d.ime);
            break;
        }
        if (!r.title.isEmpty())
            c.SetTitleCaption(r.title);
        if (r.width >= 0)
            c.SetWidth(r.width);
        c.SetVisible(r.visible);
        if (r.alignment != 0)
            c.SetAlignment(Qt::Alignment(r.alignment));
        c.SetTitleAlignment(Qt::Alignment(r.titleAlignment));
    }
    return true;
}

} // namespace gridcolumns
