#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

// The layout files a new installation brings to its report folder, one for each report
// kind the print dialogs list, so that a new user can print at once. Each is described as
// data (src/printing/layouts/*.json): paper, bands, the header's texts and data items, and
// the table of columns from which the column captions, the detail row with its ruled grid
// and the footer row are made. The writer turns a description into the records of a
// current-format layout file.

// The file names of the default layouts ("見積書.rp6", …).
QStringList DefaultLayoutNames();

// The description of one default layout; empty for an unknown name.
QJsonObject DefaultLayoutDescription(const QString &fileName);

// The layout file of a description. Throws std::invalid_argument for a description that
// names an unknown element.
QByteArray BuildLayoutFile(const QJsonObject &description);

// Writes every default layout that the folder lacks; never replaces a file. Returns the
// names written. Throws IoError when a file cannot be written.
QStringList WriteMissingDefaultLayouts(const QString &folder);

// Replaces each layout of the folder that is still, byte for byte, a default layout an
// earlier installation wrote (one its user never changed) by the current default of that
// name; a layout the user changed is kept as it is. Returns the names replaced. Throws
// IoError when a file cannot be written.
QStringList ReplaceSupersededDefaultLayouts(const QString &folder);
