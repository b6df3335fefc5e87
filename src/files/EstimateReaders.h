#pragma once

#include "files/ZMio.h"

#include <QString>

// The estimate-file readers by the file's extension, as the open road chooses them. Each
// reads the file into the work tables under the key and answers 1 (the file was refused and
// the user told why), 2 (a version this program does not accept) or the file's
// FormatVersion; loaded receives what the file keeps of the window.
namespace zmio {

using EstimateReader = int (*)(const QString &fileName, const QString &key,
                               EstimateWindowState *loaded);

struct EstimateReaderEntry {
    const char *extension; // lower case with the dot; "" for every other extension
    EstimateReader reader; // none while the format cannot be read yet
};

// The reader of a file by its extension (compared in lower case); none when that format
// cannot be read yet.
EstimateReader ReaderForFile(const QString &fileName);

} // namespace zmio
