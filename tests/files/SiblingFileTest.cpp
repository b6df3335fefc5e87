/*
 * Writes one small estimate in the zq2, zq1 and zw1 formats and checks the records byte by byte. A
 * Sibling row holds what differs between the formats, and the parameterised tests take their
 * offsets and counts from it or choose them by comparing its format function. The records are
 * picked out by their type byte, so a test needs no fixed position for them. The version-2 tests
 * at the end cover the pictures, links and layouts, whose chunks and link records are mixed in
 * with the other types.
 */
#include "EarlierFormatTestData.h"

#include "files/ZMioL1.h"
#include "files/ZMioT1.h"
#include "files/ZMioT2.h"
#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace oldfmttest;

namespace {

struct Sibling {
    const char *name;
    // Doubles as the format's identity: tests compare this pointer with Zw1Format or Zq2Format to
    // pick the expected values.
    const EstimateFormat &(*format)();
    int recordSize;
    int versionWord; // at 328 of the first cover record
    int lineLevelRef; // offset of a sub-level's code in the line record
    // The level record is laid out by field, so this count also moves what follows the codes: with
    // 2 slots the next field starts at 1 + 2 * 4 = 9, with 4 at 17.
    int levelsPerRecord;
    // Bytes of memo text in one record; a longer page goes on in another record of the same type.
    int memoPiece;
};

const Sibling kZq2 {"zq2", Zq2Format, 539, 200, 387, 2, 344};
const Sibling kZq1 {"zq1", Zq1Format, 514, 100, 387, 2, 344};
const Sibling kZw1 {"zw1", Zw1Format, 546, 0, 419, 4, 450};

// The record helpers take a Format, so a sibling is turned into one before its bytes are searched.
Format asFormat(const Sibling &s)
{
    return Format {s.name, s.format, s.recordSize, 0, 0};
}

QByteArray writeSibling(const Sibling &s, const EstimateData &d, const QString &repDir = {})
{
    return WriteEstimateBytes(d, s.format(), WriteOptions {WriteKind::Saved, repDir});
}

// A small estimate: a level 12 referred to from the top level, an item line.
EstimateData siblingEstimate()
{
    // Level 12 hangs under the top level 0. The first line sits in level 0 and has 12 as its code,
    // which makes it a reference to that level; the second sits in level 12 with the ordinary code
    // 1001.
    EstimateData d = basicEstimate();
    d.cover.setValue(u"fZSyori", QStringLiteral("3"));
    d.cover.setValue(u"fTeiCD", QString());
    d.levels << makeLevel(12, 0);
    EstimateRow ref = makeLine(0, 1, QStringLiteral("12"));
    ref.setValue(u"fKake", 2.5);
    ref.setValue(u"fMSu", QStringLiteral("1"));
    EstimateRow item = makeLine(12, 1, QStringLiteral("1001"));
    item.setValue(u"fKake", 0.75);
    item.setValue(u"fMSu", QStringLiteral("3.5"));
    item.setValue(u"fKin", QStringLiteral("1200"));
    d.lines << ref << item;
    // Set to an empty list rather than left unset, since tests append through the arrow, which
    // needs a list to be there.
    d.window.lineGridColumns = QList<LineGridColumn> {};
    return d;
}

class SiblingFiles : public ::testing::TestWithParam<Sibling> { };

TEST_P(SiblingFiles, CoverRecordsCarryTheVersionWordAndTaxMode)
{
    const Sibling s = GetParam();
    const Format f = asFormat(s);
    const QByteArray b = writeSibling(s, siblingEstimate());
    // Records are found by multiplying an index by the record size, so a remainder here would make
    // the reads below meaningless.
    ASSERT_EQ(b.size() % s.recordSize, 0);
    const char *h1 = recordOf(f, b, 0);
    const char *h2 = recordOf(f, b, 1);
    EXPECT_EQ(quint8(h1[0]), 0);
    EXPECT_EQ(i16(h1 + 328), s.versionWord);
    // the light product keeps its version word in the second cover record
    EXPECT_EQ(i16(h2 + 328), s.format == Zw1Format ? 100 : 0);
    EXPECT_EQ(i16(h1 + 33), 0); // an empty customer code
    EXPECT_EQ(textAt(h1 + 177, 64), cp932::fromUnicode(u"本社改修工事"));
    // tax handling 3 only where the product knows it
    EXPECT_EQ(int(h2[16]), s.format == Zq2Format ? 3 : 1);
}

TEST_P(SiblingFiles, LevelsFillTheirSlots)
{
    const Sibling s = GetParam();
    const Format f = asFormat(s);
    // Three codes are written: 0, 12 and 13. With two slots a record that gives 0, 12 and then 13
    // with slot 1 empty; with four, one record with slot 3 empty.
    EstimateData d = siblingEstimate();
    d.levels << makeLevel(13, 12);
    const QByteArray b = writeSibling(s, d);
    const QList<const char *> levels = recordsOfType(f, b, 4);
    ASSERT_EQ(levels.size(), s.levelsPerRecord == 2 ? 2 : 1);
    EXPECT_EQ(i32(levels[0] + 1), 0);
    EXPECT_EQ(i32(levels[0] + 5), 12);
    const char *last = levels.last();
    const int emptySlot = s.levelsPerRecord == 2 ? 1 : 3;
    EXPECT_EQ(i32(last + 1 + 4 * emptySlot), 0);
    // After the 4-byte codes comes a field of one byte per slot, which has to be 0 for the empty
    // slot as well.
    EXPECT_EQ(quint8(last[(s.levelsPerRecord == 2 ? 9 : 17) + emptySlot]), 0);
}

TEST_P(SiblingFiles, ALineReferringToALevelKeepsItsCodeApart)
{
    const Sibling s = GetParam();
    const Format f = asFormat(s);
    const QByteArray b = writeSibling(s, siblingEstimate());
    const QList<const char *> lines = recordsOfType(f, b, 3);
    ASSERT_EQ(lines.size(), 2);
    const char *ref = lines[0];
    EXPECT_EQ(i32(ref + 1), 0);
    EXPECT_EQ(i16(ref + 5), 1);
    EXPECT_EQ(i32(ref + 7), 0);
    // The reference leaves the ordinary code field at 7 zero and puts 12 in a field of its own;
    // the item line does the reverse. A reader can so tell the two kinds of line apart.
    EXPECT_EQ(i32(ref + s.lineLevelRef), 12);
    const char *item = lines[1];
    EXPECT_EQ(i32(item + 1), 12);
    EXPECT_EQ(i32(item + 7), 1001);
    EXPECT_EQ(i32(item + s.lineLevelRef), 0);
    // fKin lies 77 bytes after fMSu in both layouts, at 187 or at 219, so one offset serves for
    // the pair.
    const int msu = s.format == Zw1Format ? 142 : 110;
    EXPECT_EQ(f64(item + msu), 3.5);
    EXPECT_EQ(f64(item + msu + 77), 1200); // fKin
    if (s.format != Zw1Format) {
        // The estimate gives this line an fKake of 2.5, so the 0 shows that the writer drops it
        // and not that it was missing.
        EXPECT_EQ(f64(ref + 131), 0); // no labour factor on a level's line
        EXPECT_EQ(f64(item + 131), 0.75);
    }
}

TEST_P(SiblingFiles, PaymentLinesAndLinesWithoutCodeAreLeftOut)
{
    const Sibling s = GetParam();
    EstimateData d = siblingEstimate();
    // The base estimate has two lines and three are added, of which just one may remain: 2 + 1 =
    // 3.
    d.lines << makeLine(12, 2, QStringLiteral("91004"), 11) << makeLine(12, 3, QString())
            << makeLine(12, 4, QStringLiteral("91003"), 6);
    const QByteArray b = writeSibling(s, d);
    EXPECT_EQ(recordsOfType(asFormat(s), b, 3).size(), 3);
}

TEST_P(SiblingFiles, GridColumnsAfterTheExclusions)
{
    const Sibling s = GetParam();
    const Format f = asFormat(s);
    // The list below has 21 names because the larger case needs 20 + 1.
    const int perRecord = s.format == Zw1Format ? 20 : 17;
    // Columns every sibling keeps, with some every sibling leaves out between them.
    const QStringList kept {"fHinCD",  "fMei",    "fMSu",    "fTani",   "fMTan",   "fKin",
                            "fGen",    "fBikou",  "fHinban", "fGSu",    "fMGen",   "fGyoKu",
                            "fHinsyu", "fRitsu1", "fRitsu2", "fTanStr", "fKinStr", "fHikCD",
                            "fHatCD",  "fKouNo",  "fGyoNo"};
    for (int n : {perRecord, perRecord + 1}) {
        EstimateData d = siblingEstimate();
        // The left-out columns go in first with a width of 30. Were one written, the first slot
        // would show its name and 30 instead of fHinCD and 40, and the exactly full case would
        // spill into a second record.
        for (const char *left : {"fZai", "fDate", "fTiiki", "fHinSu", "fKaMei1", "fMasTan"})
            d.window.lineGridColumns->append(LineGridColumn {QString::fromLatin1(left), 30});
        for (int i = 0; i < n; ++i)
            d.window.lineGridColumns->append(
                LineGridColumn {kept[i], 40 + i, i == 0, 0x00FF00, 0x0000FF, 2});
        const QByteArray b = writeSibling(s, d);
        const QList<const char *> grid = recordsOfType(f, b, 5);
        ASSERT_EQ(grid.size(), n == perRecord ? 1 : 2) << n;
        EXPECT_EQ(textAt(grid[0] + 1, 8), "fHinCD");
        // The record holds arrays by field, not column after column: 17 names of 8 bytes end at 1
        // + 136 = 137, 17 two-byte widths at 171, and 17 one-byte flags at 188. With 20 columns
        // the same sums give 161, 201 and 221.
        const int width = s.format == Zw1Format ? 161 : 137;
        const int readOnly = s.format == Zw1Format ? 201 : 171;
        const int colour = s.format == Zw1Format ? 221 : 188;
        EXPECT_EQ(i16(grid[0] + width), 40);
        EXPECT_EQ(grid[0][readOnly], 1);
        EXPECT_EQ(i32(grid[0] + colour), 0x00FF00);
    }
}

TEST_P(SiblingFiles, MemoPageZeroInPiecesOfTheFormat)
{
    const Sibling s = GetParam();
    const Format f = asFormat(s);
    EstimateData d = siblingEstimate();
    // Page 1 is there to be left out. Page 0 alone gives 344 + 56 characters in two records, or
    // 400 in a single one where the piece is 450.
    d.memoPages << makeMemo(0, QString(400, QLatin1Char('m'))) << makeMemo(1, QStringLiteral("二"));
    const QByteArray b = writeSibling(s, d);
    const QList<const char *> memo = recordsOfType(f, b, 6);
    ASSERT_EQ(memo.size(), s.memoPiece == 344 ? 2 : 1);
    EXPECT_EQ(textAt(memo[0] + 1, s.recordSize - 1).size(), std::min(400, s.memoPiece));
    EXPECT_EQ(textAt(memo.last() + 1, s.recordSize - 1).size(), 400 % s.memoPiece);
}

TEST_P(SiblingFiles, LevelNumbersAbove199AreRefused)
{
    const Sibling s = GetParam();
    EstimateData d = siblingEstimate();
    // The other tests write the same base estimate without an error, so the refusal comes from
    // level 200.
    d.levels << makeLevel(200, 0);
    EXPECT_THROW(writeSibling(s, d), EstimateFileError);
}

// The sibling's name becomes the test's suffix, so it has to be unique and made of characters
// gtest accepts.
INSTANTIATE_TEST_SUITE_P(Formats, SiblingFiles, ::testing::Values(kZq2, kZq1, kZw1),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- What only the version-2 file holds

const Format kZq2Format = asFormat(kZq2);

TEST(SiblingFileV2, RecordOrderWithPicturesLinksAndLayouts)
{
    const QString repDir = testsupport::freshDir(QStringLiteral("rep")) + QLatin1Char('/');
    QFile layout(repDir + QStringLiteral("A.rp6"));
    ASSERT_TRUE(layout.open(QIODevice::WriteOnly));
    layout.write(bytesOf(1000, 3));
    layout.close();
    // Leaves an empty A.rp5 beside the real file. Had the writer chosen it, the chunk below would
    // carry that name and no data.
    QFile(repDir + QStringLiteral("A.rp5")).open(QIODevice::WriteOnly); // .rp6 comes first

    EstimateData d = siblingEstimate();
    d.cover.setValue(u"fPPat1", QStringLiteral("A"));
    d.cover.setValue(u"fPPatS1", true);
    d.cover.setValue(u"fPPat3", QStringLiteral("B")); // no file: listed, not kept
    d.cover.setValue(u"fPPatS3", true);
    d.cover.setValue(u"fPPat4", QStringLiteral("C")); // not kept
    // 902 is exactly two payloads of 451 bytes, and 903 is one byte more, which needs a third
    // chunk.
    d.lines[1].setValue(u"fImage", bytesOf(902, 1));
    d.lines[1].setValue(u"fURL", QStringLiteral("http://a"));
    EstimateRow third = makeLine(12, 2, QStringLiteral("1002"));
    third.setValue(u"fImage", bytesOf(903, 2));
    third.setValue(u"fURL", QStringLiteral("http://b"));
    EstimateRow fourth = makeLine(12, 3, QStringLiteral("1003"));
    fourth.setValue(u"fURL", QStringLiteral("http://c"));
    d.lines << third << fourth;
    d.memoPages << makeMemo(0, QStringLiteral("メモ"));
    d.window.lineGridColumns->append(LineGridColumn {QStringLiteral("fMei"), 100});

    const QByteArray b = writeSibling(kZq2, d, repDir);
    // Each picture follows its own line: 3 11 11, then 3 11 11 11. The link record comes out once
    // its two slots are full, after the third line's picture, and the half-filled one after the
    // last line. Behind the levels, grid and memo stand the slot list in one chunk and the layout
    // in three.
    EXPECT_EQ(typesIn(kZq2Format, b), "0 1 2 3 3 11 11 3 11 11 11 10 3 10 4 5 6 11 11 11 11");

    // the links: the second and third lines in one record, the fourth alone at the end
    const QList<const char *> links = recordsOfType(kZq2Format, b, 10);
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(textAt(links[0] + 35, 129), "http://a");
    // The addresses are 129 bytes wide and lie side by side, so the second starts at 35 + 129 =
    // 164.
    EXPECT_EQ(textAt(links[0] + 164, 129), "http://b");
    EXPECT_EQ(textAt(links[0] + 9, 13), "fURL");
    EXPECT_EQ(textAt(links[1] + 35, 129), "http://c");
    EXPECT_EQ(i16(links[1] + 3), 0);

    // the chunks: pictures of 902 and 903 bytes, the slot list, a layout of 1000 bytes
    const QList<const char *> chunks = recordsOfType(kZq2Format, b, 11);
    ASSERT_EQ(chunks.size(), 9);
    for (int i : {0, 1})
        EXPECT_EQ(textAt(chunks[i] + 1, 4), "jpg");
    EXPECT_EQ(i32(chunks[0] + 5), 902);
    EXPECT_EQ(QByteArray(chunks[1] + 9, 451), bytesOf(902, 1).mid(451));
    EXPECT_EQ(i32(chunks[2] + 5), 903);
    EXPECT_EQ(QByteArray(chunks[4] + 9, 1), bytesOf(903, 2).mid(902));

    EXPECT_EQ(textAt(chunks[5] + 1, 4), "ren");
    EXPECT_EQ(i32(chunks[5] + 5), 0);
    // An entry is the slot in three digits, the name and a line end. Two entries of 6 bytes and
    // the terminator make 13; the explicit length keeps that zero byte in the comparison.
    EXPECT_EQ(QByteArray(chunks[5] + 9, 13), QByteArray("001A\r\n003B\r\n\0", 13));

    const QByteArray data = bytesOf(1000, 3);
    EXPECT_EQ(textAt(chunks[6] + 1, 4), "rep");
    EXPECT_EQ(i32(chunks[6] + 5), 1000);
    // The literal is split because "\x05A" would be read as one longer hex escape that swallows
    // the A.
    EXPECT_EQ(QByteArray(chunks[6] + 9, 6),
              QByteArray("\x05"
                         "A.rp6"));
    // The length byte and the 5-byte name use 6 of the 451 bytes, so 445 bytes of data start at 9
    // + 6 = 15. The next chunk takes 451 more, up to 896, and the last the remaining 104.
    EXPECT_EQ(QByteArray(chunks[6] + 15, 445), data.left(445));
    EXPECT_EQ(QByteArray(chunks[7] + 9, 451), data.mid(445, 451));
    EXPECT_EQ(QByteArray(chunks[8] + 9, 104), data.mid(896));
    EXPECT_EQ(chunks[8][9 + 104], '\0');
}

TEST(SiblingFileV2, ASlotListLongerThanAChunkGoesOnInTheNext)
{
    EstimateData d = siblingEstimate();
    for (int n = 1; n <= 10; ++n) {
        d.cover.setValue(QStringLiteral("fPPat%1").arg(n), QString(60, QLatin1Char('a' + n)));
        d.cover.setValue(QStringLiteral("fPPatS%1").arg(n), true);
    }
    // Without a layout folder no layout is kept, so both chunks belong to the slot list.
    const QByteArray b = writeSibling(kZq2, d);
    const QList<const char *> chunks = recordsOfType(kZq2Format, b, 11);
    ASSERT_EQ(chunks.size(), 2);
    // entries of 65 bytes: six fit with the terminator into 451 bytes, a seventh does not
    EXPECT_EQ(textAt(chunks[0] + 9, 451).size(), 6 * 65);
    // An entry is not split over two chunks: 7 * 65 = 455 is too long for the first, so the
    // seventh moves on whole.
    EXPECT_TRUE(textAt(chunks[1] + 9, 451).startsWith("007"));
    EXPECT_EQ(textAt(chunks[1] + 9, 451).size(), 4 * 65);
}

} // namespace
