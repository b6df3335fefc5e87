#pragma once

// What the benchmark programs share: a home of their own, the benchmark run, and the
// program's data module and main window on a fresh installation.
#include "app/ZMmain.h"
#include "core/Installation.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "estimate/EstimateCommands.h"
#include "platform/sys/Heap.h"

#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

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
        InstallEstimateCommands(); // as the program wires it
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
