#pragma once

#include "files/ZMio.h"

// Estimate files of version 6 (.zk6): 788-byte records, FormatVersion 600. The current
// format without the fields added in 700: report names of 32 bytes, one memo page, no
// amounts of other 3 and 4.
namespace zmio {

constexpr int Zk6RecordSize = 788;
constexpr int Zk6Version = 600;

const EstimateFormat &Zk6Format();

// Reads a .zk6 file into the work tables under the key, as LoadEstimateFile does a .zk7
// file: its FormatVersion, EstimateFileRefused for a refused file; loaded receives the
// level-tree and layout-kind values the file keeps.
int LoadEstimateFileV6(TFrmDbm &dbm, const QString &fileName, const QString &key,
                       EstimateWindowState *loaded = nullptr, QStringList *warnings = nullptr,
                       OpeningNotes *notes = nullptr);

// Writes the estimate of the key as a .zk6 file (see SaveEstimateInFormat).
QStringList SaveEstimateFileV6(TFrmDbm &dbm, const QString &fileName, const QString &key,
                               const EstimateWindowContext &window,
                               const LossConfirm &confirm = {});

} // namespace zmio
