/*
 * Checks what the reader makes of estimate files: what it restores, normalises, skips, warns about
 * or refuses. Most tests build an estimate in memory, write it to bytes, often patch a known
 * record at a known offset, and read the result back, so they lean on the writer for their
 * starting file. The patches depend on the record order of the baseline, on the 844-byte record
 * and on the field offsets of the format. Three outcomes are told apart: Empty, Read, possibly
 * with warnings and defaults, and Refused, where neither lines nor levels may come back.
 */
#include "Zk7TestData.h"

#include "platform/text/Cp932.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zk7test;

namespace {

// A small saved estimate: a line with a 1000-byte picture, two lines with links, levels
// 0 and 1, one grid column and a memo.
QByteArray baseline()
{
    // basicEstimate() brings the cover and level 0. Later tests refer to the lines added here by
    // index: 0 has the picture, 1 and 2 have the links.
    EstimateData d = basicEstimate();
    EstimateRow pictured = makeLine(0, 1, QStringLiteral("1001"));
    // 1000 bytes need three chunks of at most 451: 451 + 451 + 98. The middle one lets a test
    // break the picture between its ends.
    pictured.setValue(u"fImage", bytesOf(1000, 2));
    EstimateRow linked = makeLine(0, 2, QStringLiteral("1"));
    linked.setValue(u"fURL", QStringLiteral("https://example.jp/a"));
    EstimateRow sub = makeLine(1, 1, QStringLiteral("2001"));
    // This line has another level and row than the first linked one, so the two entries of the
    // link record point to different places.
    sub.setValue(u"fURL", QStringLiteral("https://example.jp/b"));
    d.lines << pictured << linked << sub;
    d.levels << makeLevel(1, 0);
    d.gridColumns << makeGridColumn(1, 1, QStringLiteral("fMei"));
    d.memoPages << makeMemo(0, QStringLiteral("覚え書き"));
    return write(d);
}

// The type byte of each record in file order, index 0 to 12. Both links share record 9, levels 0
// and 1 share record 10, and the grid and the memo follow at 11 and 12. A change to baseline()
// that shifts records makes the patches by index hit the wrong ones.
const char *kBaselineTypes = "0 1 2 3 8 8 8 3 3 7 4 5 6";

TEST(Zk7Reader, RefusesNothingButAFileWithoutAWholeRecordAsEmpty)
{
    EXPECT_EQ(read(QByteArray()).status, ReadResult::Empty);
    // One byte short of a record, the longest input that still counts as empty.
    EXPECT_EQ(read(QByteArray(843, '\0')).status, ReadResult::Empty);
    // Checks the order that the patches by record index rely on.
    ASSERT_EQ(recordTypes(baseline()), kBaselineTypes);
    EXPECT_EQ(read(baseline()).status, ReadResult::Read);
}

// Bytes after the last whole record are no record, whatever they hold; the reader warns
// that the file seems cut off, naming it and the bytes left unread.
TEST(Zk7Reader, IgnoresBytesAfterTheLastWholeRecordAndWarns)
{
    const ReadResult whole = read(baseline());
    EXPECT_TRUE(whole.warnings.isEmpty());
    // A remainder can be 1 to 843 bytes long, and both ends are tried. The first tail also begins
    // like a line record, type 3, which must not be enough to make it one.
    for (const QByteArray &tail : {QByteArray(1, '\3'), QByteArray(843, '\xFF')}) {
        const ReadResult r = read(baseline() + tail);
        ASSERT_EQ(r.status, ReadResult::Read) << r.message.toStdString();
        // Rewriting both results compares everything the writer stores at once, without listing
        // fields.
        EXPECT_EQ(write(r.data), write(whole.data));
        ASSERT_EQ(r.warnings.size(), 1);
        EXPECT_EQ(r.warnings[0],
                  QStringLiteral("ﾌｧｲﾙの終わりが欠けているようです。\r\n%1\r\n最後の %2 ﾊﾞｲﾄは"
                                 "読み込まれませんでした。")
                      .arg(QStringLiteral("/data/見積.zk7"))
                      .arg(tail.size()));
    }
}

TEST(Zk7Reader, NormalisesWhatComesBackIn)
{
    EstimateData d = basicEstimate();
    // The leading zero is the point: 01001 has to come back as the text 1001 in fHinCD and as the
    // number 1001 in fSHin.
    d.lines << makeLine(0, 1, QStringLiteral("01001"));
    d.window = {1, 11, QStringLiteral("見積条件"), QString()};
    const ReadResult r = read(write(d));
    ASSERT_EQ(r.status, ReadResult::Read);
    EXPECT_EQ(r.data.formatVersion, 703);
    EXPECT_EQ(r.data.window, d.window);
    const EstimateRow &c = r.data.cover;
    // fMisNo and fPass have no place in the record layouts; the reader fills them from the key and
    // the path it is called with.
    EXPECT_EQ(c.value(u"fMisNo"), kKey);
    EXPECT_EQ(c.value(u"fPass"), QStringLiteral("/data/見積.zk7"));
    EXPECT_EQ(c.value(u"fKMei"), QStringLiteral("本社改修工事"));
    EXPECT_EQ(c.value(u"fPHyo"), QStringLiteral("1"));
    // Empty codes that are set only when not 0 stay empty ...
    for (auto f : {u"fTeiCD", u"fTanCD", u"fHasu", u"fZSyori", u"fKeiCD", u"fPPatNo", u"fTei1"})
        EXPECT_TRUE(c.value(f).isNull()) << QString::fromUtf16(f).toStdString();
    // ... the others come back as 0, and an undecided order status as 1.
    for (auto f : {u"fHKu", u"fZHasu", u"fKeiKu", u"fTanKu", u"fYusen", u"fRoumu1"})
        EXPECT_EQ(c.value(f), QStringLiteral("0")) << QString::fromUtf16(f).toStdString();
    EXPECT_EQ(c.value(u"fJyuKu"), QStringLiteral("1"));
    EXPECT_EQ(c.value(u"fNyuKu"), 0);
    EXPECT_EQ(c.value(u"fZenSei"), 0.0);
    // Day 0 of the day count in which dates are stored as reals. A cover date may come back as
    // this day, whereas the line's fDate below is expected back as null.
    EXPECT_EQ(c.value(u"fCrDate"), QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC));
    const EstimateRow &l = r.data.lines.at(0);
    EXPECT_EQ(l.value(u"fMisNo"), kKey);
    EXPECT_EQ(l.value(u"fHinCD"), QStringLiteral("1001"));
    EXPECT_EQ(l.value(u"fSHin"), 1001);
    // Quantities are held as text and fKake as a real, hence the two forms of zero.
    EXPECT_EQ(l.value(u"fMSu"), QStringLiteral("0"));
    EXPECT_EQ(l.value(u"fKake"), 0.0);
    EXPECT_TRUE(l.value(u"fDate").isNull());
    EXPECT_TRUE(l.value(u"fImage").isNull());
    EXPECT_TRUE(l.value(u"fURL").isNull());
}

