// Writing the codec's files through a work file renamed over them.
#include "files/ZMioFile.h"

#include <algorithm>
#include <atomic>

namespace zmio {

namespace {

// Set by a test's thread, read by whichever thread writes (a backup behind the window).
std::atomic<int> failWritesWith = 0;
std::atomic<qint64> bytesBeforeFailure = 0;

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
    if (const int error = failWritesWith.load(); error != 0) {
        // The bytes still allowed are taken at once: two writers never both take the last.
        qint64 left = bytesBeforeFailure.load();
        qint64 taken = 0;
        do {
            taken = std::min<qint64>(bytes.size(), std::max<qint64>(left, 0));
        } while (!bytesBeforeFailure.compare_exchange_weak(left, left - taken));
        file_->write(bytes.first(taken));
        if (taken < bytes.size())
            file_->fail(error);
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
    bytesBeforeFailure = afterBytes;
    failWritesWith = error;
}

} // namespace zmio
