/*
 * Checks which estimate files the list shows, what text it shows for each, and how its settings
 * and folder history are kept on disk. The folder tests write files with writeEstimate, walk them
 * through listed() and compare relative names in walk order. The date and cover tests skip the
 * disk: headerBytes builds the first records in memory and ReadListHeader turns them into a row.
 * Filter and pattern tests call their functions with plain values. The settings tests check raw
 * bytes as well as the values read back, so the stored layout is held fixed too.
 */
#include "EstimateListTestData.h"

#include "files/DirSel3Scan.h"
#include "files/DirSel3Settings.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace estlist;
using namespace estlisttest;

namespace {

// The names a walk over the folder lists, in walk order.
QStringList listed(const QString &folder, const ListRules &rules, bool subfolders = false)
{
    // The rules go in with the folder, so kinds, backup mode and filter are settled before the
    // first step.
    FolderWalk walk(folder, subfolders, rules);
    QStringList names;
    ListRow row;
    // The walk can report steps that are neither Listed nor Done; the loop passes over those and
    // ends only at Done.
    for (FolderWalk::Step step; (step = walk.next(&row)) != FolderWalk::Step::Done;) {
        // Cutting the walk's own folder off the front leaves a relative name: a file directly in
        // the folder gives "a.zk7", one below it "sub/h.zk7".
        if (step == FolderWalk::Step::Listed)
            names << row[ColFolder].mid(walk.folder().size()) + row[ColFile];
    }
    return names;
}

// A folder with a few files for each listing rule.
class EstimateListRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The slash matters, because every name below is appended to the folder as it stands.
        folder = testsupport::freshDir(QStringLiteral("list")) + u'/';
        writeEstimate(folder + QStringLiteral("a.zk7"));
        writeEstimate(folder + QStringLiteral("b.zk6"));
        writeEstimate(folder + QStringLiteral("c.zk5"));
        writeEstimate(folder + QStringLiteral("d.ZK4")); // extensions in any case
        writeEstimate(folder + QStringLiteral("e.zk3"));
        writeEstimate(folder + QStringLiteral("f.zka"));
        writeEstimate(folder + QStringLiteral("g.zxe"));
        // The "~=" prefix marks a backup, listed only in backup mode. A leading dot has no such
        // effect: .hidden.zk7 is expected among the ordinary files.
        writeEstimate(folder + QStringLiteral("~=backup.zk7"));
        writeEstimate(folder + QStringLiteral(".hidden.zk7"));
        // Neither this file nor the next may be listed. The 843 bytes of partial.zk7 are one short
        // of the 844-byte record size that headerBytes knows.
        writeFile(folder + QStringLiteral("small.zk7"), QByteArray(99, '\0'));
        writeFile(folder + QStringLiteral("partial.zk7"), QByteArray(843, '\0'));
        // This file has the cover record but no second one, and the next has both but a type byte
        // of 3 where record 1 normally has 0. Both must stay out of every expected list.
        writeEstimate(folder + QStringLiteral("single.zk6"), Header {.records = 1});
        writeEstimate(folder + QStringLiteral("type3.zk5"), Header {.type = 3});
        writeFile(folder + QStringLiteral("notes.txt"), QByteArray(2000, 'x'));
        writeFile(folder + QStringLiteral("zv4.zv4"), QByteArray(2000, '\0'));
        writeEstimate(folder + QStringLiteral("sub/h.zk7"));
        writeEstimate(folder + QStringLiteral("sub/deeper/i.zk6"));
    }

    QString folder;
};

