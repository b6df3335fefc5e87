#include "FileWrite.h"

#include "IoError.h"
#include "SystemErrors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filewrite {

namespace {

// Set by a test's thread, read by whichever thread writes (a backup behind the window).
std::atomic<WriteHook> writeHook = nullptr;
std::atomic<FlushHook> flushHook = nullptr;

// Earlier work files are removed only once they have rested this long: their writers held
// no lock, so only their age tells that nobody writes them any more.
constexpr time_t UnlockedWorkFileAge = 10 * 60;
// A work file on a disk that knows no locks is taken for stale after a day.
constexpr time_t UnlockableWorkFileAge = 24 * 60 * 60;

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray("./") : path.left(slash + 1);
}

QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

bool isHex(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// ".~" + 8 hex digits + "-" + 6 hex digits.
bool isWorkFileName(QByteArrayView name)
{
    return name.size() == 17 && name.startsWith(".~") && name[10] == '-' && isHex(name.sliced(2, 8))
        && isHex(name.sliced(11));
}

bool olderThan(const struct stat &st, time_t age)
{
    return st.st_mtime + age < std::time(nullptr);
}

// Removes a work file that no writer holds; one that is held is left alone, and so is one
// `keep` keeps (asked while this process holds the file, so no writer takes it meanwhile).
// Where the disk knows no locks, only a work file older than `unlockedAge` goes.
bool removeIfStale(const QByteArray &path, time_t unlockedAge, const KeepLeft &keep = {})
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat held;
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode)) {
        bool stale = false;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            stale = unlockedAge == 0 || olderThan(held, unlockedAge);
        else if (errno != EWOULDBLOCK)
            stale = olderThan(held, std::max(unlockedAge, UnlockableWorkFileAge));
        // Still the file looked at (not a new one of the same name).
        struct stat now;
        if (stale && ::lstat(path.constData(), &now) == 0 && now.st_ino == held.st_ino
            && now.st_dev == held.st_dev && !(keep && keep(QFile::decodeName(path))))
            removed = ::unlink(path.constData()) == 0;
    }
    ::close(fd);
    return removed;
}

template<typename Test>
int removeStaleEntries(const QByteArray &folder, Test test, const KeepLeft &keep = {})
{
    DIR *dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir)
        return 0;
    QList<std::pair<QByteArray, time_t>> candidates;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (const time_t age = test(name); age >= 0)
            candidates.append({folder + name.toByteArray(), age});
    }
    ::closedir(dir);
    int removed = 0;
    for (const auto &[path, age] : candidates)
        removed += removeIfStale(path, age, keep) ? 1 : 0;
    return removed;
}

QMutex tidiedLock;
QSet<QByteArray> &tidiedTargets()
{
    static QSet<QByteArray> targets;
    return targets;
}

// Writes everything or fails with errno set (a short write on a full disk ends as ENOSPC).
bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const WriteHook hook = writeHook.load();
        const ssize_t n = hook ? hook(fd, data, size) : ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// ---- The journal

const QByteArray JournalPrefix = ".~journal-";

struct Journal {
    QMutex lock;
    std::atomic<bool> kept = false; // a journal is open: worth composing a line
    int fd = -1;
    QByteArray path;
    int open = 0; // files noted and not yet done
};

Journal &journal()
{
    static Journal j;
    return j;
}

QByteArray encodedPath(const QByteArray &path)
{
    return path.toPercentEncoding("/");
}

// One line of the journal: a letter and the paths. Lines are appended whole; once nothing
// noted is open, the journal is emptied again, so it stays short however long the process runs.
void note(char what, const QByteArray &path, const QByteArray &target = {})
{
    Journal &j = journal();
    QMutexLocker locker(&j.lock);
    if (j.fd < 0)
        return;
    QByteArray line;
    line.reserve(path.size() + target.size() + 8);
    line += what;
    line += ' ';
    line += encodedPath(path);
    if (!target.isEmpty()) {
        line += ' ';
        line += encodedPath(target);
    }
    line += '\n';
    if (what == 'D') {
        if (--j.open <= 0) {
            j.open = 0;
            if (::ftruncate(j.fd, 0) == 0)
                return;
        }
    } else if (what == 'W' || what == 'N') {
        ++j.open;
    }
    (void)!::write(j.fd, line.constData(), size_t(line.size()));
}