TEST(Zk7Reader, ClearsCostAndCategoryAmountsOfTaxLines)
{
    EstimateData d = basicEstimate();
    // Row kind + 1 gives rows 5 and 1, added in that order, yet the tax line is looked up at index
    // 1: lines come back in row order. Both carry the code 91002, so the kind alone makes the
    // difference.
    for (int kind : {4, 0}) {
        EstimateRow l = makeLine(0, kind + 1, QStringLiteral("91002"), kind);
        l.setValue(u"fKin", QStringLiteral("800"));
        for (auto f : {u"fGen", u"fZai", u"fEGen2", u"fEKei3", u"fHinSu"})
            l.setValue(f, 100.0);
        d.lines << l;
    }
    const ReadResult r = read(write(d));
    ASSERT_EQ(r.status, ReadResult::Read);
    const EstimateRow &tax = r.data.lines.at(1);
    ASSERT_EQ(tax.value(u"fGyoKu"), 4);
    EXPECT_EQ(tax.value(u"fKin"), QStringLiteral("800"));
    for (auto f : {u"fGen", u"fZai", u"fZGen", u"fEGen2"})
        EXPECT_EQ(tax.value(f), 0.0);
    // These two keep their 100 although fEGen2 is cleared, so the cleared group ends before them.
    EXPECT_EQ(tax.value(u"fEKei3"), 100.0);
    EXPECT_EQ(tax.value(u"fHinSu"), 100.0);
    // The line of kind 0 had the same values set and keeps them.
    EXPECT_EQ(r.data.lines.at(0).value(u"fZai"), 100.0);
}

