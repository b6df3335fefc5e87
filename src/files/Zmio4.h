#pragma once

#include "files/ZMio.h"

// Estimate files of version 4 (.zk4: 586-byte records, FormatVersion 400) and version 3
// (.zk3, and the still older .zka and .zxe read as the same layout: 346-byte records, the
// FormatVersion at offset 325). Both leave out payment lines and carry the columns the
// estimate window's line grid shows instead of the stored layouts
// (EstimateWindowState::lineGridColumns).
namespace zmio {

constexpr int Zk4RecordSize = 586;
constexpr int Zk4Version = 400;
constexpr int Zk3RecordSize = 346;
constexpr int Zk3Version = 300;

const EstimateFormat &Zk4Format();
const EstimateFormat &Zk3Format();

// Reads a .zk4 file into the work tables under the key (as LoadEstimateFile): its
// FormatVersion; EstimateFileRefused for a refused file. loaded->lineGridColumns
// receives the grid columns the file names, for the window's line grid
// (ApplyLineGridColumns in Zmio4Grid); none when the file has no grid record or the key is
// no window's.
int LoadEstimateFileV4(TFrmDbm &dbm, const QString &fileName, const QString &key,
                       EstimateWindowState *loaded = nullptr, QStringList *warnings = nullptr,
                       OpeningNotes *notes = nullptr);
// The same for .zk3, .zka and .zxe files and for any file of no other known extension.
int LoadEstimateFileV3(TFrmDbm &dbm, const QString &fileName, const QString &key,
                       EstimateWindowState *loaded = nullptr, QStringList *warnings = nullptr,
                       OpeningNotes *notes = nullptr);

// Write the estimate of the key as a .zk4 or .zk3 file, with window.gridColumns as the
// grid (see SaveEstimateInFormat).
QStringList SaveEstimateFileV4(TFrmDbm &dbm, const QString &fileName, const QString &key,
                               const EstimateWindowContext &window,
                               const LossConfirm &confirm = {});
QStringList SaveEstimateFileV3(TFrmDbm &dbm, const QString &fileName, const QString &key,
                               const EstimateWindowContext &window,
                               const LossConfirm &confirm = {});

} // namespace zmio
