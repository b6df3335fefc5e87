/*
 * Picks the routine that reads an estimate file from the extension of its name alone, by walking a
 * small fixed table from top to bottom.
 */
#include "files/EstimateReaders.h"

#include "files/ZMioDos.h"
#include "files/Zmio4.h"
#include "files/Zmio5.h"
#include "files/Zmio6.h"
#include "files/Zmio7.h"

#include <QFileInfo>

namespace zmio {

namespace {

constexpr EstimateReaderEntry Readers[] = {
    {".zk7", LoadEstimateFile},   {".zk6", LoadEstimateFileV6},    {".zk5", LoadEstimateFileV5},
    {".zk4", LoadEstimateFileV4}, {".zv4", ImportDosEstimateFile}, {"", LoadEstimateFileV3},
};

} // namespace

QString FileExtension(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

EstimateReader ReaderForFile(const QString &fileName)
{
    const QString extension = FileExtension(fileName);
    for (const EstimateReaderEntry &entry : Readers) {
        // The empty entry matches whatever the extension is, so it has to stay last in the table:
        // placed earlier it would hide those after it.
        if (extension == QLatin1StringView(entry.extension) || entry.extension[0] == '\0')
            return entry.reader;
    }
    return nullptr;
}

} // namespace zmio
