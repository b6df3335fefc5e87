// The estimate-file reader on arbitrary bytes, as a saved file and as an undo snapshot.
// Besides never crashing, hanging or allocating without bound, every value it reads is one
// its field keeps as it is, whatever it reads (rows, memo, grid columns, window state) writes
// back and reads as it was read, and
// writing settles: a file written from what was read (the records the input lacked now filled
// in) reads and writes back unchanged. The straight conversions
// between CP932 and UTF-8 that fill the work tables and save them agree with Qt's decoding
// and encoding and with cutting.
#include "FuzzCheck.h"
#include "FuzzRows.h"

#include "files/Zmio7.h"
#include "platform/text/Cp932.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace zmio;

namespace {

QByteArray rewrite(QByteArrayView bytes, const ReadOptions &read, const WriteOptions &write)
{
    const ReadResult r = ReadEstimateBytes(bytes, Zk7Format(), read);
    CHECK(r.status == ReadResult::Read);
    return WriteEstimateBytes(r.data, Zk7Format(), write);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        const QByteArrayView head = bytes.first(std::min<qsizetype>(bytes.size(), 64));
        const int max = head.isEmpty() ? -1 : int(uchar(head[0]) % 80) - 1;
        QByteArray utf8(head.size() * 3, '\0');
        utf8.truncate(cp932::toUtf8(head, utf8.data(), max));
        const QString text = cp932::toUnicode(head);
        CHECK(QString::fromUtf8(utf8) == (max < 0 ? text : cp932::leftBytes(text, max)));
        QByteArray out(head.size() * 2, '\0');
        out.truncate(cp932::fromUtf8(head, out.data(), max));
        const QByteArray expected = cp932::fromUnicode(QString::fromUtf8(head));
        CHECK(out
              == (max < 0 ? expected : expected.first(std::min<qsizetype>(max, expected.size()))));
    }
    for (ReadMode mode : {ReadMode::EstimateFile, ReadMode::UndoSnapshot}) {
        const ReadOptions read {QStringLiteral("FrmMis"), QStringLiteral("fuzz.zk7"), mode};
        const ReadResult r = ReadEstimateBytes(bytes, Zk7Format(), read);
        CHECK(r.status == ReadResult::Read || r.data.lines.isEmpty());
        if (r.status != ReadResult::Read)
            continue;
        const WriteOptions write {
            mode == ReadMode::EstimateFile ? WriteKind::Saved : WriteKind::UndoSnapshot, {}};
        CheckKeepable(r.data);
        const QByteArray once = WriteEstimateBytes(r.data, Zk7Format(), write);
        const ReadResult back = ReadEstimateBytes(once, Zk7Format(), read);
        CHECK(back.status == ReadResult::Read);
        CHECK(SameRows(back.data, r.data));
        CHECK(mode == ReadMode::UndoSnapshot || SameBesideRows(back.data, r.data));
        const QByteArray twice = rewrite(once, read, write);
        CHECK(rewrite(twice, read, write) == twice);
    }
    return 0;
}
