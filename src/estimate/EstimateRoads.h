#pragma once

#include "core/links/MainWindowHost.h"

#include <QString>

class TFrmDbm;
class TFrmMis;
namespace zmio {
struct EstimateWindowState;
}

// The roads by which an estimate window comes into being from the main window, each on the
// data module handed in.

// 新規作成: an untitled estimate ("無題" + n) with the cover defaults of the settings record,
// the registry and the condition names, a root level and the default column layouts.
TFrmMis *NewEstimate(TFrmDbm &dbm);

// Opens an estimate file in a new window, or refuses it (already open, a format that cannot
// be read, a file its reader refused) leaving no window behind. CommandLine: the estimate
// takes commandPath as its own file, is marked modified and recalculated; Untitled: the
// estimate gets no file path (copies and carry-over). Answers the window, or none.
TFrmMis *OpenEstimate(TFrmDbm &dbm, const QString &fileName, EstimateOpenMode mode,
                      const QString &commandPath = {});

// 新規見積書 of the amount setting: an untitled estimate ("無題" + n) made of the rows the work
// tables hold under rowsKey (a copy read from a file with its window state), which pass to the
// new window's key; it has no file yet and counts as changed. Asks nothing: the copy is taken
// as it is, at its own tax rate.
TFrmMis *EstimateFromRows(TFrmDbm &dbm, const QString &rowsKey,
                          const zmio::EstimateWindowState &state);

// The open window whose estimate file is the file, or none: the same file reached by
// another spelling (a link, "..") counts, while names differing in case are other files.
TFrmMis *WindowOfFile(const QString &fileName);