TEST(Zk7Reader, StopsALevelRecordAtAnEmptySlot)
{
    QByteArray b = write(basicEstimate());
    // Three cover records come first, so the level record has index 3.
    char *level = rec(b, 3);
    // Numbers take 2 bytes per slot from 1 and flags 1 byte per slot from 7, so slot 2 has its
    // number at 1 + 2 × 2 = 5 and its flag at 7 + 2 = 9. Level 7 must not come back, because
    // reading ends at slot 1.
    setI16(level + 5, 7); // slot 2 filled, slot 1 empty
    level[9] = 1;
    const ReadResult r = read(b);
    ASSERT_EQ(r.status, ReadResult::Read);
    ASSERT_EQ(r.data.levels.size(), 1);
    EXPECT_EQ(r.data.levels[0].value(u"fKouNo"), 0);
}

TEST(Zk7Reader, TakesAPictureWhoseLastChunkEndsTheFile)
{
    EstimateData d = basicEstimate();
    // Without levels no record follows the chunks, so the end of the picture is the end of the
    // file.
    d.levels.clear();
    EstimateRow l = makeLine(0, 1, QStringLiteral("1001"));
    // 452 = 451 + 1 is the smallest picture that needs a second chunk, which then carries a single
    // byte.
    l.setValue(u"fImage", bytesOf(452, 1));
    d.lines << l;
    const QByteArray b = write(d);
    ASSERT_EQ(recordTypes(b), "0 1 2 3 8 8");
    const ReadResult r = read(b);
    ASSERT_EQ(r.status, ReadResult::Read);
    EXPECT_EQ(r.data.lines[0].value(u"fImage").toByteArray(), bytesOf(452, 1));
}

TEST(Zk7Reader, JoinsMemoPiecesByteByByte)
{
    // U+3042 takes two bytes in CP932, so 172 of them fill the 344 text bytes of one memo record
    // and the ten digits go into a second.
    const QString text = QString(172, QChar(0x3042)) + QStringLiteral("0123456789");
    EstimateData d = basicEstimate();
    d.memoPages << makeMemo(0, text);
    const QByteArray b = write(d);
    ASSERT_EQ(recordTypes(b), "0 1 2 4 6 6");
    const ReadResult r = read(b);
    ASSERT_EQ(r.data.memoPages.size(), 1);
    EXPECT_EQ(r.data.memoPages[0].value(u"fPage"), 0);
    EXPECT_EQ(r.data.memoPages[0].value(u"fMemo"), text);
}

TEST(Zk7Reader, SkipsUnknownRecordsAndReadsFullSlotsToTheirWidth)
{
    QByteArray b = baseline();
    QByteArray unknown(844, 'x');
    unknown[0] = char(9);
    // Index 7 is the place behind the last chunk, record 6. Record 3 keeps its index, but its
    // address is taken after the insert, which may move the buffer.
    b.insert(7 * 844, unknown); // between a picture and the next line
    std::memset(rec(b, 3) + 76, 'M', 80); // fMei fills its slot, no terminator
    const ReadResult r = read(b);
    ASSERT_EQ(r.status, ReadResult::Read) << r.message.toStdString();
    EXPECT_EQ(r.data.lines.size(), 3);
    EXPECT_EQ(r.data.lines[0].value(u"fMei"), QString(80, QLatin1Char('M')));
    // The neighbour is untouched: the 80 bytes from 76 end at 155 and fMSu begins at 156.
    EXPECT_EQ(r.data.lines[0].value(u"fMSu"), QStringLiteral("0"));
    // A link names its line by level and row, not by record index, so the inserted record does not
    // disturb it.
    EXPECT_EQ(r.data.lines[2].value(u"fURL"), QStringLiteral("https://example.jp/b"));
}

TEST(Zk7Reader, FillsOnlyTheLinkFieldFromALinkRecord)
{
    QByteArray b = baseline();
    // The field name of entry A is at 9 and that of entry B 13 bytes on, at 22, so B stays as
    // written. The zero byte ends the short name within its slot.
    std::memcpy(rec(b, 9) + 9, "fMTan\0", 6); // entry A names another field
    const ReadResult r = read(b);
    ASSERT_EQ(r.status, ReadResult::Read);
    EXPECT_TRUE(r.data.lines[1].value(u"fURL").isNull());
    EXPECT_EQ(r.data.lines[1].value(u"fMTan"), QStringLiteral("0"));
    EXPECT_EQ(r.data.lines[2].value(u"fURL"), QStringLiteral("https://example.jp/b"));
}