QByteArray absolutePath(const QString &path)
{
    return QFile::encodeName(QFileInfo(path).absoluteFilePath());
}

// A work file's line, composed only while a journal is kept.
void noteWork(char what, const QByteArray &workPath, const QString &target = {})
{
    if (!journal().kept)
        return;
    note(what, absolutePath(QFile::decodeName(workPath)),
         target.isEmpty() ? QByteArray() : absolutePath(target));
}

// The size a work file has once every byte of it is written.
void noteWholeSize(const QByteArray &workPath, qint64 size)
{
    if (!journal().kept)
        return;
    note('S', absolutePath(QFile::decodeName(workPath)), QByteArray::number(size));
}

int flushToDisk(int fd)
{
    const FlushHook hook = flushHook.load();
    return hook ? hook(fd) : ::fsync(fd);
}

} // namespace

QByteArray workNamePrefix(const QString &targetFileName)
{
    // FNV-1a of the name's bytes: the same name gives the same prefix in every process.
    quint32 hash = 2166136261u;
    for (const char c : QFile::encodeName(targetFileName)) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return ".~" + QByteArray::number(hash, 16).rightJustified(8, '0');
}

int tidyStaleWorkFiles(const QString &target, bool always, const KeepLeft &keepLeft)
{
    const QByteArray path = QFile::encodeName(target);
    const QByteArray folder = folderOf(path);
    const QByteArray name = nameOf(path);
    const QByteArray prefix = workNamePrefix(QFile::decodeName(name)) + '-';
    {
        QMutexLocker locker(&tidiedLock);
        const QByteArray key = QFile::encodeName(QFileInfo(target).absoluteFilePath());
        if (!always && tidiedTargets().contains(key))
            return 0;
        tidiedTargets().insert(key);
    }
    const QByteArray oldWork = name + ".~";
    const QByteArray oldFixed = name + ".tmp~";
    return removeStaleEntries(
        folder,
        [&](QByteArrayView entry) -> time_t {
            if (isWorkFileName(entry) && entry.startsWith(prefix))
                return 0;
            if (entry == oldFixed)
                return UnlockedWorkFileAge;
            if (entry.startsWith(oldWork) && entry.size() - oldWork.size() <= 6
                && isHex(entry.sliced(oldWork.size())))
                return UnlockedWorkFileAge;
            return -1;
        },
        keepLeft);
}

int tidyStaleWorkFilesIn(const QString &folder)
{
    QByteArray path = QFile::encodeName(folder);
    if (!path.endsWith('/'))
        path += '/';
    return removeStaleEntries(
        path, [](QByteArrayView entry) -> time_t { return isWorkFileName(entry) ? 0 : -1; });
}

WorkFile::WorkFile(const QString &target, Flush flush, const KeepLeft &keepLeft)
    : target_(target), flush_(flush)
{
    tidyStaleWorkFiles(target, false, keepLeft);
    const QByteArray path = QFile::encodeName(target);
    const QByteArray stem = folderOf(path) + workNamePrefix(QFile::decodeName(nameOf(path))) + '-';
    for (int attempt = 0; fd_ < 0; ++attempt) {
        workPath_ = stem
            + QByteArray::number(QRandomGenerator::global()->generate() % 0x1000000, 16)
                  .rightJustified(6, '0');
        // Noted before it exists, so that no kill leaves it unnoted.
        journalled_ = journal().kept;
        noteWork('W', workPath_, target);
        const int fd = ::open(workPath_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int error = errno;
            noteWork('D', workPath_);
            if (error == EEXIST && attempt < 100)
                continue;
            throw IoError(target_, writeFailure(target_, error), error);
        }
        // Held from the start; one that another process's tidying took first is its to
        // remove, and we take another name.
        struct stat mine, named;
        if ((::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) || ::fstat(fd, &mine) != 0
            || ::stat(workPath_.constData(), &named) != 0 || mine.st_ino != named.st_ino
            || mine.st_dev != named.st_dev) {
            ::close(fd);
            noteWork('D', workPath_);
            continue;
        }
        fd_ = fd;
    }
    // An existing file keeps its permissions.
    struct stat existing;
    if (::stat(path.constData(), &existing) == 0)
        ::fchmod(fd_, existing.st_mode & 07777);
}

WorkFile::~WorkFile()
{
    discard();
}

