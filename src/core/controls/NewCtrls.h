#pragma once

#include "platform/sys/shell/Shell.h"

#include <QObject>
#include <QStringList>

// Element i of the flag set stands for the shell flag 2 to the power i.
enum TFileOpFlag : quint16 {
    fofMultiDestFiles = shell::MultiDestFiles,
    fofConfirmMouse = shell::ConfirmMouse,
    fofSilent = shell::Silent,
    fofRenameOnCollision = shell::RenameOnCollision,
    fofNoConfirmation = shell::NoConfirmation,
    fofWantMappingHandle = shell::WantMappingHandle,
    fofAllowUndo = shell::AllowUndo,
    fofFilesOnly = shell::FilesOnly,
    fofSimpleProgress = shell::SimpleProgress,
    fofNoConfirmMkdir = shell::NoConfirmMkdir,
    fofNoErrorUI = shell::NoErrorUI,
};
Q_DECLARE_FLAGS(TFileOpFlags, TFileOpFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFileOpFlags)

// Copies, deletes and renames files through the shell, with its confirmations, its
// progress window and its recycle bin (undo).
class TFileOperation : public QObject {
    Q_OBJECT
public:
    // The shell's operation codes.
    enum { FO_MOVE = 1, FO_COPY = 2, FO_DELETE = 3, FO_RENAME = 4 };

    explicit TFileOperation(QObject *owner = nullptr);

    QStringList FromFiles; // source paths; a file name may hold wildcards
    QStringList ToFiles; // destinations of copy and rename
    TFileOpFlags Options = fofAllowUndo | fofFilesOnly;
    QString Title; // progress title, used only with fofSimpleProgress

    // Runs the shell operation; true when the user aborted any part of it. The shell's
    // own success is not reported (callers check the files).
    virtual bool Execute(int operation, const QStringList &from, const QStringList &to);

    bool Copy() { return Execute(FO_COPY, FromFiles, ToFiles); }
    bool Delete() { return Execute(FO_DELETE, FromFiles, {}); }
    bool Rename() { return Execute(FO_RENAME, FromFiles, ToFiles); }

    // The flags handed to the shell: every option but fofWantMappingHandle.
    shell::FileOpFlags ShellFlags() const;
    // The progress title handed to the shell: `Title` with fofSimpleProgress, else none.
    QString ProgressTitle() const;
};
