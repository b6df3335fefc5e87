#pragma once

#include <QString>
#include <QStringList>

struct InstallFolders;

// What a new installation brings besides empty tables, so that a first estimate can be typed
// at once: the common units, a few item kinds and classes, and a finished sample estimate.
// Written by zmro-install; nothing is ever written over what a user has.

// Fills the unit master, the item kinds and the default item master's classes with the
// starter rows, each table only while it is empty. Returns what it wrote, one line each.
// Throws DbError.
QStringList WriteStarterMasters(const InstallFolders &folders);

// The file name of the sample estimate in the estimates folder.
QString SampleEstimateFileName();

// Writes the sample estimate (two construction items, their lines, a subtotal and the
// consumption tax, totalled by the estimate engine) into the estimates folder unless a file
// of its name is there. Returns what it wrote. Throws DbError and IoError.
QStringList WriteSampleEstimate(const InstallFolders &folders);

// Names the layout file (its base name) in the first empty report slot of the settings
// record, unless a slot names it already. Returns whether it did. Throws DbError.
bool RegisterDefaultReportSlot(const QString &workFolder, const QString &baseName);
