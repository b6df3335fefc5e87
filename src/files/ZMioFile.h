#pragma once

// Writing the codec's files safely; for the units of the codec, its tests and benchmarks
// (ZMio.h is the codec's face).

#include "platform/sys/FileWrite.h"

#include <QByteArrayView>
#include <QString>

#include <memory>

namespace zmio {

// A file written through a work file beside it (filewrite::WorkFile), renamed over it only
// once every byte is written and flushed to the disk (a scratch file of the session only
// written: filewrite::Flush::None): a failed write leaves the file as it was. Every failure
// throws IoError naming the file and the system's reason.
class SafeFileWriter {
public:
    explicit SafeFileWriter(const QString &fileName,
                            filewrite::Flush flush = filewrite::Flush::ToDisk,
                            const filewrite::KeepLeft &keepLeft = {});
    SafeFileWriter(const SafeFileWriter &) = delete;
    SafeFileWriter &operator=(const SafeFileWriter &) = delete;

    void write(QByteArrayView bytes);
    void commit();
    // The complete work file, flushed to the disk but not yet in place: the caller renames
    // it over the file (WorkFile::replace) once it has done what must come first.
    std::unique_ptr<filewrite::WorkFile> finish();
    // The work file as written so far, neither flushed nor in place: the caller finishes it.
    std::unique_ptr<filewrite::WorkFile> release() { return std::move(file_); }

private:
    std::unique_ptr<filewrite::WorkFile> file_;
};

// The box text of a file that could not be written for the error (an errno value): the
// file's name and the system's reason, "ディスクの空き容量が足りません。" for a full disk.
QString WriteFailureMessage(const QString &fileName, int error);

// Tests: writes of the codec's files fail with the error (an errno value) once afterBytes
// bytes were written in all; 0 makes them work again.
void FailFileWritesForTest(int error, qint64 afterBytes = 0);

} // namespace zmio
