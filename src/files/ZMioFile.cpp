// Writing the codec's files through a work file renamed over them.
#include "files/ZMioFile.h"

#include <algorithm>

namespace zmio {

namespace {

int failWritesWith = 0;
qint64 bytesBeforeFailure = 0;

} // namespace

QString WriteFailureMessage(const QString &fileName, int error)
{
    return filewrite::writeFailure(fileName, error);
}

SafeFileWriter::SafeFileWriter(const QString &fileName, filewrite::Flush flush,
                               const filewrite::KeepLeft &keepLeft)
    : file_(std::make_unique<filewrite::WorkFile>(fileName, flush, keepLeft))
{ }

void SafeFileWriter::write(QByteArrayView bytes)
{
    if (failWritesWith != 0) {
        const qint64 taken
            = std::min<qint64>(bytes.size(), std::max<qint64>(bytesBeforeFailure, 0));
        file_->write(bytes.first(taken));
        bytesBeforeFailure -= taken;
        if (taken < bytes.size())
            file_->fail(failWritesWith);
        return;
    }
    file_->write(bytes);
}

void SafeFileWriter::commit()
{
    finish()->replace();
}

std::unique_ptr<filewrite::WorkFile> SafeFileWriter::finish()
{
    file_->finish();
    return std::move(file_);
}

void FailFileWritesForTest(int error, qint64 afterBytes)
{
    failWritesWith = error;
    bytesBeforeFailure = afterBytes;
}

} // namespace zmio