TEST(Zk7Reader, ReplacesTheGridLayoutsOfTheKindsTheFileStores)
{
    EstimateData d = basicEstimate();
    // 18 columns are one more than the 17 slots of a record, so the grid takes records 4 and 5.
    // The width is set to i, which makes each column recognisable after reading.
    for (int i = 1; i <= 18; ++i)
        d.gridColumns << makeGridColumn(
            2, i, i == 5 ? QStringLiteral("fKin") : QStringLiteral("fMei"), i);
    // Index 4 is column 5, the one named fKin. Index 5 is an fMei column with the same flag, for
    // comparison.
    d.gridColumns[4].setValue(u"fRead", true);
    d.gridColumns[5].setValue(u"fRead", true);
    const ReadResult r = read(write(d));
    ASSERT_EQ(r.status, ReadResult::Read);
    // The reader starts in kind 1, so a file of kind 2 only also empties kind 1.
    EXPECT_EQ(r.data.gridKindsReplaced, QList<int>({1, 2}));
    ASSERT_EQ(r.data.gridColumns.size(), 18);
    // The grid record has no field for fNo; the number comes from the order of the columns within
    // their kind.
    EXPECT_EQ(r.data.gridColumns[17].value(u"fNo"), 18);
    EXPECT_EQ(r.data.gridColumns[17].value(u"fWidth"), 18);
    EXPECT_EQ(r.data.gridColumns[4].value(u"fRead"), false); // the amount is never read-only
    EXPECT_EQ(r.data.gridColumns[5].value(u"fRead"), true);
    EXPECT_TRUE(r.data.gridColumns[5].value(u"fCColor").isNull());

    // Kinds 1 (3 columns), 2 (14), then 1 again (1): a kind that comes back starts
    // again at column 1, and a record ends its current kind where it stops.
    QByteArray b = write(d);
    // The kind, fPHyo, is one byte per slot from 1. Three bytes of 1 put slots 0 to 2 of record 4
    // in kind 1 and leave its other 14 slots in kind 2; the next statement puts the only column of
    // record 5 in kind 1.
    std::memset(rec(b, 4) + 1, 1, 3);
    std::memset(rec(b, 5) + 1, 1, 1);
    const ReadResult again = read(b);
    ASSERT_EQ(again.status, ReadResult::Read);
    EXPECT_EQ(again.data.gridKindsReplaced, QList<int>({1, 2}));
    // The late column of kind 1 replaces the three early ones, hence 1 and not 4.
    ASSERT_EQ(again.data.gridColumns.size(), 1 + 14);
    // Width 18 identifies the column from record 5. Width 4 below identifies slot 3 of record 4,
    // the first left in kind 2, which is numbered 1.
    EXPECT_EQ(again.data.gridColumns[0].value(u"fWidth"), 18);
    EXPECT_EQ(again.data.gridColumns[1].value(u"fPHyo"), 2);
    EXPECT_EQ(again.data.gridColumns[1].value(u"fNo"), 1);
    EXPECT_EQ(again.data.gridColumns[1].value(u"fWidth"), 4);
}

TEST(Zk7Reader, KeepsGridLayoutsForEstimateWindowsOnly)
{
    // One number serves for columns and kinds, as the baseline has one column of one kind. The two
    // keys differ only in the prefix.
    for (auto [key, columns] : {std::pair {"FrmMis_zzz", 1}, std::pair {"zzz", 0}}) {
        const ReadResult r = read(baseline(), ReadMode::EstimateFile, QString::fromLatin1(key));
        ASSERT_EQ(r.status, ReadResult::Read);
        EXPECT_EQ(r.data.gridColumns.size(), columns) << key;
        EXPECT_EQ(r.data.gridKindsReplaced.size(), columns) << key;
        EXPECT_EQ(r.data.lines.size(), 3) << key;
    }
}

