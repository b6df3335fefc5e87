#pragma once

#include <QMainWindow>

// The main window, the frame of the estimate windows. For now it carries its caption only;
// its menus, tool bars and status bar come with the main-window work.
class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget *parent = nullptr);
};

extern TFrmMain *FrmMain;
