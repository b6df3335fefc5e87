/*
 * Checks the bytes an estimate file is written with. Each test starts from basicEstimate(),
 * changes it, passes it to write() and then looks either at the order of the record types or at
 * fixed offsets inside single records. Records are 844 bytes long, carry their type in byte 0 and
 * are fetched by index with rec(), so an index used in a test holds only as long as the record
 * order before it does. The report-layout tests at the end also put files into a fresh folder and
 * hand that folder to write().
 */
#include "Zk7TestData.h"

#include "platform/text/Cp932.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace zk7test;

namespace {

// ---------------------------------------------------------------------------------------
// Which records a file holds, in order

struct SequenceCase {
    const char *name;
    // Applied to a fresh basicEstimate(), so a case describes only what it adds and cases cannot
    // affect one another.
    std::function<void(EstimateData &)> build;
    WriteKind kind;
    // Expected record types in file order, separated by single spaces, in the form recordTypes()
    // gives.
    const char *types;
};

void linesWithLinks(EstimateData &d, int links)
{
    for (int i = 1; i <= links; ++i) {
        EstimateRow l = makeLine(0, i, QStringLiteral("1001"));
        l.setValue(u"fURL", QStringLiteral("https://example.jp/%1").arg(i));
        d.lines << l;
    }
}

// Adds one line with a picture of the given size. A chunk record (8) takes 451 bytes of it, so 451
// bytes need one chunk, 452 need two, 1000 need three, and an empty picture needs none. Tests that
// compare the content must call bytesOf() with the same second argument, 3.
void linePicture(EstimateData &d, int bytes)
{
    EstimateRow l = makeLine(0, 1, QStringLiteral("2001"));
    l.setValue(u"fImage", bytesOf(bytes, 3));
    d.lines << l;
}

// In these sequences 0, 1 and 2 are the leading records, 3 is a line, 7 a pair of links, 8 a chunk
// of a picture, 4 up to three levels, 5 up to 17 grid columns and 6 a piece of a memo page. One
// level is already in basicEstimate(), so adding two still fits one record 4 while adding three
// needs a second.
const SequenceCase kSequences[] = {
    {"OnlyEmptyCodes",
     [](EstimateData &d) {
         // A line with an empty code gets no record 3, and its picture and link go with it:
         // neither 8 nor 7 is expected, while the grid and memo records still are.
         EstimateRow l = makeLine(0, 1, QString());
         l.setValue(u"fImage", bytesOf(30, 1));
         l.setValue(u"fURL", QStringLiteral("https://example.jp"));
         d.lines << l;
         d.gridColumns << makeGridColumn(1, 1, QStringLiteral("fMei"));
         d.memoPages << makeMemo(0, QStringLiteral("覚え書き"));
     },
     WriteKind::Saved, "0 1 2 4 5 6"},
    {"Picture451", [](EstimateData &d) { linePicture(d, 451); }, WriteKind::Saved, "0 1 2 3 8 4"},
    {"Picture452", [](EstimateData &d) { linePicture(d, 452); }, WriteKind::Saved, "0 1 2 3 8 8 4"},
    {"Picture1000", [](EstimateData &d) { linePicture(d, 1000); }, WriteKind::Saved,
     "0 1 2 3 8 8 8 4"},
    {"EmptyPicture", [](EstimateData &d) { linePicture(d, 0); }, WriteKind::Saved, "0 1 2 3 4"},
    {"ThreeLinks", [](EstimateData &d) { linesWithLinks(d, 3); }, WriteKind::Saved,
     "0 1 2 3 3 7 3 7 4"},
    {"FiveLinks", [](EstimateData &d) { linesWithLinks(d, 5); }, WriteKind::Saved,
     "0 1 2 3 3 7 3 3 7 3 7 4"},
    {"FourLevels",
     [](EstimateData &d) { d.levels << makeLevel(1, 0) << makeLevel(2, 1) << makeLevel(3, 2); },
     WriteKind::Saved, "0 1 2 4 4"},
    {"ThreeLevels", [](EstimateData &d) { d.levels << makeLevel(1, 0) << makeLevel(2, 1); },
     WriteKind::Saved, "0 1 2 4"},
    {"SeventeenColumns",
     [](EstimateData &d) {
         // Seventeen columns just fill one record 5; an eighteenth would start another.
         for (int i = 1; i <= 17; ++i)
             d.gridColumns << makeGridColumn(1, i, QStringLiteral("fMei"));
     },
     WriteKind::Saved, "0 1 2 4 5"},
    {"Memo700", [](EstimateData &d) { d.memoPages << makeMemo(0, QString(700, QLatin1Char('m'))); },
     WriteKind::Saved, "0 1 2 4 6 6 6"},
    {"MemoPagesInPageOrder",
     [](EstimateData &d) {
         // Three pages, numbered 1, 0 and 2, are expected to give two memo records, so not every
         // page in the estimate reaches the file.
         d.memoPages << makeMemo(1, QStringLiteral("二")) << makeMemo(0, QStringLiteral("一"))
                     << makeMemo(0 + 1 + 1, QStringLiteral("三"));
     },
     WriteKind::Saved, "0 1 2 4 6 6"},
    {"UndoSnapshot",
     [](EstimateData &d) {
         // The snapshot keeps the line and its picture but drops record 0, the grid columns and
         // the memo, although all of them have data here.
         linePicture(d, 10);
         d.gridColumns << makeGridColumn(1, 1, QStringLiteral("fMei"));
         d.memoPages << makeMemo(0, QStringLiteral("覚え書き"));
     },
     WriteKind::UndoSnapshot, "1 2 3 8 4"},
    {"Backup",
     [](EstimateData &d) {
         d.gridColumns << makeGridColumn(1, 1, QStringLiteral("fMei"));
         d.memoPages << makeMemo(0, QStringLiteral("覚え書き"));
     },
     WriteKind::Backup, "0 1 2 4 5 6"},
};

class Zk7Sequence : public ::testing::TestWithParam<SequenceCase> { };

TEST_P(Zk7Sequence, WritesTheRecordsInFileOrder)
{
    EstimateData d = basicEstimate();
    GetParam().build(d);
    EXPECT_EQ(recordTypes(write(d, GetParam().kind)), GetParam().types);
}

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Estimates, Zk7Sequence, ::testing::ValuesIn(kSequences),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// What the records hold

TEST(Zk7Writer, CutsPicturesIntoChunksOf451Bytes)
{
    for (int size : {451, 452, 1000}) {
        EstimateData d = basicEstimate();
        linePicture(d, size);
        const QByteArray b = write(d);
        const QByteArray picture = bytesOf(size, 3);
        QByteArray joined;
        // The first picture chunk is record 4, behind 0 1 2 3. The loop ends at the level record
        // that follows the last chunk.
        for (int i = 4; quint8(rec(b, i)[0]) == rtChunk; ++i) {
            EXPECT_EQ(QByteArray(rec(b, i) + 1, 4), QByteArray("jpg\0", 4));
            // Every chunk repeats the size of the whole picture, not the number of bytes it holds
            // itself.
            EXPECT_EQ(i32(rec(b, i) + 5), size);
            // The last chunk is short: 1000 bytes split into 451, 451 and 98, and the rest of the
            // record behind them must be zero.
            const int n = std::min(451, size - int(joined.size()));
            joined.append(rec(b, i) + 9, n);
            EXPECT_TRUE(allZero(rec(b, i) + 9 + n, 844 - 9 - n)) << size << " chunk " << i;
        }
        EXPECT_EQ(joined, picture) << size;
    }
}

TEST(Zk7Writer, PairsLinksTwoToARecord)
{
    EstimateData d = basicEstimate();
    linesWithLinks(d, 3);
    const QByteArray b = write(d);
    const char *first = rec(b, 5);
    EXPECT_EQ(i16(first + 1), 0);
    EXPECT_EQ(i16(first + 5), 1); // entry A: line 1
    EXPECT_EQ(i16(first + 7), 2); // entry B: line 2
    EXPECT_STREQ(first + 9, "fURL");
    EXPECT_STREQ(first + 22, "fURL");
    EXPECT_STREQ(first + 35, "https://example.jp/1");
    EXPECT_STREQ(first + 164, "https://example.jp/2");
    const char *last = rec(b, 7);
    EXPECT_EQ(i16(last + 5), 3);
    EXPECT_STREQ(last + 35, "https://example.jp/3");
    // With three links the last record has only entry A; the field name (13 bytes) and URL (129
    // bytes) of entry B must stay zero.
    EXPECT_TRUE(allZero(last + 22, 13));
    EXPECT_TRUE(allZero(last + 164, 129));
}

TEST(Zk7Writer, FillsLevelSlotsInTurnAndLeavesUnusedSlotsZero)
{
    EstimateData d = basicEstimate();
    d.levels << makeLevel(3, 2) << makeLevel(1, 0) << makeLevel(2, 1); // key order on write
    // Index 3 is the last level appended, because basicEstimate() already holds one. Sorted by key
    // the levels are 0, 1, 2 and 3, so this one, key 2, takes the third slot of the first record
    // and key 3 opens the second record.
    d.levels[3].setValue(u"fTKin", 1500.0); // level 2, slot 2
    d.levels[3].setValue(u"fTEGen4", 7.0);
    const QByteArray b = write(d);
    const char *first = rec(b, 3);
    EXPECT_EQ(i16(first + 1), 0);
    EXPECT_EQ(i16(first + 3), 1);
    EXPECT_EQ(i16(first + 5), 2);
    EXPECT_EQ(first[9], 1); // fFLG of slot 2
    EXPECT_EQ(i16(first + 14), 1); // fOKouNo of slot 2
    // Values of one field lie side by side for the three slots, so slot 2 of an 8-byte field is 16
    // bytes behind the field's offset.
    EXPECT_EQ(f64(first + 16 + 16), 1500.0);
    EXPECT_EQ(f64(first + 679 + 16), 7.0);
    const char *second = rec(b, 4);
    EXPECT_EQ(i16(second + 1), 3);
    // Only slot 0 of the second record is used. Skipping one width and checking the next two
    // covers slots 1 and 2 of every level field.
    for (const FieldSlot &f : Zk7Format().level.fields())
        EXPECT_TRUE(allZero(second + f.offset + f.width, 2 * f.width)) << f.field;
}

TEST(Zk7Writer, RunsGridColumnsOnAcrossLayoutKinds)
{
    EstimateData d = basicEstimate();
    // Layout kind 2 is added first and backwards, so the expected order can only come from sorting
    // by kind and then by column number.
    for (int i = 3; i >= 1; --i)
        d.gridColumns << makeGridColumn(2, i, QStringLiteral("fKin"), 90 + i);
    // The 19 columns of kind 1 fill the first record and two slots of the second; kind 2 goes on
    // in slot 2 instead of starting a record of its own. The remainder i % 10 makes columns 18 and
    // 19 fMei8 and fMei9.
    for (int i = 1; i <= 19; ++i)
        d.gridColumns << makeGridColumn(1, i, QStringLiteral("fMei%1").arg(i % 10), i);
    d.gridColumns.last().setValue(u"fCColor", 0x00FF00);
    const QByteArray b = write(d);
    // Must stop the test on failure, since the records read below exist only if this order holds.
    ASSERT_EQ(recordTypes(b), "0 1 2 4 5 5");
    const char *first = rec(b, 4);
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(first[1 + i], 1);
        EXPECT_EQ(i16(first + 154 + 2 * i), i + 1);
    }
    const char *second = rec(b, 5);
    EXPECT_EQ(QByteArray(second + 18, 5), "fMei8");
    EXPECT_EQ(QByteArray(second + 26, 5), "fMei9");
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(second[1 + i], 2);
        EXPECT_EQ(QByteArray(second + 18 + 8 * i, 4), "fKin");
        EXPECT_EQ(i16(second + 154 + 2 * i), 89 + i);
    }
    // 22 columns leave 5 in the second record, so 12 of its 17 kind bytes are unused.
    EXPECT_TRUE(allZero(second + 1 + 5, 12));
    EXPECT_EQ(i32(second + 205 + 4), 0); // colours only go into backups
    EXPECT_EQ(i32(write(d, WriteKind::Backup).constData() + 5 * 844 + 205 + 4), 0x00FF00);
}

