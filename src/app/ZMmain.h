#pragma once

#include "core/controls/NewCtrls.h"
#include "core/links/CommandRegistry.h"
#include "core/links/MainWindowHost.h"
#include "platform/print/Printer.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StoredColor.h"

#include <QColor>
#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TFrmMain;
}
namespace ui {
class EnterKeyHook;
}
namespace guide {
class GuideWindow;
}
class DataSet;
class EstimateWindow;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class SettingsStore;
class TCoolBar;
struct BarInfo;

// ---- Command line and clean-up ---------------------------------------------------------

// An estimate named on the command line: the file and the open mode.
struct CommandLineOpen {
    QString path;
    EstimateOpenMode mode = EstimateOpenMode::Normal;
};
// The arguments after the program's name: argument 1 an estimate file by its extension
// (".zk7" … ".zv4", any case); mode CommandLine when argument 3 is "1".
std::optional<CommandLineOpen> CommandLineEstimate(const QStringList &arguments);

// Deletes the automatic backups ("~=*.zk7") of the folder last written more than ten days
// before today's midnight; failures are ignored.
void PurgeOldBackups(const QString &backupDir, const QDateTime &now);

// The main window: the frame of the estimate windows, with the menus, the five tool bars
// in their band bar and the status bar. Creating it loads the settings globals and
// installs the application's Enter-key hook and error messages; its first show opens an
// estimate named on the command line and restores the tool-bar layout; closing it closes
// every estimate window first and then stores the window state and cleans up. The windows
// below the program reach it as their MainWindowHost.
class TFrmMain : public QMainWindow, public MainWindowHost {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;

    ui::FileDialog OpenDialog1 {ui::FileDialog::Open};
    ui::FileDialog SaveDlg1 {ui::FileDialog::Save};
    TFileOperation FileOperation1 {this};

    // The clock of the backup purge at close.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    // The command line the first show looks at (the program's arguments after its name).
    QStringList Arguments;
    // The folder the program was started in, against which the paths of the command line are
    // read (the data folder becomes the current one at once).
    QString StartFolder;

    QWidget *Window() override { return this; }
    QMdiArea *MdiClient() const override;
    TCoolBar *CoolBar1() const;
    QToolBar *ToolBar(int n) const override;
    QLabel *StatusPanel(int panel) const override;
    QIcon Image(int index) const override;

    QList<EstimateWindow *> EstimateWindows() const override;
    EstimateWindow *ActiveEstimateWindow() const override;

    // ---- Commands ----------------------------------------------------------------------
    // Binds a command of the menus or tool bars to its work, once, by its name (a second
    // binding replaces the work). Until its work binds it, a command stays disabled (its
    // caption, hint and shortcut kept): every enabling of the window goes through
    // SetCommandEnabled, which leaves an unbound command disabled. A command that needs an
    // open estimate (the tool buttons DisableEstimateButtons names) or that the 表示 and 帳票
    // menus enable as they open keeps its state here.
    void BindCommand(const QString &name, std::function<void()> work) override;
    void BindCommand(QAction *command, std::function<void()> work);
    bool HasWork(const QAction *command) const override;
    using MainWindowHost::SetCommandEnabled;
    void SetCommandEnabled(QAction *command, bool enabled) override;
    void SetCommandEnabledWhenSettled(QAction *command, bool enabled) override;
    void SettleCommands() override;
    QAction *Command(const QString &name) const override;
    // Every command of the menus and tool bars (no separators, no submenus).
    QList<QAction *> Commands() const;

    void DisableEstimateButtons() override;
    // Enables them again (those bound to their work); an estimate window's activation.
    void EnableEstimateButtons();
    void ShowKakeKu() override;
    void MarkLevelNode(int level, int flag) override;
    // Opens the estimate file named in OpenDialog1 through the open routine.
    void OpenEstimateFile(EstimateOpenMode mode);

    ui::FileDialog &SaveDialog() override { return SaveDlg1; }
    TFileOperation &FileOperations() override { return FileOperation1; }
    print::PrinterSetup &PrinterSetup() override { return PrtDlg1; }

    // The tool-bar layout as stored in BarInfo, and its restoring.
    BarInfo CurrentBarInfo() const;
    void RestoreBarInfo(const BarInfo &info);