QString WorkFile::workPath() const
{
    return QFile::decodeName(workPath_);
}

void WorkFile::discard()
{
    if (fd_ >= 0) {
        ::unlink(workPath_.constData());
        ::close(fd_);
        fd_ = -1;
        noteWork('D', workPath_);
    }
}

void WorkFile::fail(int error)
{
    discard();
    throw IoError(target_, writeFailure(target_, error), error);
}

void WorkFile::write(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    // A journalled file keeps its last byte back until finish() has noted its whole size:
    // a work file that a kill leaves without that note, or shorter than it, is cut short
    // for certain, and one of that size holds every byte.
    const bool holdBack = journalled_;
    if (heldBack_ && !writeAll(fd_, &lastByte_, 1))
        fail(errno);
    heldBack_ = false;
    if (!writeAll(fd_, bytes.data(), size_t(bytes.size() - (holdBack ? 1 : 0))))
        fail(errno);
    if (holdBack) {
        lastByte_ = bytes.back();
        heldBack_ = true;
    }
    size_ += bytes.size();
}

void WorkFile::finish()
{
    if (heldBack_) {
        noteWholeSize(workPath_, size_);
        if (!writeAll(fd_, &lastByte_, 1))
            fail(errno);
        heldBack_ = false;
    }
    if (flush_ == Flush::ToDisk && flushToDisk(fd_) != 0)
        fail(errno);
    noteWork('C', workPath_);
}

void WorkFile::replace()
{
    if (heldBack_)
        finish();
    const QByteArray target = QFile::encodeName(target_);
    // A scratch file takes the place of a former one that is gone first: renamed over a file,
    // the new one would be written out to the disk at once, which it never needs.
    if (flush_ == Flush::None && ::unlink(target.constData()) != 0 && errno != ENOENT)
        fail(errno);
    if (::rename(workPath_.constData(), target.constData()) != 0)
        fail(errno);
    ::close(fd_);
    fd_ = -1;
    noteWork('D', workPath_);
    if (flush_ == Flush::None)
        return;
    const int dir = ::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void replaceFile(const QString &fileName, const QByteArray &bytes)
{
    WorkFile file(fileName);
    file.write(bytes);
    file.finish();
    file.replace();
}

int furtherWriteError(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return errno;
    static const char nothing[64 * 1024] = {};
    const int error = writeAll(fd, nothing, sizeof nothing) ? 0 : errno;
    ::close(fd);
    return error;
}

void setWriteHook(WriteHook hook)
{
    writeHook = hook;
}

void setFlushHook(FlushHook hook)
{
    flushHook = hook;
}

QString diskFull()
{
    return syserr::text(ENOSPC);
}

QString reasonOf(int errorNumber)
{
    return syserr::text(errorNumber);
}

QString trashFilesFolderFor(const QString &path)
{
    // The disk of the file, or of the folder it would be made in.
    QByteArray probe = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    struct stat st;
    while (::stat(probe.constData(), &st) != 0) {
        const qsizetype slash = probe.lastIndexOf('/', probe.size() - 2);
        if (slash <= 0) {
            probe = "/";
            if (::stat("/", &st) != 0)
                return {};
            break;
        }
        probe.truncate(slash);
    }
    const dev_t device = st.st_dev;

    // The home trash, when it lies on that disk (made when first used: its nearest folder
    // that exists tells the disk).
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Trash");
    QByteArray homeProbe = QFile::encodeName(home);
    struct stat homeStat;
    while (::stat(homeProbe.constData(), &homeStat) != 0 && homeProbe.lastIndexOf('/') > 0)
        homeProbe.truncate(homeProbe.lastIndexOf('/'));
    if (homeStat.st_dev == device)
        return home + QStringLiteral("/files");

    // The top of the disk: the highest folder of the same device.
    QByteArray top = probe;
    while (top.size() > 1) {
        const qsizetype slash = top.lastIndexOf('/', top.size() - 2);
        const QByteArray parent = slash <= 0 ? QByteArray("/") : top.left(slash);
        struct stat up;
        if (::stat(parent.constData(), &up) != 0 || up.st_dev != device)
            break;
        top = parent;
    }
    const QString topDir = QFile::decodeName(top == "/" ? QByteArray() : top);
    const QString uid = QString::number(::getuid());
    for (const QString &candidate :
         {topDir + QStringLiteral("/.Trash/") + uid, topDir + QStringLiteral("/.Trash-") + uid}) {
        if (QFileInfo(candidate + QStringLiteral("/files")).isDir())
            return candidate + QStringLiteral("/files");
    }
    return {};
}

namespace {

// The longest file name the trash takes through Qt: its info file adds ".trashinfo" to the
// name, and Qt tries names without end when the system refuses that one as too long.
constexpr qsizetype MaxTrashedNameBytes = 240;

// A name of the trash for a file whose own name is too long: its stem cut, a number to
// keep it apart, its extension.
QString shortTrashName(const QString &name, int n)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    QString stem = name.left(name.size() - extension.size());
    const QString mark = QStringLiteral("~") + QString::number(n);
    while (!stem.isEmpty()
           && QFile::encodeName(stem + mark + extension).size() > MaxTrashedNameBytes) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem + mark + extension;
}

// Moves a file with a long name into the home trash under a shorter name; its info file
// keeps the whole original path, so restoring gives the name back.
bool moveLongNameToTrash(const QString &path)
{
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Trash");
    struct stat file, home;
    if (::lstat(QFile::encodeName(path).constData(), &file) != 0
        || !QDir().mkpath(trash + QStringLiteral("/files"))
        || !QDir().mkpath(trash + QStringLiteral("/info"))
        || ::stat(QFile::encodeName(trash).constData(), &home) != 0 || file.st_dev != home.st_dev)
        return false;
    const QByteArray info
        = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/")
        + "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + "\n";
    const QString name = QFileInfo(path).fileName();
    for (int n = 1; n < 1000; ++n) {
        const QString shortName = shortTrashName(name, n);
        const QByteArray infoPath = QFile::encodeName(trash + QStringLiteral("/info/") + shortName
                                                      + QStringLiteral(".trashinfo"));
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written = ::write(fd, info.constData(), size_t(info.size())) == info.size();
        ::close(fd);
        if (written
            && ::rename(
                   QFile::encodeName(path).constData(),
                   QFile::encodeName(trash + QStringLiteral("/files/") + shortName).constData())
                == 0)
            return true;
        ::unlink(infoPath.constData());
        return false;
    }
    return false;
}

} // namespace

