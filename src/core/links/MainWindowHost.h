#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class EstimateWindow;
class QAction;
class QIcon;
class QLabel;
class QMdiArea;
class QToolBar;
class QWidget;
class TFileOperation;
namespace ui {
class FileDialog;
}
namespace print {
struct PrinterSetup;
}

// What the windows below the program (estimate windows, guides, master dialogs) use of the
// main window (TFrmMain, which implements it). They reach it through mainWindowHost(), never
// through the main window's own class.
class MainWindowHost {
public:
    virtual ~MainWindowHost() = default;

    virtual QWidget *Window() = 0;
    virtual QMdiArea *MdiClient() const = 0;
    virtual QToolBar *ToolBar(int n) const = 0; // ToolBar1 … ToolBar5
    virtual QLabel *StatusPanel(int panel) const = 0; // panels 0 … 4 of StBar1
    // ImageList1: the pictures of the tool buttons and of the level trees' nodes.
    virtual QIcon Image(int index) const = 0;
    virtual QList<EstimateWindow *> EstimateWindows() const = 0;
    virtual EstimateWindow *ActiveEstimateWindow() const = 0;

    // ---- Commands (the main window's command registry) ---------------------------------
    // The command of that component name (New1, SpSave, …), or nullptr.
    virtual QAction *Command(const QString &name) const = 0;
    // Binds the command of that name to its work; see TFrmMain::BindCommand.
    virtual void BindCommand(const QString &name, std::function<void()> work) = 0;
    virtual bool HasWork(const QAction *command) const = 0;
    // Every enabling of a main-window command: an unbound command stays disabled.
    virtual void SetCommandEnabled(QAction *command, bool enabled) = 0;
    void SetCommandEnabled(const QString &name, bool enabled)
    {
        if (QAction *command = Command(name))
            SetCommandEnabled(command, enabled);
    }
    // The same once the event being handled is done (SettleCommands), unless the command is
    // set again before: a state that comes back within one event paints no button.
    virtual void SetCommandEnabledWhenSettled(QAction *command, bool enabled)
    {
        SetCommandEnabled(command, enabled);
    }
    // Sets at once the states that wait for the event to be done.
    virtual void SettleCommands() { }
    // Disables the tool buttons that need an open estimate.
    virtual void DisableEstimateButtons() = 0;

    // ---- Status and level tree -----------------------------------------------------------
    // Status panel 3: the productivity factor new lines take.
    virtual void ShowKakeKu() = 0;
    // Gives the node of the level in the current estimate's level tree picture 52 (flag not
    // 0) or 0.
    virtual void MarkLevelNode(int level, int flag) = 0;
    // Before a new or opened estimate's window: each guide made now is shown, unless the
    // guides show by themselves (ｶﾞｲﾄﾞ自動表示).
    virtual void ShowNewGuides() = 0;

    // ---- Files and the printer -------------------------------------------------------------
    virtual ui::FileDialog &SaveDialog() = 0; // SaveDlg1, shared by every save and export
    virtual TFileOperation &FileOperations() = 0; // FileOperation1
    // PrtDlg1: the page range and copies of the next run (the current printer's).
    virtual print::PrinterSetup &PrinterSetup() = 0;
    // The printer dialog on the program's current printer; true when confirmed.
    virtual bool SelectPrinter() = 0;

    // ---- Mail (through the mail layer) ---------------------------------------------------
    // What a mail carries: the lines as its body, or the file attached and no body.
    enum class MailContent { Body = 0, Attachment = 1 };
    // Composes a mail in the desktop's mail program; a failure is reported.
    virtual void SendMapiMail(const QStringList &lines, const QString &subject, MailContent content,
                              const QString &filePath)
        = 0;
    // Opens a "mailto:" address with the subject and the lines as its body; a failure is
    // reported, and false returned.
    virtual bool SendMailto(const QStringList &lines, const QString &subject, MailContent content,
                            const QString &filePath)
        = 0;

    // False when the name holds one of the characters of InvalidFileNameCharacters.
    static bool IsValidFileName(const QString &name)
    {
        for (QChar c : InvalidFileNameCharacters) {
            if (name.contains(c))
                return false;
        }
        return true;
    }
    static inline const QString InvalidFileNameCharacters = QStringLiteral("\\/:,;*?\"<>|");
};

namespace hostdetail {
inline MainWindowHost *mainWindow = nullptr;
inline std::vector<std::function<void(MainWindowHost &)>> commandInstallers;
} // namespace hostdetail

// The main window while it exists (the program sets it once the window is made), else empty.
inline MainWindowHost *mainWindowHost()
{
    return hostdetail::mainWindow;
}
inline void setMainWindowHost(MainWindowHost *host)
{
    hostdetail::mainWindow = host;
}

// The main window's command of that name, or nullptr (also while there is no main window).
inline QAction *mainCommand(const QString &name)
{
    return mainWindowHost() ? mainWindowHost()->Command(name) : nullptr;
}

// The units below the program bind their main-window commands through installers added at
// start-up, before the main window exists (as the guide makers are installed); the main
// window runs each once it has bound its own commands.
inline void addMainCommandInstaller(std::function<void(MainWindowHost &)> install)
{
    hostdetail::commandInstallers.push_back(std::move(install));
}
inline const std::vector<std::function<void(MainWindowHost &)>> &mainCommandInstallers()
{
    return hostdetail::commandInstallers;
}
inline void clearMainCommandInstallers()
{
    hostdetail::commandInstallers.clear();
}

// How an estimate file is opened in a new window.
enum class EstimateOpenMode {
    Normal = 0, // as it is
    CommandLine = 1, // taking the command line's path as its own file, marked modified and
                     // recalculated whole
    Untitled = 2, // with no file path (copies and carry-over)
};

// The open routine of estimate files: opens the file in a new window in the given mode
// (Normal, or CommandLine with commandPath). Installed at start-up by the unit that opens
// estimates; while none is, nothing is opened.
inline std::function<void(const QString &fileName, EstimateOpenMode mode,
                          const QString &commandPath)>
    OpenEstimateRoutine;
