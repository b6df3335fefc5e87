#include "platform/db/RecordLocks.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Locks of the open file rather than of the process where the system has them: closing
// another descriptor of the file then never lets them go.
#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;
constexpr int kGetLock = F_OFD_GETLK;
#else
constexpr int kSetLock = F_SETLK;
constexpr int kGetLock = F_GETLK;
#endif

} // namespace

RecordLocks::RecordLocks(const QString &folder) : path_(folder + u'/' + FileName()) { }

RecordLocks::~RecordLocks()
{
    if (fd_ >= 0)
        ::close(fd_);
}

QString RecordLocks::FileName()
{
    return QStringLiteral("zmtables.records");
}

// Every machine finds the same byte for a record: a hash of the table's name in capitals and
// the rowid that depends on nothing of the machine, within the first 2 GB of the file.
qint64 RecordLocks::byteOf(const QString &tableName, qint64 rowid)
{
    quint64 h = 14695981039346656037ULL;
    const auto mix = [&h](unsigned char byte) {
        h ^= byte;
        h *= 1099511628211ULL;
    };
    for (const char c : tableName.toUpper().toUtf8())
        mix(static_cast<unsigned char>(c));
    mix(0);
    for (int i = 0; i < 8; ++i)
        mix(static_cast<unsigned char>(quint64(rowid) >> (8 * i)));
    return qint64(h % 0x7fffffffULL);
}

bool RecordLocks::ready()
{
    if (!tried_) {
        tried_ = true;
        fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    }
    return fd_ >= 0;
}

bool RecordLocks::lockByte(qint64 at, bool lock)
{
    struct flock fl { };
    fl.l_type = lock ? F_WRLCK : F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(at);
    fl.l_len = 1;
    int rc;
    do {
        rc = ::fcntl(fd_, kSetLock, &fl);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return true;
    // Only a lock another process holds refuses; a file system without locks holds nothing.
    return errno != EAGAIN && errno != EACCES;
}

bool RecordLocks::hold(const QString &tableName, qint64 rowid)
{
    if (!ready())
        return true;
    const qint64 at = byteOf(tableName, rowid);
    int &count = held_[at];
    if (count == 0 && !lockByte(at, true)) {
        held_.erase(at);
        return false;
    }
    ++count;
    return true;
}

void RecordLocks::release(const QString &tableName, qint64 rowid)
{
    const auto it = held_.find(byteOf(tableName, rowid));
    if (it == held_.end())
        return;
    if (--it->second == 0) {
        lockByte(it->first, false);
        held_.erase(it);
    }
}

bool RecordLocks::heldElsewhere(const QString &tableName, qint64 rowid)
{
    if (!ready())
        return false;
    struct flock fl { };
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(byteOf(tableName, rowid));
    fl.l_len = 1;
    if (::fcntl(fd_, kGetLock, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}
