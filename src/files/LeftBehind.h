#pragma once

#include "files/ZMio.h"
#include "platform/sys/FileWrite.h"

#include <functional>

// What the program leaves beside itself for a moment, and what processes of it that were
// ended (killed, crashed) left behind, tidied when the program starts again.
namespace zmio {

// ---- The scratch estimate

// The file an estimate is written to for a moment and read back as a copy (a duplicate, a
// carry-over, the amount setting's trial and its new estimate): "~=temp000-" + the process
// id + ".zk7" in the program's folder (per user), so that two running programs never open
// each other's copy.
QString ScratchEstimateFile();

// The scratch estimate for the time of one copy; the file goes with it, and a start after a
// kill in between removes it.
class ScratchEstimate {
public:
    ScratchEstimate();
    ~ScratchEstimate();
    ScratchEstimate(const ScratchEstimate &) = delete;
    ScratchEstimate &operator=(const ScratchEstimate &) = delete;

    const QString &path() const { return path_; }
    // Writes the estimate of the key into it (SaveEstimateFile).
    void write(TFrmDbm &dbm, const QString &key, const EstimateWindowState &window);

    // Runs each time the file has been written (tests end the process there).
    static std::function<void()> Written;

private:
    QString path_;
    filewrite::LeftFileNote note_;
};

// ---- At start

// Notes this process's work files in a journal of the program's folder from now on, and
// ends the journal again (a clean end).
void KeepWorkJournal();
void EndWorkJournal();

struct LeftBehindPrompts {
    std::function<bool(const QString &text)> confirm; // a question answered yes or no
    std::function<void(const QString &text)> inform;
};

struct LeftBehindTidied {
    int removed = 0; // work files, scratch estimates and noted copies removed
    int restored = 0; // estimates that took the save that was cut short
    int keptAsBackups = 0; // saves cut short kept in the backup folder
};

// Tidies what processes of the program that no longer run left behind: every file their
// journals name (work files wherever an estimate or a list was written, the former version
// of a save, the scratch estimate), the scratch estimates of earlier versions of the program
// and the unheld work files of the program's, the work and the backup folder. A save cut
// short after its work file was complete held the user's latest work: the user is asked
// whether the estimate takes it; otherwise (or when the estimate was saved again since) it
// stays as a backup of the estimate, listed with the backups. Reads only the journals and
// those three folders (the work folder the data module's), never the estimates' folders.
LeftBehindTidied TidyLeftByEndedProcesses(const TFrmDbm &dbm, const LeftBehindPrompts &prompts);

} // namespace zmio
