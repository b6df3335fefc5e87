#pragma once

#include "files/ZMio.h"

// Estimate files of version 5 (.zk5): 586-byte records, FormatVersion 500. Two levels to
// a record, the stored layouts of the estimate and bill kinds only, one memo page, no
// picture-era line fields after the supply rate.
namespace zmio {

constexpr int Zk5RecordSize = 586;
constexpr int Zk5Version = 500;

const EstimateFormat &Zk5Format();

// Columns that files of version 500 and older cannot hold in their grid records.
bool IsColumnKeptByV5(const QString &field);

// Reads a .zk5 file into the work tables under the key (as LoadEstimateFile): its
// FormatVersion, EstimateFileRefused for a refused file.
int LoadEstimateFileV5(TFrmDbm &dbm, const QString &fileName, const QString &key,
                       EstimateWindowState *loaded = nullptr, QStringList *warnings = nullptr,
                       OpeningNotes *notes = nullptr);

// Writes the estimate of the key as a .zk5 file (see SaveEstimateInFormat).
QStringList SaveEstimateFileV5(TFrmDbm &dbm, const QString &fileName, const QString &key,
                               const EstimateWindowContext &window,
                               const LossConfirm &confirm = {});

} // namespace zmio