bool isReadOnlyFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
}

// Qt does not create the user's data folder that holds the home trash and then puts the
// file into a trash relative to the current folder: make the folder first, and take back a
// file that went astray.
bool moveToTrash(const QString &path)
{
    if (QFile::encodeName(QFileInfo(path).fileName()).size() > MaxTrashedNameBytes)
        return moveLongNameToTrash(path);
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                  + QStringLiteral("/Trash"));
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash))
        return false;
    const QFileInfo trashed(inTrash);
    if (trashed.isAbsolute())
        return true;
    QDir().rename(inTrash, path);
    QFile::remove(trashed.dir().filePath(QStringLiteral("../info/") + trashed.fileName()
                                         + QStringLiteral(".trashinfo")));
    return false;
}

QString writeFailure(const QString &fileName, const QFileDevice &file)
{
    if (const int number = syserr::errorNumberOf(file); number != 0)
        return writeFailure(fileName, number);
    return fileName + QStringLiteral(" に書き込めません。\r\n") + syserr::fileText(file);
}

bool writeWhole(QFileDevice &file, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const qint64 written = file.write(bytes.data(), bytes.size());
        if (written <= 0)
            return false;
        bytes = bytes.sliced(written);
    }
    return true;
}

bool flushWhole(QFileDevice &file)
{
    return file.flush() || file.flush();
}

QString writeFailure(const QString &fileName, int errorNumber)
{
    QString text = fileName + QStringLiteral(" に書き込めません。\r\n") + reasonOf(errorNumber);
    if (errorNumber == ENOSPC || errorNumber == EDQUOT) {
        const QString trash = trashFilesFolderFor(fileName);
        if (!trash.isEmpty()
            && !QDir(trash).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System
                                    | QDir::NoDotAndDotDot))
            text += QStringLiteral("\r\nごみ箱にあるファイルも同じディスクの容量を使っています。"
                                   "ごみ箱を空にすると空き容量が増えます。");
    }
    return text;
}

