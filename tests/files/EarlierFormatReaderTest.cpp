/*
 * Checks how estimate files of format versions 6, 5, 4 and 3 are read back, and what is reported
 * before an estimate is saved in one of them. Most tests start from the same small estimate, let
 * the writer turn it into bytes for a format, and give those bytes to the reader, often after
 * patching one record. The damage tables pair such a patch with the status the reader must return,
 * and GoogleTest runs each table against a list of formats. The loss tests skip the bytes: they
 * change the estimate, convert it to its table form and compare the sentences produced for each
 * format.
 */
#include "EarlierFormatTestData.h"

#include <gtest/gtest.h>

#include <functional>

using namespace oldfmttest;

namespace {

// ---------------------------------------------------------------------------------------
// Hostile and damaged files: refused with a reason, nothing half read

EstimateData smallEstimate()
{
    // The tests below depend on this shape: three lines, of which index 1 is row 1 under level 1.
    // Level 2 hangs under level 1, so the tree has a branch that can be bent into a cycle.
    EstimateData d = basicEstimate();
    d.cover.setValue(u"fSouKin", 500.0);
    d.levels << makeLevel(1, 0) << makeLevel(2, 1);
    d.lines << makeLine(0, 1, QStringLiteral("1")) << makeLine(1, 1, QStringLiteral("1001"))
            << makeLine(1, 2, QStringLiteral("1002"));
    return d;
}

// One damaged file and the status it must give. The file is built by a function taking the format,
// because record size and field offsets differ between formats and the bytes can't be prepared
// once for all of them.
struct ReaderDamageCase {
    const char *name;
    std::function<QByteArray(const Format &)> build;
    ReadResult::Status status;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// output instead of the raw bytes of the struct.
void PrintTo(const ReaderDamageCase &c, std::ostream *os)
{
    *os << c.name;
}

// The bytes of the estimate with a picture of the given size on its second line.
QByteArray withPicture(const Format &f, int bytes)
{
    EstimateData d = smallEstimate();
    d.lines[1].setValue(u"fImage", bytesOf(bytes, 5));
    return writeIn(f, d);
}

// Returns a record index, not a byte offset, so callers multiply by the record size to cut or
// insert bytes. The type byte is compared as unsigned; as a signed char, a type of 128 or more
// would never match. The result is -1 when the file has no such record.
int firstOfType(const Format &f, const QByteArray &b, int type)
{
    for (int i = 0; i < recordsIn(f, b); ++i)
        if (quint8(recordOf(f, b, i)[0]) == type)
            return i;
    return -1;
}

// Each case starts from a file the writer produced and spoils one thing, so the expected status
// can be traced to that change. Trailing bytes that don't fill a record are tolerated, while less
// than one whole record counts as empty rather than refused.
const ReaderDamageCase kDamage[] = {
    {"ShorterThanARecord",
     [](const Format &f) { return writeIn(f, smallEstimate()).left(f.recordSize - 1); },
     ReadResult::Empty},
    {"BytesAfterTheLastRecordArePassedOver",
     [](const Format &f) { return writeIn(f, smallEstimate()) + QByteArray(17, '\x03'); },
     ReadResult::Read},
    {"LineBeforeTheCover",
     [](const Format &f) {
         // The whole file follows the misplaced line record, so the cover is present and only the
         // order is wrong.
         QByteArray b = writeIn(f, smallEstimate());
         const int line = firstOfType(f, b, rtLine);
         return b.mid(line * f.recordSize, f.recordSize) + b;
     },
     ReadResult::Refused},
    {"LevelCycle",
     [](const Format &f) {
         // The cycle is put into the rows before writing, not patched into the bytes, so this case
         // relies on the writer not refusing it first.
         EstimateData d = smallEstimate();
         d.levels[1].setValue(u"fOKouNo", 2); // 1 under 2, 2 under 1
         return writeIn(f, d);
     },
     ReadResult::Refused},
    {"LevelNumberAboveTheTree",
     [](const Format &f) {
         // The level number is the 16-bit value right after the type byte, hence the offset of 1.
         QByteArray b = writeIn(f, smallEstimate());
         setI16(recordOf(f, b, firstOfType(f, b, rtLevel)) + 1, 1200);
         return b;
     },
     ReadResult::Refused},
    {"SameLineTwice",
     [](const Format &f) {
         // The copy goes directly in front of the original, giving two records with the same level
         // and row. The reader has to refuse rather than let one replace the other.
         QByteArray b = writeIn(f, smallEstimate());
         const int line = firstOfType(f, b, rtLine);
         return b.insert(line * f.recordSize, b.mid(line * f.recordSize, f.recordSize));
     },
     ReadResult::Refused},
    {"LineKeyOutsideTheTables",
     [](const Format &f) {
         QByteArray b = writeIn(f, smallEstimate());
         setI16(recordOf(f, b, firstOfType(f, b, rtLine)) + 1, -1); // (-1, 1)
         return b;
     },
     ReadResult::Refused},
    {"LineRowZero",
     [](const Format &f) {
         // A line record holds its level at offset 1 and its row at offset 3. Rows count from 1,
         // so 0 is just below the valid range.
         QByteArray b = writeIn(f, smallEstimate());
         setI16(recordOf(f, b, firstOfType(f, b, rtLine)) + 3, 0);
         return b;
     },
     ReadResult::Refused},
    {"VersionOfTheCurrentFormat",
     [](const Format &f) {
         // The version is stored in the third cover record, at an offset that depends on the
         // format. The rest of the file stays valid, so the refusal must come from the version
         // alone.
         QByteArray b = writeIn(f, smallEstimate());
         setI16(recordOf(f, b, firstOfType(f, b, rtHeader3)) + f.versionOffset, 703);
         return b;
     },
     ReadResult::Refused},
    {"VersionOne",
     [](const Format &f) {
         QByteArray b = writeIn(f, smallEstimate());
         setI16(recordOf(f, b, firstOfType(f, b, rtHeader3)) + f.versionOffset, 1);
         return b;
     },
     ReadResult::Refused},
};

// Damage to pictures, in the formats that carry them.
const ReaderDamageCase kPictureDamage[] = {
    {"PictureSizeZero",
     [](const Format &f) {
         // The first picture record carries the picture's size as a 32-bit value at offset 5. This
         // case and the next two change only that value and leave the picture bytes as written.
         QByteArray b = withPicture(f, 100);
         setI32(recordOf(f, b, firstOfType(f, b, rtChunk)) + 5, 0);
         return b;
     },
     ReadResult::Refused},
    {"PictureSizeNegative",
     [](const Format &f) {
         QByteArray b = withPicture(f, 100);
         setI32(recordOf(f, b, firstOfType(f, b, rtChunk)) + 5, -451);
         return b;
     },
     ReadResult::Refused},
    {"PictureLargerThanTheFile",
     [](const Format &f) {
         // This is the largest signed 32-bit value, so adding anything to it in 32 bits would
         // overflow. The size has to be held against what the file really contains.
         QByteArray b = withPicture(f, 100);
         setI32(recordOf(f, b, firstOfType(f, b, rtChunk)) + 5, 0x7fffffff);
         return b;
     },
     ReadResult::Refused},
    {"FileEndsInsideAPicture",
     [](const Format &f) {
         // Keeps everything up to the first picture record plus one record more. With that record
         // at index 8, the first 10 records remain. The picture is 1000 bytes so that it needs
         // more than those two.
         const QByteArray b = withPicture(f, 1000);
         return b.left((firstOfType(f, b, rtChunk) + 2) * f.recordSize);
     },
     ReadResult::Refused},
    {"PictureBeforeAnyLine",
     [](const Format &f) {
         // The record is copied out before it is removed, since removal shifts everything behind
         // it. Index 3 puts it after the first three records and ahead of the lines, so there is
         // no line it could belong to.
         QByteArray b = withPicture(f, 100);
         const int chunk = firstOfType(f, b, rtChunk);
         const QByteArray c = b.mid(chunk * f.recordSize, f.recordSize);
         b.remove(chunk * f.recordSize, f.recordSize);
         return b.insert(3 * f.recordSize, c);
     },
     ReadResult::Refused},
};

const ReaderDamageCase kMoreDamage[] = {
    {"UnknownRecordTypeIsSkipped",
     [](const Format &f) {
         // The extra record is a full record long, so it is not passed over as a trailing
         // fragment; the reader must step over it because of its type. The three lines before it
         // must still be returned.
         QByteArray b = writeIn(f, smallEstimate());
         QByteArray odd(f.recordSize, '\x7f');
         odd[0] = char(9);
         return b + odd;
     },
     ReadResult::Read},
};

// The fixture holds no state; it only ties the tests to a pair of format and damage case, which
// lets one test body serve all three tables.
class EarlierDamage : public ::testing::TestWithParam<std::tuple<Format, ReaderDamageCase>> { };

TEST_P(EarlierDamage, IsRefusedOrReadWhole)
{
    // The file is built here, inside the test, so each combination patches its own fresh bytes.
    const auto &[f, c] = GetParam();
    const ReadResult r = readIn(f, c.build(f));
    EXPECT_EQ(r.status, c.status) << r.message.toStdString();
    // A refusal must give a reason and hand back no lines, even if the fault came after some lines
    // had been read.
    if (r.status == ReadResult::Refused) {
        EXPECT_FALSE(r.message.isEmpty());
        EXPECT_TRUE(r.data.lines.isEmpty());
    }
    // The cases that expect success only add bytes behind the last record, so exactly the three
    // lines of the small estimate must come back.
    if (r.status == ReadResult::Read) {
        EXPECT_EQ(r.data.lines.size(), 3);
    }
}

// Joins the format name and the case name, for example a format's name followed by "_LevelCycle".
// GoogleTest needs names that are unique within an instantiation and made of letters, digits and
// underscores, so new cases must keep to that.
std::string damageName(const ::testing::TestParamInfo<std::tuple<Format, ReaderDamageCase>> &info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Formats, EarlierDamage,
                         ::testing::Combine(::testing::Values(kV6, kV5, kV4, kV3),
                                            ::testing::ValuesIn(kDamage)),
                         damageName);
INSTANTIATE_TEST_SUITE_P(More, EarlierDamage,
                         ::testing::Combine(::testing::Values(kV6, kV5, kV4, kV3),
                                            ::testing::ValuesIn(kMoreDamage)),
                         damageName);
// Version 3 is left out because it stores no pictures: there would be no picture record to find,
// and the patches would work on index -1.
INSTANTIATE_TEST_SUITE_P(Pictures, EarlierDamage,
                         ::testing::Combine(::testing::Values(kV6, kV5, kV4),
                                            ::testing::ValuesIn(kPictureDamage)),
                         damageName);

// A file of one format renamed to the other extension of the same record size is refused
// by its version, not read as garbage.
TEST(EarlierReader, AFileUnderTheExtensionOfAnotherFormatIsRefused)
{
    for (const auto &[written, readAs] : {std::pair {kV5, kV4}, std::pair {kV4, kV5}}) {
        const ReadResult r = readIn(readAs, writeIn(written, smallEstimate()));
        EXPECT_EQ(r.status, ReadResult::Refused) << written.name << " as " << readAs.name;
        EXPECT_TRUE(
            r.message.startsWith(QStringLiteral("選択したｻﾞﾑﾘｵのﾌｧｲﾙはﾊﾞｰｼﾞｮﾝが違います。")))
            << r.message.toStdString();
        // The message must name the version found in the file, not the one the reader was asked
        // for.
        EXPECT_TRUE(r.message.contains(QString::number(written.version)));
    }
}

// Before version 6 a detached level kept the parent 999, which the open routine turns into
// 1000: such a file is read (and the open routine's repair runs); a version-6 file is not.
TEST(EarlierReader, ALevelDetachedAsFilesBeforeVersion6DidIsRead)
{
    for (const Format &f : {kV5, kV4, kV3, kV6}) {
        EstimateData d = smallEstimate();
        d.levels << makeLevel(7, 999);
        const ReadResult r = readIn(f, writeIn(f, d));
        if (f.version < 600) {
            ASSERT_EQ(r.status, ReadResult::Read) << f.name << r.message.toStdString();
            // The reader passes 999 on unchanged; turning it into 1000 is left to the open
            // routine.
            EXPECT_EQ(r.data.levels.last().value(u"fOKouNo"), QVariant(999)) << f.name;
        } else {
            // In version 6 the value 999 is an ordinary parent number, and as no level 999 exists
            // the file is refused with both numbers in the message.
            EXPECT_EQ(r.status, ReadResult::Refused) << f.name;
            EXPECT_TRUE(r.message.contains(QStringLiteral("工事項目 7 の親 999 がありません。")));
        }
    }
}

// The title alignment of a grid column: a byte in version 5 and 4, a signed byte in version 3.
// One its list leaves out (left, right, centre) reads as centred, said with the value read.
TEST(EarlierReader, TitleAlignmentsReadAsEachFormatStoresThem)
{
    // The same stored byte 0xFF is 255 when read as unsigned and -1 when read as signed, which is
    // why the expected text differs while -1 is written each time.
    for (const auto &[f, read] :
         {std::pair {kV5, "255"}, std::pair {kV4, "255"}, std::pair {kV3, "-1"}}) {
        EstimateData d = smallEstimate();
        d.gridColumns << makeGridColumn(1, 1, QStringLiteral("fMei"));
        d.gridColumns.last().setValue(u"fTAlign", -1);
        // The column is set both as a row and in the window settings, because a format takes its
        // grid from one or the other. The test then looks only where the format keeps it.
        d.window.lineGridColumns
            = QList<LineGridColumn> {{QStringLiteral("fMei"), 9, false, 0, 0, -1}};
        const ReadResult r = readIn(f, writeIn(f, d));
        ASSERT_EQ(r.status, ReadResult::Read) << f.name;
        const int alignment = f.format().gridFromWindow
            ? r.data.window.lineGridColumns->first().titleAlignment
            : r.data.gridColumns.first().value(u"fTAlign").toInt();
        EXPECT_EQ(alignment, 2) << f.name;
        ASSERT_EQ(r.warnings.size(), 1) << f.name;
        EXPECT_TRUE(r.warnings[0].contains(QStringLiteral("見出しの位置：%1 → 2").arg(read)))
            << f.name << r.warnings[0].toStdString();
    }
}

// The plain tests above use the same suite name without this fixture. GoogleTest registers the
// parameterized ones under the prefix "Formats/", so the two don't mix, but test names must still
// differ because the generated class names are built from suite and test name.
class EarlierReader : public ::testing::TestWithParam<Format> { };

// A link record names the field it fills; it may fill fURL and nothing else.
TEST_P(EarlierReader, LinkRecordsFillOnlyTheLink)
{
    const Format &f = GetParam();
    EstimateData d = smallEstimate();
    d.lines[1].setValue(u"fURL", QStringLiteral("https://example.jp/a"));
    QByteArray b = writeIn(f, d);
    const int url = firstOfType(f, b, rtLineUrl);
    // These formats have no link record, so the writer must not have produced one.
    if (f.format().maxRecordType < rtLineUrl) {
        EXPECT_EQ(url, -1);
        // A link record in such a file is no record of it.
        QByteArray odd(f.recordSize, '\0');
        // Built by hand to address level 1, row 1, with the field name at offset 9 and the value
        // at offset 35. If the reader accepted it, the second line would have the link "x".
        odd[0] = char(rtLineUrl);
        setI16(odd.data() + 1, 1);
        setI16(odd.data() + 5, 1);
        std::memcpy(odd.data() + 9, "fURL", 4);
        std::memcpy(odd.data() + 35, "x", 1);
        const ReadResult r = readIn(f, b + odd);
        ASSERT_EQ(r.status, ReadResult::Read);
        EXPECT_TRUE(r.data.lines[1].value(u"fURL").isNull());
        return;
    }
    ASSERT_GE(url, 0);
    // Renames the target field in the stored record and copies one zero byte to end the name. The
    // line must then keep its own name and have no link, which shows that the record was dropped
    // and not redirected.
    std::memcpy(recordOf(f, b, url) + 9, "fMei\0", 5);
    const ReadResult r = readIn(f, b);
    ASSERT_EQ(r.status, ReadResult::Read);
    EXPECT_EQ(r.data.lines[1].value(u"fMei").toString(), QStringLiteral("配管工事"));
    EXPECT_TRUE(r.data.lines[1].value(u"fURL").isNull());
}

TEST_P(EarlierReader, GridRecordsOnlyForEstimateWindows)
{
    const Format &f = GetParam();
    EstimateData d = smallEstimate();
    d.gridColumns << makeGridColumn(1, 1, QStringLiteral("fMei"));
    d.window.lineGridColumns = QList<LineGridColumn> {{QStringLiteral("fMei"), 9, false, 0, 0, 0}};
    const QByteArray b = writeIn(f, d);
    // Any key that begins with "FrmMis" counts as an estimate window, whatever follows it; "zzz"
    // is the counterexample.
    for (const char *key : {"FrmMis", "FrmMis_2", "FrmMis_zzz", "zzz"}) {
        const ReadResult r = readIn(f, b, QString::fromLatin1(key));
        ASSERT_EQ(r.status, ReadResult::Read);
        const bool window = QByteArray(key).startsWith("FrmMis");
        if (f.format().gridFromWindow) {
            // An absent list, not an empty one, marks that no columns were read.
            EXPECT_EQ(r.data.window.lineGridColumns.has_value(), window) << key;
            EXPECT_TRUE(r.data.gridColumns.isEmpty());
        } else {
            EXPECT_EQ(r.data.gridColumns.size(), window ? 1 : 0) << key;
        }
    }
}

// A grid column of the amount is never read-only, whatever the file says.
TEST_P(EarlierReader, TheAmountColumnComesBackEditable)
{
    const Format &f = GetParam();
    EstimateData d = smallEstimate();
    for (const char *field : {"fKin", "fMTan"}) {
        // The position comes from the current count plus one, so fKin gets 1 and fMTan gets 2.
        d.gridColumns << makeGridColumn(1, int(d.gridColumns.size()) + 1,
                                        QString::fromLatin1(field));
        d.gridColumns.last().setValue(u"fRead", true);
    }
    d.window.lineGridColumns = QList<LineGridColumn> {{QStringLiteral("fKin"), 9, true, 0, 0, 0},
                                                      {QStringLiteral("fMTan"), 9, true, 0, 0, 0}};
    const ReadResult r = readIn(f, writeIn(f, d));
    ASSERT_EQ(r.status, ReadResult::Read);
    QList<bool> readOnly;
    if (f.format().gridFromWindow) {
        for (const LineGridColumn &c : *r.data.window.lineGridColumns)
            readOnly << c.readOnly;
    } else {
        for (const EstimateRow &c : r.data.gridColumns)
            readOnly << c.value(u"fRead").toBool();
    }
    // Both columns were written as read-only. Only fKin comes back editable; fMTan keeps its flag,
    // which shows that the exception is for the one column and the flag is otherwise honoured.
    EXPECT_EQ(readOnly, (QList<bool> {false, true}));
}

// Number fields a format has no place for mostly come back as 0.0, while the date and remark
// fields here come back null. The difference matters because a null variant does not compare equal
// to 0.0.
TEST_P(EarlierReader, NumbersTheFormatLacksReadAsZero)
{
    const Format &f = GetParam();
    const ReadResult r = readIn(f, writeIn(f, smallEstimate()));
    ASSERT_EQ(r.status, ReadResult::Read);
    const EstimateRow &line = r.data.lines[1];
    EXPECT_EQ(line.value(u"fHinSu"), QVariant(0.0));
    EXPECT_EQ(line.value(u"fEKei4"), QVariant(0.0));
    EXPECT_TRUE(line.value(u"fDate").isNull());
    EXPECT_TRUE(line.value(u"fBikou2").isNull());
    const EstimateRow &level = r.data.levels[1];
    // Version 6 is the exception for this level field and leaves it null, where the older formats
    // give 0.0.
    if (f.version == 600)
        EXPECT_TRUE(level.value(u"fTEKei3").isNull());
    else
        EXPECT_EQ(level.value(u"fTEKei3"), QVariant(0.0));
    EXPECT_TRUE(r.data.cover.value(u"fTa3Kin").isNull());
    // The total of 500 survives in versions 6, 5 and 4; version 3 gives zero.
    EXPECT_EQ(r.data.cover.value(u"fSouKin"), QVariant(f.version == 300 ? 0.0 : 500.0));
}

INSTANTIATE_TEST_SUITE_P(Formats, EarlierReader, ::testing::Values(kV6, kV5, kV4, kV3), formatName);

// ---------------------------------------------------------------------------------------
// What a writer tells before it loses what the user sees

TableEstimate tableOf(const EstimateData &d)
{
    // Copies the rows into the form the loss check takes. The window settings go along because
    // some formats take their grid columns from there.
    TableEstimate t;
    t.cover.append(d.cover);
    for (const EstimateRow &l : d.lines)
        t.lines.append(l);
    for (const EstimateRow &l : d.levels)
        t.levels.append(l);
    for (const EstimateRow &m : d.memoPages)
        t.memoPages.append(m);
    for (const EstimateRow &g : d.gridColumns)
        t.gridColumns.append(g);
    t.window = d.window;
    return t;
}

// A change to the small estimate and the sentences it must cause. A format that is not listed in
// the expectations must report nothing at all, so leaving one out is itself a check.
struct LossCase {
    const char *name;
    std::function<void(EstimateData &)> change;
    std::vector<std::pair<Format, const char *>> said; // format, a part of the sentence
};

void PrintTo(const LossCase &c, std::ostream *os)
{
    *os << c.name;
}

// Some values are chosen to cross a limit. The long name is 35 characters of two bytes each in
// code page 932, so 70 bytes against the limit of 64 in versions 4 and 3.
const LossCase kLosses[] = {
    {"NothingLost", [](EstimateData &) {}, {}},
    {"LongName",
     [](EstimateData &d) { d.lines[1].setValue(u"fMei", QString(35, QChar(0x540D))); },
     {{kV4, "明細の名称は64ﾊﾞｲﾄ"}, {kV3, "明細の名称は64ﾊﾞｲﾄ"}}},
    {"PaymentLine",
     [](EstimateData &d) { d.lines << makeLine(1, 3, QStringLiteral("91004"), 11); },
     {{kV4, "入金行"}, {kV3, "入金行"}}},
    {"SecondMemoPage",
     [](EstimateData &d) { d.memoPages << makeMemo(1, QStringLiteral("二")); },
     {{kV6, "メモの２ページ目"},
      {kV5, "メモの２ページ目"},
      {kV4, "メモの２ページ目"},
      {kV3, "メモの２ページ目"}}},
    {"PictureAndLink",
     [](EstimateData &d) {
         // Picture and link sit on different lines, so each sentence must count one line.
         d.lines[1].setValue(u"fImage", bytesOf(20, 1));
         d.lines[2].setValue(u"fURL", QStringLiteral("https://example.jp"));
     },
     {{kV3, "明細の画像 (1 行)"}, {kV3, "明細のURL (1 行)"}}},
    {"TaxIncluded",
     [](EstimateData &d) { d.cover.setValue(u"fZSyori", QStringLiteral("3")); },
     {{kV3, "消費税の処理「3」は「1」"}}},
    {"OtherThreeAmounts",
     [](EstimateData &d) {
         d.cover.setValue(u"fTa3Kin", 500.0);
         d.lines[1].setValue(u"fEKei3", 500.0);
     },
     {{kV6, "明細の次の項目は保存されません: その他３"},
      {kV5, "明細の次の項目は保存されません: その他３"},
      {kV4, "明細の次の項目は保存されません: その他３"},
      {kV3, "明細の次の項目は保存されません: その他３"}}},
    {"ColumnsOfNewerFields",
     [](EstimateData &d) {
         // The two places get different columns on purpose: the sentence for versions 6 and 5
         // names the one from the rows, that for versions 4 and 3 the one from the window.
         d.gridColumns << makeGridColumn(1, 1, QStringLiteral("fHinSu"));
         d.window.lineGridColumns = QList<LineGridColumn> {{QStringLiteral("fDate"), 9}};
     },
     {{kV6, "明細の次の列は保存されません: 品名数量"},
      {kV5, "明細の次の列は保存されません: 品名数量"},
      {kV4, "明細の次の列は保存されません: 日付"},
      {kV3, "明細の次の列は保存されません: 日付"}}},
};

class EarlierLosses : public ::testing::TestWithParam<LossCase> { };

TEST_P(EarlierLosses, AreReportedPerFormat)
{
    const LossCase &c = GetParam();
    EstimateData d = smallEstimate();
    // Sets a plain tax handling first, so that the basic estimate causes no sentence of its own.
    // The case's change runs afterwards and may replace it, as the tax case does with "3".
    d.cover.setValue(u"fZSyori", QStringLiteral("1"));
    d.cover.setValue(u"fSouKin", 500.0); // a total the open routine computes again
    c.change(d);
    const TableEstimate t = tableOf(d);
    for (const Format &f : {kV6, kV5, kV4, kV3}) {
        const QString all = EstimateLosses(t, f.format()).join(QLatin1Char('\n'));
        int expected = 0;
        // Formats are matched by version. One format can have several entries, as version 3 has
        // for picture and link, and each part must appear somewhere in the joined text.
        for (const auto &[format, part] : c.said) {
            if (format.version != f.version)
                continue;
            ++expected;
            EXPECT_TRUE(all.contains(QString::fromUtf8(part)))
                << f.name << ": " << all.toStdString() << "\nmissing: " << part;
        }
        if (expected == 0) {
            EXPECT_TRUE(all.isEmpty()) << f.name << ": " << all.toStdString();
        }
    }
    // The current format must hold every one of these changes without loss.
    EXPECT_TRUE(EstimateLosses(t, Zk7Format()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, EarlierLosses, ::testing::ValuesIn(kLosses),
                         [](const ::testing::TestParamInfo<LossCase> &info) {
                             return info.param.name;
                         });

// A level number of 250 fits version 6 but is too high for the older formats. Those throw instead
// of adding a sentence, so a caller asking for losses has to be ready for the exception.
TEST(EarlierLosses, ALevelAboveTheLimitIsNoLossButARefusal)
{
    EstimateData d = smallEstimate();
    d.levels << makeLevel(250, 0);
    const TableEstimate t = tableOf(d);
    EXPECT_NO_THROW(EstimateLosses(t, Zk6Format()));
    for (const Format &f : {kV5, kV4, kV3})
        EXPECT_THROW(EstimateLosses(t, f.format()), EstimateFileError) << f.name;
}

} // namespace
