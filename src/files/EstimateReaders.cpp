#include "files/EstimateReaders.h"

#include "files/ZMioDos.h"
#include "files/Zmio7.h"

#include <QFileInfo>

namespace zmio {

namespace {

// ".zk6", ".zk5", ".zk4" and the earliest files (every other extension) get their readers
// here as they come.
constexpr EstimateReaderEntry Readers[] = {
    {".zk7", LoadEstimateFile},      {".zk6", nullptr}, {".zk5", nullptr}, {".zk4", nullptr},
    {".zv4", ImportDosEstimateFile}, {"", nullptr},
};

} // namespace

EstimateReader ReaderForFile(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot).toLower();
    for (const EstimateReaderEntry &entry : Readers) {
        if (extension == QLatin1StringView(entry.extension) || entry.extension[0] == '\0')
            return entry.reader;
    }
    return nullptr;
}

} // namespace zmio
