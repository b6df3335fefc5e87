/*
 * Turns the spreadsheet options into the eight CP932 lines of the options file and back.
 * SaveSheetOptions writes what SheetOptionsText builds, and LoadSheetOptions hands the file's
 * bytes to ReadSheetOptions, which lays them over the defaults. Both directions rely on the same
 * order of flags and lines, so a change to one needs the same change in the other.
 */
#include "spreadsheet/SheetOptions.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "platform/sys/FileWrite.h"
#include "platform/sys/IoError.h"
#include "platform/sys/SystemErrors.h"
#include "platform/text/Cp932.h"
#include "platform/text/NumberFormat.h"

#include <QFile>

namespace {

// A digit read as the system reads a number: anything else is a conversion error.
int digitOf(const QString &line)
{
    return fmt::strToInt(line.left(1));
}

} // namespace

QByteArray SheetOptionsText(const SheetOptions &o)
{
    // The layout must stay a single digit, as the flags are found by position: layout 3 with only
    // borders and page breaks gives "311000".
    QString first = QString::number(o.layout) + QStringLiteral("00000");
    const bool flags[]
        = {o.borders, o.pageBreaks, o.sheetPerLevel, o.blankLumpSumPrice, o.noMerges};
    for (int i = 0; i < 5; ++i) {
        if (flags[i])
            first[1 + i] = u'1';
    }
    const QString lines[] = {first,
                             o.sentences[0],
                             o.sentences[1],
                             o.sentences[2],
                             o.carriedForward,
                             o.total,
                             o.broughtForward,
                             QString::number(o.titleSource) + o.title};
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return cp932::fromUnicode(text);
}

SheetOptions ReadSheetOptions(const QByteArray &bytes, QString *error)
{
    SheetOptions o;
    QString text = cp932::toUnicode(bytes);
    // All three kinds of line end become one, so a file with changed line ends still splits the
    // same way.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    // The line break after the last line starts no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    try {
        if (lines.size() < 1)
            return o;
        const QString &first = lines[0];
        if (first.size() > 4) {
            const int layout = digitOf(first);
            if (layout >= 0 && layout < SheetLayoutCount)
                o.layout = layout;
            bool *flags[]
                = {&o.borders, &o.pageBreaks, &o.sheetPerLevel, &o.blankLumpSumPrice, &o.noMerges};
            // A line of exactly five characters lacks the last flag, which then reads as off.
            for (int i = 0; i < 5; ++i)
                *flags[i] = first.size() > 1 + i && first[1 + i] == u'1';
        }
        QString *texts[] = {&o.sentences[0],   &o.sentences[1], &o.sentences[2],
                            &o.carriedForward, &o.total,        &o.broughtForward};
        // A line that is present but empty does replace the default with an empty text. A file of
        // three lines sets the first two sentences and leaves the rest.
        for (int i = 0; i < 6; ++i) {
            if (lines.size() < 2 + i)
                return o;
            *texts[i] = lines[1 + i];
        }
        if (lines.size() < 8 || lines[7].isEmpty())
            return o;
        const int source = digitOf(lines[7]);
        if (source >= 0 && source < TitleSourceCount)
            o.titleSource = source;
        o.title = lines[7].mid(1);
    } catch (const fmt::ConversionError &e) {
        // What was read before the bad digit stays in the result.
        if (error)
            *error = e.message();
    }
    return o;
}

QString SheetOptionsFile()
{
    // The name is appended directly, so the folder has to end in a separator.
    return AliasDir(ZMROINI7.toString()) + QStringLiteral("Z7expexl.dat");
}

SheetOptions LoadSheetOptions(QString *error)
{
    QFile file(SheetOptionsFile());
    // No file is the normal state before the first save and reports no error.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.fileName() + QStringLiteral(" を開けません。") + syserr::fileText(file);
        return {};
    }
    return ReadSheetOptions(file.readAll(), error);
}

void SaveSheetOptions(const SheetOptions &options)
{
    filewrite::replaceFile(SheetOptionsFile(), SheetOptionsText(options));
}
