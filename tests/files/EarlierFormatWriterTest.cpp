/*
 * Builds small estimates in memory, writes them in the earlier formats and checks either the raw
 * bytes or what the reader makes of them. The first group looks for known values at fixed offsets.
 * The next ones cover what a format leaves out or changes: line kinds, memo pages, codes, level
 * numbers and grid columns. The last group counts how levels and memo texts are split over records
 * and checks the rounding of version 3. The tests start from basicEstimate() or probeEstimate(),
 * which builds on it, so expected counts include the level 0 that it brings.
 */
#include "EarlierFormatTestData.h"

#include "platform/text/Cp932.h"

#include <gtest/gtest.h>

#include <functional>

using namespace oldfmttest;

namespace {

// ---------------------------------------------------------------------------------------
// Where fields lie in the records of each format

// An estimate whose fields have values that show where they land.
EstimateData probeEstimate()
{
    // Each long text repeats a letter or character of its own, so a cut text still shows which
    // field it came from. Numbers differ from field to field for the same reason.
    EstimateData d = basicEstimate();
    d.cover.setValue(u"fPPat1", QString(40, QLatin1Char('p'))); // 40 bytes
    // Five bytes in CP932, two for each of the first two characters and one for the letter, so
    // most of the slot must be zeros.
    d.cover.setValue(u"fPPat2", QStringLiteral("帳票B"));
    d.cover.setValue(u"fJyo2", QStringLiteral("条件2"));
    d.cover.setValue(u"fKigen", QStringLiteral("30日"));
    // A text in the estimate but a real in the file, where the probes look for 25000 as a number.
    d.cover.setValue(u"fRoumu5", QStringLiteral("25000"));
    d.cover.setValue(u"fSouKin", 1100.0);
    d.cover.setValue(u"fBuGen2", 7.5);
    // Also a text here; version 6 stores it as a single byte with the value 2, version 5 has no
    // place for it.
    d.cover.setValue(u"fTanKu", QStringLiteral("2"));
    d.cover.setValue(u"fPPat7", QString(40, QLatin1Char('q')));
    d.cover.setValue(u"fTYubin", QStringLiteral("100-0001"));
    d.cover.setValue(u"fSyaCD", 3);
    d.cover.setValue(u"fBuKin", 12.5);
    EstimateRow line = makeLine(0, 1, QStringLiteral("1001"));
    // Fits the 21-byte slot of versions 6 and 4 with a zero behind it, and is cut to 16 bytes in
    // version 3.
    line.setValue(u"fHinban", QString(20, QLatin1Char('h'))); // 20 bytes
    // Longer than the 64 bytes that versions 4 and 3 keep, so 32 of the 35 characters remain
    // there.
    line.setValue(u"fMei", QString(35, QChar(0x540D))); // 70 bytes
    line.setValue(u"fMSu", QStringLiteral("2.5"));
    line.setValue(u"fHatCD", 77);
    line.setValue(u"fSouKin", 2200.0);
    line.setValue(u"fHokyu", 1.05);
    line.setValue(u"fRouGen", 900.0);
    d.lines << line;
    // Level 0 takes the first slot of the level record, so the values of this level are found in
    // the second.
    EstimateRow level = makeLevel(1, 0);
    level.setValue(u"fPNo", 9);
    level.setValue(u"fTSouKin", 330.0);
    level.setValue(u"fTKakeF2", 4.25);
    level.setValue(u"fPrtFlg", 1);
    d.levels << level;
    // The column is given twice, as a stored layout for versions 6 and 5 and as a window column
    // for versions 4 and 3. Without both, some formats would write no grid record to probe.
    d.gridColumns << makeGridColumn(1, 1, QStringLiteral("fMei"), 120);
    d.window.lineGridColumns
        = QList<LineGridColumn> {{QStringLiteral("fMei"), 120, false, 0x112233, 0x445566, 1}};
    return d;
}

enum class Kind { Int8, Int16, Real, Text };

// One value expected at one place. The offset counts from the start of the record, whose byte 0 is
// the type.
struct Probe {
    int type; // record type
    int slot; // which record of that type (levels: the record holding level 1 is the first)
    int offset;
    Kind kind;
    // The pointer is kept, not the characters, so it must refer to a literal or to a string that
    // lives as long as the tests.
    const char *value; // text, or the number as decimal text
    int width = 0; // of a text
};

struct LayoutCase {
    Format format;
    std::vector<Probe> probes;
};

// Without this, GoogleTest would print the bytes of the struct when a case fails.
void PrintTo(const LayoutCase &c, std::ostream *os)
{
    *os << c.format.name;
}

class EarlierLayout : public ::testing::TestWithParam<LayoutCase> { };

// Looks at the written bytes without going through the reader, so a mistake made alike in writer
// and reader would still show.
TEST_P(EarlierLayout, PutsFieldsAtTheirOffsets)
{
    const LayoutCase &c = GetParam();
    const QByteArray b = writeIn(c.format, probeEstimate());
    // The records have one size throughout a file, and recordsOfType() steps by it; a remainder
    // would mean that a record of another length slipped in.
    ASSERT_EQ(b.size() % c.format.recordSize, 0);
    const QList<const char *> header3 = recordsOfType(c.format, b, rtHeader3);
    ASSERT_EQ(header3.size(), 1);
    // The version number lies at 453 in the third header record, but at 325 in the shorter records
    // of version 3.
    EXPECT_EQ(i16(header3[0] + c.format.versionOffset), c.format.version);
    for (const Probe &p : c.probes) {
        SCOPED_TRACE(::testing::Message() << "type " << p.type << " offset " << p.offset);
        const QList<const char *> records = recordsOfType(c.format, b, p.type);
        // Stops the test before the list is indexed with a record that was not written.
        ASSERT_LT(p.slot, records.size());
        const char *at = records[p.slot] + p.offset;
        switch (p.kind) {
        case Kind::Int8:
            EXPECT_EQ(int(qint8(*at)), QByteArray(p.value).toInt());
            break;
        case Kind::Int16:
            EXPECT_EQ(i16(at), QByteArray(p.value).toInt());
            break;
        case Kind::Real:
            EXPECT_EQ(f64(at), QByteArray(p.value).toDouble());
            break;
        case Kind::Text:
            // The expected text is filled with zeros, or cut, to the full width, so leftovers
            // behind a short text fail too: "帳票B" in a slot of 32 is five bytes and 27 zeros.
            EXPECT_EQ(
                QByteArray(at, p.width),
                cp932::fromUnicode(QString::fromUtf8(p.value)).leftJustified(p.width, '\0', true));
            break;
        }
    }
}

// Kept at namespace level because the probes below hold pointers into these strings.
const std::string k32p(32, 'p'), k32q(32, 'q'), k16h(16, 'h'), k20h(20, 'h');
// 32 characters of two bytes: the first 64 bytes of the 70-byte name.
const std::string kName64 = QString(32, QChar(0x540D)).toStdString();

// Sums such as 1 + 2 or 484 + 8 give the start of an array plus one element, which is the slot of
// level 1. Offsets shift when an earlier slot changes its width: in version 3 fHinban starts at 12
// with 16 bytes, so fMei follows at 28 and, 64 bytes later, fMSu at 92. Grid names start at 18 in
// versions 6 and 5 but at 1 in versions 4 and 3, and the widths move with them from 154 to 137.
// Probes that expect 0 show that a dropped field leaves its place zero.
INSTANTIATE_TEST_SUITE_P(
    Formats, EarlierLayout,
    ::testing::Values(LayoutCase {kV6,
                                  {{rtHeader1, 0, 490, Kind::Text, "100-0001", 8},
                                   {rtHeader2, 0, 20, Kind::Text, k32p.c_str(), 32},
                                   {rtHeader2, 0, 52, Kind::Text, "帳票B", 32},
                                   {rtHeader2, 0, 212, Kind::Text, "条件2", 10},
                                   {rtHeader2, 0, 262, Kind::Text, "30日", 64},
                                   {rtHeader2, 0, 358, Kind::Real, "25000"},
                                   {rtHeader2, 0, 376, Kind::Real, "1100"},
                                   {rtHeader2, 0, 433, Kind::Real, "7.5"},
                                   {rtHeader2, 0, 449, Kind::Int8, "2"},
                                   {rtHeader3, 0, 427, Kind::Real, "12.5"},
                                   {rtHeader3, 0, 458, Kind::Text, k32q.c_str(), 32},
                                   {rtLine, 0, 12, Kind::Text, k20h.c_str(), 21},
                                   {rtLine, 0, 156, Kind::Real, "2.5"},
                                   {rtLine, 0, 406, Kind::Int16, "77"},
                                   {rtLine, 0, 416, Kind::Real, "2200"},
                                   {rtLine, 0, 780, Kind::Real, "900"},
                                   {rtLevel, 0, 1 + 2, Kind::Int16, "1"},
                                   {rtLevel, 0, 424 + 2, Kind::Int16, "9"},
                                   {rtLevel, 0, 484 + 8, Kind::Real, "330"},
                                   {rtLevel, 0, 604 + 1, Kind::Int8, "1"},
                                   {rtGridColumns, 0, 18, Kind::Text, "fMei", 8},
                                   {rtGridColumns, 0, 154, Kind::Int16, "120"}}},
                      LayoutCase {kV5,
                                  {{rtHeader1, 0, 490, Kind::Text, "100-0001", 8},
                                   {rtHeader2, 0, 20, Kind::Text, k32p.c_str(), 32},
                                   {rtHeader2, 0, 433, Kind::Real, "7.5"},
                                   {rtHeader2, 0, 441, Kind::Int8, "0"}, // no fTeiKin or fTanKu
                                   {rtHeader3, 0, 458, Kind::Text, k32q.c_str(), 32},
                                   {rtLine, 0, 416, Kind::Real, "2200"},
                                   {rtLine, 0, 476, Kind::Real, "1.05"},
                                   {rtLine, 0, 484, Kind::Int8, "0"},
                                   {rtLevel, 0, 1 + 2, Kind::Int16, "1"},
                                   {rtLevel, 0, 283 + 2, Kind::Int16, "9"},
                                   {rtLevel, 0, 323 + 8, Kind::Real, "330"},
                                   {rtLevel, 0, 371 + 8, Kind::Real, "4.25"},
                                   {rtGridColumns, 0, 1, Kind::Int8, "1"},
                                   {rtGridColumns, 0, 18, Kind::Text, "fMei", 8},
                                   {rtGridColumns, 0, 341, Kind::Int8, "2"}}},
                      LayoutCase {kV4,
                                  {{rtHeader2, 0, 376, Kind::Real, "1100"},
                                   {rtHeader2, 0, 433, Kind::Real, "0"}, // fBuGen2 is gone
                                   {rtLine, 0, 12, Kind::Text, k20h.c_str(), 21},
                                   {rtLine, 0, 76, Kind::Text, kName64.c_str(), 64},
                                   {rtLine, 0, 140, Kind::Real, "2.5"},
                                   {rtLine, 0, 390, Kind::Int16, "77"},
                                   {rtLine, 0, 400, Kind::Real, "2200"},
                                   {rtLine, 0, 460, Kind::Real, "0"}, // fHokyu is gone
                                   {rtLevel, 0, 323 + 8, Kind::Real, "330"},
                                   {rtLevel, 0, 371 + 8, Kind::Real, "0"}, // fTKakeF2 is gone
                                   {rtGridColumns, 0, 1, Kind::Text, "fMei", 8},
                                   {rtGridColumns, 0, 137, Kind::Int16, "120"},
                                   {rtGridColumns, 0, 324, Kind::Int8, "1"}}},
                      LayoutCase {kV3,
                                  {{rtHeader1, 0, 330, Kind::Int16, "3"},
                                   {rtHeader2, 0, 20, Kind::Text, k32p.c_str(), 32},
                                   {rtHeader2, 0, 242, Kind::Text, "30日", 64},
                                   {rtHeader2, 0, 338, Kind::Real, "25000"},
                                   {rtHeader3, 0, 299, Kind::Real, "12.5"},
                                   {rtLine, 0, 12, Kind::Text, k16h.c_str(), 16},
                                   {rtLine, 0, 28, Kind::Text, kName64.c_str(), 64},
                                   {rtLine, 0, 92, Kind::Real, "2.5"},
                                   {rtLine, 0, 342, Kind::Int16, "77"},
                                   {rtLevel, 0, 1 + 2, Kind::Int16, "1"},
                                   {rtLevel, 0, 283 + 2, Kind::Int16, "9"},
                                   {rtGridColumns, 0, 1, Kind::Text, "fMei", 8},
                                   {rtGridColumns, 0, 137, Kind::Int16, "120"},
                                   {rtGridColumns, 0, 324, Kind::Int8, "1"}}}),
    [](const ::testing::TestParamInfo<LayoutCase> &info) { return info.param.format.name; });

// The window's colours go into the grid records of versions 4 and 3 (and are not read).
TEST(EarlierLayout, WindowGridRecordsCarryTheColours)
{
    for (const Format &f : {kV4, kV3}) {
        const QByteArray b = writeIn(f, probeEstimate());
        const QList<const char *> grid = recordsOfType(f, b, rtGridColumns);
        ASSERT_EQ(grid.size(), 1) << f.name;
        // Both places belong to the first column; the second colour array starts 68 bytes on,
        // which is seventeen colours of four bytes.
        EXPECT_EQ(i32(grid[0] + 188), 0x112233) << f.name;
        EXPECT_EQ(i32(grid[0] + 256), 0x445566) << f.name;
    }
}

// ---------------------------------------------------------------------------------------
// What the writers leave out or write otherwise

class EarlierWriter : public ::testing::TestWithParam<Format> { };

TEST_P(EarlierWriter, WritesALevelRowsLabourFactorAsZero)
{
    EstimateData d = basicEstimate();
    // The two codes stand on either side of the limit: 999 loses its factor and 1000 keeps it.
    d.lines << makeLine(0, 1, QStringLiteral("999")) << makeLine(0, 2, QStringLiteral("1000"));
    d.lines[0].setValue(u"fKake", 2.5);
    d.lines[1].setValue(u"fKake", 2.5);
    const ReadResult r = readIn(GetParam(), writeIn(GetParam(), d));
    ASSERT_EQ(r.status, ReadResult::Read) << r.message.toStdString();
    ASSERT_EQ(r.data.lines.size(), 2);
    EXPECT_EQ(r.data.lines[0].value(u"fKake").toDouble(), 0.0);
    EXPECT_EQ(r.data.lines[1].value(u"fKake").toDouble(), 2.5);
}

TEST_P(EarlierWriter, LeavesOutPaymentLinesFromVersion4Down)
{
    const Format &f = GetParam();
    EstimateData d = basicEstimate();
    // The last argument is the line kind. Kind 11 lies above the limit of 10 in versions 4 and 3,
    // while kind 8 stays although its code looks much the same.
    d.lines << makeLine(0, 1, QStringLiteral("91004"), 11)
            << makeLine(0, 2, QStringLiteral("91000"), 8)
            << makeLine(0, 3, QStringLiteral("5005"), 0);
    const ReadResult r = readIn(f, writeIn(f, d));
    ASSERT_EQ(r.status, ReadResult::Read);
    const bool keepsPayments = f.version >= 500;
    ASSERT_EQ(r.data.lines.size(), keepsPayments ? 3 : 2);
    // The count alone could hide that the wrong line was left out, so the kind of the first
    // remaining line is checked too.
    EXPECT_EQ(r.data.lines.first().value(u"fGyoKu").toInt(), keepsPayments ? 11 : 8);
}

TEST_P(EarlierWriter, WritesOnlyTheFirstMemoPage)
{
    const Format &f = GetParam();
    EstimateData d = basicEstimate();
    // Page 1 comes first in the list on purpose of the check: the writer has to choose by page
    // number, not by position.
    d.memoPages << makeMemo(1, QStringLiteral("二ページ目")) << makeMemo(0, QStringLiteral("一"));
    const QByteArray b = writeIn(f, d);
    ASSERT_EQ(recordsOfType(f, b, rtMemo).size(), 1);
    const ReadResult r = readIn(f, b);
    ASSERT_EQ(r.data.memoPages.size(), 1);
    EXPECT_EQ(r.data.memoPages[0].value(u"fPage").toInt(), 0);
    EXPECT_EQ(r.data.memoPages[0].value(u"fMemo").toString(), QStringLiteral("一"));
}

TEST_P(EarlierWriter, KeepsTaxHandlingThreeOnlyFromVersion4Up)
{
    const Format &f = GetParam();
    for (const char *mode : {"2", "3"}) {
        EstimateData d = basicEstimate();
        d.cover.setValue(u"fZSyori", QString::fromLatin1(mode));
        const ReadResult r = readIn(f, writeIn(f, d));
        // Version 3 alone turns a 3 into a 1; the 2 passes through unchanged and shows that not
        // every code is replaced.
        const QString want = f.version == 300 && QByteArray(mode) == "3"
            ? QStringLiteral("1")
            : QString::fromLatin1(mode);
        EXPECT_EQ(r.data.cover.value(u"fZSyori").toString(), want) << mode;
    }
}

TEST_P(EarlierWriter, RefusesLevelNumbersItCannotHold)
{
    const Format &f = GetParam();
    EstimateData d = basicEstimate();
    // The highest number that versions 5 to 3 accept. The same estimate then gets a level 200,
    // which makes those writers throw instead of storing a wrong number, while version 6 still
    // takes it.
    d.levels << makeLevel(199, 0);
    EXPECT_NO_THROW(writeIn(f, d));
    d.levels << makeLevel(200, 0);
    if (f.version >= 600)
        EXPECT_NO_THROW(writeIn(f, d));
    else
        EXPECT_THROW(writeIn(f, d), EstimateFileError);
}

INSTANTIATE_TEST_SUITE_P(Formats, EarlierWriter, ::testing::Values(kV6, kV5, kV4, kV3), formatName);

// The grid columns each format writes of the same layouts: the stored layouts in versions
// 6 and 5, the window's shown columns in versions 4 and 3.
struct ColumnCase {
    Format format;
    // The expected columns in file order. Kind 0 stands for columns read from the window's list,
    // which carry no kind.
    std::vector<std::pair<int, const char *>> written; // (kind, field)
};

void PrintTo(const ColumnCase &c, std::ostream *os)
{
    *os << c.format.name;
}

class EarlierColumns : public ::testing::TestWithParam<ColumnCase> { };

// Gives each format the same fields from both sources and reads back what is left. A field kept in
// the lines may still be refused as a column: version 3 keeps fMasTan in a line but not in the
// grid.
TEST_P(EarlierColumns, LeaveOutWhatTheFormatCannotHold)
{
    const ColumnCase &c = GetParam();
    const char *fields[]
        = {"fMei", "fHinSu", "fBuKin",  "fKaMei1", "fMasTan", "fDate",   "fTiiki", "fHokyu",
           "fURL", "fImage", "fSouTan", "fSouKin", "fKin",    "fMKake3", "fBikou2"};
    EstimateData d = basicEstimate();
    // The list is optional, so it has to exist before the loop can append to it.
    d.window.lineGridColumns.emplace();
    int no = 0;
    for (const char *field : fields) {
        // Numbers start at 1 and follow the order of the array, which is the order the expected
        // lists use.
        d.gridColumns << makeGridColumn(1, ++no, QString::fromLatin1(field));
        d.window.lineGridColumns->append({QString::fromLatin1(field), 40, false, 0, 0, 0});
    }
    // The same field under a second kind, to show that versions 6 and 5 keep the kinds apart.
    d.gridColumns << makeGridColumn(2, 1, QStringLiteral("fKin"));
    // Version 6 alone gives this column back; version 5 leaves it out.
    d.gridColumns << makeGridColumn(4, 1, QStringLiteral("fMTan")); // composite-price kind
    const QByteArray b = writeIn(c.format, d);
    const ReadResult r = readIn(c.format, b);
    ASSERT_EQ(r.status, ReadResult::Read);
    std::vector<std::pair<int, std::string>> got;
    // The source follows the format: versions 4 and 3 fill the window's list, versions 6 and 5 the
    // stored layouts.
    if (c.format.format().gridFromWindow) {
        ASSERT_TRUE(r.data.window.lineGridColumns.has_value());
        for (const LineGridColumn &col : *r.data.window.lineGridColumns)
            got.emplace_back(0, col.fieldName.toStdString());
    } else {
        for (const EstimateRow &col : r.data.gridColumns)
            got.emplace_back(col.value(u"fPHyo").toInt(),
                             col.value(u"fFldName").toString().toStdString());
    }
    std::vector<std::pair<int, std::string>> want;
    for (const auto &[kind, field] : c.written)
        want.emplace_back(kind, field);
    // Compares the order as well, so the columns that stay must close up without changing places.
    EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, EarlierColumns,
    ::testing::Values(
        ColumnCase {kV6,
                    {{1, "fMei"},
                     {1, "fKaMei1"},
                     {1, "fMasTan"},
                     {1, "fDate"},
                     {1, "fTiiki"},
                     {1, "fHokyu"},
                     {1, "fURL"},
                     {1, "fImage"},
                     {1, "fSouTan"},
                     {1, "fSouKin"},
                     {1, "fKin"},
                     {1, "fMKake3"},
                     {1, "fBikou2"},
                     {2, "fKin"},
                     {4, "fMTan"}}},
        ColumnCase {kV5,
                    {{1, "fMei"},
                     {1, "fDate"},
                     {1, "fTiiki"},
                     {1, "fHokyu"},
                     {1, "fURL"},
                     {1, "fImage"},
                     {1, "fSouTan"},
                     {1, "fSouKin"},
                     {1, "fKin"},
                     {2, "fKin"}}},
        ColumnCase {
            kV4,
            {{0, "fMei"}, {0, "fURL"}, {0, "fImage"}, {0, "fSouTan"}, {0, "fSouKin"}, {0, "fKin"}}},
        ColumnCase {kV3, {{0, "fMei"}, {0, "fKin"}}}),
    [](const ::testing::TestParamInfo<ColumnCase> &info) { return info.param.format.name; });

// A cover printed as "other" (3) keeps the estimate layout again as kind 3, in records of
// its own: twenty estimate and five bill columns give 17 + 8 slots, then 17 + 3.
TEST(EarlierColumns, Version5RepeatsTheEstimateLayoutForPrintTitle3)
{
    // The two runs differ in the print title alone, so the extra records can come from nothing
    // else.
    for (const char *title : {"1", "3"}) {
        EstimateData d = basicEstimate();
        d.cover.setValue(u"fPHyo", QString::fromLatin1(title));
        // Each column gets its own width, 1 to 20 here and 101 to 105 for the bill, so that a
        // width found in a record tells which column it is.
        for (int i = 1; i <= 20; ++i)
            d.gridColumns << makeGridColumn(1, i, QStringLiteral("fMei"), i);
        for (int i = 1; i <= 5; ++i)
            d.gridColumns << makeGridColumn(2, i, QStringLiteral("fKin"), 100 + i);
        const QByteArray b = writeIn(kV5, d);
        const QList<const char *> grid = recordsOfType(kV5, b, rtGridColumns);
        // Counts the slots up to the first one without a name. A record has seventeen names of
        // eight bytes from offset 18 on, which is why the widths begin at 18 + 17 * 8 = 154.
        auto filled = [](const char *rec) {
            int n = 0;
            while (n < 17 && rec[18 + 8 * n] != 0)
                ++n;
            return n;
        };
        if (QByteArray(title) == "1") {
            // Twenty and five columns are packed without a gap: 25 in slots of seventeen need two
            // records.
            ASSERT_EQ(grid.size(), 2);
            continue;
        }
        ASSERT_EQ(grid.size(), 4);
        EXPECT_EQ(filled(grid[0]), 17);
        EXPECT_EQ(filled(grid[1]), 8);
        EXPECT_EQ(filled(grid[2]), 17);
        EXPECT_EQ(filled(grid[3]), 3);
        EXPECT_EQ(grid[1][1 + 2], 1); // the estimate layout's last three columns ...
        EXPECT_EQ(grid[1][1 + 3], 2); // ... then the bill's
        // The repeat opens a new record, though the one before still has nine free slots.
        EXPECT_EQ(grid[2][1], 3);
        // Width 1 belongs to the first estimate column, so the repeat starts from the beginning of
        // the layout.
        EXPECT_EQ(i16(grid[2] + 154), 1);
        EXPECT_EQ(grid[3][1 + 2], 3);
        // Widths take two bytes, so 154 + 4 is the third slot: columns 18, 19 and 20 fill this
        // record.
        EXPECT_EQ(i16(grid[3] + 154 + 4), 20);
        // Read back, kind 3 holds the estimate layout again.
        const ReadResult r = readIn(kV5, b);
        int kind3 = 0;
        // The comparison adds 1 for each match.
        for (const EstimateRow &c : r.data.gridColumns)
            kind3 += c.value(u"fPHyo").toInt() == 3;
        EXPECT_EQ(kind3, 20);
    }
}

// ---------------------------------------------------------------------------------------
// Slots and pieces

TEST(EarlierSlots, Version6PutsThreeLevelsToARecordOlderFormatsTwo)
{
    for (const Format &f : {kV6, kV5, kV4, kV3}) {
        const int perRecord = f.version == 600 ? 3 : 2;
        // One of the counts fills the last record and the other does not, for three slots (3 and
        // 4) as for two (4 and 3).
        for (int count : {3, 4}) {
            EstimateData d = basicEstimate(); // level 0
            // Each level has the one before it as parent, which gives a chain without a cycle that
            // the reader accepts.
            for (int k = 1; k < count; ++k)
                d.levels << makeLevel(k, k - 1);
            const QByteArray b = writeIn(f, d);
            const QList<const char *> levels = recordsOfType(f, b, rtLevel);
            // Rounded up: four levels at three to a record give (4 + 2) / 3 = 2 records.
            ASSERT_EQ(levels.size(), (count + perRecord - 1) / perRecord) << f.name << count;
            // The last record holds the remaining levels, its other slots zero.
            const int inLast = count - (levels.size() - 1) * perRecord;
            // With four levels in version 6 the last record starts with level 3, from (2 - 1) * 3
            // + 0, and its other two slots are zero.
            for (int slot = 0; slot < perRecord; ++slot)
                EXPECT_EQ(i16(levels.last() + 1 + 2 * slot),
                          slot < inLast ? (levels.size() - 1) * perRecord + slot : 0)
                    << f.name << " levels " << count << " slot " << slot;
            const ReadResult r = readIn(f, b);
            ASSERT_EQ(r.status, ReadResult::Read);
            // An unused slot holds 0, which is also the number of level 0, so the count shows that
            // the reader does not take such slots for levels.
            EXPECT_EQ(r.data.levels.size(), count) << f.name;
        }
    }
}

TEST(EarlierSlots, MemoPiecesHold344Bytes)
{
    // Pairs of text length and expected records. An empty memo writes none, 345 bytes need a
    // second record for one byte, and 700 are split into 344, 344 and 12.
    const std::pair<int, int> cases[] = {{0, 0}, {344, 1}, {345, 2}, {700, 3}};
    for (const Format &f : {kV6, kV5, kV4, kV3}) {
        for (auto [bytes, records] : cases) {
            EstimateData d = basicEstimate();
            // ASCII letters take one byte each, so the number of characters is the number of bytes
            // in the file.
            const QString text(bytes, QLatin1Char('m'));
            d.memoPages << makeMemo(0, text);
            const QByteArray b = writeIn(f, d);
            EXPECT_EQ(recordsOfType(f, b, rtMemo).size(), records) << f.name << " " << bytes;
            const ReadResult r = readIn(f, b);
            // Without a memo record there is no page to compare, so the empty text is checked by
            // its record count alone.
            if (records > 0) {
                ASSERT_EQ(r.data.memoPages.size(), 1);
                EXPECT_EQ(r.data.memoPages[0].value(u"fMemo").toString(), text);
            }
        }
    }
}

// Version 3 keeps four decimals of labour factors and master prices, halves to even.
TEST(EarlierSlots, Version3ReadsFactorsToFourDecimals)
{
    EstimateData d = basicEstimate();
    // In ten-thousandths this is 20000.4, which rounds to 20000 and comes back as 2.0.
    d.cover.setValue(u"fBuKin", 2.00004);
    EstimateRow line = makeLine(0, 1, QStringLiteral("1001"));
    line.setValue(u"fKake", 1.23456);
    line.setValue(u"fMasTan", 100.00017);
    // Rounds to zero from below; the comparison with 0.0 accepts a negative zero as well.
    line.setValue(u"fMKake2", -0.00004);
    line.setValue(u"fZai", 1.23456); // not cut
    d.lines << line;
    EstimateRow level = makeLevel(1, 0);
    level.setValue(u"fTKake1", 3.14159);
    d.levels << level;
    const ReadResult r = readIn(kV3, writeIn(kV3, d));
    ASSERT_EQ(r.status, ReadResult::Read);
    // 12345.6 ten-thousandths become 12346, while fZai has the same input and must come back in
    // full.
    EXPECT_EQ(r.data.lines[0].value(u"fKake").toDouble(), 1.2346);
    EXPECT_EQ(r.data.lines[0].value(u"fMasTan").toDouble(), 100.0002);
    EXPECT_EQ(r.data.lines[0].value(u"fMKake2").toDouble(), 0.0);
    EXPECT_EQ(r.data.lines[0].value(u"fZai").toDouble(), 1.23456);
    // Index 1, because level 0 of the basic estimate comes first.
    EXPECT_EQ(r.data.levels[1].value(u"fTKake1").toDouble(), 3.1416);
    EXPECT_EQ(r.data.cover.value(u"fBuKin").toDouble(), 2.0);
    // Version 4 keeps them as they are.
    EXPECT_EQ(readIn(kV4, writeIn(kV4, d)).data.lines[0].value(u"fKake").toDouble(), 1.23456);
}

} // namespace
