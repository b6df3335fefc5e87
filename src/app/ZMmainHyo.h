#pragma once

class QAction;
class TFrmMain;

// The main window's estimate-list commands: "一覧表で開く" and its tool button open the
// list on the current folder and open the files chosen there; "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙから復元" opens
// the list of the automatic backups and the backup chosen.
void Open2Click(TFrmMain &main);
void B1Click(TFrmMain &main);

// Binds the commands to that work.
void BindEstimateListCommands(TFrmMain &main, QAction *list, QAction *listButton, QAction *backups);
