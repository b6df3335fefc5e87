// The readers of the earlier estimate formats on arbitrary bytes, one target per format
// (ZM_FUZZ_FORMAT 6, 5, 4 or 3). Besides never crashing, hanging or allocating without
// bound, every value a reader takes is one its field keeps as it is, what it takes saves as a
// .zk7 that reads back as it was taken (rows, memo, grid columns, window state), whatever it
// takes must write back in its format (or be refused as more than the format holds), and writing
// settles: what was written reads as it was read and writes back unchanged after one more round.
#include "FuzzCheck.h"
#include "FuzzRows.h"

#include "files/Zmio4.h"
#include "files/Zmio5.h"
#include "files/Zmio6.h"
#include "files/Zmio7.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace zmio;

namespace {

const EstimateFormat &format()
{
#if ZM_FUZZ_FORMAT == 6
    return Zk6Format();
#elif ZM_FUZZ_FORMAT == 5
    return Zk5Format();
#elif ZM_FUZZ_FORMAT == 4
    return Zk4Format();
#else
    return Zk3Format();
#endif
}

QByteArray rewrite(QByteArrayView bytes, const ReadOptions &read, const WriteOptions &write)
{
    const ReadResult r = ReadEstimateBytes(bytes, format(), read);
    CHECK(r.status == ReadResult::Read);
    return WriteEstimateBytes(r.data, format(), write);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const ReadOptions read {QStringLiteral("FrmMis"), QStringLiteral("fuzz.zk"),
                            ReadMode::EstimateFile};
    const ReadResult r = ReadEstimateBytes(bytes, format(), read);
    CHECK(r.status == ReadResult::Read || r.data.lines.isEmpty());
    if (r.status != ReadResult::Read)
        return 0;
    CheckKeepable(r.data);
    const WriteOptions write {WriteKind::Saved, {}};
    QByteArray once;
    try {
        once = WriteEstimateBytes(r.data, format(), write);
    } catch (const EstimateFileError &) {
        return 0; // a level number above what the format holds
    }
    // What the reader took, saved as the current format, reads back as it was taken.
    const ReadResult current
        = ReadEstimateBytes(WriteEstimateBytes(r.data, Zk7Format(), write), Zk7Format(), read);
    CHECK(current.status == ReadResult::Read);
    CHECK(current.warnings.isEmpty());
    CHECK(SameRows(current.data, r.data));
    CHECK(SameBesideRows(current.data, r.data, !format().gridFromWindow));
    const ReadResult second = ReadEstimateBytes(once, format(), read);
    CHECK(second.status == ReadResult::Read);
    CheckKeepable(second.data);
    const ReadResult third
        = ReadEstimateBytes(WriteEstimateBytes(second.data, format(), write), format(), read);
    CHECK(third.status == ReadResult::Read);
    CHECK(SameRows(third.data, second.data));
    const QByteArray twice = rewrite(once, read, write);
    CHECK(rewrite(twice, read, write) == twice);
    return 0;
}
