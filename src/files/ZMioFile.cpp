// Writing the codec's files through a work file renamed over them.
#include "files/ZMioFile.h"

#include "platform/sys/IoError.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zmio {

namespace {

int failWritesWith = 0;
qint64 bytesBeforeFailure = 0;
bool skipDiskSync = false;

} // namespace

QString WriteFailureMessage(const QString &fileName, int error)
{
    const QString reason = error == ENOSPC || error == EDQUOT
        ? QStringLiteral("ディスクの空き容量が足りません。")
        : QString::fromLocal8Bit(std::strerror(error));
    return fileName + QStringLiteral(" に書き込めません。\r\n") + reason;
}

SafeFileWriter::SafeFileWriter(const QString &fileName) : fileName_(fileName)
{
    const QByteArray target = QFile::encodeName(fileName);
    // A work file of a fresh name beside the file, so that the rename stays on its disk.
    for (int attempt = 0; fd_ < 0; ++attempt) {
        workPath_ = target + ".~"
            + QByteArray::number(QRandomGenerator::global()->generate() % 0x1000000, 16);
        fd_ = ::open(workPath_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && (errno != EEXIST || attempt == 100))
            fail(errno);
    }
    struct stat existing;
    if (::stat(target.constData(), &existing) == 0)
        ::fchmod(fd_, existing.st_mode & 07777);
}

SafeFileWriter::~SafeFileWriter()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(workPath_.constData());
    }
}

void SafeFileWriter::fail(int error)
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(workPath_.constData());
        fd_ = -1;
    }
    throw IoError(fileName_, WriteFailureMessage(fileName_, error));
}

void SafeFileWriter::write(QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        qsizetype chunk = left;
        if (failWritesWith != 0) {
            if (bytesBeforeFailure <= 0)
                fail(failWritesWith);
            chunk = std::min(chunk, bytesBeforeFailure);
        }
        const ssize_t n = ::write(fd_, p, size_t(chunk));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (n == 0)
            fail(ENOSPC); // a write that takes nothing: the disk is full
        if (failWritesWith != 0)
            bytesBeforeFailure -= n;
        p += n;
        left -= n;
    }
}

void SafeFileWriter::commit()
{
    if (!skipDiskSync && ::fsync(fd_) != 0)
        fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(workPath_.constData());
        throw IoError(fileName_, WriteFailureMessage(fileName_, error));
    }
    if (::rename(workPath_.constData(), QFile::encodeName(fileName_).constData()) != 0) {
        const int error = errno;
        ::unlink(workPath_.constData());
        throw IoError(fileName_, WriteFailureMessage(fileName_, error));
    }
    // The new name itself reaches the disk with its folder.
    if (!skipDiskSync) {
        const int dir = ::open(QFile::encodeName(QFileInfo(fileName_).absolutePath()).constData(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
}

void FailFileWritesForTest(int error, qint64 afterBytes)
{
    failWritesWith = error;
    bytesBeforeFailure = afterBytes;
}

void SkipDiskSyncForBenchmark(bool skip)
{
    skipDiskSync = skip;
}

} // namespace zmio