TEST(Zk7Reader, ReadsOnlyLinesLevelsAndAmountsFromAnUndoSnapshot)
{
    EstimateData d = basicEstimate();
    d.cover.setValue(u"fKin", 1200.0);
    d.lines << makeLine(0, 1, QStringLiteral("1001"));
    const QByteArray snapshot = write(d, WriteKind::UndoSnapshot);
    // No record of type 0 here, which is where the cover keeps texts such as fMisNo2.
    ASSERT_EQ(recordTypes(snapshot), "1 2 3 4");
    const ReadResult r = read(snapshot, ReadMode::UndoSnapshot);
    ASSERT_EQ(r.status, ReadResult::Read) << r.message.toStdString();
    EXPECT_EQ(r.data.cover.value(u"fKin"), 1200.0);
    EXPECT_EQ(r.data.lines.size(), 1);
    EXPECT_EQ(r.data.levels.size(), 1);
    // A saved file read as a snapshot gives no grid, no memo and no cover texts.
    const ReadResult saved = read(baseline(), ReadMode::UndoSnapshot);
    ASSERT_EQ(saved.status, ReadResult::Read);
    EXPECT_TRUE(saved.data.gridColumns.isEmpty());
    EXPECT_TRUE(saved.data.memoPages.isEmpty());
    // This file does hold a type 0 record, so it is the mode, not the content, that leaves the
    // field null.
    EXPECT_TRUE(saved.data.cover.value(u"fMisNo2").isNull());
    EXPECT_TRUE(saved.data.cover.value(u"fPass").isNull());
}

// ---------------------------------------------------------------------------------------
// Damaged and hostile files: refused with a message, never half read

struct HostileCase {
    const char *name;
    // Changes a copy of the baseline in place and may also shorten, reorder or extend it.
    std::function<void(QByteArray &)> damage;
    const char *message; // part of the refusal
};

// The target index counts after the removal: moving 1 to 2 turns the types 0 1 2 into 0 2 1. The
// record is copied out first because remove() closes the gap over it.
void moveRecord(QByteArray &b, int from, int to)
{
    const QByteArray r = b.mid(from * 844, 844);
    b.remove(from * 844, 844);
    b.insert(to * 844, r);
}

// A record of the baseline: 3 line, 4-6 chunks, 9 link, 10 levels.
const HostileCase kHostile[] = {
    {"CutInsideAPicture", [](QByteArray &b) { b.truncate(5 * 844); }, "ﾌｧｲﾙが終わっています"},
    {"CoverOnlyBegun", [](QByteArray &b) { b.truncate(2 * 844); }, "表紙がありません"},
    {"NoCoverAtAll", [](QByteArray &b) { b = QByteArray(2 * 844, char(9)); }, "表紙がありません"},
    {"LineBeforeCover", [](QByteArray &b) { moveRecord(b, 3, 2); }, "表紙より前"},
    {"SecondCoverFirst", [](QByteArray &b) { moveRecord(b, 1, 0); }, "順序"},
    {"SecondCoverAfterThird", [](QByteArray &b) { moveRecord(b, 1, 2); }, "順序"},
    {"CoverTwice", [](QByteArray &b) { b.append(b.left(844)); }, "重複"},
    {"ChunkSizeMinusOne", [](QByteArray &b) { setI32(rec(b, 4) + 5, -1); }, "画像の大きさ"},
    {"ChunkSize2Pow31", [](QByteArray &b) { setI32(rec(b, 4) + 5, INT32_MIN); }, "画像の大きさ"},
    {"ChunkCountBeyondTheFile", [](QByteArray &b) { setI32(rec(b, 4) + 5, INT32_MAX); },
     "ﾌｧｲﾙが終わっています"},
    {"ChunkNotAfterItsLine", [](QByteArray &b) { moveRecord(b, 9, 4); }, "直後"},
    {"ChunkAfterALevel", [](QByteArray &b) { b.append(b.mid(6 * 844, 844)); }, "直後"},
    {"PictureChunkMissing", [](QByteArray &b) { rec(b, 5)[0] = 3; }, "続き"},
    {"PictureChunkOfAnotherSize", [](QByteArray &b) { setI32(rec(b, 6) + 5, 999); }, "続き"},
    {"LayoutSizeMinusOne",
     [](QByteArray &b) {
         // One chunk with the tag at 1 and a size of -1 at 5, appended behind the memo. The tag
         // marks it as part of a layout file, so the refusal speaks of that and not of a picture.
         QByteArray chunk(844, '\0');
         chunk[0] = 8;
         std::memcpy(chunk.data() + 1, "rep", 3);
         setI32(chunk.data() + 5, -1);
         b.append(chunk);
     },
     "ﾚﾎﾟｰﾄﾌｧｲﾙの大きさ"},
    {"SameLineTwice", [](QByteArray &b) { setI16(rec(b, 7) + 3, 1); }, "明細が重複"},
    {"SameLevelTwice", [](QByteArray &b) { setI16(rec(b, 10) + 5, 1); }, "工事項目 1 が重複"},
    {"LevelIsItsOwnParent", [](QByteArray &b) { setI16(rec(b, 10) + 12, 1); }, "循環"},
    {"LevelsInACycle",
     [](QByteArray &b) {
         // Slot 2 is free in the baseline, so it first gets the number 2 at 5 and its flag at 9.
         // Parents are at 10, 12 and 14 for slots 0 to 2. Without the new level, level 1 would
         // have a missing parent rather than a cycle.
         char *l = rec(b, 10);
         setI16(l + 5, 2);
         l[9] = 1;
         setI16(l + 12, 2); // 1 → 2
         setI16(l + 14, 1); // 2 → 1
     },
     "循環"},
    {"LineLevelNegative", [](QByteArray &b) { setI16(rec(b, 3) + 1, -1); }, "明細の番号"},
    {"LineLevelAbove999", [](QByteArray &b) { setI16(rec(b, 3) + 1, 1000); }, "明細の番号"},
    {"LineRowZero", [](QByteArray &b) { setI16(rec(b, 3) + 3, 0); }, "明細の番号"},
    {"LineRowAbove999", [](QByteArray &b) { setI16(rec(b, 3) + 3, 1000); }, "明細の番号"},
    {"LevelNumberNegative", [](QByteArray &b) { setI16(rec(b, 10) + 3, -5); }, "番号 -5"},
    {"LevelNumberAbove999", [](QByteArray &b) { setI16(rec(b, 10) + 3, 1000); }, "番号 1000"},
    {"ParentMissing", [](QByteArray &b) { setI16(rec(b, 10) + 12, 5); }, "親 5 がありません"},
};

