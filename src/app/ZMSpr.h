#pragma once

#include "core/ZMTbl.h"

#include <QDialog>

namespace Ui {
class TFrmSpr;
}

// The splash window, shown without blocking while the program starts, and the version box
// of the help menu, shown modally and closed by a click. Its CheckStartup is the first
// start-up check, run by the data module while the splash is on screen.
class TFrmSpr : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSpr(QWidget *parent = nullptr);
    ~TFrmSpr() override;

    // 0 go on; 2 or 3 first run without the alias ZMROINI7 or ZMROTBL7; 4 no printer;
    // 5 first run (no AliasIni in the INI file) with both aliases known. Shows its own
    // message for 2, 3 and 4.
    static int CheckStartup();
    // The box of a first run that finds no alias of the installation.
    static QString NoAliasMessage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    void Image1Click();
    void Shape1MouseDown();

private:
    Ui::TFrmSpr *ui;
};

// The splash while the program starts, or the version box while it is shown.
extern TFrmSpr *FrmSpr;

// The start-up checks of the splash and the error box, as the data module's start-up
// preparation reaches them.
class TSplashStartupHost : public TFrmDbm::StartupHost {
public:
    int CheckStartup() override { return TFrmSpr::CheckStartup(); }
    void ShowError(const QString &text) override;
    bool Confirm(const QString &text) override;
    void ShowInformation(const QString &text) override;
};
