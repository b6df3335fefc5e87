#include "FileStamp.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

// The same seed in every stamp of the process: stamps are compared only within it.
constexpr size_t HashSeed = 0x5a4d524f;

// A file that cannot be read counts as unknown (0): the save that follows finds out why.
size_t hashOf(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const qint64 size = file.size();
    if (size == 0)
        return qHashBits(nullptr, 0, HashSeed);
    if (const uchar *mapped = file.map(0, size)) {
        const size_t hash = qHashBits(mapped, size_t(size), HashSeed);
        file.unmap(const_cast<uchar *>(mapped));
        return hash;
    }
    const QByteArray bytes = file.readAll();
    return qHashBits(bytes.constData(), size_t(bytes.size()), HashSeed);
}

} // namespace

FileStamp FileStamp::of(const QString &path, const QString &name)
{
    FileStamp stamp;
    stamp.path_ = name.isEmpty() ? path : name;
    QFile file(path);
    stamp.exists_ = file.exists();
    if (stamp.exists_) {
        stamp.size_ = file.size();
        stamp.hash_ = hashOf(file);
    }
    return stamp;
}

bool FileStamp::isOf(const QString &path) const
{
    if (path_.isEmpty() || path.isEmpty())
        return false;
    return path_ == path || QFileInfo(path_) == QFileInfo(path);
}

bool FileStamp::changedOnDisk() const
{
    if (path_.isEmpty())
        return false;
    const FileStamp now = of(path_);
    if (!now.exists_)
        return false;
    return !exists_ || now.size_ != size_ || now.hash_ != hash_;
}
