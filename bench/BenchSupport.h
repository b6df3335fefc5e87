#pragma once

// What the benchmark programs share: a home of their own, the benchmark run, raw SQLite opened
// as the program opens it, an estimate's rows selected and encoded and written by hand, and the
// program's data module and main window on a fresh installation.
#include "app/ZMmain.h"
#include "core/Installation.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "estimate/EstimateCommands.h"
#include "files/Zmio7.h"
#include "platform/db/Collation.h"
#include "platform/sys/Heap.h"
#include "platform/text/Cp932.h"

#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <strings.h>
#include <unistd.h>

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

// The estimate's rows (key) selected with SQLite's own calls, every column read as it is stored and
// encoded into the file's records: each row a record of the file's size, its columns one after
// another (texts converted to CP932 in one step, whole numbers in four bytes, numbers in
// eight), as many as the record holds. Returns the file's bytes.
inline QByteArray rawSelectEncoded(sqlite3 *db, const char *key)
{
    const char *queries[]
        = {"SELECT * FROM \"Z9kenmei.DB\" WHERE fMisNo=?1",
           "SELECT * FROM \"Z9meisai.DB\" WHERE fMisNo=?1 ORDER BY fKouNo, fGyoNo",
           "SELECT * FROM \"Z9kbn.DB\" WHERE fMisNo=?1 ORDER BY fKouNo",
           "SELECT * FROM \"Z7Grid.DB\" WHERE fMisNo=?1 ORDER BY fPHyo, fNo",
           "SELECT * FROM \"Z9memo.db\" WHERE fMisNo=?1 ORDER BY fPage"};
    QByteArray file;
    for (const char *q : queries) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, q, -1, &st, nullptr);
        sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const qsizetype start = file.size();
            file.resize(start + zmio::Zk7RecordSize, '\0');
            char *record = file.data() + start;
            int at = 0;
            for (int c = 0; c < sqlite3_column_count(st) && at < zmio::Zk7RecordSize; ++c) {
                const int room = zmio::Zk7RecordSize - at;
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: {
                    const auto v = qint32(sqlite3_column_int64(st, c));
                    std::memcpy(record + at, &v, size_t(std::min(room, 4)));
                    at += 4;
                    break;
                }
                case SQLITE_FLOAT: {
                    const double v = sqlite3_column_double(st, c);
                    std::memcpy(record + at, &v, size_t(std::min(room, 8)));
                    at += 8;
                    break;
                }
                case SQLITE_TEXT: {
                    const QByteArrayView utf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                        sqlite3_column_bytes(st, c));
                    at += int(cp932::fromUtf8(utf8, record + at, room));
                    break;
                }
                case SQLITE_BLOB: {
                    const int n = std::min(room, sqlite3_column_bytes(st, c));
                    if (n > 0)
                        std::memcpy(record + at, sqlite3_column_blob(st, c), size_t(n));
                    at += n;
                    break;
                }
                }
            }
        }
        sqlite3_finalize(st);
    }
    return file;
}

// The bytes written as a work file of the folder, flushed, renamed over the target and the
// folder flushed, as a save or a backup leaves them; false when a step failed.
inline bool rawReplaceFlushed(const QByteArray &work, const QByteArray &target,
                              const QByteArray &folder, const QByteArray &bytes)
{
    const int fd = ::open(work.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size()
        || ::fsync(fd) != 0 || ::close(fd) != 0
        || ::rename(work.constData(), target.constData()) != 0)
        return false;
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return dir >= 0 && ::fsync(dir) == 0 && ::close(dir) == 0;
}

// Runs the benchmarks the command line asks for, the table layer keeping the program's field
// rules and names as the program's start gives them.
inline void runBenchmarks(int &argc, char **argv)
{
    installTableVocabulary();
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
