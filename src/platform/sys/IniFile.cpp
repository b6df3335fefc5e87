/*
 * Reads and edits an INI file as a plain list of lines. Each call reads the file anew through
 * readLines and looks its line up with findSection and findKey, so no content is held between
 * calls. An edit changes that list and hands it whole to writeLines, which is why lines it does
 * not touch keep their text and place.
 */
#include "IniFile.h"

#include "AppFolders.h"
#include "FileWrite.h"
#include "IoError.h"
#include "platform/text/Cp932.h"
#include "platform/text/SystemText.h"

#include <QFile>

namespace {

bool sameName(QStringView a, QStringView b)
{
    return systext::upper(a.trimmed()) == systext::upper(b.trimmed());
}

// The section name of a "[name]" line, or nullopt for any other line.
std::optional<QStringView> sectionOf(QStringView line)
{
    line = line.trimmed();
    if (!line.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = line.indexOf(u']');
    if (close < 0)
        return std::nullopt;
    // Text after the bracket is ignored: "[Main] x" has its close at 5 and gives the four
    // characters "Main".
    return line.sliced(1, close - 1);
}

bool isKeyLine(QStringView line, QStringView key)
{
    // The name ends at the first equals sign. A commented-out "; key=1" has the name "; key", so
    // it does not match "key".
    const qsizetype eq = line.indexOf(u'=');
    return eq >= 0 && sameName(line.first(eq), key);
}

// Lines [begin, end) of the section's body, or begin = -1 when there is no such section.
std::pair<qsizetype, qsizetype> findSection(const QStringList &lines, const QString &section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = sectionOf(lines[i]);
        if (!name || !sameName(*name, section))
            continue;
        qsizetype end = i + 1;
        while (end < lines.size() && !sectionOf(lines[end]))
            ++end;
        // The first section of that name wins; a later one of the same name is not searched.
        return {i + 1, end};
    }
    return {-1, -1};
}

qsizetype findKey(const QStringList &lines, const QString &section, const QString &key)
{
    const auto [begin, end] = findSection(lines, section);
    // A missing section comes as [-1, -1), so the loop does not run.
    for (qsizetype i = begin; i >= 0 && i < end; ++i) {
        if (isKeyLine(lines[i], key))
            return i;
    }
    return -1;
}

} // namespace

IniFile::IniFile(const QString &path) : path_(path) { }

QStringList IniFile::readLines() const
{
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = cp932::toUnicode(file.readAll()).split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // "a\r\nb\r\n" splits into "a", "b" and an empty piece after the last line end. Kept, that
    // piece would add a blank line to the file at each save.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void IniFile::writeLines(const QStringList &lines) const
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += cp932::fromUnicode(line) + "\r\n";
    filewrite::replaceFile(path_, bytes);
}

bool IniFile::isUnreadable() const
{
    QFile file(path_);
    // A missing file counts as readable, since writeString can start it from no lines.
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty() || bytes.contains('\0')
        || cp932::toUnicode(bytes).contains(QChar(QChar::ReplacementCharacter)))
        return true;
    for (const QString &line : readLines()) {
        const QStringView text = QStringView(line).trimmed();
        if (text.isEmpty() || text.startsWith(u';') || sectionOf(text) || text.contains(u'='))
            continue;
        return true;
    }
    return false;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return findKey(readLines(), section, key) >= 0;
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &defaultValue) const
{
    const QStringList lines = readLines();
    const qsizetype i = findKey(lines, section, key);
    if (i < 0)
        return defaultValue;
    // findKey matched this line, so it has an equals sign. Only the first one splits: "a=b=c"
    // gives "b=c".
    QStringView value = QStringView(lines[i]).sliced(lines[i].indexOf(u'=') + 1).trimmed();
    // The size test keeps a lone quote from being taken for both ends of a pair.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
        && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return value.toString();
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    QStringList lines = readLines();
    const QString line = key + u'=' + value;
    if (const qsizetype i = findKey(lines, section, key); i >= 0) {
        lines[i] = line;
    } else if (auto [begin, end] = findSection(lines, section); begin >= 0) {
        // Steps back over the blank lines that end the section, so that the new key joins the
        // others. In "[A]", "x=1", "", "[B]" the body is [1, 3); end goes back to 2 and the blank
        // line still stands before "[B]".
        while (end > begin && lines[end - 1].trimmed().isEmpty())
            --end;
        lines.insert(end, line);
    } else {
        lines << u'[' + section + u']' << line;
    }
    writeLines(lines);
}

void IniFile::writeFolder(const QString &section, const QString &key, const QString &folder)
{
    writeString(section, key, withTrailingSeparator(folder));
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    QStringList lines = readLines();
    bool changed = false;
    // Repeats until no line matches, so a duplicate key does not come to light once the first is
    // gone. Each removal shifts the lines after it, hence the fresh search.
    for (qsizetype i; (i = findKey(lines, section, key)) >= 0; changed = true)
        lines.removeAt(i);
    if (changed)
        writeLines(lines);
}