TEST(Zk7Writer, CutsAMemoPageInto344BytePieces)
{
    EstimateData d = basicEstimate();
    // 700 bytes whose first cut falls inside a double-byte character.
    const QString text = QLatin1Char('x') + QString(349, QChar(0x3042)) + QLatin1Char('y');
    ASSERT_EQ(cp932::fromUnicode(text).size(), 700);
    d.memoPages << makeMemo(1, text);
    const QByteArray b = write(d);
    QByteArray joined;
    int i = 4;
    // The cut counts bytes, not characters: the character pairs start at odd offsets, so bytes 343
    // and 687, the last of the first two pieces, are both lead bytes. A piece may therefore not be
    // readable text alone; only the joined bytes are.
    for (int expected : {344, 344, 12}) {
        const char *r = rec(b, i++);
        EXPECT_EQ(r[1], 1);
        // Looks one byte past the 344 of a full piece, so the result is 344 only if a zero follows
        // the text.
        EXPECT_EQ(int(qstrnlen(r + 2, 345)), expected);
        EXPECT_TRUE(allZero(r + 2 + expected, 844 - 2 - expected));
        joined.append(r + 2, expected);
    }
    EXPECT_EQ(joined, cp932::fromUnicode(text));
}

TEST(Zk7Writer, PutsCoverFieldsAndWindowStateInTheirSlots)
{
    EstimateData d = basicEstimate();
    d.cover.setValue(u"fMisNo2", QStringLiteral("見積-0001234")); // 12 bytes, fills its slot
    d.cover.setValue(u"fNengo1", QStringLiteral("令和"));
    d.cover.setValue(u"fTeiCD", QStringLiteral("12"));
    d.cover.setValue(u"fJyuKu", QStringLiteral("2"));
    d.cover.setValue(u"fRoumu2", QStringLiteral("15000.5"));
    d.cover.setValue(u"fCrDate", QDateTime(QDate(2024, 4, 1), QTime(12, 0), Qt::UTC));
    d.cover.setValue(u"fZPatNo", QStringLiteral("A"));
    d.cover.setValue(u"fTa4Gen", 99.25);
    d.window = {1, 12, QStringLiteral("打合せメモ欄その１"), QStringLiteral("メモ2")};
    const QByteArray b = write(d);
    const char *h1 = rec(b, 0), *h2 = rec(b, 1), *h3 = rec(b, 2);
    EXPECT_EQ(QByteArray(h1 + 1, 12), cp932::fromUnicode(u"見積-0001234"));
    // Follows directly on the 12 bytes before it: a text that fills its slot has no terminating
    // zero.
    EXPECT_EQ(QByteArray(h1 + 13, 4), cp932::fromUnicode(u"令和"));
    EXPECT_EQ(i16(h1 + 33), 12);
    EXPECT_EQ(h1[327], 1);
    EXPECT_EQ(quint8(h1[564]), 1);
    EXPECT_EQ(i16(h1 + 565), 12);
    // A caption of 18 bytes keeps its first 16, and the second follows on.
    EXPECT_EQ(QByteArray(h1 + 570, 16), cp932::fromUnicode(u"打合せメモ欄その"));
    EXPECT_EQ(QByteArray(h1 + 586, 6), cp932::fromUnicode(u"メモ2") + '\0');
    EXPECT_EQ(h2[15], 2);
    EXPECT_EQ(h2[16], 0); // empty tax handling
    EXPECT_EQ(f64(h2 + 518), 0.0);
    EXPECT_EQ(f64(h2 + 526), 15000.5);
    // Dates are stored as days counted from 1899-12-30 with the time as a fraction: 2024-04-01 is
    // day 45383, and noon adds 0.5.
    EXPECT_EQ(f64(h2 + 592), 45383.5);
    EXPECT_EQ(i16(h3 + 453), 703);
    EXPECT_EQ(h3[455], 0);
    EXPECT_EQ(h3[456], 'A');
    EXPECT_EQ(f64(h3 + 738), 99.25);
}