TEST_F(EstimateListRules, ListsOnlyWholeEstimateFilesOfTheKinds)
{
    struct Case {
        const char *name;
        // Extensions run together with their dots, so ".zk7.zk6" takes two kinds and an empty
        // string takes none.
        QString kinds;
        bool backup;
        bool subfolders;
        QStringList expected;
    };
    // The names keep the case they have on disk, so d.ZK4 is found by a lower-case kind but listed
    // as written.
    const QStringList all {".hidden.zk7", "a.zk7", "b.zk6", "c.zk5",
                           "d.ZK4",       "e.zk3", "f.zka", "g.zxe"};
    const Case cases[] = {
        {"every kind", QString::fromLatin1(DefaultKinds), false, false, all},
        {"current only", QStringLiteral(".zk7"), false, false, {".hidden.zk7", "a.zk7"}},
        {"older only",
         QString::fromLatin1(OlderKinds),
         false,
         false,
         {"b.zk6", "c.zk5", "d.ZK4", "e.zk3", "f.zka", "g.zxe"}},
        {"no kind", QString(), false, false, {}},
        {"backups", QString::fromLatin1(DefaultKinds), true, false, {"~=backup.zk7"}},
        {"subfolders",
         QStringLiteral(".zk7.zk6"),
         false,
         true,
         {".hidden.zk7", "a.zk7", "b.zk6", "sub/deeper/i.zk6", "sub/h.zk7"}},
    };
    // Each case starts from new rules, so no setting carries over from the case before.
    for (const Case &c : cases) {
        ListRules rules;
        rules.kinds = c.kinds;
        rules.backupMode = c.backup;
        EXPECT_EQ(listed(folder, rules, c.subfolders), c.expected) << c.name;
    }
}

// A folder that does not exist is no error: the walk reaches Done without listing a row, even with
// subfolders asked for.
TEST_F(EstimateListRules, AMissingFolderListsNothing)
{
    EXPECT_EQ(listed(folder + QStringLiteral("none"), ListRules {}, true), QStringList());
}

TEST_F(EstimateListRules, TheFilterIsTestedWhileReading)
{
    // The other .zk7 files carry the header's default jyuKu of 1, so a filter for 2 must leave
    // this one alone.
    writeEstimate(folder + QStringLiteral("won.zk7"), Header {.jyuKu = 2});
    ListRules rules;
    rules.kinds = QStringLiteral(".zk7");
    rules.filter = ListFilter {.jyuKu = 2};
    EXPECT_EQ(listed(folder, rules), QStringList {"won.zk7"});
}

// What the list shows of one file's first two records.
struct DateCase {
    const char *name;
    const char *extension;
    Header header;
    const char *submitted, *created, *edited, *printed;
};

class EstimateListDates : public ::testing::TestWithParam<DateCase> { };

TEST_P(EstimateListDates, ShowsTheDatesOfItsVersion)
{
    const DateCase c = GetParam();
    const QString extension = QString::fromLatin1(c.extension);
    const std::optional<ListRow> row
        = ReadListHeader(headerBytes(extension, c.header), extension, std::nullopt);
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)[ColSubmitted], QString::fromLatin1(c.submitted));
    EXPECT_EQ((*row)[ColCreated], QString::fromLatin1(c.created));
    EXPECT_EQ((*row)[ColEdited], QString::fromLatin1(c.edited));
    EXPECT_EQ((*row)[ColPrinted], QString::fromLatin1(c.printed));
}

// Dates go into the file as day counts from 1899-12-30; 2003-04-01 is 37712.
const double Apr1 = daysOf(2003, 4, 1);
const double May2 = daysOf(2003, 5, 2);
const double Jun3 = daysOf(2003, 6, 3);

