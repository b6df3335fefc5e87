#pragma once

#include "files/ZMio.h"

// The current estimate file (.zk7): 844-byte records, FormatVersion 703. Saved
// estimates, automatic backups and undo snapshots are all files of this format.
namespace zmio {

constexpr int Zk7RecordSize = 844;
constexpr int Zk7Version = 703;

const EstimateFormat &Zk7Format();

// The cover fields an undo restore takes from a snapshot; every other cover field
// keeps its value.
const QStringList &UndoRestoredCoverFields();

} // namespace zmio
