#pragma once

#include "files/ZMio.h"

// The version-1 file of the sibling estimating product (.zq1: 514-byte records, the version
// word 100 in the first cover record): the .zq2 build without pictures, links, layout files,
// tax-included prices and the later labour factors, with six report names in the cover.
namespace zmio {

constexpr int Zq1RecordSize = 514;
constexpr int Zq1Version = 100;

const EstimateFormat &Zq1Format();

// Writes the estimate of the key as a .zq1 file (see SaveSiblingFileV2).
QStringList SaveSiblingFileV1(TFrmDbm &dbm, const QString &fileName, const QString &key,
                              const EstimateWindowContext &window, const LossConfirm &confirm = {});

} // namespace zmio
