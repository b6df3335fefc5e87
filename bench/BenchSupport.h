#pragma once

// What the benchmark programs share: a home of their own, the benchmark run, raw SQLite opened
// as the program opens it, and the program's data module and main window on a fresh
// installation.
#include "app/ZMmain.h"
#include "core/Installation.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "estimate/EstimateCommands.h"
#include "platform/db/Collation.h"
#include "platform/sys/Heap.h"

#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <strings.h>

namespace bench {

// A temporary home (HOME and its XDG folders) for the benchmark program, so that it never
// reads or writes the developer's own settings and files; the offscreen platform unless
// another is set; the heap kept as the program keeps it from its start. Made before the
// application object, kept until the program ends.
class Home {
public:
    Home()
    {
        keepFreedMemoryInHeap();
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("HOME", dir_.path().toLocal8Bit().constData(), 1);
        setenv("XDG_CONFIG_HOME",
               (dir_.path() + QStringLiteral("/.config")).toLocal8Bit().constData(), 1);
        setenv("XDG_DATA_HOME",
               (dir_.path() + QStringLiteral("/.local/share")).toLocal8Bit().constData(), 1);
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// A raw SQLite connection to a database file, opened as the table layer opens its own
// connections, so that a baseline pays what the program pays and no more: no mutex and no
// memory statistics, the tables' text orders, sorts in memory, and the flush and page cache
// that go with the journal the file keeps (write-ahead log: synchronous NORMAL and a 16 MB
// cache; rollback journal: synchronous FULL and SQLite's 2 MB). A file that cannot be opened
// ends the benchmark program: a baseline without its database would measure nothing.
inline sqlite3 *openRawLikeProgram(const QString &file)
{
    static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)configured;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr)
        != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", file.toLocal8Bit().constData(), sqlite3_errmsg(db));
        std::exit(2);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    collation::registerAll(db);
    sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
    bool wal = false;
    sqlite3_stmt *mode = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr) == SQLITE_OK
        && sqlite3_step(mode) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(mode, 0));
        wal = text && strcasecmp(text, "wal") == 0;
    }
    sqlite3_finalize(mode);
    sqlite3_exec(db, wal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL", nullptr,
                 nullptr, nullptr);
    sqlite3_exec(db, wal ? "PRAGMA cache_size=-16384" : "PRAGMA cache_size=-2000", nullptr, nullptr,
                 nullptr);
    return db;
}

// Runs the benchmarks the command line asks for.
inline void runBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

// An installation under a temporary data root, the data module on it as the program's
// start-up leaves it (the work folder journalled in the write-ahead log) and the main window.
class RunningProgram {
public:
    RunningProgram() : folders_(InstallFolders::under(dir_.path()))
    {
        InstallForUser(dir_.path());
        FrmDbm = &dbm_;
        dbm_.PointAtFolders(folders_.work, folders_.masters, folders_.items);
        dbm_.TblDrv.Open();
        dbm_.TblHsy.Open();
        InstallEstimateCommands(*FrmDbm); // as the program wires it
        main_ = std::make_unique<TFrmMain>();
        setMainWindowHost(main_.get());
    }
    ~RunningProgram()
    {
        main_.reset();
        setMainWindowHost(nullptr);
        FrmDbm = nullptr;
    }
    const InstallFolders &folders() const { return folders_; }
    TFrmMain &main() { return *main_; }

private:
    QTemporaryDir dir_;
    InstallFolders folders_;
    TFrmDbm dbm_;
    std::unique_ptr<TFrmMain> main_;
};

} // namespace bench
