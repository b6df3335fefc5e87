#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The desktop services the system takes from its shell: file operations with
// confirmation and a recycle bin (the freedesktop trash) and opening a document or address
// with the desktop's program. The questions and error reports of the file operations are
// the caller's (the window layer passes the system's boxes, ui::shellPrompts()).
namespace shell {

enum class FileOp {
    Move = 1,
    Copy = 2,
    Delete = 3,
    Rename = 4,
};

// The shell's operation flags, bit i for element i of the system's flag set.
enum FileOpFlag : quint16 {
    MultiDestFiles = 0x0001, // ToFiles names one destination per FromFiles entry
    ConfirmMouse = 0x0002, // no effect here
    Silent = 0x0004, // no progress window
    RenameOnCollision = 0x0008, // a copy or move onto an existing name takes a new name
    NoConfirmation = 0x0010, // answer yes to every question
    WantMappingHandle = 0x0020, // no effect here
    AllowUndo = 0x0040, // deletions go to the trash
    FilesOnly = 0x0080, // wildcards match files only, never folders
    SimpleProgress = 0x0100, // the progress window shows the title, not file names
    NoConfirmMkdir = 0x0200, // create a missing destination folder without asking
    NoErrorUI = 0x0400, // report failures to the caller only
};
Q_DECLARE_FLAGS(FileOpFlags, FileOpFlag)

// The questions and error reports of a file operation.
struct Prompts {
    std::function<bool(QWidget *owner, const QString &question)> confirm;
    std::function<void(QWidget *owner, const QString &message)> error;
};

struct FileOpRequest {
    FileOp op = FileOp::Copy;
    // Paths; the file name part of a source may hold the wildcards '*' and '?'
    // (matched without regard to case; "name.*" also matches "name").
    QStringList from;
    QStringList to;
    FileOpFlags flags;
    QString progressTitle; // shown with SimpleProgress
    QWidget *owner = nullptr;
    // Without a confirm every question is declined; without an error the failure is only
    // logged (the result tells the caller either way).
    Prompts prompts;
};

struct FileOpResult {
    bool ok = true; // every item was done
    bool aborted = false; // the user declined or cancelled some part
};

// Runs the operation as the shell does:
// - Copy and Move: into the destination folder when it exists, when several items go or
//   when a wildcard was given (a missing folder is created, after asking unless
//   NoConfirmMkdir or NoConfirmation); a single item to a path that is no folder takes
//   that name. An existing target is replaced after asking (unless NoConfirmation), or
//   kept with RenameOnCollision. Copies keep the files' modification times.
// - Delete: asks once (unless NoConfirmation), then moves to the trash with AllowUndo
//   (deleting for good where there is no trash) or deletes for good without it; folders
//   with their contents.
// - Rename: each source to the destination at the same position; an existing
//   destination is refused.
// A source named without wildcards must exist. The first failure ends the operation
// and, unless NoErrorUI, is reported to the user. Declining a question skips that part
// and sets `aborted`.
FileOpResult fileOperation(const FileOpRequest &request);

// Opens a document with the desktop's program for it, or an address ("http://...",
// "mailto:...") with the desktop's browser or mail program. False when nothing could
// be started.
bool openDocument(const QString &pathOrUrl);

} // namespace shell

Q_DECLARE_OPERATORS_FOR_FLAGS(shell::FileOpFlags)
