#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QFileDialog;
class QPrinter;
class QWidget;

// The system's beeps, message boxes, input boxes and common dialogs. Every one of them goes
// through the dialog hook when one is installed, so that tests can drive windows that show
// boxes without a modal loop (see ScriptedDialogs).
namespace ui {

// The system sounds a refusal or a message is announced with.
enum class Beep {
    Default, // the plain beep of a refused key
    Information, // the asterisk sound, before most message boxes
    Warning, // the exclamation sound
    Error, // the hand sound
    Question,
};

void beep(Beep kind = Beep::Default);

enum class BoxKind { Plain, Information, Warning, Error, Confirmation };
enum class Buttons { Ok, OkCancel, Yes, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

struct MessageBoxInfo {
    BoxKind kind;
    QString caption;
    QString text; // as the caller wrote it, "\r\n" included
    Buttons buttons;
};

// Modal message box; the first button is the default, Escape answers Cancel (or No, or the
// only button). A text beginning with "\r\n" shows a leading empty line.
Answer messageDlg(const QString &text, BoxKind kind, Buttons buttons = Buttons::Ok,
                  QWidget *parent = nullptr);

// The beep, then the box: the usual way a refusal or a question reaches the user.
Answer alert(Beep sound, const QString &text, BoxKind kind, Buttons buttons = Buttons::Ok,
             QWidget *parent = nullptr);

// A plain box with the program's title and OK.
void showMessage(const QString &text, QWidget *parent = nullptr);

// The caption a box of this kind carries.
QString boxCaption(BoxKind kind);

struct InputBoxInfo {
    QString caption;
    QString prompt;
    QString defaultText;
    int maxBytes = -1; // the most CP932 bytes the box takes; -1 any text
};

// Input box with OK and Cancel: the entered text, or nothing when cancelled. With maxBytes
// of 0 or more the box refuses, as they are typed, characters beyond that many CP932 bytes.
std::optional<QString> inputQuery(const QString &caption, const QString &prompt,
                                  const QString &defaultText = {}, QWidget *parent = nullptr,
                                  int maxBytes = -1);

// Open or save dialog, kept by its owner between runs like a dialog component: the file name
// chosen last stays in fileName.
class FileDialog {
public:
    enum Kind { Open, Save };

    explicit FileDialog(Kind kind) : kind(kind) { }

    Kind kind;
    QString title;
    QString filter; // entries "caption|masks|caption|masks…", masks separated by ";"
    int filterIndex = 1; // 1 = the first entry
    // Added to a name typed without any dot, before the dialog asks about replacing a file;
    // with or without the dot. A caller that adds an extension itself after the dialog
    // writes a file the dialog never asked about: it sets the extension here instead.
    QString defaultExt;
    QString initialDir;
    QString fileName; // in: the name proposed; out: the full path chosen
    QStringList files; // out: every path chosen (several with multiSelect)
    bool fileMustExist = false;
    // A save dialog asks before a file of the chosen name is replaced. Off for one run only:
    // every run ends asking again, so a dialog shared by several callers never passes on
    // what the last one set.
    bool overwritePrompt = true;
    bool multiSelect = false;

    std::function<void(FileDialog &)> onShow;
    std::function<void(FileDialog &)> onTypeChange; // filterIndex already holds the new type

    // True when a file was chosen.
    bool execute(QWidget *parent = nullptr);

    // While shown: the path the dialog would answer now (the typed name, default extension
    // added); fileName otherwise.
    QString currentFileName() const;
    void setCurrentFileName(const QString &name);

    // The filter in the form of Qt's file dialogs: "caption (masks);;…".
    static QString qtFilter(const QString &filter);

private:
    void finish(const QStringList &chosen);

    QFileDialog *m_shown = nullptr;
};

// Folder choice: the chosen folder without a trailing delimiter, or nothing when cancelled.
std::optional<QString> selectFolder(const QString &title, const QString &startFolder,
                                    QWidget *parent = nullptr);

// The system's print dialog on a printer: its page range (0 to 0 = all pages), copies and
// the printer chosen. Print to file is hidden, printing a selection disabled.
bool printDialog(QPrinter &printer, int minPage, int maxPage, QWidget *parent = nullptr);

// Receives every beep, box and dialog in place of the screen while installed.
class DialogHook {
public:
    virtual ~DialogHook() = default;
    virtual void beep(Beep kind) = 0;
    virtual Answer messageBox(const MessageBoxInfo &box) = 0;
    virtual std::optional<QString> inputBox(const InputBoxInfo &box) = 0;
    virtual bool fileDialog(FileDialog &dialog) = 0; // sets dialog.fileName when it returns true
    virtual std::optional<QString> folderDialog(const QString &title, const QString &start) = 0;
    virtual bool printDialog(QPrinter &printer) = 0;
};

// Installs a hook (nullptr removes it) and returns the one it replaces.
DialogHook *setDialogHook(DialogHook *hook);
// The hook installed, if any.
DialogHook *dialogHook();

// A hook for tests: records every beep, box and dialog and answers from queues, so a window
// under test runs through its boxes without blocking. Installed for its lifetime.
// Without a queued answer a box gets its first button, an input box its default text, a
// file or folder dialog is cancelled and a print dialog confirmed.
class ScriptedDialogs : public DialogHook {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    struct FileAnswer {
        QString path;
        int filterIndex = 0; // 0 keeps the dialog's type
    };
    struct FileRecord {
        FileDialog::Kind kind;
        QString title, filter, defaultExt, initialDir, fileName;
        int filterIndex;
        bool overwritePrompt;
    };

    QList<Answer> boxAnswers;
    QList<std::optional<QString>> inputAnswers;
    QList<std::optional<FileAnswer>> fileAnswers;
    QList<std::optional<QString>> folderAnswers;
    QList<bool> printAnswers;
    // Runs while a box is "shown", before it is answered (to look at the window behind it).
    std::function<void(const MessageBoxInfo &)> onBox;
    // Runs while a print dialog is "shown": what the user sets in it (pages, copies).
    std::function<void(QPrinter &)> onPrintDialog;

    QList<Beep> beeps;
    QList<MessageBoxInfo> boxes;
    QList<InputBoxInfo> inputs;
    QList<FileRecord> fileDialogs;
    QStringList folderTitles;
    int printDialogs = 0;

    // The texts of the boxes shown, in order.
    QStringList boxTexts() const;

    void beep(Beep kind) override;
    Answer messageBox(const MessageBoxInfo &box) override;
    std::optional<QString> inputBox(const InputBoxInfo &box) override;
    bool fileDialog(FileDialog &dialog) override;
    std::optional<QString> folderDialog(const QString &title, const QString &start) override;
    bool printDialog(QPrinter &printer) override;

private:
    DialogHook *m_previous;
};

} // namespace ui
