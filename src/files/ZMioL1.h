#pragma once

#include "files/ZMio.h"

// The light product's estimate file (.zw1: 546-byte records, the version word 100 in the
// second cover record): the .zq1 build with a part number of 64 bytes, four levels and
// twenty grid columns to a record, memo pieces of 450 bytes, and without labour factors,
// supply rates and payment lines.
namespace zmio {

constexpr int Zw1RecordSize = 546;
constexpr int Zw1Version = 100;

const EstimateFormat &Zw1Format();

// Writes the estimate of the key as a .zw1 file (see SaveSiblingFileV2).
QStringList SaveLightSiblingFile(TFrmDbm &dbm, const QString &fileName, const QString &key,
                                 const EstimateWindowContext &window,
                                 const LossConfirm &confirm = {});

} // namespace zmio
