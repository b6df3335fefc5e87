#pragma once

#include "files/ZMio.h"

#include <QString>

// The estimate-file readers by the file's extension: the one table every path that reads an
// estimate file asks (the open routine and the subject list). Each reads the file
// into the work tables under the key and returns 2 (a version this program does not accept)
// or the file's FormatVersion, or throws EstimateFileRefused; loaded receives what the file
// keeps of the window, warnings the messages the user is shown before the window shows the
// estimate, notes (when given) what LoadEstimate says of them.
namespace zmio {

using EstimateReader
    = int (*)(TFrmDbm &dbm, const QString &fileName, const QString &key,
              EstimateWindowState *loaded, QStringList *warnings, OpeningNotes *notes);

struct EstimateReaderEntry {
    const char *extension; // lower case with the dot; "" for every other extension
    EstimateReader reader;
};

// The extension of a file's name in lower case, with its dot; empty for a name without one.
QString FileExtension(const QString &fileName);

// The reader of a file by its extension, compared without regard to case: ".zk7" to ".zk4"
// their own, ".zv4" the import of the character-mode files, any extension not listed the
// reader of version 3 (".zk3", ".zka", ".zxe").
EstimateReader ReaderForFile(const QString &fileName);

} // namespace zmio