// The submitted year is yy2 less wa2: 2003 - 1988 gives 15, and a wa2 of 0 leaves 2003. An
// all-zero date stays 00/00/00 and is not reduced by wa2. Version 3 takes its created date from
// yy1, mm1 and dd1, and month 13 gives an empty text, not a date rolled into the next year. A
// created value of 0 falls back to the edited date, while day counts of ±1e12 show nothing.
INSTANTIATE_TEST_SUITE_P(
    Versions, EstimateListDates,
    ::testing::Values(
        DateCase {"EraYear", ".zk7", {.yy2 = 2003, .wa2 = 1988}, "15/04/01", "", "", ""},
        DateCase {"WesternYear", ".zk7", {.yy2 = 2003, .wa2 = 0}, "2003/04/01", "", "", ""},
        DateCase {
            "AllZero", ".zk7", {.yy2 = 0, .wa2 = 1988, .mm2 = 0, .dd2 = 0}, "00/00/00", "", "", ""},
        DateCase {"V7",
                  ".zk7",
                  {.created = Apr1, .edited = May2, .printed = Jun3},
                  "15/04/01",
                  "2003/04/01",
                  "2003/05/02",
                  "2003/06/03"},
        DateCase {"V6",
                  ".zk6",
                  {.created = Apr1, .edited = May2, .printed = Jun3},
                  "15/04/01",
                  "2003/04/01",
                  "2003/05/02",
                  "2003/06/03"},
        DateCase {"V5",
                  ".zk5",
                  {.created = Apr1, .edited = May2},
                  "15/04/01",
                  "2003/04/01",
                  "2003/05/02",
                  ""},
        DateCase {"V4HasNone",
                  ".zk4",
                  {.created = Apr1, .edited = May2, .printed = Jun3},
                  "15/04/01",
                  "",
                  "",
                  ""},
        DateCase {"V3Created",
                  ".zk3",
                  {.yy1 = 2003, .mm1 = 4, .dd1 = 1},
                  "15/04/01",
                  "2003/04/01",
                  "",
                  ""},
        DateCase {
            "V3OutOfRange", ".zxe", {.yy1 = 2003, .mm1 = 13, .dd1 = 1}, "15/04/01", "", "", ""},
        DateCase {"ZeroCreatedTakesEdited",
                  ".zk6",
                  {.created = 0, .edited = May2},
                  "15/04/01",
                  "2003/05/02",
                  "2003/05/02",
                  ""},
        DateCase {
            "DateOutOfRange", ".zk7", {.created = 1e12, .edited = -1e12}, "15/04/01", "", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EstimateListHeader, ShowsTheCoverTextsAndKinds)
{
    Header h;
    h.misNo = QStringLiteral("ABCDEFGHIJKLMN"); // cut at 12 bytes
    h.subject = QStringLiteral("事務所改修工事");
    h.customer2 = QStringLiteral("御中");
    h.staff = QStringLiteral("山田");
    h.pHyo = 2;
    h.jyuKu = 0;
    const std::optional<ListRow> row
        = ReadListHeader(headerBytes(QStringLiteral(".zk7"), h), u".zk7", std::nullopt);
    ASSERT_TRUE(row);
    // text() drops the M and N while the bytes are built, so L is the last letter the reader can
    // find.
    EXPECT_EQ((*row)[ColMisNo], QStringLiteral("ABCDEFGHIJKL"));
    EXPECT_EQ((*row)[ColSubject], QStringLiteral("事務所改修工事"));
    // Not set above: this is the default text of Header.
    EXPECT_EQ((*row)[ColCustomer1], QStringLiteral("提出先"));
    EXPECT_EQ((*row)[ColCustomer2], QStringLiteral("御中"));
    EXPECT_EQ((*row)[ColStaff], QStringLiteral("山田"));
    EXPECT_EQ((*row)[ColKind], QStringLiteral("請求書"));
    EXPECT_EQ((*row)[ColOrder], QStringLiteral("未定")); // status 0 shows as 未定
    // Codes without a name must not make the read fail; the row still comes back, with those two
    // columns empty.
    h.pHyo = 9;
    h.jyuKu = 9;
    const std::optional<ListRow> other
        = ReadListHeader(headerBytes(QStringLiteral(".zk7"), h), u".zk7", std::nullopt);
    EXPECT_EQ((*other)[ColKind], QString());
    EXPECT_EQ((*other)[ColOrder], QString());
}

TEST(EstimateListFilter, EveryConditionMustHold)
{
    // The date is one number, year * 10000 + month * 100 + day, so 2003-04-01 is 20030401.
    const HeaderValues file {
        .pHyo = 1, .jyuKu = 0, .teiCD = 5, .tanCD = 6, .syaCD = 7, .date = 20030401};
    struct Case {
        ListFilter filter;
        bool passes;
    };
    // A condition left out of the filter does not restrict anything, which is why the empty filter
    // passes. Both date bounds are inclusive, as the case with from and to on the file's own day
    // shows. A bound such as 20030000 is no real date, but it compares below every day of 2003.
    const Case cases[] = {
        {{}, true},
        {{.jyuKu = 1}, false}, // status 0 shows 未定 but is not found by 未定
        {{.pHyo = 1}, true},
        {{.pHyo = 2}, false},
        {{.from = 20030000, .to = 20031231}, true},
        {{.from = 20030401, .to = 20030401}, true},
        {{.from = 20030402, .to = 20031231}, false},
        {{.from = 20020000, .to = 20030331}, false},
        {{.teiCD = 5, .tanCD = 6, .syaCD = 7}, true},
        {{.teiCD = 4}, false},
        {{.tanCD = 4}, false},
        {{.syaCD = 4}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchesFilter(c.filter, file), c.passes)
            << c.filter.jyuKu << ' ' << c.filter.pHyo << ' ' << c.filter.from << ' '
            << c.filter.teiCD << ' ' << c.filter.tanCD << ' ' << c.filter.syaCD;
}

// The last two digits are the day, the two before them the month, and the rest the year. Short
// numbers are padded with zeros, so 401 gives 00/04/01, and eight digits widen the year to four
// places.
TEST(EstimateListPattern, FillsDigitsFromTheRight)
{
    EXPECT_EQ(PatternDate(150401), QStringLiteral("15/04/01"));
    EXPECT_EQ(PatternDate(20030401), QStringLiteral("2003/04/01"));
    EXPECT_EQ(PatternDate(0), QStringLiteral("00/00/00"));
    EXPECT_EQ(PatternDate(401), QStringLiteral("00/04/01"));
}

TEST(EstimateListSettings, RoundTripsItsRecord)
{
    ListSettings s;
    s.sortColumn = 3;
    // Set to 1 so that the 0 expected after reading shows the value was not taken from the record.
    s.sortReverse = 1;
    // Every width differs, so two columns swapped or shifted by one would show in the comparison.
    for (int i = 0; i < ListSettings::WidthCount; ++i)
        s.widths[size_t(i)] = quint16(100 + i);
    // The negative tanCD checks that the sign survives the trip through the bytes.
    s.filter = {.jyuKu = 2,
                .pHyo = 3,
                .from = 20030000,
                .to = 20031231,
                .teiCD = 1200,
                .tanCD = -2,
                .syaCD = 7};
    s.currentKinds = false;
    s.olderKinds = true;
    s.subfolders = true;
    const QByteArray bytes = s.toBytes();
    ASSERT_EQ(bytes.size(), 52);
    // Fixed offsets are checked because a round trip alone would still pass if toBytes and
    // fromBytes changed together, while settings files already on disk would no longer read
    // correctly.
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData()), 3);
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 6), 100);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 36), 20031231);
    EXPECT_EQ(bytes[47], 1);
    const std::optional<ListSettings> back = ListSettings::fromBytes(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sortColumn, 3);
    EXPECT_EQ(back->sortReverse, 0); // written, not read back
    EXPECT_EQ(back->widths, s.widths);
    EXPECT_EQ(back->filter, s.filter);
    // The text is built from the two kind flags; with only olderKinds set it must equal OlderKinds
    // exactly.
    EXPECT_EQ(back->kinds(), QString::fromLatin1(OlderKinds));
    EXPECT_TRUE(back->filtered());
    EXPECT_TRUE(back->subfolders);
}