TEST(Zk7Writer, WritesLineNumbersKeptAsTextAsNumbers)
{
    EstimateData d = basicEstimate();
    // The code 90999 is too large for 16 bits, so it also shows that codes are stored in 32.
    EstimateRow l = makeLine(2, 5, QStringLiteral("90999"), 2);
    l.setValue(u"fMSu", QStringLiteral("12.5"));
    l.setValue(u"fMTan", QStringLiteral("-3"));
    l.setValue(u"fMGen", QStringLiteral("+.5"));
    // Blanks around a number and an exponent are accepted, as are a leading plus sign and a
    // missing zero before the point in the field above.
    l.setValue(u"fKin", QStringLiteral(" 1E3 "));
    l.setValue(u"fTani", QStringLiteral("ｾｯﾄ式"));
    d.lines << l;
    const QByteArray bytes = write(d);
    const char *r = rec(bytes, 3);
    EXPECT_EQ(i16(r + 1), 2);
    EXPECT_EQ(i16(r + 3), 5);
    EXPECT_EQ(i32(r + 5), 90999);
    EXPECT_EQ(r[9], 2);
    EXPECT_EQ(f64(r + 156), 12.5);
    EXPECT_EQ(f64(r + 164), 0.0);
    EXPECT_EQ(f64(r + 185), -3.0);
    EXPECT_EQ(f64(r + 201), 0.5);
    EXPECT_EQ(f64(r + 233), 1000.0);
    EXPECT_EQ(QByteArray(r + 172, 5), cp932::fromUnicode(u"ｾｯﾄ式"));
    EXPECT_EQ(r[424 + 7], 0); // no date
}

