#pragma once

#include "files/LeftBehind.h"
#include "masters/ItemLogs.h"
#include "masters/ItemTablesFixture.h"
#include "platform/sys/AppFolders.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"

#include <QDir>

#include <cstdio>

// The item master's tables for its windows: every box is answered by the script.
class ItemMasterFixture : public ItemTablesFixture {
protected:
    void SetUp() override
    {
        // As the main window does: a refusal that showed its own box shows no other.
        static const bool silent = [] {
            ui::ErrorHandler::addSilent<SilentAbort>();
            return true;
        }();
        (void)silent;
        ItemTablesFixture::SetUp();
    }

    // ---- Another start of the program, killed: a child case on these folders

    // The folders of this case as a child case takes them (runOnFoldersFrom).
    QString foldersForChild() const
    {
        return QStringList {folders.work, folders.masters, folders.items}.join(u'|');
    }

    // In the child case: its data module on the folders of the case that started it (the
    // variable holds foldersForChild()), its work files noted in a journal as the program's
    // are, and its program folder printed ("program …") for that case's next start. Returns
    // the folders (work, masters, items).
    QStringList runOnFoldersFrom(const char *variable)
    {
        const QStringList theirs = qEnvironmentVariable(variable).split(u'|');
        if (theirs.size() != 3) {
            ADD_FAILURE() << variable << " names no folders";
            return {};
        }
        dbm->PointAtFolders(theirs[0], theirs[1], theirs[2]);
        zmio::KeepWorkJournal();
        std::printf("program %s\n", qPrintable(AppFolders::programDir()));
        std::fflush(stdout);
        return theirs;
    }

    // The next start after the child was killed, as the program makes it: the logs of a commit
    // cut short settled, and what the child's journal names (its printed program folder)
    // tidied; it asks and tells nothing.
    void nextStartOf(const QByteArray &programLine)
    {
        hin::SettleLogs();
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME",
                QFile::encodeName(QDir::cleanPath(QString::fromLocal8Bit(programLine.mid(8))
                                                  + QStringLiteral("/.."))));
        zmio::TidyLeftByEndedProcesses(
            *dbm,
            {[](const QString &text) {
                 ADD_FAILURE() << text.toStdString();
                 return false;
             },
             [](const QString &text) { ADD_FAILURE() << text.toStdString(); }});
        qputenv("XDG_DATA_HOME", dataHome);
    }

    ui::ScriptedDialogs dialogs;
};