    // ---- Mail, file names and the printer (ZMmainMail.cpp) -----------------------------
    // PrtDlg1: the page range (0 to 0: all pages) and copies of the next run, which the
    // printer dialog sets and every print dialog reads and resets: the current printer's.
    print::PrinterSetup &PrtDlg1 = print::currentPrinter();
    // Composes a mail in the desktop's mail program. Without a mail program: "MAPIﾛｸﾞｵﾝ ｴﾗｰ".
    void SendMapiMail(const QStringList &lines, const QString &subject, MailContent content,
                      const QString &filePath) override;
    // Opens a "mailto:" address with the subject and the lines as its body (content and file
    // are not used: an address carries no attachment). A failure: "メール送信に失敗しました。"
    // and false.
    bool SendMailto(const QStringList &lines, const QString &subject, MailContent content,
                    const QString &filePath) override;
    // The printer dialog on the program's current printer with PrtDlg1's pages and copies
    // (print::choosePrinter); true when confirmed, and then the chosen printer is current.
    bool SelectPrinter() override;
    // The extension of the file type `index` (1 = the first) of a dialog filter: that of
    // its first mask ("*.csv" gives ".csv"); empty for a mask with wildcards in it.
    static QString FilterExtension(const QString &filter, int index);

    // ---- Guides (ZMmainGuides.cpp) -----------------------------------------------------
    // Create the guide with its stored place, colours and font when it does not exist and
    // answer true; false when it existed already or no guide unit is installed.
    bool ShowCodeGuide();
    bool ShowMaterialGuide();
    void ShowNewGuides() override;

    // ---- Maintenance (ZMmainTools.cpp) -------------------------------------------------
    void S1Click(); // 作業ﾌｫﾙﾀﾞ修復
    void MnMIndex1Click(); // ﾏｽﾀ ｲﾝﾃﾞｯｸｽﾌｧｲﾙ修復
    void C1Click(); // 全ﾏｽﾀﾌｧｲﾙのｺﾋﾟｰ
    void MnInitClick(); // 標準に戻す

public slots:
    void Open1Click(); // 開く: the open dialog, then the file in a new window
    void MnShowCapClick();
    void Exit1Click();
    // 表示 › ﾂｰﾙ ﾊﾞｰ: shows or hides the band of ToolBar1 … ToolBar5 by the item's check.
    void ToolBarItemClick(int n);
    void MnStatusClick();
    void MnTreeClick(QAction *sender);
    void MnAutoGClick();
    void SpAutoClick();
    void MnDrvClick();
    void About1Click();
    void Contents1Click();
    // ｻﾎﾟｰﾄ ﾎｰﾑﾍﾟｰｼﾞ: the address of the registry value SupportURL, opened by the desktop.
    void Support1Click();
    void ArrangeIcons1Click();
    // Hidden maintenance items: the table viewer on one work table.
    void KEN1Click();
    void KBN1Click();
    void MEI1Click();
    void WKen1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void setUpToolBars();
    void bindCommands();
    bool visitCommands(const std::function<bool(QAction *)> &visit) const;
    // The maintenance tools, the guides, the separate programs and the shared save dialog.
    void bindToolCommands(); // ZMmainTools.cpp
    void SaveDlg1TypeChange(ui::FileDialog &dialog);
    void MIGideClick(bool code);
    void showGuide(guide::GuideWindow *guide);
    void startProgram(const QString &program, bool closeFirst);
    bool keepsOwnState(const QAction *command) const;
    void View1Popup();
    void KR1Popup();
    // The band of a tool bar fitted to its buttons (captions on or off).
    void fitBand(int band);
    void SubWindowActivated(QMdiSubWindow *window);
    void FillWindowList();

    Ui::TFrmMain *ui;
    QList<QLabel *> panels_;
    QList<QIcon> images_;
    std::unique_ptr<ui::EnterKeyHook> hook_;
    QList<QPointer<QAction>> mergedMenus_; // gone with their estimate window
    QList<QAction *> windowItems_;
    // The commands by name, as the walk of the menus and tool bars finds them first; made at
    // the first look-up and made again after a menu or tool bar gains or loses an item.
    mutable QHash<QString, QPointer<QAction>> commandIndex_;
    mutable QList<QPointer<QWidget>> indexedBars_; // the menus and bars the index watches
    QHash<QAction *, bool> settlingStates_; // the states SettleCommands sets
    CommandRegistry commands_;
    int FirstShow = 1;
};
