#include "FileWrite.h"

#include "IoError.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filewrite {

namespace {

WriteHook writeHook = nullptr;

// Writes everything or fails with errno set (a short write on a full disk ends as ENOSPC).
bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = writeHook ? writeHook(fd, data, size) : ::write(fd, data, size);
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

} // namespace

void setWriteHook(WriteHook hook)
{
    writeHook = hook;
}

QString diskFull()
{
    return QStringLiteral("ディスクの空き容量が足りません。");
}

QString reasonOf(int errorNumber)
{
    if (errorNumber == ENOSPC || errorNumber == EDQUOT)
        return diskFull();
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

void replaceFile(const QString &fileName, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(fileName);
    const QByteArray work = target + ".tmp~";
    auto fail = [&](int err) {
        throw IoError(fileName,
                      fileName + QStringLiteral(" に書き込めません。\r\n") + reasonOf(err));
    };
    // An existing file keeps its permissions.
    mode_t mode = 0666;
    if (struct stat st; ::stat(target.constData(), &st) == 0)
        mode = st.st_mode & 07777;
    const int fd = ::open(work.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        fail(errno);
    if (!writeAll(fd, bytes.constData(), size_t(bytes.size())) || ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(work.constData());
        fail(err);
    }
    if (::close(fd) != 0 || ::rename(work.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(work.constData());
        fail(err);
    }
}

} // namespace filewrite
