#pragma once

// The main window's commands whose work the estimate windows do: 新規作成, the open routine
// of estimate files, and the tool buttons that run a command of the current estimate window.
// The program installs them at start-up, before the main window is created, with the data
// module the estimate windows work on.
class TFrmDbm;

void InstallEstimateCommands(TFrmDbm &dbm);
