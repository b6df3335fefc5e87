/*
 * Checks the import of the old DOS estimate files, from single reals up to the rows in the work
 * tables. Most tests put a file together from 256-byte records, three headers and then levels and
 * lines, set bytes at given offsets, and compare the cover, levels, lines and warnings that come
 * back. A line belongs to the level record before it, and a line whose code is a level's number
 * supplies that level's totals, so the order of the records matters. The last tests run
 * ImportDosEstimateFile on real files and look into the tables.
 */
#include "DosTestData.h"
#include "Zk7TestData.h"

#include "core/DataModuleFixture.h"
#include "core/ZMGlobals.h"
#include "files/ZMioRecord.h"

#include <gtest/gtest.h>

#include <array>

using namespace dostest;

namespace {

// ---- MBF reals

struct MbfCase {
    const char *name;
    std::array<quint8, 8> bytes; // natural order, exponent byte last
    // 4 for a single, 8 for a double; a single fills the first four bytes and the rest stay zero.
    int width;
    double value;
};

class MbfConversion : public ::testing::TestWithParam<MbfCase> { };

TEST_P(MbfConversion, GivesTheIeeeValue)
{
    const MbfCase c = GetParam();
    const char *p = reinterpret_cast<const char *>(c.bytes.data());
    // Widening a single to double is exact, so one comparison without a tolerance serves both
    // widths.
    const double x = c.width == 4 ? double(record::MbfSingleToIeee(p)) : record::MbfDoubleToIeee(p);
    EXPECT_EQ(x, c.value);
}

// The exponent byte 0x81 stands for 2^0; the byte before it has the sign in its top bit, then the
// first mantissa bits after a hidden 1. SingleTen: 0x84 is 2^3 and 0x20 adds a quarter, 1.25 × 8 =
// 10. An exponent byte of 0 means zero whatever the mantissa holds, and a single with exponent 1
// is expected as zero too. In DoubleDropsLowBits, rounding would give the next double above 1.
INSTANTIATE_TEST_SUITE_P(
    Bytes, MbfConversion,
    ::testing::Values(MbfCase {"SingleOne", {0, 0, 0, 0x81}, 4, 1.0},
                      MbfCase {"SingleMinusOne", {0, 0, 0x80, 0x81}, 4, -1.0},
                      MbfCase {"SingleTen", {0, 0, 0x20, 0x84}, 4, 10.0},
                      MbfCase {"SingleExponentZero", {0xFF, 0xFF, 0xFF, 0x00}, 4, 0.0},
                      MbfCase {"SingleExponentOne", {0xFF, 0xFF, 0x7F, 0x01}, 4, 0.0},
                      MbfCase {"DoubleOne", {0, 0, 0, 0, 0, 0, 0, 0x81}, 8, 1.0},
                      MbfCase {"DoubleMinusHalf", {0, 0, 0, 0, 0, 0, 0x80, 0x80}, 8, -0.5},
                      MbfCase {
                          "DoubleTenThousandAndOne", {0, 0, 0, 0, 0, 0x44, 0x1C, 0x8E}, 8, 10001.0},
                      MbfCase {"DoubleExponentZero", {1, 2, 3, 4, 5, 6, 7, 0}, 8, 0.0},
                      // the three lowest mantissa bits go, without rounding
                      MbfCase {"DoubleDropsLowBits", {0x07, 0, 0, 0, 0, 0, 0, 0x81}, 8, 1.0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DosImport, HeaderNumbersAreBigEndianAndLineNumbersLittleEndian)
{
    // 81 00 … 00 in a cover record is 1.0; 00 32 at 243 a tax rate of 5.0 %.
    Record header1, header3;
    header1.bytes(243, QByteArray::fromHex("0032"));
    header3.bytes(0, QByteArray::fromHex("8100000000000000"));
    Record l = line(0, 0, 1);
    // Read high byte first these bytes would be 43105, so the wrong byte order cannot pass.
    l.bytes(1, QByteArray::fromHex("A861")); // 25000, the level-name line
    const ReadResult r = import(file({level(0, 0), l}, header1, Record(), header3));
    ASSERT_EQ(r.status, ReadResult::Read) << r.message.toStdString();
    EXPECT_EQ(r.data.cover.value(u"fZRitsu").toInt(), 5);
    EXPECT_EQ(r.data.cover.value(u"fKin").toDouble(), 1.0);
    ASSERT_EQ(r.data.lines.size(), 1);
    // The code is mapped as well as read, and the text field and the number field must agree on
    // 91000.
    EXPECT_EQ(r.data.lines[0].value(u"fHinCD").toString(), QStringLiteral("91000"));
    EXPECT_EQ(r.data.lines[0].value(u"fSHin").toInt(), 91000);
}

// ---- The cover

TEST(DosImport, ThreeRecordsGiveTheCoverOnly)
{
    // The three headers alone are a complete estimate. No top level is added to them, unlike in a
    // file that has levels but lacks level 0.
    const ReadResult r = import(file());
    ASSERT_EQ(r.status, ReadResult::Read);
    EXPECT_TRUE(r.data.lines.isEmpty());
    EXPECT_TRUE(r.data.levels.isEmpty());
    EXPECT_EQ(r.data.cover.value(u"fMisNo").toString(), kKey);
    EXPECT_EQ(r.data.cover.value(u"fKMei").toString(), QStringLiteral("旧事務所改修"));
    EXPECT_EQ(r.data.cover.value(u"fPass").toString(), QStringLiteral("/data/旧見積.zv4"));
    EXPECT_EQ(r.data.cover.value(u"fPPatNo").toString(), QStringLiteral("1"));
    // every number the file leaves out is 0
    EXPECT_EQ(r.data.cover.value(u"fSouKin"), QVariant(0.0));
    EXPECT_EQ(r.data.cover.value(u"fSyaCD"), QVariant(0));
    EXPECT_TRUE(r.warnings.isEmpty());
}

TEST(DosImport, CoverFieldsAndWhatTheImportDerives)
{
    Record h1, h2, h3;
    h1.text(0, QStringLiteral("A-123")).text(8, QStringLiteral("令和"));
    // The years are two-byte numbers, but month and day take one byte each: 0C 1F is 12 and 31.
    h1.be16(12, 2023).be16(14, 2018).bytes(16, QByteArray::fromHex("0C1F"));
    h1.be16(28, 12).text(30, QStringLiteral("株式会社山田建設")).bytes(114, "\x07");
    h1.be16(115, 95).bytes(117, "\x02").bytes(226, "\x03").text(227, QStringLiteral("見積"));
    h1.be16(243, 105); // 10.5 %, halves to even
    h2.text(30, QStringLiteral("30日")).bytes(114, "\x04").text(115, QStringLiteral("各位"));
    h2.headerReal(170, 12.5).headerReal(178, 0);
    h3.headerReal(0, 1000).headerReal(8, 800).headerReal(16, 300).headerReal(24, 200);
    h3.headerReal(96, 50.25).text(128, QStringLiteral("ID-9"));
    const ReadResult r = import(file({}, h1, h2, h3));
    ASSERT_EQ(r.status, ReadResult::Read) << r.message.toStdString();
    const EstimateRow &c = r.data.cover;
    EXPECT_EQ(c.value(u"fMisNo2").toString(), QStringLiteral("A-123"));
    EXPECT_EQ(c.value(u"fNengo1").toString(), QStringLiteral("令和"));
    EXPECT_EQ(c.value(u"fYY1").toInt(), 2023);
    EXPECT_EQ(c.value(u"fWa1").toInt(), 2018);
    EXPECT_EQ(c.value(u"fMM1").toInt(), 12);
    EXPECT_EQ(c.value(u"fDD1").toInt(), 31);
    EXPECT_EQ(c.value(u"fTeiCD").toString(), QStringLiteral("12"));
    EXPECT_EQ(c.value(u"fTei1").toString(), QStringLiteral("株式会社山田建設"));
    EXPECT_EQ(c.value(u"fHKu").toString(), QStringLiteral("7"));
    EXPECT_EQ(c.value(u"fTRitsu").toInt(), 95);
    EXPECT_EQ(c.value(u"fHasu").toInt(), 2);
    EXPECT_EQ(c.value(u"fPHyo").toString(), QStringLiteral("3"));
    EXPECT_EQ(c.value(u"fHyodai").toString(), QStringLiteral("見積")); // kept for title 3
    EXPECT_EQ(c.value(u"fZRitsu").toInt(), 10);
    EXPECT_EQ(c.value(u"fKigen").toString(), QStringLiteral("30日"));
    EXPECT_EQ(c.value(u"fKeiCD").toString(), QStringLiteral("4"));
    EXPECT_EQ(c.value(u"fKeisyo").toString(), QStringLiteral("各位")); // typed for code 4
    // These two reals arrive as text: 12.5 without padding, and a zero as "0", not as a blank.
    EXPECT_EQ(c.value(u"fRoumu1").toString(), QStringLiteral("12.5"));
    EXPECT_EQ(c.value(u"fRoumu2").toString(), QStringLiteral("0"));
    EXPECT_EQ(c.value(u"fID").toString(), QStringLiteral("ID-9"));
    // material: the amount less labour, expenses, the others and tax
    EXPECT_EQ(c.value(u"fZai").toDouble(), 1000 - 300 - 50.25);
    // The cost side gives up only the 200 at offset 24, which leaves 600. The 50.25 at 96 lowers
    // the material amount, to 649.75, but not this one.
    EXPECT_EQ(c.value(u"fZGen").toDouble(), 800 - 200);
}

// Title codes 1 and 2 bring fixed words, and 3 keeps the file's text. The honorific codes are cut
// differently: 3 is still a fixed word, and the typed text is kept for 4, as the test above shows.
TEST(DosImport, PrintTitleAndHonorificCodesReplaceTheFilesTexts)
{
    struct Case {
        int code;
        const char *title, *honorific;
    };
    for (const Case c :
         {Case {1, "御見積書", "御中"}, Case {2, "御請求書", "様"}, Case {3, "表題", "殿"}}) {
        // The same code goes into both records, so each pass checks one entry of both lists.
        Record h1, h2;
        h1.bytes(226, QByteArray(1, char(c.code))).text(227, QStringLiteral("表題"));
        h2.bytes(114, QByteArray(1, char(c.code))).text(115, QStringLiteral("敬称"));
        const ReadResult r = import(file({}, h1, h2));
        EXPECT_EQ(r.data.cover.value(u"fHyodai").toString(), QString::fromUtf8(c.title)) << c.code;
        EXPECT_EQ(r.data.cover.value(u"fKeisyo").toString(), QString::fromUtf8(c.honorific))
            << c.code;
    }
}

// ---- Levels

TEST(DosImport, LevelRecordsGiveFlagParentAndPrintNumber)
{
    // Two blanks at 112 would be 0x2020 = 8224 if read as a number; they have to count as no print
    // number.
    Record blanks = level(4, 1, 253);
    blanks.bytes(112, "  ");
    Record printNo = level(5, 1, 255);
    printNo.le16(112, 7);
    // Of the flag bytes used here only 253 gives flag 1; 0, 254 and 255 give 0. The parents 9 of
    // the top level and 1000 of level 2 are not levels of this file, and both come out as 0.
    const ReadResult r = import(file({level(0, 9, 0), level(1, 0, 253), level(2, 1000, 254),
                                      level(3, 1, 255), blanks, printNo}));
    ASSERT_EQ(r.status, ReadResult::Read) << r.message.toStdString();
    ASSERT_EQ(r.data.levels.size(), 6);
    struct Expected {
        int kouNo, flag, parent, pNo;
    };
    const Expected expected[]
        = {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}, {3, 0, 1, 0}, {4, 1, 1, 0}, {5, 0, 1, 7}};
    for (int i = 0; i < 6; ++i) {
        const EstimateRow &l = r.data.levels[i];
        EXPECT_EQ(l.value(u"fKouNo").toInt(), expected[i].kouNo);
        EXPECT_EQ(l.value(u"fFLG").toInt(), expected[i].flag) << i;
        EXPECT_EQ(l.value(u"fOKouNo").toInt(), expected[i].parent) << i;
        EXPECT_EQ(l.value(u"fPNo").toInt(), expected[i].pNo) << i;
        EXPECT_EQ(l.value(u"fTKin"), QVariant(0.0)) << i; // no line refers to it
    }
}

// ---- Lines

TEST(DosImport, LinesTakeTheirLevelAndFileOrder)
{
    // The row number starts again at 1 under each level record, so the third line becomes row 1 of
    // level 3.
    const ReadResult r = import(
        file({level(0, 0), line(0, 1001, 1, 10, 10), line(0, 1002), level(3, 0), line(0, 1003)}));
    ASSERT_EQ(r.data.lines.size(), 3);
    const int keys[][2] = {{0, 1}, {0, 2}, {3, 1}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.data.lines[i].value(u"fKouNo").toInt(), keys[i][0]);
        EXPECT_EQ(r.data.lines[i].value(u"fGyoNo").toInt(), keys[i][1]);
        EXPECT_EQ(r.data.lines[i].value(u"fMisNo").toString(), kKey);
    }
}

// The mapping is not a plain offset: 25002 and 25003 cross over to 91003 and 91002, and 25004
// passes unchanged.
TEST(DosImport, SpecialCodesAreMapped)
{
    // A code no line takes is the first item code's, said.
    const int codes[][2] = {{25000, 91000}, {25001, 91001}, {25002, 91003},
                            {25003, 91002}, {25004, 25004}, {-3, 1001}};
    QList<Record> records {level(0, 0)};
    // Quantity 2, price 3 and amount 6 on each line, so that the lines which must lose their
    // figures have some to lose.
    for (const auto &c : codes)
        records << line(0, c[0], 2, 3, 6);
    const ReadResult r = import(file(records));
    ASSERT_EQ(r.data.lines.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(r.data.lines[i].value(u"fHinCD").toString(), QString::number(codes[i][1]));
    // A level-name line and a note keep their name only.
    for (int i : {0, 2}) {
        EXPECT_EQ(r.data.lines[i].value(u"fMei").toString(), QStringLiteral("配管工事"));
        EXPECT_EQ(r.data.lines[i].value(u"fKin").toString(), QStringLiteral("0"));
        EXPECT_EQ(r.data.lines[i].value(u"fMSu").toString(), QStringLiteral("0"));
    }
    // 25004 is no special code, so its line keeps the amount.
    EXPECT_EQ(r.data.lines[4].value(u"fKin").toString(), QStringLiteral("6"));
    // Only the replaced code is worth a warning; the mapped ones pass without a word. Rows are
    // counted from 1 in it, so index 5 is row 6.
    ASSERT_EQ(r.warnings.size(), 1);
    EXPECT_TRUE(r.warnings[0].contains(QStringLiteral("工事項目 0, 行 6 のコード：-3 → 1001")))
        << r.warnings[0].toStdString();
}

TEST(DosImport, PriceTextLineTakesTenBytesEach)
{
    // The 7 makes this a line with texts for price and amount. Each text lies in two pieces, eight
    // bytes at 79 or 95 and two more at 119 or 121.
    Record full = line(7, 2001, 1, 0, 0);
    full.text(79, QStringLiteral("12345678")).text(119, QStringLiteral("90"));
    full.text(95, QStringLiteral("ABCDEFGH")).text(121, QStringLiteral("IJ"));
    Record cut = full;
    // The NUL at 83 follows four characters and ends the whole text: the "90" at 119 must not be
    // joined to "1234".
    cut.bytes(83, QByteArray(1, '\0'));
    const ReadResult r = import(file({level(0, 0), full, cut}));
    ASSERT_EQ(r.data.lines.size(), 2);
    EXPECT_EQ(r.data.lines[0].value(u"fTanStr").toString(), QStringLiteral("1234567890"));
    EXPECT_EQ(r.data.lines[0].value(u"fKinStr").toString(), QStringLiteral("ABCDEFGHIJ"));
    EXPECT_EQ(r.data.lines[1].value(u"fTanStr").toString(), QStringLiteral("1234"));
    // The texts lie where other lines keep reals, the amount at 119 among them, so those bytes
    // must not be taken for figures.
    for (const char *f : {"fMTan", "fMGen", "fKin"})
        EXPECT_EQ(r.data.lines[0].value(QString::fromLatin1(f)).toString(), QStringLiteral("0"));
}

TEST(DosImport, QuantitiesPricesAndTheCategoryRules)
{
    // The first arguments are offsets into the line's record, and what an offset holds depends on
    // the line: 111 fills fMKake1 here, but is the tax in a line that refers to a level.
    Record item = line(0, 1001, 2.5f, 1200.125, 3000.3);
    item.le16(3, 100).text(11, QStringLiteral("PN-1")).text(71, QStringLiteral("ｍ"));
    item.single(75, 0.5f).dbl(87, 1100).dbl(103, 900).single(111, 0.25f).dbl(128, 2250);
    // 0xFE is -2 as a signed byte.
    item.text(216, QStringLiteral("備考")).le16(246, 80).le16(248, 90).bytes(252, "\xFE");
    Record sub = line(0, 12, 1, 0, 1000); // a line referring to level 12
    // The 100 at 111, 200 at 136 and 50 at 152 come off the amount of 1000 and leave 650 as
    // material. On the cost side the 100 at 144 comes off 700 and leaves 600.
    sub.single(111, 100).dbl(136, 200).dbl(152, 50).dbl(128, 700).dbl(144, 100);
    Record tax = line(4, 91002);
    tax.le16(63, 1).le16(65, 3).dbl(119, 80).dbl(128, 70).dbl(87, 5).dbl(136, 9);
    Record subtotal = line(5, 25001);
    // The 5 and 6 stand where an item has its master price and cost, and must be dropped. The 100
    // at 136 still counts: 400 - 100 = 300 as material.
    subtotal.dbl(119, 400).dbl(87, 5).dbl(103, 6).dbl(136, 100);
    const ReadResult r = import(file({level(0, 0), item, sub, tax, subtotal}));
    // Ends the test when a line is missing, so the indexes below stay in range.
    ASSERT_EQ(r.data.lines.size(), 4);
    const EstimateRow &i = r.data.lines[0];
    EXPECT_EQ(i.value(u"fHinsyu").toInt(), 100);
    EXPECT_EQ(i.value(u"fHinban").toString(), QStringLiteral("PN-1"));
    EXPECT_EQ(i.value(u"fMSu").toString(), QStringLiteral("2.5"));
    EXPECT_EQ(i.value(u"fMTan").toString(), QStringLiteral("1200.125"));
    // reals keep four decimals, halves to even
    EXPECT_EQ(i.value(u"fKin").toString(), QStringLiteral("3000.3"));
    EXPECT_EQ(i.value(u"fKake").toDouble(), 0.5);
    EXPECT_EQ(i.value(u"fMKake1").toDouble(), 0.25);
    EXPECT_EQ(i.value(u"fKake1").toInt(), 0); // -2 is no factor: the field's default, said
    EXPECT_EQ(i.value(u"fRitsu2").toInt(), 90);
    // an item of a kind below 9900 is all material
    EXPECT_EQ(i.value(u"fZai").toDouble(), 3000.3);
    EXPECT_EQ(i.value(u"fZGen").toDouble(), 2250);
    EXPECT_EQ(i.value(u"fSHin").toInt(), 1001);

    // a sub-level line: material is the amount less tax, labour, expenses and others
    const EstimateRow &s = r.data.lines[1];
    EXPECT_EQ(s.value(u"fZai").toDouble(), 1000 - 100 - 200 - 50);
    EXPECT_EQ(s.value(u"fZGen").toDouble(), 700 - 100);

    // a tax line sums rows 1 to 3 and keeps only its amount
    const EstimateRow &t = r.data.lines[2];
    EXPECT_EQ(t.value(u"fMSu").toString(), QStringLiteral("1"));
    EXPECT_EQ(t.value(u"fGSu").toString(), QStringLiteral("3"));
    EXPECT_EQ(t.value(u"fKin").toString(), QStringLiteral("80"));
    for (const char *f : {"fMasTan", "fGen", "fZai", "fRoumu", "fEGen4", "fSouKin", "fTeiKin"})
        EXPECT_EQ(t.value(QString::fromLatin1(f)), QVariant(0.0)) << f;

    // a subtotal keeps no master prices
    const EstimateRow &u = r.data.lines[3];
    EXPECT_EQ(u.value(u"fHinCD").toString(), QStringLiteral("91001"));
    EXPECT_EQ(u.value(u"fMasTan"), QVariant(0.0));
    EXPECT_EQ(u.value(u"fMasGen"), QVariant(0.0));
    EXPECT_EQ(u.value(u"fZai").toDouble(), 300);
}

// ---- Level totals from the line that refers to the level

struct TotalsCase {
    const char *name;
    // kinHa is the rounding of the totals, 1 for half up and 2 for truncation. gSyori chooses the
    // quantity that divides the cost, 1 for the cost quantity and 2 for the estimate quantity.
    int kinHa, gSyori;
    // The estimate quantity and the cost quantity of the referring line.
    float mSu, gSu;
    double kin, gen;
    // The totals expected for one unit: the line's amount and cost divided by their quantity, or 0
    // where that quantity is 0.
    double tKin, tGen;
};

class DosLevelTotals : public ::testing::TestWithParam<TotalsCase> { };

TEST_P(DosLevelTotals, ArePerUnitOfTheReferringLine)
{
    const TotalsCase c = GetParam();
    // Code 7 is the number of the level whose record comes after this line, so the reference
    // points forward in the file.
    Record ref = line(0, 7, c.mSu, 0, c.kin);
    ref.single(67, c.gSu).dbl(128, c.gen).dbl(87, 30).dbl(103, 20).single(111, 4);
    const ReadResult r
        = import(file({level(0, 0), ref, level(7, 0)}), DosImportRules {c.kinHa, c.gSyori});
    ASSERT_EQ(r.status, ReadResult::Read) << r.message.toStdString();
    ASSERT_EQ(r.data.levels.size(), 2);
    const EstimateRow &l = r.data.levels[1];
    EXPECT_EQ(l.value(u"fTKin").toDouble(), c.tKin);
    EXPECT_EQ(l.value(u"fTGen").toDouble(), c.tGen);
    EXPECT_EQ(l.value(u"fTKake1").toDouble(), c.mSu != 0 ? 30 / c.mSu : 0);
    // This one is divided by the cost quantity under both cost rules: with gSyori 2 and gSu 4 it
    // is still 20 / 4 = 5, while the cost total goes by mSu.
    EXPECT_EQ(l.value(u"fTKake2").toDouble(), c.gSu != 0 ? 20 / c.gSu : 0);
    EXPECT_EQ(l.value(u"fTZei").toDouble(), c.mSu != 0 ? 4 / c.mSu : 0);
    EXPECT_EQ(r.data.levels[0].value(u"fTKin").toDouble(), 0); // nothing refers to the top
}

// 10001 / 2 = 5000.5 tells half up, 5001, from truncation, 5000. With quantities 2 and 4 a cost of
// 1000 gives 250 per cost quantity and 500 per estimate quantity. The last case has a cost
// quantity, but rule 2 divides by the estimate quantity, which is 0, so the cost total is 0 as
// well.
INSTANTIATE_TEST_SUITE_P(
    Cases, DosLevelTotals,
    ::testing::Values(TotalsCase {"HalfUp", 1, 1, 2, 2, 10001, 10001, 5001, 5001},
                      TotalsCase {"Truncate", 2, 1, 2, 2, 10001, 10001, 5000, 5000},
                      TotalsCase {"CostPerCostQuantity", 1, 1, 2, 4, 1000, 1000, 500, 250},
                      TotalsCase {"CostPerEstimateQuantity", 1, 2, 2, 4, 1000, 1000, 500, 500},
                      TotalsCase {"NoQuantity", 1, 1, 0, 0, 1000, 1000, 0, 0},
                      TotalsCase {"NoEstimateQuantityUnderRule2", 1, 2, 0, 4, 1000, 1000, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DosImport, TheFirstReferringLineInKeyOrderGivesTheTotals)
{
    // Level 5 is referred to from level 3 first in the file, but from level 1 first in
    // key order.
    const ReadResult r = import(file({level(0, 0), level(3, 0), line(0, 1001), line(0, 5, 1, 0, 30),
                                      level(1, 0), line(0, 5, 1, 0, 10), level(5, 1)}));
    ASSERT_EQ(r.status, ReadResult::Read);
    ASSERT_EQ(r.data.levels.size(), 4);
    EXPECT_EQ(r.data.levels[3].value(u"fKouNo").toInt(), 5);
    // 10 is the amount of the line in level 1; going by the order in the file would give the 30
    // from level 3.
    EXPECT_EQ(r.data.levels[3].value(u"fTKin").toDouble(), 10);
}

// ---- Damaged and hostile files

struct DamageCase {
    const char *name;
    QByteArray bytes;
    ReadResult::Status status;
};

class DosDamage : public ::testing::TestWithParam<DamageCase> { };

TEST_P(DosDamage, IsRefusedWithAMessage)
{
    const DamageCase c = GetParam();
    const ReadResult r = import(c.bytes);
    EXPECT_EQ(r.status, c.status);
    // Holds for Empty as well as for Refused: neither hands over lines read before the import gave
    // up.
    EXPECT_TRUE(r.data.lines.isEmpty());
    if (c.status == ReadResult::Refused) {
        EXPECT_TRUE(r.message.startsWith(QStringLiteral("ﾌｧｲﾙが壊れているため読み込めません。")));
    }
}

// The amount at 119 becomes the most negative MBF double: exponent byte FF, sign bit and all
// mantissa bits set, about -1.7E38.
Record huge()
{
    Record r = line(0, 1001, 1);
    return r.bytes(119, QByteArray::fromHex("FFFFFFFFFFFFFFFF"));
}

// Less than one record is Empty, while two of the three headers are already Refused. 1000 and -1
// are no level numbers, and a number may occur once. A level may not be its own ancestor, neither
// through another (1 and 2 name each other) nor directly (4 names 4).
INSTANTIATE_TEST_SUITE_P(
    Files, DosDamage,
    ::testing::Values(
        DamageCase {"Empty", QByteArray(), ReadResult::Empty},
        DamageCase {"LessThanARecord", QByteArray(255, 'x'), ReadResult::Empty},
        DamageCase {"TwoRecords", file().left(512), ReadResult::Refused},
        DamageCase {"LevelNumberAbove999", file({level(1000, 0)}), ReadResult::Refused},
        DamageCase {"NegativeLevelNumber", file({level(-1, 0)}), ReadResult::Refused},
        DamageCase {"LevelTwice", file({level(0, 0), level(2, 0), level(2, 0)}),
                    ReadResult::Refused},
        DamageCase {"LevelCycle", file({level(0, 0), level(1, 2), level(2, 1)}),
                    ReadResult::Refused},
        DamageCase {"OwnParent", file({level(0, 0), level(4, 4)}), ReadResult::Refused}),
    [](const auto &info) { return std::string(info.param.name); });

// A real beyond the amounts the program counts (the largest an MBF real holds) is 0, and so is
// a figure derived from it; the import says which.
TEST(DosImport, RealsBeyondEveryAmountAreZeroAndSaid)
{
    // The cover's reals have the exponent byte first, so FF followed by zeros is 2^126, about
    // 8.5E37.
    const ReadResult r = import(file({level(0, 0), huge()}, Record(), Record(),
                                     Record().bytes(0, QByteArray::fromHex("FF00000000000000"))));
    ASSERT_EQ(r.status, ReadResult::Read) << r.message.toStdString();
    EXPECT_EQ(r.data.cover.value(u"fKin").toDouble(), 0.0);
    ASSERT_EQ(r.data.lines.size(), 1);
    EXPECT_EQ(r.data.lines[0].value(u"fKin").toString(), QStringLiteral("0"));
    // Both figures share one warning, each with the value read and the 0 it became; the line is
    // named by its level and row.
    ASSERT_EQ(r.warnings.size(), 1);
    EXPECT_TRUE(r.warnings[0].contains(QStringLiteral("\r\n税抜金額：8.50705917302346E37 → 0")))
        << r.warnings[0].toStdString();
    EXPECT_TRUE(r.warnings[0].contains(
        QStringLiteral("工事項目 0, 行 1 の金額：-1.70141183460469E38 → 0")));
    EXPECT_TRUE(r.warnings[0].endsWith(QStringLiteral("再計算してください。")));
}

TEST(DosImport, AMissingParentBecomesTheLevelOfTheReferringLineAndStrayBytesAreReported)
{
    // Level 4 names parent 17, which does not exist, and is referred to from level 2;
    // level 5 names parent 18 and nothing refers to it.
    const ReadResult r
        = import(file({level(0, 0), level(2, 0), line(0, 4), level(4, 17), level(5, 18)})
                 + QByteArray(10, '\1'));
    // Bytes left over after the last whole record do not make the file a damaged one; it is read
    // and the rest is reported.
    ASSERT_EQ(r.status, ReadResult::Read);
    EXPECT_EQ(r.data.levels[2].value(u"fOKouNo").toInt(), 2);
    EXPECT_EQ(r.data.levels[3].value(u"fOKouNo").toInt(), 0);
    // The ten bytes are the only warning: the two replaced parents are not mentioned.
    ASSERT_EQ(r.warnings.size(), 1);
    EXPECT_TRUE(r.warnings[0].contains(QStringLiteral("最後の 10 ﾊﾞｲﾄ")));
}

TEST(DosImport, AFileWithoutTheTopLevelGetsIt)
{
    const ReadResult r = import(file({level(1, 0), line(0, 1001), level(2, 1)}));
    ASSERT_EQ(r.status, ReadResult::Read);
    // Two levels from the file and the added level 0, which is put in front; the line stays with
    // level 1.
    ASSERT_EQ(r.data.levels.size(), 3);
    EXPECT_EQ(r.data.levels[0].value(u"fKouNo").toInt(), 0);
    EXPECT_EQ(r.data.levels[0].value(u"fFLG").toInt(), 0);
    EXPECT_EQ(r.data.lines[0].value(u"fKouNo").toInt(), 1);
}

TEST(DosImport, WhatItTakesSavesAndReadsBackInTheCurrentFormat)
{
    Record h1;
    h1.bytes(114, "\xFF").bytes(226, "\xFF"); // numbers their one-byte columns cannot hold
    // The lines are one that refers to level 3, one with price texts and a tax line, and level 3
    // names a parent that does not exist. The current format has to take what the import makes of
    // all these.
    const ReadResult r = import(
        file({level(0, 0), line(0, 3, 2, 10, 20), line(7, 2001), level(3, 44, 253), line(4, 91002)},
             h1));
    ASSERT_EQ(r.status, ReadResult::Read);
    // The same byte FF is signed in this field and unsigned in the title's, so the warning speaks
    // of -1 for one and 255 for the other.
    EXPECT_TRUE(r.data.cover.value(u"fHKu").isNull());
    EXPECT_EQ(r.data.cover.value(u"fPHyo").toString(), QStringLiteral("1")); // a new cover's
    ASSERT_EQ(r.warnings.size(), 1);
    EXPECT_TRUE(r.warnings[0].contains(QStringLiteral("表紙の区分：-1 → 空欄")))
        << r.warnings[0].toStdString();
    EXPECT_TRUE(r.warnings[0].contains(QStringLiteral("印刷表題：255 → 1")));
    // A round trip through the current format's writer and reader; the reading must succeed and
    // bring back as many lines and levels as went in.
    const ReadResult back = zk7test::read(zk7test::write(r.data));
    ASSERT_EQ(back.status, ReadResult::Read) << back.message.toStdString();
    EXPECT_EQ(back.data.lines.size(), 3);
    EXPECT_EQ(back.data.levels.size(), 2);
}

// ---- Into the work tables

class DosImportTables : public DataModuleFixture {
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        // Made only after the base class has set up its folders.
        dbm = dataModuleOnInstallation();
        files = testsupport::freshDir(QStringLiteral("files")) + QLatin1Char('/');
    }
    void TearDown() override
    {
        // The reverse of SetUp: the data module is destroyed while what the base class prepared
        // still stands.
        dbm.reset();
        DataModuleFixture::TearDown();
    }
    // Returns the path to hand to the import. The file is flushed and closed when f goes out of
    // scope, before the caller can read it.
    QString put(const QString &name, const QByteArray &bytes) const
    {
        QFile f(files + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // Counts the rows of the imported estimate alone: the comparison adds 1 for a row under kKey
    // and 0 for any other.
    int rowsOf(const QString &table) const
    {
        Table t(folders.work, table);
        t.Open();
        int n = 0;
        for (t.First(); !t.Eof(); t.Next())
            n += t.FieldByName(QStringLiteral("fMisNo")).AsString() == kKey;
        return n;
    }

    std::unique_ptr<TFrmDbm> dbm;
    // Ends with a slash, so put can append a name directly.
    QString files;
};

TEST_F(DosImportTables, ImportsIntoTheWorkTablesWithTheSettingsRounding)
{
    // The call below is given no rounding rules, so they come from the settings; 2 truncates, as
    // in DosLevelTotals.
    KinHa = 2;
    const QString path = put(
        QStringLiteral("旧.zv4"),
        file({level(0, 0), line(0, 7, 2, 0, 10001), level(7, 0), line(0, 1001, 1, 100, 100)}));
    EXPECT_EQ(ImportDosEstimateFile(*FrmDbm, path, kKey), 0);
    // Back to half up, so that truncation does not stay on for what runs after the import.
    KinHa = 1;
    EXPECT_EQ(rowsOf(QStringLiteral("Z9KENMEI.DB")), 1);
    EXPECT_EQ(rowsOf(QStringLiteral("Z9MEISAI.DB")), 2);
    Table levels(folders.work, QStringLiteral("Z9KBN.DB"));
    levels.Open();
    ASSERT_TRUE(levels.FindKey({kKey, 7}));
    // 10001 / 2 = 5000.5, truncated; rounding half up would give 5001.
    EXPECT_EQ(levels.FieldByName(QStringLiteral("fTKin")).AsFloat(), 5000);
    Table cover(folders.work, QStringLiteral("Z9KENMEI.DB"));
    cover.Open();
    ASSERT_TRUE(cover.FindKey({kKey}));
    // The cover remembers the path of the file it was imported from.
    EXPECT_EQ(cover.FieldByName(QStringLiteral("fPass")).AsString(), path);
}

TEST_F(DosImportTables, ARefusedFileLeavesTheTablesAsTheyWere)
{
    // The duplicate level comes after lines that already went into the tables.
    const QString path
        = put(QStringLiteral("壊.zv4"),
              file({level(0, 0), line(0, 1001), level(2, 0), line(0, 1002), level(2, 0)}));
    // FAIL is reached only when the import returns without throwing, and it ends the test there.
    try {
        ImportDosEstimateFile(*FrmDbm, path, kKey);
        FAIL() << "not refused";
    } catch (const EstimateFileRefused &refused) {
        EXPECT_EQ(refused.reason(), EstimateFileRefused::Damaged);
        EXPECT_TRUE(refused.message().contains(QStringLiteral("工事項目 2 が重複しています")));
    }
    // Nothing was stored under this key before the import, so 0 rows in each table is the state it
    // started from.
    for (const char *table : {"Z9KENMEI.DB", "Z9MEISAI.DB", "Z9KBN.DB"})
        EXPECT_EQ(rowsOf(QString::fromLatin1(table)), 0) << table;

    // A file of no bytes is refused for another reason than a damaged one, just as DosDamage keeps
    // Empty apart from Refused.
    const QString empty = put(QStringLiteral("空.zv4"), {});
    try {
        ImportDosEstimateFile(*FrmDbm, empty, kKey);
        FAIL() << "not refused";
    } catch (const EstimateFileRefused &refused) {
        EXPECT_EQ(refused.reason(), EstimateFileRefused::NotAnEstimateFile);
    }
}

} // namespace
