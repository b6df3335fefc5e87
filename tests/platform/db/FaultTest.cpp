// Faults a folder's database meets from outside: a disk that fills up under one of its files,
// and another connection that writes at the same time.
#include "DbFixture.h"

#include "platform/db/Connection.h"

#include <QDir>
#include <QElapsedTimer>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

namespace {

// A file system that fills up on demand: a shim over the system's files whose writes fail
// as the system's own do when the disk is full. The system's layer reports a full disk on
// the database file as SQLITE_FULL; a side file that cannot grow gives an I/O error with
// the error number ENOSPC.
struct ShimFile {
    sqlite3_file base;
    sqlite3_file *real;
    int openFlags;
};

struct DiskFull {
    bool on = false;
    int kinds = 0; // open flags of the files that fail
    int lastErrno = 0;
};

DiskFull &diskFull()
{
    static DiskFull d;
    return d;
}

sqlite3_vfs *systemVfs()
{
    static sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
    return vfs;
}

sqlite3_file *real(sqlite3_file *f)
{
    return reinterpret_cast<ShimFile *>(f)->real;
}

int failsWith(sqlite3_file *f, int systemCode)
{
    const auto *s = reinterpret_cast<ShimFile *>(f);
    DiskFull &d = diskFull();
    if (!d.on || !(s->openFlags & d.kinds))
        return SQLITE_OK;
    if (s->openFlags & SQLITE_OPEN_MAIN_DB)
        return SQLITE_FULL;
    d.lastErrno = ENOSPC;
    return systemCode;
}

int shimClose(sqlite3_file *f)
{
    return real(f)->pMethods->xClose(real(f));
}
int shimRead(sqlite3_file *f, void *p, int n, sqlite3_int64 at)
{
    return real(f)->pMethods->xRead(real(f), p, n, at);
}
int shimWrite(sqlite3_file *f, const void *p, int n, sqlite3_int64 at)
{
    if (const int rc = failsWith(f, SQLITE_IOERR_WRITE))
        return rc;
    return real(f)->pMethods->xWrite(real(f), p, n, at);
}
int shimTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    if (const int rc = failsWith(f, SQLITE_IOERR_TRUNCATE))
        return rc;
    return real(f)->pMethods->xTruncate(real(f), size);
}
int shimSync(sqlite3_file *f, int flags)
{
    return real(f)->pMethods->xSync(real(f), flags);
}
int shimFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int shimLock(sqlite3_file *f, int lock)
{
    return real(f)->pMethods->xLock(real(f), lock);
}
int shimUnlock(sqlite3_file *f, int lock)
{
    return real(f)->pMethods->xUnlock(real(f), lock);
}
int shimCheckReserved(sqlite3_file *f, int *out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int shimFileControl(sqlite3_file *f, int op, void *arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int shimSectorSize(sqlite3_file *f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int shimDevice(sqlite3_file *f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int shimShmMap(sqlite3_file *f, int page, int size, int extend, void volatile **p)
{
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, p);
}
int shimShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void shimShmBarrier(sqlite3_file *f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}
int shimShmUnmap(sqlite3_file *f, int deleteFlag)
{
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int shimFetch(sqlite3_file *f, sqlite3_int64 at, int n, void **p)
{
    return real(f)->pMethods->xFetch(real(f), at, n, p);
}
int shimUnfetch(sqlite3_file *f, sqlite3_int64 at, void *p)
{
    return real(f)->pMethods->xUnfetch(real(f), at, p);
}

const sqlite3_io_methods shimMethods = {
    3,
    shimClose,
    shimRead,
    shimWrite,
    shimTruncate,
    shimSync,
    shimFileSize,
    shimLock,
    shimUnlock,
    shimCheckReserved,
    shimFileControl,
    shimSectorSize,
    shimDevice,
    shimShmMap,
    shimShmLock,
    shimShmBarrier,
    shimShmUnmap,
    shimFetch,
    shimUnfetch,
};

int shimOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    auto *s = reinterpret_cast<ShimFile *>(f);
    s->real = reinterpret_cast<sqlite3_file *>(s + 1);
    s->openFlags = flags;
    s->base.pMethods = nullptr;
    const int rc = systemVfs()->xOpen(systemVfs(), name, s->real, flags, outFlags);
    if (s->real->pMethods)
        s->base.pMethods = &shimMethods;
    return rc;
}

int shimLastError(sqlite3_vfs *, int n, char *text)
{
    if (diskFull().lastErrno != 0)
        return diskFull().lastErrno;
    return systemVfs()->xGetLastError(systemVfs(), n, text);
}

sqlite3_vfs *shimVfs()
{
    static sqlite3_vfs vfs = [] {
        sqlite3_vfs v = *systemVfs();
        v.szOsFile = int(sizeof(ShimFile)) + systemVfs()->szOsFile;
        v.zName = "diskfull";
        v.pNext = nullptr;
        v.xOpen = shimOpen;
        v.xGetLastError = shimLastError;
        return v;
    }();
    return &vfs;
}

// Folders opened while it lives use the shim.
class DiskFullScope {
public:
    DiskFullScope()
    {
        systemVfs();
        Database::DropUnusedConnections();
        sqlite3_vfs_register(shimVfs(), 1);
    }
    ~DiskFullScope()
    {
        diskFull() = DiskFull();
        Database::DropUnusedConnections();
        sqlite3_vfs_unregister(shimVfs());
        sqlite3_vfs_register(systemVfs(), 1);
    }
};

struct DiskFullCase {
    const char *name;
    bool wal;
    int failing; // open flags of the files that cannot grow
};

class DiskFullTest : public DbTest, public ::testing::WithParamInterface<DiskFullCase> { };

} // namespace

// Whichever file cannot grow, the user reads that the disk is full and which file it is;
// the row is not written, and once there is room again it is.
TEST_P(DiskFullTest, SaysTheDiskIsFullNamingTheFile)
{
    const DiskFullCase c = GetParam();
    if (!c.wal) {
        session->DeleteAlias(QStringLiteral("WORK"));
        session->AddAlias(QStringLiteral("WORK"), {{QStringLiteral("PATH"), folder}});
    }
    addLines({{"A", 1, 1, "1001", "before"}});
    DiskFullScope scope;
    auto t = lines();
    t->Open();
    const auto post = [&] {
        t->Append();
        t->FieldByName(QStringLiteral("fMisNo")).SetAsString(QStringLiteral("A"));
        t->FieldByName(QStringLiteral("fKouNo")).SetAsInteger(1);
        t->FieldByName(QStringLiteral("fGyoNo")).SetAsInteger(2);
        t->FieldByName(QStringLiteral("fMei")).SetAsString(QString(20, u'x'));
        t->Post();
    };
    diskFull().on = true;
    diskFull().kinds = c.failing;
    try {
        post();
        ADD_FAILURE() << "no error";
    } catch (const DbError &e) {
        const QString file = QDir(folder).canonicalPath() + QLatin1Char('/') + Database::FileName();
        EXPECT_TRUE(e.Message().startsWith(
            file + QStringLiteral(" に書き込めません。\nディスクの空き容量が足りません。")))
            << e.Message().toStdString();
    }
    diskFull().on = false;
    diskFull().lastErrno = 0;
    t->Cancel();
    t->Refresh();
    EXPECT_EQ(t->RecordCount(), 1);
    post();
    t->Close();
    auto after = lines();
    after->Open();
    EXPECT_EQ(walk(*after, {QStringLiteral("fGyoNo")}), (QStringList {"1", "2"}));
}

INSTANTIATE_TEST_SUITE_P(
    Files, DiskFullTest,
    ::testing::Values(DiskFullCase {"WriteAheadLog", true, SQLITE_OPEN_WAL},
                      DiskFullCase {"RollbackJournal", false, SQLITE_OPEN_MAIN_JOURNAL},
                      DiskFullCase {"DatabaseFile", false, SQLITE_OPEN_MAIN_DB}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// Another connection that draws an automatic number the moment this process has drawn its
// own (as another machine would), and whether it was let in.
struct RivalDraw {
    sqlite3 *rival = nullptr;
    int rc = -1;

    static int onRow(unsigned, void *self, void *stmt, void *)
    {
        auto *r = static_cast<RivalDraw *>(self);
        const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(stmt));
        if (r->rc == -1 && sql && std::strstr(sql, "max("))
            r->rc = r->insert();
        return 0;
    }
    int insert()
    {
        return sqlite3_exec(rival,
                            "INSERT INTO \"Z9NUMS.DB\" (fNo, fName) VALUES "
                            "((SELECT coalesce(max(fNo),0)+1 FROM \"Z9NUMS.DB\"), 'rival')",
                            nullptr, nullptr, nullptr);
    }
};

} // namespace

// Two connections never draw one number: the draw and the insert hold one write lock, so
// the rival waits and draws the next number.
TEST_F(DbTest, AutomaticNumbersAreDrawnInsideTheInsertsTransaction)
{
    TableDef def;
    def.fileName = QStringLiteral("Z9NUMS.DB");
    def.fields = {{QStringLiteral("fNo"), FieldType::AutoInc, 0, false},
                  {QStringLiteral("fName"), FieldType::String, 10, false}};
    Database::CreateTable(folder, def);
    for (const bool appender : {false, true}) {
        SCOPED_TRACE(appender ? "appender" : "post");
        Table t(QStringLiteral("WORK"), QStringLiteral("Z9NUMS.DB"));
        t.SetSessionName(QStringLiteral("TestSession"));
        t.Open();
        t.EmptyTable();
        RivalDraw rival;
        ASSERT_EQ(
            sqlite3_open((folder + QLatin1Char('/') + Database::FileName()).toUtf8(), &rival.rival),
            SQLITE_OK);
        sqlite3 *own = Connection::find(folder)->handle();
        sqlite3_trace_v2(own, SQLITE_TRACE_ROW, &RivalDraw::onRow, &rival);
        if (appender) {
            Table::Appender rows(t);
            rows.setText(1, u"own");
            rows.append();
        } else {
            t.Append();
            t.FieldByName(QStringLiteral("fName")).SetAsString(QStringLiteral("own"));
            t.Post();
        }
        sqlite3_trace_v2(own, 0, nullptr, nullptr);
        EXPECT_EQ(rival.rc, SQLITE_BUSY);
        if (rival.rc == SQLITE_BUSY) {
            EXPECT_EQ(rival.insert(), SQLITE_OK);
        }
        sqlite3_close(rival.rival);
        t.Close();
        t.SetIndexFieldNames(QStringLiteral("fNo"));
        t.Open();
        EXPECT_EQ(walk(t, {QStringLiteral("fNo"), QStringLiteral("fName")}),
                  (QStringList {"1/own", "2/rival"}));
        t.Close();
    }
}

// Another machine holds a shared folder locked: one user action waits about the bounded time
// in all, however many statements it runs, with the busy cursor's observer notified; the next
// action waits again, and once the folder is free the rows are there.
TEST_F(DbTest, ALockedFolderIsWaitedForOnceAUserAction)
{
    const QString shared = testsupport::freshDir(QStringLiteral("shared"));
    Database::CreateTable(shared, linesDef());
    {
        Table t(shared, QStringLiteral("Z9MEISAI.DB"));
        t.Open();
        for (int row = 1; row <= 3; ++row) {
            t.Append();
            t.FieldByName("fMisNo").SetAsString("A");
            t.FieldByName("fGyoNo").SetAsInteger(row);
            t.Post();
        }
    }
    Database::DropUnusedConnections();
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open((shared + QLatin1Char('/') + Database::FileName()).toUtf8(), &other),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QList<bool> heard;
    Database::SetBusyObserver([&](bool waiting) { heard << waiting; });
    Database::SetBusyWait(1000);

    Table t(shared, QStringLiteral("Z9MEISAI.DB"));
    for (int action = 0; action < 2; ++action) {
        QElapsedTimer clock;
        clock.start();
        int refused = 0;
        for (int statement = 0; statement < 4; ++statement) {
            try {
                t.Open();
            } catch (const DbError &e) {
                EXPECT_TRUE(e.Message().startsWith(QStringLiteral("他のユーザーが使用中です。")));
                ++refused;
            }
        }
        EXPECT_EQ(refused, 4);
        // Once the bounded time, where a wait per statement would be four times as long.
        EXPECT_GE(clock.elapsed(), 1000);
        EXPECT_LT(clock.elapsed(), 2500);
        Database::EndBusyWait();
    }
    EXPECT_EQ(heard, (QList<bool> {true, false, true, false}));

    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    t.Open();
    EXPECT_EQ(t.RecordCount(), 3);
    t.Close();
    EXPECT_EQ(heard.size(), 4);
    Database::SetBusyWait(5000);
    Database::SetBusyObserver({});
}

// A post refused because another machine holds the folder, then cancelled: cancelling needs
// nothing of the folder, never throws, and shows the record of before again, for an insert
// and for an edit.
TEST_F(DbTest, CancelAfterARefusedPostNeedsNothingOfTheFolder)
{
    const QString shared = testsupport::freshDir(QStringLiteral("shared"));
    Database::CreateTable(shared, linesDef());
    Table t(shared, QStringLiteral("Z9MEISAI.DB"));
    t.Open();
    for (int row = 1; row <= 2; ++row) {
        t.Append();
        t.FieldByName("fMisNo").SetAsString("A");
        t.FieldByName("fGyoNo").SetAsInteger(row);
        t.FieldByName("fMei").SetAsString(QStringLiteral("行%1").arg(row));
        t.Post();
    }
    t.First();
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open((shared + QLatin1Char('/') + Database::FileName()).toUtf8(), &other),
              SQLITE_OK);
    sqlite3_busy_timeout(other, 2000);
    Database::SetBusyWait(200);

    for (const bool inserting : {true, false}) {
        if (inserting) {
            t.Append();
            t.FieldByName("fMisNo").SetAsString("A");
            t.FieldByName("fGyoNo").SetAsInteger(9);
        } else {
            t.Edit();
        }
        t.FieldByName("fMei").SetAsString(QStringLiteral("書きかけ"));
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_THROW(t.Post(), FolderBusy) << inserting;
        Database::EndBusyWait();
        EXPECT_NO_THROW(t.Cancel()) << inserting;
        EXPECT_EQ(t.State(), DataSetState::Browse);
        EXPECT_EQ(t.FieldByName("fMei").AsString(), QStringLiteral("行1")) << inserting;
        Database::EndBusyWait();
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(other);
    Database::SetBusyWait(5000);
    t.Refresh();
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.FieldByName("fMei").AsString(), QStringLiteral("行1"));
}
