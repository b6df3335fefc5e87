#pragma once

#include "files/LeftBehind.h"

#include <QString>

class TFrmDbm;
class TFrmMis;

// The ways from a saved estimate file to a new, untitled estimate window.

// Opens the file as a copy without a file path; with a suffix the window is captioned
// prefix + N + " ～ " + suffix with the lowest N (1 … 499) no open window carries. Answers
// the new window, or none when the open refused the file.
TFrmMis *OpenCopyOfEstimate(TFrmDbm &dbm, const QString &fileName, const QString &suffix,
                            const QString &prefix);

// What a carry-over keeps of the bill's lines (the items of 請求繰越処理's choice).
enum class CarryOver {
    NoLines = 0, // every line and level goes
    ConstructionItems = 1, // the level rows and level-name lines stay, numbered afresh
};

// The next bill of a series from the file: a copy captioned "繰越" + N + " ～ " + suffix whose
// previous balance takes what the bill asked for, whose payments start at 0 and whose lines
// go as the option says, then recalculated. Answers the new window, or none.
TFrmMis *CarryOverEstimate(TFrmDbm &dbm, const QString &fileName, const QString &suffix,
                           CarryOver option);

// The scratch estimate file of a duplicate, a carry-over and the amount setting.
using zmio::ScratchEstimateFile;
