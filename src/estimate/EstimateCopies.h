#pragma once

#include <QString>

class TFrmMis;

// The main window's roads from a saved estimate file to a new, untitled estimate window.

// Opens the file as a copy without a file path; with a suffix the window is captioned
// prefix + N + " ～ " + suffix with the lowest N (1 … 499) no open window carries. Answers
// the new window, or none when the open refused the file.
TFrmMis *OpenCopyOfEstimate(const QString &fileName, const QString &suffix, const QString &prefix);

// The next bill of a series from the file: a copy captioned "繰越" + N + " ～ " + suffix whose
// previous balance takes what the bill asked for, whose payments start at 0 and whose lines
// go by the option (0 every line and level, 1 all but the construction-item rows), then
// recalculated. Answers the new window, or none.
TFrmMis *CarryOverEstimate(const QString &fileName, const QString &suffix, int option);

// The scratch estimate file of a duplicate or carry-over: in the program's folder (per user)
// and named for this process, so that two running programs never open each other's copy.
QString ScratchEstimateFile();
