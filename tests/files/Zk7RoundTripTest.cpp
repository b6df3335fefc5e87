/*
 * Builds a rich estimate, writes it to bytes in memory, reads those bytes back and writes the
 * result again, expecting identical bytes. The rows read are also compared with the source, then
 * read once more under another key. Backups and undo snapshots take the same path, without the
 * work tables.
 */
#include "Zk7TestData.h"

#include "support/CaseNames.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace zk7test;

namespace {

class Zk7RoundTrip : public ::testing::TestWithParam<int> { };

TEST_P(Zk7RoundTrip, WritesReadsAndWritesAgainByteForByte)
{
    // The parameter is part of the folder name (rep3, rep5), so the two cases do not share layout
    // files.
    const QString repDir = testsupport::freshDir(QStringLiteral("rep%1").arg(GetParam()));
    const EstimateData d = richEstimate(GetParam(), repDir);
    const QByteArray first = write(d, WriteKind::Saved, repDir);
    const ReadResult r = read(first);
    ASSERT_EQ(r.status, ReadResult::Read) << r.message.toStdString();
    // Equal bytes alone would not show a field the writer drops, since both writes would lack it;
    // the row comparisons below do.
    EXPECT_EQ(write(r.data, WriteKind::Saved, repDir), first);

    // The rows come back as they went out, field by field.
    expectSameRows({r.data.cover}, {d.cover});
    expectSameRows(r.data.lines, d.lines);
    expectSameRows(r.data.levels, d.levels);
    expectSameRows(r.data.memoPages, d.memoPages);
    expectSameRows(r.data.gridColumns, d.gridColumns);
    EXPECT_EQ(r.data.gridKindsReplaced, d.gridKindsReplaced);
    EXPECT_EQ(r.data.window, d.window);
    EXPECT_EQ(r.data.layouts, d.layouts);
    EXPECT_EQ(r.data.formatVersion, 703);

    // A second window's key receives the same rows under its own name.
    const ReadResult second = read(first, ReadMode::EstimateFile, QStringLiteral("FrmMis_2"));
    ASSERT_EQ(second.status, ReadResult::Read);
    // Takes the rows by value, so second.data keeps its own key while the copy gets kKey back and
    // can be compared with d.
    auto rekeyed = [](QList<EstimateRow> rows) {
        for (EstimateRow &row : rows)
            row.setValue(u"fMisNo", kKey);
        return rows;
    };
    expectSameRows(rekeyed(second.data.lines), d.lines);
    expectSameRows(rekeyed(second.data.levels), d.levels);
    expectSameRows(rekeyed(second.data.memoPages), d.memoPages);
    expectSameRows(rekeyed(second.data.gridColumns), d.gridColumns);
    EXPECT_EQ(second.data.cover.value(u"fMisNo"), QStringLiteral("FrmMis_2"));

    // Backups and undo snapshots round-trip as well.
    for (WriteKind kind : {WriteKind::Backup, WriteKind::UndoSnapshot}) {
        // An undo snapshot needs its own read mode; a backup is read like a saved file.
        const ReadMode mode
            = kind == WriteKind::Backup ? ReadMode::EstimateFile : ReadMode::UndoSnapshot;
        const QByteArray b = write(d, kind);
        const ReadResult again = read(b, mode);
        // A failure here ends the whole test, so a backup that cannot be read leaves the snapshot
        // untried.
        ASSERT_EQ(again.status, ReadResult::Read);
        EXPECT_EQ(write(again.data, kind), b);
        expectSameRows(again.data.lines, d.lines);
    }
}

INSTANTIATE_TEST_SUITE_P(Links, Zk7RoundTrip, ::testing::Values(3, 5), [](const auto &info) {
    const auto &p = info.param;
    return testsupport::caseName("Links", p);
});

} // namespace