TEST(Zk7Writer, RefusesANumberKeptAsTextThatIsNoNumber)
{
    // Each text is tried alone in a fresh estimate, so one bad field is enough to refuse the whole
    // file. Among them are nan, -inf and 0x10, which C's strtod would accept, and 1e999, which is
    // beyond the range of a double.
    for (auto [field, text] : {std::pair {u"fMSu", "1,5"}, std::pair {u"fHinCD", "A-1"},
                               std::pair {u"fKin", "nan"}, std::pair {u"fGSu", "-inf"},
                               std::pair {u"fMGen", "0x10"}, std::pair {u"fMTan", "1e999"}}) {
        EstimateData d = basicEstimate();
        EstimateRow l = makeLine(0, 1, QStringLiteral("1001"));
        l.setValue(field, QString::fromLatin1(text));
        d.lines << l;
        EXPECT_THROW(write(d), EstimateFileError) << text;
    }
}

// ---------------------------------------------------------------------------------------
// Kept report-layout files

class Zk7ReportLayouts : public ::testing::Test {
protected:
    void SetUp() override { dir = testsupport::freshDir(QStringLiteral("rep")); }
    // The file is closed when f goes out of scope, so its content is complete before write() reads
    // the folder. A failed ASSERT here leaves only this helper, not the test calling it.
    void put(const QString &name, const QByteArray &data)
    {
        QFile f(dir + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // A slot needs both the name, given without extension, and its flag; the test below sets one
    // without the other to show that neither is enough.
    void keep(int slot, const QString &name)
    {
        d.cover.setValue(QStringLiteral("fPPat%1").arg(slot), name);
        d.cover.setValue(QStringLiteral("fPPatS%1").arg(slot), true);
    }
    QString dir;
    EstimateData d = basicEstimate();
};

// Slot 10 is set before slot 2 but written after it, so slots are ordered as numbers, neither as
// text nor by when they were set. For the name "a" two files exist, and a.rp5 is taken rather than
// a.zrp. Slots 3 to 6 each miss a condition and give no chunk, which leaves one chunk for 見積B and
// three for a.
TEST_F(Zk7ReportLayouts, KeepsTheFirstLayoutFoundPerSlotInSlotOrder)
{
    put(QStringLiteral("a.rp5"), bytesOf(1000, 9));
    put(QStringLiteral("a.zrp"), bytesOf(20, 1));
    put(QStringLiteral("見積B.zrp"), bytesOf(200, 5));
    keep(10, QStringLiteral("a"));
    keep(2, QStringLiteral("見積B"));
    d.cover.setValue(u"fPPatS3", true); // flag without a name
    keep(4, QStringLiteral("../rep/a")); // a path, not a name of the layout folder
    keep(5, QStringLiteral("missing"));
    d.cover.setValue(u"fPPat6", QStringLiteral("a")); // a name without the flag
    const QByteArray b = write(d, WriteKind::Saved, dir);
    ASSERT_EQ(recordTypes(b), "0 1 2 4 8 8 8 8");
    const char *first = rec(b, 4);
    EXPECT_EQ(QByteArray(first + 1, 4), QByteArray("rep\0", 4));
    EXPECT_EQ(i32(first + 5), 200);
    const QByteArray name = cp932::fromUnicode(u"見積B.zrp");
    // Only the first chunk of a layout carries the file name: a length byte, then the name with
    // its extension in CP932, then the data. The size field before it counts the data alone.
    EXPECT_EQ(quint8(first[9]), name.size());
    EXPECT_EQ(QByteArray(first + 10, name.size()), name);
    EXPECT_EQ(QByteArray(first + 10 + name.size(), 200), bytesOf(200, 5));
    // 1000 bytes behind a 5-byte name: 445, 451 and 104 bytes.
    const char *a = rec(b, 5);
    EXPECT_EQ(i32(a + 5), 1000);
    EXPECT_EQ(a[9], 5);
    EXPECT_EQ(QByteArray(a + 10, 5), "a.rp5");
    // The length byte and the 5-byte name use 6 of the 451 bytes, which leaves 445 for data in the
    // first chunk; later chunks have all 451 again.
    QByteArray joined(a + 15, 445);
    joined.append(rec(b, 6) + 9, 451);
    joined.append(rec(b, 7) + 9, 104);
    EXPECT_TRUE(allZero(rec(b, 7) + 9 + 104, 451 - 104));
    EXPECT_EQ(joined, bytesOf(1000, 9));
    // Backups and snapshots keep no layout files.
    EXPECT_EQ(recordTypes(write(d, WriteKind::Backup, dir)), "0 1 2 4");
}

// A file that is found but empty leaves no trace, not even a chunk with its name, just as an empty
// picture gives none.
TEST_F(Zk7ReportLayouts, AnEmptyLayoutFileGivesNoChunk)
{
    put(QStringLiteral("empty.rp6"), {});
    keep(1, QStringLiteral("empty"));
    EXPECT_EQ(recordTypes(write(d, WriteKind::Saved, dir)), "0 1 2 4");
}

} // namespace
