#pragma once

#include <QString>

#include <functional>

// The cases of a test program run one after another in one process. Each case gets a
// home of its own (a fresh temporary HOME with its XDG folders, the user scope of
// QSettings pointed into it) before its fixture is made, and after the case the
// process-wide state of the layers it linked is put back (registered resets), so
// settings, data folders, aliases and locks never leak from one case into the next or
// into the developer's own configuration.
namespace testsupport {

// The temporary home of the running case.
QString homeDir();

// A fresh empty folder under the running case's home.
QString freshDir(const QString &name);

// Sets the file's modification time `seconds` before now (negative: ahead of now), as a file
// an earlier run left has it; false when it cannot.
bool setModifiedAgo(const QString &path, qint64 seconds);

// Runs `reset` after every case (after the fixture is gone, before the case's home is
// removed). Layers with process-wide state register theirs from tests/support/reset/.
void addCaseReset(std::function<void()> reset);

// Gives the process its first home, installs the per-case isolation into GoogleTest and
// runs the cases; used by the test mains. `cleanUp` runs after the registered resets.
class CaseIsolation {
public:
    // False when no temporary folder could be made.
    static bool prepareProcess();
    static int runAllTests(std::function<void()> cleanUp);
};

} // namespace testsupport