void keepJournalIn(const QString &folder)
{
    endJournal();
    QByteArray dir = QFile::encodeName(folder);
    if (!dir.endsWith('/'))
        dir += '/';
    Journal &j = journal();
    QMutexLocker locker(&j.lock);
    for (int attempt = 0; attempt < 100 && j.fd < 0; ++attempt) {
        const QByteArray path = dir + JournalPrefix + QByteArray::number(::getpid()) + '-'
            + QByteArray::number(QRandomGenerator::global()->generate() % 0x1000000, 16);
        const int fd
            = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            ::unlink(path.constData());
            return;
        }
        j.fd = fd;
        j.path = path;
        j.open = 0;
        j.kept = true;
    }
}

void endJournal()
{
    Journal &j = journal();
    QMutexLocker locker(&j.lock);
    if (j.fd < 0)
        return;
    ::unlink(j.path.constData());
    ::close(j.fd);
    j.fd = -1;
    j.kept = false;
    j.path.clear();
    j.open = 0;
}

LeftFileNote::LeftFileNote(const QString &path, const QString &target)
{
    if (!journal().kept)
        return;
    path_ = absolutePath(path);
    note('N', path_, absolutePath(target));
}

LeftFileNote::~LeftFileNote()
{
    if (!path_.isEmpty())
        note('D', path_);
}

namespace {

// The journal's entries still open, in the order they were noted.
QList<LeftFile> openEntries(const QByteArray &text)
{
    QList<LeftFile> entries;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() < 2 || parts[0].size() != 1)
            continue;
        const QString path = QFile::decodeName(QByteArray::fromPercentEncoding(parts[1]));
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const LeftFile &e) { return e.path == path; });
        switch (parts[0][0]) {
        case 'W':
        case 'N':
            if (found != entries.end())
                entries.erase(found);
            entries.append({path,
                            parts.size() > 2
                                ? QFile::decodeName(QByteArray::fromPercentEncoding(parts[2]))
                                : QString(),
                            parts[0][0] == 'W', false});
            break;
        case 'S':
            if (found != entries.end() && parts.size() > 2)
                found->wholeSize = parts[2].toLongLong();
            break;
        case 'C':
            if (found != entries.end())
                found->complete = true;
            break;
        case 'D':
            if (found != entries.end())
                entries.erase(found);
            break;
        default:
            break;
        }
    }
    return entries;
}

bool flushLeftFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed;
}

// True when no writer holds the work file.
bool unheld(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool released = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
    ::close(fd);
    return released;
}

} // namespace

void tidyLeftByEndedProcesses(const QString &folder,
                              const std::function<void(const QList<LeftFile> &)> &tidy)
{
    QByteArray dir = QFile::encodeName(folder);
    if (!dir.endsWith('/'))
        dir += '/';
    QByteArray own;
    {
        Journal &j = journal();
        QMutexLocker locker(&j.lock);
        own = j.path;
    }
    QList<QByteArray> journals;
    if (DIR *d = ::opendir(dir.constData())) {
        while (const dirent *entry = ::readdir(d)) {
            const QByteArray name(entry->d_name);
            if (name.startsWith(JournalPrefix) && dir + name != own)
                journals.append(dir + name);
        }
        ::closedir(d);
    }
    for (const QByteArray &path : std::as_const(journals)) {
        const int fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held, named;
        // Held: its process runs. Gone or replaced meanwhile: another start took it.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0
            || ::lstat(path.constData(), &named) != 0 || held.st_ino != named.st_ino
            || held.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        QByteArray text;
        char buffer[8192];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            text.append(buffer, n);
        QList<LeftFile> left;
        for (const LeftFile &entry : openEntries(text)) {
            const QByteArray file = QFile::encodeName(entry.path);
            struct stat st;
            if (::lstat(file.constData(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            if (entry.workFile && !unheld(file))
                continue;
            left.append(entry);
            // Every byte written though not yet flushed (killed on its way to the disk): the
            // file is whole in the system's cache, and complete once it reaches the disk.
            if (entry.workFile && !entry.complete && entry.wholeSize >= 0
                && st.st_size == entry.wholeSize)
                left.back().complete = flushLeftFile(file);
        }
        if (!left.isEmpty())
            tidy(left);
        ::unlink(path.constData());
        ::close(fd);
    }
}

bool removeLeftWorkFile(const QString &path)
{
    return removeIfStale(QFile::encodeName(path), 0);
}

} // namespace filewrite