class Zk7Hostile : public ::testing::TestWithParam<HostileCase> { };

TEST_P(Zk7Hostile, IsRefusedWithAMessage)
{
    QByteArray b = baseline();
    GetParam().damage(b);
    const ReadResult r = read(b);
    EXPECT_EQ(r.status, ReadResult::Refused);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("ﾌｧｲﾙが壊れているため読み込めません。")))
        << r.message.toStdString();
    // The expected part ties the refusal to the check meant by the case; a file refused for
    // another reason fails here.
    EXPECT_TRUE(r.message.contains(QString::fromUtf8(GetParam().message)))
        << r.message.toStdString();
    // Much of the damage sits behind records that read well. A missing parent in record 10, for
    // example, comes after all three lines, and they must still be dropped.
    EXPECT_TRUE(r.data.lines.isEmpty());
    EXPECT_TRUE(r.data.levels.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Files, Zk7Hostile, ::testing::ValuesIn(kHostile),
                         [](const auto &info) { return std::string(info.param.name); });

// A value no field can hold (not a number, beyond every amount, a date outside the years 1
// to 9999) is no damage: the file opens with the field's default, and one warning names the
// field, its line and the value read.
struct UnheldCase {
    const char *name;
    std::function<void(QByteArray &)> change;
    // An index into the lines read, not a row number: 1 is the line of row 2.
    int line; // the line holding the field; -1: the cover
    const char *field;
    // The default depends on the field: the text 0 for fMTan and fMSu, the real 0.0 for fGen and
    // null for a date.
    QVariant kept;
    const char *said;
};

// The patched offsets are 185, 241 and 156 in line record 3, 424 in line record 7 and 592 in the
// second cover record. Counted from 1899-12-30, -700000 days reach back some 1916 years, past year
// 1. The warning shows the largest real with 15 digits.
const UnheldCase kUnheld[] = {
    {"PriceNearTheLargestReal",
     [](QByteArray &b) { setF64(rec(b, 3) + 185, 1.7976931348623157e308); }, 0, "fMTan",
     QStringLiteral("0"), "工事項目 0, 行 1 の単価：1.79769313486232E308 → 0"},
    {"CostAmountNotANumber", [](QByteArray &b) { setF64(rec(b, 3) + 241, std::nan("")); }, 0,
     "fGen", 0.0, "工事項目 0, 行 1 の原価金額：NaN → 0"},
    {"QuantityInfinite", [](QByteArray &b) { setF64(rec(b, 3) + 156, INFINITY); }, 0, "fMSu",
     QStringLiteral("0"), "工事項目 0, 行 1 の見積数：INF → 0"},
    {"DateBeyondYear9999", [](QByteArray &b) { setF64(rec(b, 1) + 592, 1e300); }, -1, "fCrDate",
     QVariant(), "作成日：1E300 → 空欄"},
    {"LineDateBeforeYear1", [](QByteArray &b) { setF64(rec(b, 7) + 424, -700000.0); }, 1, "fDate",
     QVariant(), "工事項目 0, 行 2 の日付：-700000 → 空欄"},
};

