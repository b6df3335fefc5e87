// The character-mode import on arbitrary bytes. Besides never crashing, hanging or
// allocating without bound, whatever it takes keeps the work tables' rules (level numbers
// 0 to 999 once each, line keys once each, parents that exist and form no cycle, every value
// one its field keeps as it is) and saves in the current format as a file that reads back
// whole and as it was taken.
#include "FuzzCheck.h"
#include "FuzzRows.h"

#include "files/ZMioDos.h"
#include "files/Zmio7.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

using namespace zmio;

namespace {

void checkNumbers(const EstimateRow &row)
{
    for (int c = 0; c < row.schema().size(); ++c) {
        const QVariant &v = row.at(c);
        if (v.typeId() == QMetaType::Double)
            CHECK(std::isfinite(v.toDouble()));
    }
    CheckKeepable(row);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const ReadOptions read {QStringLiteral("FrmMis"), QStringLiteral("fuzz.zv4"),
                            ReadMode::EstimateFile};
    const int rules = size > 0 ? data[0] % 4 : 0;
    const ReadResult r = ReadDosEstimateBytes(bytes, read, {1 + rules % 2, 1 + rules / 2});
    CHECK(r.status == ReadResult::Read || (r.data.lines.isEmpty() && r.data.levels.isEmpty()));
    if (r.status != ReadResult::Read)
        return 0;
    std::set<int> levels;
    for (const EstimateRow &l : r.data.levels) {
        const int kouNo = l.value(u"fKouNo").toInt();
        CHECK(kouNo >= 0 && kouNo <= 999 && levels.insert(kouNo).second);
        checkNumbers(l);
    }
    std::set<std::pair<int, int>> keys;
    int kept = 0;
    for (const EstimateRow &line : r.data.lines) {
        CHECK(keys.insert({line.value(u"fKouNo").toInt(), line.value(u"fGyoNo").toInt()}).second);
        checkNumbers(line);
        kept += line.value(u"fGyoKu").toInt() <= Zk7Format().maxLineKind;
    }
    checkNumbers(r.data.cover);
    const QByteArray saved = WriteEstimateBytes(r.data, Zk7Format(), {WriteKind::Saved, {}});
    const ReadResult back = ReadEstimateBytes(saved, Zk7Format(), read);
    CHECK(back.status == ReadResult::Read);
    CHECK(back.data.lines.size() == kept);
    CHECK(back.data.levels.size() == r.data.levels.size());
    for (const QString &warning : back.warnings)
        std::fprintf(stderr, "%s\n", qPrintable(warning));
    CHECK(back.warnings.isEmpty());
    // What the import took is what the saved file gives back (lines of no kind a file keeps
    // aside).
    EstimateData taken = r.data;
    taken.lines.removeIf([](const EstimateRow &line) {
        return line.value(u"fGyoKu").toInt() > Zk7Format().maxLineKind;
    });
    CHECK(SameRows(back.data, taken));
    CHECK(SameBesideRows(back.data, taken));
    const ReadResult again = ReadEstimateBytes(
        WriteEstimateBytes(back.data, Zk7Format(), {WriteKind::Saved, {}}), Zk7Format(), read);
    CHECK(again.status == ReadResult::Read);
    CHECK(SameRows(again.data, back.data));
    return 0;
}
