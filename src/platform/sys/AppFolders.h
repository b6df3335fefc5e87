#pragma once

#include <QString>

// Where the program keeps its files. The original kept its side files beside the
// executable; here they live in a per-user writable program folder so that several
// users and a read-only installation work.
class AppFolders {
public:
    // The per-user program folder (XDG data folder + "zmro/"), with a trailing
    // separator, created when missing: the INI file, the preview page file, the scratch
    // estimate "~=temp000-" + process id + ".zk7", the journal of work files, temporary query
    // tables and the other side files that were kept beside the program.
    static QString programDir();

    // The program's INI file: the program folder + "zmro.ini".
    static QString iniFilePath();

    // A session without XDG_RUNTIME_DIR (a remote shell, a virtual display) gets a private
    // runtime folder of the user's in the temporary folder, so that the libraries that
    // look for it find one rather than warn. Runs before the application object exists.
    static void ensureRuntimeDir();

    // A read-only resource shipped with the program (default report layouts): looked up
    // beside the executable, then in the install prefix's share/zmro; empty when found
    // in neither.
    static QString findResource(const QString &relativePath);
};

// The folder with one trailing '/'; an empty folder stays empty.
QString withTrailingSeparator(const QString &folder);