class Zk7Unheld : public ::testing::TestWithParam<UnheldCase> { };

TEST_P(Zk7Unheld, IsTheFieldsDefaultAndSaid)
{
    const UnheldCase &c = GetParam();
    QByteArray b = baseline();
    c.change(b);
    const ReadResult r = read(b);
    ASSERT_EQ(r.status, ReadResult::Read) << r.message.toStdString();
    const EstimateRow &row = c.line < 0 ? r.data.cover : r.data.lines.at(c.line);
    EXPECT_EQ(row.value(QString::fromLatin1(c.field)), c.kept);
    ASSERT_EQ(r.warnings.size(), 1);
    EXPECT_TRUE(r.warnings[0].contains(QString::fromUtf8(c.said))) << r.warnings[0].toStdString();
    // The bad value costs its own field only, not the line it stands in.
    EXPECT_EQ(r.data.lines.size(), 3);
}

INSTANTIATE_TEST_SUITE_P(Files, Zk7Unheld, ::testing::ValuesIn(kUnheld),
                         [](const auto &info) { return std::string(info.param.name); });

// The layout files kept at the end of an estimate are no part of it: a file cut inside them
// opens with the cut-file warning, without the layout that was cut.
TEST(Zk7Reader, ACutInsideTheKeptLayoutsAtTheEndOpensWithAWarning)
{
    // Builds the first chunk of a layout file: the tag at 1, the total size at 5 and the payload
    // from 9, which opens with a length byte followed by the name. No further chunk is supplied.
    const auto layoutChunk = [](qint32 size, int nameBytes) {
        QByteArray chunk(844, '\0');
        chunk[0] = 8;
        std::memcpy(chunk.data() + 1, "rep", 3);
        setI32(chunk.data() + 5, size);
        chunk[9] = char(nameBytes);
        std::memset(chunk.data() + 10, 'a', size_t(nameBytes));
        return chunk;
    };
    // One chunk carries at most 451 payload bytes, so both sizes promise more than the file has.
    // The second is huge but still positive, unlike the -1 that is refused.
    for (const qint32 size : {2000, 1 << 30}) {
        const QByteArray b = baseline() + layoutChunk(size, 8);
        const ReadResult r = ReadEstimateBytes(
            b, Zk7Format(), {kKey, QStringLiteral("/data/見積.zk7"), ReadMode::EstimateFile});
        ASSERT_EQ(r.status, ReadResult::Read) << size << r.message.toStdString();
        EXPECT_EQ(r.data.lines.size(), 3);
        EXPECT_TRUE(r.data.layouts.isEmpty());
        ASSERT_EQ(r.warnings.size(), 1);
        // 844 is the whole chunk: a layout that was begun counts as unread from its first byte.
        EXPECT_EQ(r.warnings[0],
                  QStringLiteral("ﾌｧｲﾙの終わりが欠けているようです。\r\n/data/見積.zk7\r\n"
                                 "最後の 844 ﾊﾞｲﾄは読み込まれませんでした。"));
    }
    // Records of the estimate after the cut layout: that is no cut at the end.
    QByteArray b = baseline();
    const QByteArray lines = b.mid(3 * 844, 844);
    b += layoutChunk(2000, 8) + lines;
    EXPECT_EQ(read(b).status, ReadResult::Refused);
}

// What a damaged-looking file may still hold.
TEST(Zk7Reader, AcceptsDetachedAndUnusedLevelsAndLinksToMissingLines)
{
    QByteArray b = baseline();
    char *l = rec(b, 10);
    // 1000 is one above the highest level number, 999, and is accepted as a parent without such a
    // level existing. A parent such as 5 that is merely absent is refused in the ParentMissing
    // case.
    setI16(l + 12, 1000); // level 1 detached
    setI16(l + 5, 9); // level 9 unused, its parent gone
    // The cleared flag lets slot 2 name the absent parent 8; a level in use could not.
    l[9] = 0;
    setI16(l + 14, 8);
    // The rows are at 5 for entry A and at 7 for entry B.
    setI16(rec(b, 9) + 7, 99); // entry B names no line
    const ReadResult r = read(b);
    ASSERT_EQ(r.status, ReadResult::Read) << r.message.toStdString();
    // Levels 0, 1 and the unused 9 all come back: unlike an empty slot, an unused level is kept.
    EXPECT_EQ(r.data.levels.size(), 3);
    EXPECT_EQ(r.data.lines[1].value(u"fURL"), QStringLiteral("https://example.jp/a"));
    EXPECT_TRUE(r.data.lines[2].value(u"fURL").isNull());
}

} // namespace

