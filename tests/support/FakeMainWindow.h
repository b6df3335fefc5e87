#pragma once

#include "core/controls/NewCtrls.h"
#include "core/links/CommandRegistry.h"
#include "core/links/MainWindowHost.h"
#include "platform/print/Printer.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EnterKeyHook.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <memory>

class QMdiSubWindow;

// The main window of the tests of the windows below the program (the estimate window, its
// dialogs and tools), without the program's own library: the commands of the main window's
// form (its menus and tool bars, by the same names, captions and shortcuts), none with work
// until a unit binds it through the host; an MDI area that shows the active estimate
// window's menus in the menu bar; the status panels; the Enter key hook; the shared save
// dialog, file operations and printer setup; mail through the mail layer. Installed as the
// program installs its main window: the units' command installers added first, run by the
// window when it is made, then setMainWindowHost; it stops being the host when it goes.
class FakeMainWindow : public QMainWindow, public MainWindowHost {
public:
    explicit FakeMainWindow(QWidget *parent = nullptr);
    ~FakeMainWindow() override;

    QWidget *Window() override { return this; }
    QMdiArea *MdiClient() const override { return area_; }
    QToolBar *ToolBar(int n) const override { return bars_.value(n - 1); }
    QLabel *StatusPanel(int panel) const override { return panels_.value(panel); }
    QIcon Image(int index) const override;
    QList<EstimateWindow *> EstimateWindows() const override;
    EstimateWindow *ActiveEstimateWindow() const override;

    QAction *Command(const QString &name) const override;
    void BindCommand(const QString &name, std::function<void()> work) override;
    bool HasWork(const QAction *command) const override { return commands_.HasWork(command); }
    using MainWindowHost::SetCommandEnabled;
    void SetCommandEnabled(QAction *command, bool enabled) override;
    void SetCommandEnabledWhenSettled(QAction *command, bool enabled) override;
    void SettleCommands() override;
    void DisableEstimateButtons() override;
    // What the main window does when an estimate window becomes active.
    void EnableEstimateButtons();

    void ShowKakeKu() override;
    void MarkLevelNode(int level, int flag) override;
    void ShowNewGuides() override { }

    ui::FileDialog &SaveDialog() override { return SaveDlg1; }
    TFileOperation &FileOperations() override { return FileOperation1; }
    print::PrinterSetup &PrinterSetup() override { return PrtDlg1; }
    bool SelectPrinter() override;

    void SendMapiMail(const QStringList &lines, const QString &subject, MailContent content,
                      const QString &filePath) override;
    bool SendMailto(const QStringList &lines, const QString &subject, MailContent content,
                    const QString &filePath) override;

    ui::FileDialog SaveDlg1 {ui::FileDialog::Save};
    TFileOperation FileOperation1 {this};
    print::PrinterSetup &PrtDlg1 = print::currentPrinter();

private:
    void buildFromForm();
    void subWindowActivated(QMdiSubWindow *sub);

    QMdiArea *area_ = nullptr;
    QList<QToolBar *> bars_;
    QList<QLabel *> panels_;
    QHash<QString, QAction *> byName_;
    CommandRegistry commands_;
    QHash<QAction *, bool> settling_;
    QList<QPointer<QAction>> merged_;
    std::unique_ptr<ui::EnterKeyHook> hook_;
};