TEST(EstimateListSettings, AMissingOrShortFileGivesNothing)
{
    const QString folder = testsupport::freshDir(QStringLiteral("work")) + u'/';
    EXPECT_FALSE(ReadListSettings(folder + QStringLiteral("Z8HYO.dat")));
    // One byte short of the 52-byte record, so the whole file is refused and not read in part.
    writeFile(folder + QStringLiteral("Z8HYO.dat"), QByteArray(51, '\1'));
    EXPECT_FALSE(ReadListSettings(folder + QStringLiteral("Z8HYO.dat")));
    // Writing replaces the short file, and default settings are enough to make a record that
    // reads.
    WriteListSettings(folder + QStringLiteral("Z8HYO.dat"), ListSettings {});
    EXPECT_TRUE(ReadListSettings(folder + QStringLiteral("Z8HYO.dat")));
}

TEST(EstimateListSettings, TheFolderHistoryKeepsElevenFolders)
{
    const QString path
        = testsupport::freshDir(QStringLiteral("work")) + QStringLiteral("/pathlog.dat");
    EXPECT_FALSE(ReadFolderHistory(path));
    QStringList folders;
    // Thirteen folders are two more than the history keeps.
    for (int i = 0; i < 13; ++i)
        folders << QStringLiteral("/見積/%1").arg(i);
    WriteFolderHistory(path, folders);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The raw file is CP932 text with one folder per line, each ended by CR LF, in the order
    // given.
    EXPECT_TRUE(f.readAll().startsWith(cp932::fromUnicode(u"/見積/0\r\n/見積/1\r\n")));
    // The folders at the end of the list are the ones dropped: 0 to 10 come back, 11 and 12 do
    // not.
    EXPECT_EQ(ReadFolderHistory(path), folders.mid(0, 11));
}

} // namespace