namespace {

// Earlier editions cut texts by bytes: a slot may end in the first byte of a double-byte
// character. It is dropped, so that a rewrite writes the text without a "?".
TEST(Zk7Texts, DropHalfACharacterAtTheEndOfASlot)
{
    struct Case {
        QByteArray slot;
        QString text;
    };
    // 8C can be the first byte of a pair and also the second, so a half character is told by
    // pairing from the start: in 8C A9 8C the first two bytes make 見 and the last stands alone. A
    // slot with nothing but 8C gives an empty text.
    const Case cases[] = {
        {QByteArray::fromHex("41428C"), QStringLiteral("AB")},
        {QByteArray::fromHex("8CA98C"), QStringLiteral("見")},
        {QByteArray(79, 'M') + '\x8C', QString(79, QLatin1Char('M'))}, // the slot is full
        {QByteArray::fromHex("8C"), QString()},
    };
    for (const Case &c : cases) {
        EstimateData d = basicEstimate();
        d.lines << makeLine(0, 1, QStringLiteral("1001"));
        QByteArray b = write(d);
        // All 80 bytes are cleared first, so nothing of the written fMei remains and a shorter
        // text is followed by a zero byte.
        std::memset(rec(b, 3) + 76, 0, 80);
        std::memcpy(rec(b, 3) + 76, c.slot.constData(), size_t(c.slot.size()));
        const ReadResult r = read(b);
        ASSERT_EQ(r.status, ReadResult::Read);
        EXPECT_EQ(r.data.lines[0].value(u"fMei").toString(), c.text) << c.slot.toHex().data();
        // Copies the 80 bytes within this statement; the pointer leads into the temporary result
        // of write(), which is gone afterwards.
        QByteArray rewritten(rec(write(r.data), 3) + 76, 80);
        // Zero bytes must fill the rest of the slot, so neither the half character nor a
        // substitute for it is written.
        EXPECT_EQ(rewritten, cp932::fromUnicode(c.text).leftJustified(80, '\0'))
            << c.slot.toHex().data();
    }
}

// Texts convert exactly as the text layer converts them, broken bytes included.
TEST(Zk7Texts, ConvertAsTheTextLayerDoes)
{
    const char *slotBytes[] = {"8CA990CF8F91", // 見積書
                               "BBDED1", // half-width katakana
                               "854041", // a pair that is no character
                               "80A0FDFEFF41", // bytes that are no character
                               "87408160FBFC"}; // NEC and IBM extensions
    for (const char *hex : slotBytes) {
        const QByteArray bytes = QByteArray::fromHex(hex);
        EstimateData d = basicEstimate();
        d.lines << makeLine(0, 1, QStringLiteral("1001"));
        QByteArray b = write(d);
        std::memset(rec(b, 3) + 76, 0, 80);
        std::memcpy(rec(b, 3) + 76, bytes.constData(), size_t(bytes.size()));
        const ReadResult r = read(b);
        ASSERT_EQ(r.status, ReadResult::Read);
        // The expected text is taken from cp932::toUnicode() on the same bytes, so the two have to
        // agree even where a byte stands for no character.
        EXPECT_EQ(r.data.lines[0].value(u"fMei").toString(), cp932::toUnicode(bytes)) << hex;
    }
    // The other direction, from text to bytes. Besides ordinary text there are a character beyond
    // U+FFFF, which takes two UTF-16 units, a lone high surrogate, and the euro and yen signs.
    const QString texts[]
        = {QStringLiteral("見積ｱ～①髙"), QString::fromUtf8("\xF0\xA0\xAE\xB7吉"),
           QString(QChar(0xD800)) + QStringLiteral("a"), QStringLiteral("€x\u00A5")};
    for (const QString &t : texts) {
        EstimateData d = basicEstimate();
        EstimateRow l = makeLine(0, 1, QStringLiteral("1001"));
        l.setValue(u"fMei", t);
        d.lines << l;
        const QByteArray want = cp932::fromUnicode(t);
        // Compares only as many bytes as the converted text has; the rest of the slot is not
        // looked at.
        EXPECT_EQ(QByteArray(rec(write(d), 3) + 76, int(want.size())), want) << t.toStdString();
    }
}

} // namespace
