#pragma once

#include "files/ZMio.h"

// The sibling products' estimate files, written only, for the conversion dialog: the
// version-2 file of the sibling estimating product (.zq2: 539-byte records, the version
// word 200 in the first cover record), with links and chunks under record types 10 and 11
// and the report slots in use named in a chunk "ren" before the layout files. Its version-1
// file (ZMioT1) and the light product's file (ZMioL1) are the same build with less.
namespace zmio {

constexpr int Zq2RecordSize = 539;
constexpr int Zq2Version = 200;

const EstimateFormat &Zq2Format();

// The line-grid columns every sibling file leaves out: the category amounts, supply rate,
// date and price region, and what files of version 500 cannot hold.
bool IsColumnKeptBySiblings(const QString &field);

// Writes the estimate of the key as a .zq2 file, with window.gridColumns as the grid (see
// SaveEstimateInFormat). An estimate with a level number above 199 is refused
// (EstimateFileError) before anything is written.
QStringList SaveSiblingFileV2(TFrmDbm &dbm, const QString &fileName, const QString &key,
                              const EstimateWindowContext &window, const LossConfirm &confirm = {});

} // namespace zmio
