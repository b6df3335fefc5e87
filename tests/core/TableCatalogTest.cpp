/*
 * Checks the table catalog that other code addresses by table name and field position. Two
 * parameterized suites compare chosen tables with lists of expected counts, positions and keys;
 * further tests cover runs of adjacent fields, widths, table groups and the rows of a new
 * installation. The last tests walk the whole tableCatalog() and apply rules that hold for every
 * table. Lookups go through findCatalogTable or catalogDef, then fieldIndex turns a field name
 * into the position used on the field list. The tests share only constant data, so they can run in
 * any order.
 */
#include "core/TableCatalog.h"
#include "platform/text/Cp932.h"
#include "support/CaseNames.h"

#include <QDateTime>
#include <QSet>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// ---- Work and clipboard tables: field count and the fields that code reaches by position ----

struct LayoutCase {
    // File name passed to findCatalogTable; its letter case may differ from the catalog's.
    const char *table;
    // The exact total, so that a field added or dropped after the last listed position is noticed
    // too.
    int fieldCount;
    // Zero-based position and expected name. This is a sample, and each position must be below
    // fieldCount because the test indexes with it.
    std::vector<std::pair<int, const char *>> fieldsAt;
};

// GoogleTest finds this through argument-dependent lookup and uses it in failure messages, so it
// has to stay in the namespace of LayoutCase. Without it the struct would be printed as raw bytes.
void PrintTo(const LayoutCase &c, std::ostream *os)
{
    *os << c.table;
}

// Listing both ends of a run pins its length: fPPat1 at 28 and fPPat10 at 37 leave room for
// exactly ten fields, and fKin at 57 to fTa4Gen at 74 for eighteen. A field inserted at position
// 30 would push all later names up by one and fail the test.
const std::vector<std::pair<int, const char *>> coverPositions {
    {0, "fMisNo"},    {11, "fTeiCD"},  {22, "fPHyo"},    {25, "fZSyori"}, {27, "fZHasu"},
    {28, "fPPat1"},   {37, "fPPat10"}, {38, "fJyo2"},    {42, "fJyo6"},   {51, "fRoumu1"},
    {55, "fRoumu5"},  {56, "fSeiMei"}, {57, "fKin"},     {58, "fGenka"},  {65, "fTa0Kin"},
    {66, "fTa0Gen"},  {74, "fTa4Gen"}, {75, "fZei"},     {83, "fPass"},   {85, "fPPatS1"},
    {94, "fPPatS10"}, {95, "fTAdd1"},  {103, "fCrDate"}, {111, "fYusen"}, {115, "fTaniPer"}};

// The eighteen amounts run from fKin at 19 to fEGen4 at 36 (36 - 19 + 1 = 18).
const std::vector<std::pair<int, const char *>> linePositions {
    {0, "fMisNo"},   {2, "fGyoNo"},   {3, "fHinCD"},   {6, "fSHin"},    {13, "fMTan"},
    {15, "fMGen"},   {19, "fKin"},    {20, "fGen"},    {21, "fZai"},    {27, "fEKei"},
    {28, "fEGen"},   {29, "fEKei1"},  {32, "fEGen2"},  {35, "fEKei4"},  {36, "fEGen4"},
    {37, "fBikou"},  {46, "fImage"},  {51, "fDate"},   {52, "fMKake3"}, {54, "fMKake5"},
    {55, "fTiiki"},  {58, "fKaMei0"}, {59, "fKaMei1"}, {63, "fKaMei5"}, {64, "fExpCD1"},
    {66, "fTeiTan"}, {70, "fHinSu"}};

// The eighteen amounts run from fTKin at 4 to fTEGen4 at 21.
const std::vector<std::pair<int, const char *>> levelPositions {
    {0, "fMisNo"},  {3, "fOKouNo"},  {4, "fTKin"},    {5, "fTGen"},    {12, "fTEKei"},
    {13, "fTEGen"}, {14, "fTEKei1"}, {21, "fTEGen4"}, {22, "fTKake1"}, {24, "fTZei"},
    {26, "fPrtCD"}, {29, "fLayout"}, {35, "fPrtFlg"}};

// Holds no state; it only carries the LayoutCase parameter to the test.
class WorkTableLayout : public ::testing::TestWithParam<LayoutCase> { };

TEST_P(WorkTableLayout, HasTheDeclaredFieldsInOrder)
{
    const LayoutCase c = GetParam();
    const CatalogTable *t = findCatalogTable(c.table);
    // Stops here for an unknown table, since everything below dereferences the pointer.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->alias, ZMROINI7);
    // An assertion rather than an expectation: with a shorter list the loop below would index past
    // its end.
    ASSERT_EQ(t->def.fields.size(), c.fieldCount);
    for (const auto &[pos, name] : c.fieldsAt)
        EXPECT_EQ(t->def.fields[pos].name, QString::fromLatin1(name)) << "position " << pos;
}

// Each clipboard table is run against the same position list and count as its work table, so a
// change to one of the two layouts alone fails.
INSTANTIATE_TEST_SUITE_P(
    Tables, WorkTableLayout,
    ::testing::Values(LayoutCase {"Z9KENMEI.DB", 116, coverPositions},
                      LayoutCase {"Z9WKEN.DB", 116, coverPositions},
                      LayoutCase {"Z9MEISAI.DB", 71, linePositions},
                      LayoutCase {"Z9WMEI.DB", 71, linePositions},
                      LayoutCase {"Z9KBN.DB", 36, levelPositions},
                      LayoutCase {"Z9WKBN.DB", 36, levelPositions},
                      LayoutCase {"Z9MEMO.DB", 3, {{0, "fMisNo"}, {1, "fPage"}, {2, "fMemo"}}},
                      LayoutCase {"z7grid.db", 9, {{3, "fFldName"}, {5, "fRead"}, {8, "fTAlign"}}}),
    [](const auto &info) {
        // GoogleTest accepts only letters, digits and underscores in a case name and wants it
        // unique within the suite, so a file name with its dot cannot be used as it stands.
        const auto &p = info.param;
        return testsupport::caseName(p.table);
    });

// The engine adds the line's eighteen amount fields, by position, to the level's and the
// cover's runs: each run must be complete, in category order, and numeric (the line amount
// itself is 15 bytes of decimal text).
TEST(WorkTables, AmountRunsAreTheEighteenCategoriesInOrder)
{
    // With eighteen fields each, the runs end at 19 + 17 = 36, 4 + 17 = 21 and 57 + 17 = 74, the
    // same ends that the position lists above name.
    const struct {
        const char *table;
        int first;
        const char *names;
    } runs[] = {
        {"Z9MEISAI.DB", 19,
         "fKin fGen fZai fZGen fRoumu fRGen fKeihi fKGen fEKei fEGen fEKei1 fEGen1 fEKei2 fEGen2 "
         "fEKei3 fEGen3 fEKei4 fEGen4"},
        {"Z9KBN.DB", 4,
         "fTKin fTGen fTZai fTZGen fTRou fTRGen fTKei fTKGen fTEKei fTEGen fTEKei1 fTEGen1 "
         "fTEKei2 fTEGen2 fTEKei3 fTEGen3 fTEKei4 fTEGen4"},
        {"Z9KENMEI.DB", 57,
         "fKin fGenka fZai fZGen fRKin fRGen fKKin fKGen fTa0Kin fTa0Gen fTa1Kin fTa1Gen fTa2Kin "
         "fTa2Gen fTa3Kin fTa3Gen fTa4Kin fTa4Gen"}};
    for (const auto &r : runs) {
        const TableDef &def = catalogDef(r.table);
        // The split is on single blanks. Where a list continues in a second literal, the first
        // must end in a blank, or two names would fuse into one.
        const QStringList names = QString::fromLatin1(r.names).split(u' ');
        // Guards the list written above, not the catalog: names is indexed up to 17 below.
        ASSERT_EQ(names.size(), 18);
        for (int k = 0; k < 18; ++k) {
            // The position is not range-checked here. The highest ones, 36, 21 and 74, lie within
            // the field counts 71, 36 and 116 that the layout test expects.
            const FieldDef &f = def.fields[r.first + k];
            EXPECT_EQ(f.name, names[k]) << r.table << " position " << r.first + k;
            // Text is accepted in one place only: the first field of the run starting at 19, which
            // is fKin of Z9MEISAI.DB, with a width of 15. A text field anywhere else in the three
            // runs fails, as does any type other than Float or Currency.
            if (f.type == FieldType::String)
                EXPECT_TRUE(r.first == 19 && k == 0 && f.size == 15) << qPrintable(f.name);
            else
                EXPECT_TRUE(f.type == FieldType::Float || f.type == FieldType::Currency)
                    << qPrintable(f.name);
        }
    }
}

// Changing one of these widths in the catalog means changing the code that cuts values to it as
// well.
TEST(WorkTables, WidthsThatTheEngineCutsTo)
{
    // Sizes of text fields count bytes in code page 932, as valueFits measures them further down,
    // so a width of 20 holds ten double-byte characters.
    const struct {
        const char *table;
        const char *field;
        int size;
    } cases[] = {{"Z9KENMEI.DB", "fTMei", 20},  {"Z9MEISAI.DB", "fTiiki", 20},
                 {"Z9MEISAI.DB", "fMSu", 11},   {"Z9MEISAI.DB", "fGSu", 11},
                 {"Z9MEISAI.DB", "fMTan", 13},  {"Z9MEISAI.DB", "fMGen", 13},
                 {"Z9KENMEI.DB", "fPass", 255}, {"Z7Grid.DB", "fFldName", 8}};
    for (const auto &c : cases) {
        const TableDef &def = catalogDef(c.table);
        const int i = fieldIndex(def, c.field);
        // A missing field gives a negative index, which must not reach the field list below.
        ASSERT_GE(i, 0) << c.field;
        EXPECT_EQ(def.fields[i].type, FieldType::String) << c.field;
        EXPECT_EQ(def.fields[i].size, c.size) << c.field;
    }
}

// Compares the definitions entry by entry at equal positions, so two tables with the same fields
// in a different order do not pass.
TEST(WorkTables, ClipboardTablesShareTheirWorkTablesDefinitions)
{
    const std::pair<const char *, const char *> pairs[]
        = {{"Z9KENMEI.DB", "Z9WKEN.DB"}, {"Z9MEISAI.DB", "Z9WMEI.DB"}, {"Z9KBN.DB", "Z9WKBN.DB"}};
    for (const auto &[work, clip] : pairs) {
        const TableDef &a = catalogDef(work);
        const TableDef &b = catalogDef(clip);
        // Both lists are indexed with one counter, so equal length has to be certain first.
        ASSERT_EQ(a.fields.size(), b.fields.size());
        for (qsizetype i = 0; i < a.fields.size(); ++i) {
            EXPECT_EQ(a.fields[i].name, b.fields[i].name);
            EXPECT_EQ(a.fields[i].type, b.fields[i].type);
            EXPECT_EQ(a.fields[i].size, b.fields[i].size);
        }
        // As with the fields, equal counts are required before the shared counter is used; the
        // order of the indexes matters too.
        ASSERT_EQ(a.indexes.size(), b.indexes.size());
        for (qsizetype i = 0; i < a.indexes.size(); ++i) {
            EXPECT_EQ(a.indexes[i].name, b.indexes[i].name);
            EXPECT_EQ(a.indexes[i].fields, b.indexes[i].fields);
            EXPECT_EQ(a.indexes[i].caseInsensitive, b.indexes[i].caseInsensitive);
        }
    }
}

TEST(WorkTables, GroupsAreTheFiveEstimateTablesAndTheThreeClipboardTables)
{
    // Names are put in capitals because the catalog may spell them in mixed case; the comparison
    // then depends on names and order alone.
    QStringList work, clip;
    for (const CatalogTable *t : workTables())
        work << t->def.fileName.toUpper();
    for (const CatalogTable *t : clipboardTables())
        clip << t->def.fileName.toUpper();
    // List equality also checks order and repetition: the groups must return their tables in
    // exactly this sequence.
    EXPECT_EQ(work,
              QStringList({"Z9KENMEI.DB", "Z9KBN.DB", "Z9MEISAI.DB", "Z9MEMO.DB", "Z7GRID.DB"}));
    EXPECT_EQ(clip, QStringList({"Z9WKEN.DB", "Z9WMEI.DB", "Z9WKBN.DB"}));
}

TEST(WorkTables, CaseInsensitiveIndexesAreExactlyMeiIX5AndKbnIX3)
{
    // Collected in the order of workTables() and, within a table, of its indexes. Reordering
    // either one changes the result even if the same indexes are flagged.
    QStringList ci;
    for (const CatalogTable *t : workTables()) {
        for (const IndexDef &ix : t->def.indexes) {
            if (ix.caseInsensitive)
                ci << ix.name;
        }
    }
    EXPECT_EQ(ci, QStringList({"KbnIX3", "MeiIX5"}));
}

// ---- Work folder, code masters and item master ---------------------------------------------

struct MasterCase {
    // File name for the lookup, and also the source of the case name.
    const char *table;
    // A view that does not own its characters, so the text behind it must outlive the case.
    QLatin1StringView alias;
    // Only the total is checked here; the positions that matter for these tables are covered by
    // the field run test.
    int fieldCount;
    const char *primaryKey; // fields joined by ';', empty for a table without key
    const char *secondary; // "name:fields" joined by ' ', a trailing '*' for case-insensitive
};

// Gives failure messages the table name instead of the bytes of the struct.
void PrintTo(const MasterCase &c, std::ostream *os)
{
    *os << c.table;
}

// Stateless carrier of the MasterCase parameter.
class MasterLayout : public ::testing::TestWithParam<MasterCase> { };

// Rebuilds the key notation of MasterCase from the catalog's indexes and compares it as text, so
// one comparison covers names, fields, order and the case-insensitive flag.
TEST_P(MasterLayout, LivesUnderItsAliasWithItsKeys)
{
    const MasterCase c = GetParam();
    const CatalogTable *t = findCatalogTable(c.table);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->alias, c.alias);
    EXPECT_EQ(t->def.fields.size(), c.fieldCount);
    // Stays empty when the table has no primary index, which is what the empty string for Z9drv.DB
    // expects.
    QString primaryKey;
    QStringList secondary;
    // For Z8TIS.DB the primary index yields "fTeiCD" and the other one "ix2:fCD2;fTeiCD". For
    // Z9HINMEI.DB the index on fHinban is case-insensitive and becomes "ix2:fHinban*".
    for (const IndexDef &ix : t->def.indexes) {
        if (ix.primary)
            primaryKey = ix.fields.join(u';');
        else
            secondary << ix.name + u':' + ix.fields.join(u';')
                    + (ix.caseInsensitive ? QStringLiteral("*") : QString());
    }
    EXPECT_EQ(primaryKey, QString::fromLatin1(c.primaryKey));
    // The whole list is compared, so an index that the case does not mention fails as well.
    EXPECT_EQ(secondary.join(u' '), QString::fromLatin1(c.secondary));
}

// Twenty tables: three under ZMROINI7, fourteen under ZMROTBL7 and three under ZMROHIN7. The
// totals in EveryTableIsCatalogued are built on these numbers.
INSTANTIATE_TEST_SUITE_P(
    Tables, MasterLayout,
    ::testing::Values(MasterCase {"Z9drv.DB", ZMROINI7, 110, "", ""},
                      MasterCase {"Z9hink.DB", ZMROINI7, 3, "fCD", ""},
                      MasterCase {"TaniTbl.db", ZMROINI7, 2, "fCD", ""},
                      MasterCase {"Z8TIS.DB", ZMROTBL7, 12, "fTeiCD", "ix2:fCD2;fTeiCD"},
                      MasterCase {"Z8GRP.DB", ZMROTBL7, 2, "fCD", ""},
                      MasterCase {"Z6TNT.DB", ZMROTBL7, 2, "fTanCD", ""},
                      MasterCase {"Z6BCO.DB", ZMROTBL7, 2, "fBikCD", ""},
                      MasterCase {"Z8MBC.DB", ZMROTBL7, 2, "fBikCD", ""},
                      MasterCase {"Z6TANI.DB", ZMROTBL7, 2, "fCode", ""},
                      MasterCase {"Z6KOM.DB", ZMROTBL7, 2, "fCD", ""},
                      MasterCase {"Z9FUK.DB", ZMROTBL7, 6, "fCD", ""},
                      MasterCase {"Z9KIS.DB", ZMROTBL7, 16, "fCD1;fCD2", ""},
                      MasterCase {"Z7HINCD.DB", ZMROTBL7, 11, "fCD", ""},
                      MasterCase {"Z6JYOMEI.DB", ZMROTBL7, 8, "fCD", ""},
                      MasterCase {"Z8PRH.DB", ZMROTBL7, 24, "fCD", ""},
                      MasterCase {"Z6HAT.DB", ZMROTBL7, 2, "fCD", ""},
                      MasterCase {"Z8SYA.DB", ZMROTBL7, 11, "fCD", ""},
                      MasterCase {"Z9HINMEI.DB", ZMROHIN7, 30, "fCD", "ix2:fHinban*"},
                      MasterCase {"Z9HIMST.DB", ZMROHIN7, 3, "fCD", ""},
                      MasterCase {"Z9HINSET.DB", ZMROHIN7, 7, "fCD;fGyo", "fHinCD:fHinCD"}),
    [](const auto &info) {
        // The dot of the file name is not allowed in a case name, as in the suite above.
        const auto &p = info.param;
        return testsupport::caseName(p.table);
    });

// Fails when a table enters the catalog without being counted here, a reminder to add a case to
// one of the two suites above.
TEST(Catalog, EveryTableIsCatalogued)
{
    // Eight cases of WorkTableLayout plus twenty of MasterLayout. By alias the same 28 split into
    // 11, 14 and 3.
    EXPECT_EQ(tableCatalog().size(), 8 + 20);
    EXPECT_EQ(tablesOfAlias(ZMROINI7).size(), 8 + 3);
    EXPECT_EQ(tablesOfAlias(ZMROTBL7).size(), 14);
    // The lower-case spelling is deliberate: finding the tables of an alias must not depend on
    // letter case.
    EXPECT_EQ(tablesOfAlias(u"zmrohin7").size(), 3);
}

// Groups of fields that code walks or copies by position must stay consecutive and in order.
struct RunCase {
    // Letter case is free here too: one of the cases below writes "Z8PRH.db".
    const char *table;
    int firstPos; // -1: wherever the run begins
    // Field names in the required order, separated by single blanks.
    const char *names;
};

TEST(Catalog, FieldRunsReachedByPositionAreConsecutive)
{
    // The numbers in the names need not be consecutive, only the positions: fMCol8 is followed
    // directly by fMCol11, so code that walks the run must count positions and not digits.
    const RunCase runs[] = {
        {"Z9drv.DB", -1, "fRou1 fRou2 fRou3 fRou4 fRou5"},
        {"Z9drv.DB", -1, "fPPat1 fPPat2 fPPat3 fPPat4 fPPat5 fPPat6 fPPat7 fPPat8 fPPat9 fPPat10"},
        {"Z9drv.DB", -1,
         "fBunS1 fBunE1 fBunS2 fBunE2 fBunS3 fBunE3 fBunS4 fBunE4 fBunS5 fBunE5 fBunS6 fBunE6 "
         "fBunS7 fBunE7 fBunS8 fBunE8 fBunS9 fBunE9 fBunS10 fBunE10"},
        {"Z9drv.DB", -1, "fMCol1 fMCol2 fMCol3 fMCol4 fMCol5 fMCol6 fMCol7 fMCol8 fMCol11"},
        {"Z9drv.DB", -1,
         "fMBCol1 fMBCol2 fMBCol3 fMBCol4 fMBCol5 fMBCol6 fMBCol7 fMBCol8 fMBCol11"},
        {"Z9drv.DB", -1,
         "fMBold1 fMBold2 fMBold3 fMBold4 fMBold5 fMBold6 fMBold7 fMBold8 fMBold11"},
        // New estimates take the labour prices and report slots by position.
        {"Z9KENMEI.DB", -1, "fRoumu1 fRoumu2 fRoumu3 fRoumu4 fRoumu5"},
        {"Z9KENMEI.DB", 28,
         "fPPat1 fPPat2 fPPat3 fPPat4 fPPat5 fPPat6 fPPat7 fPPat8 fPPat9 fPPat10"},
        {"Z9KIS.DB", 4, "fHSyuS fHSyuE fHinS1 fHinE1 fHinS2 fHinE2"},
        {"Z8TIS.DB", 0, "fTeiCD fTei1 fTei2 fAdd1 fAdd2 fTel1 fTel2 fYubin fTRitsu fHasu"},
        {"Z8PRH.db", 0,
         "fCD fMei fHinM fSuM fTaniM fTanM fKinM fBiM fHBanM fGyoM fHyoM fMoji1 fMoji2 fImgM"}};
    for (const RunCase &r : runs) {
        const TableDef &def = catalogDef(r.table);
        const QStringList names = QString::fromLatin1(r.names).split(u' ');
        // The first name anchors the run, and every later name must sit at first + k. For the
        // fPPat run of Z9KENMEI.DB the anchor is 28, so fPPat10 with k = 9 must be at 37.
        const int first = fieldIndex(def, names.first());
        // Has to stop here: if the lookup gave -1, the check for k = 0 below would compare -1 with
        // -1 and pass.
        ASSERT_GE(first, 0) << r.table << " " << qPrintable(names.first());
        // For runs with a fixed start, being consecutive is not enough; moving the whole block
        // would break code that uses absolute positions.
        if (r.firstPos >= 0) {
            EXPECT_EQ(first, r.firstPos) << r.table << " " << qPrintable(names.first());
        }
        for (qsizetype k = 0; k < names.size(); ++k)
            EXPECT_EQ(fieldIndex(def, names[k]), first + k)
                << r.table << " " << qPrintable(names[k]);
    }
}

// Item codes run to 90999, beyond 16 bits.
TEST(Catalog, FieldsHoldingItemCodesAre32Bit)
{
    // A Short ends at 32767, so a code such as 90999 would not fit. The list covers the codes
    // themselves as well as fields in other tables that refer to them.
    const std::pair<const char *, const char *> cases[]
        = {{"Z9drv.DB", "fBunS1"},    {"Z9drv.DB", "fBunE14"},    {"Z9drv.DB", "fHaHinCD"},
           {"Z9drv.DB", "fAHinCD"},   {"Z9KIS.DB", "fCD2"},       {"Z9KIS.DB", "fHinS1"},
           {"Z9KIS.DB", "fHinE2"},    {"Z9HINMEI.DB", "fCD"},     {"Z9HINSET.DB", "fCD"},
           {"Z9HINSET.DB", "fHinCD"}, {"Z9HINSET.DB", "foHinCD"}, {"Z9MEISAI.DB", "fSHin"}};
    for (const auto &[table, field] : cases) {
        const TableDef &def = catalogDef(table);
        const int i = fieldIndex(def, field);
        ASSERT_GE(i, 0) << table << " " << field;
        // Only Integer passes. AutoInc holds the same range in valueFits but is not accepted here.
        EXPECT_EQ(def.fields[i].type, FieldType::Integer) << table << " " << field;
    }
}

// ---- Rows of a new installation --------------------------------------------------------------

QVariant fixedValue(const CatalogTable &t, int row, const char *field)
{
    // Neither index is checked here: the row must exist and the field name must be right. Callers
    // therefore assert the number of rows before they ask for a value.
    return t.fixedRows.at(row).at(fieldIndex(t.def, field));
}

TEST(FixedRows, OnlyTheSystemsOwnRowsAreInstalled)
{
    // Gathered in catalog order, so the expected list below depends on that order.
    QStringList withRows;
    for (const CatalogTable &t : tableCatalog()) {
        if (!t.fixedRows.isEmpty())
            withRows << t.def.fileName.toUpper();
    }
    EXPECT_EQ(withRows, QStringList({"Z9DRV.DB", "Z6JYOMEI.DB", "Z8PRH.DB"}));

    const CatalogTable &headers = *findCatalogTable(u"Z8PRH.db");
    // Must hold before fixedValue reads rows 0 and 1.
    ASSERT_EQ(headers.fixedRows.size(), 2);
    EXPECT_EQ(fixedValue(headers, 0, "fCD"), 98);
    EXPECT_EQ(fixedValue(headers, 1, "fCD"), 99);

    // Condition names 1 to 3 follow the print titles; row 1 carries the captions a new
    // estimate would otherwise take.
    const CatalogTable &conditions = *findCatalogTable(u"Z6JYOMEI.DB");
    // Rows 0 to 2 are read below, so their number is settled first.
    ASSERT_EQ(conditions.fixedRows.size(), 3);
    const char *titles[] = {"見積書", "請求書", "その他"};
    // Codes start at 1 and rows at 0: row 0 has code 1 and the title 見積書, row 2 has code 3 and
    // その他.
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(fixedValue(conditions, r, "fCD"), r + 1);
        // The titles are not ASCII, so they are read as UTF-8, unlike the field names elsewhere
        // that go through fromLatin1.
        EXPECT_EQ(fixedValue(conditions, r, "fMei"), QString::fromUtf8(titles[r]));
    }
    // Taken from row 0 only, the condition with code 1, and joined in the order fMei1 to fMei6.
    QStringList captions;
    for (const char *f : {"fMei1", "fMei2", "fMei3", "fMei4", "fMei5", "fMei6"})
        captions << fixedValue(conditions, 0, f).toString();
    // The spaces inside the captions are part of the value: the fourth has two ordinary ones, the
    // fifth a single full-width one.
    EXPECT_EQ(captions,
              QString::fromUtf8("工事名|工事場所|有効期限|備  考|概　要|支払条件").split(u'|'));
}

// The settings record starts as the settings dialog stores an untouched record.
TEST(FixedRows, SettingsRecordHoldsTheDialogDefaults)
{
    const CatalogTable &settings = *findCatalogTable(u"z9drv.db");
    ASSERT_EQ(settings.fixedRows.size(), 1);
    // An empty {} stands for a null value, which is different from 0 or an empty text: fWa must be
    // 0, while fHikCD must be null.
    const std::pair<const char *, QVariant> cases[]
        = {{"fZSyori", "1"}, {"fZHasu", "1"},      {"fTaniMd", "2"},     {"fSuHa", "1"},
           {"fKinHa", "1"},  {"fGSyori", "1"},     {"fSuSyo", "3"},      {"fTanSyo", "1"},
           {"fKouRen", "2"}, {"fYusen", "1"},      {"fWa", 0},           {"fTHasu1", 0},
           {"fTHasu6", 0},   {"fHikCD", {}},       {"fZRitsu", 10},      {"fJyun", {}},
           {"fRou1", {}},    {"fPPat1", "見積書"}, {"fPPat4", "発注書"}, {"fPPat5", "請求書"},
           {"fPPat6", {}},   {"fAColor", {}}};
    for (const auto &[field, expected] : cases) {
        const QVariant v = fixedValue(settings, 0, field);
        // Nullness is compared separately because a null variant also converts to an empty string,
        // and the text comparison could not tell the two apart.
        EXPECT_EQ(v.isNull(), expected.isNull()) << field;
        if (!expected.isNull()) {
            // Compared as text, so 10 and "10" count as equal here. Whether the stored type suits
            // the field is checked by FixedRowsFitTheirTable.
            EXPECT_EQ(v.toString(), expected.toString()) << field;
        }
    }
}

// ---- Every table -------------------------------------------------------------------------

TEST(Catalog, FileNamesAreUniqueAndFoundWithoutRegardToCase)
{
    // Holds names in capitals, so two entries that differ only in letter case count as duplicates.
    QSet<QString> seen;
    for (const CatalogTable &t : tableCatalog()) {
        EXPECT_FALSE(seen.contains(t.def.fileName.toUpper())) << qPrintable(t.def.fileName);
        seen.insert(t.def.fileName.toUpper());
        // Compares addresses: the lookup has to return the entry inside the catalog and not a copy
        // of it. With duplicate names the second entry would fail here too.
        EXPECT_EQ(findCatalogTable(t.def.fileName.toLower()), &t);
        EXPECT_EQ(findCatalogTable(t.def.fileName.toUpper()), &t);
    }
    EXPECT_EQ(findCatalogTable(u"Z9NOSUCH.DB"), nullptr);
    // An empty name is handled like an unknown one and gives null.
    EXPECT_EQ(findCatalogTable(u""), nullptr);
}

// Only String fields carry a width. Memo is text as well but, like the numeric and date types,
// must have size 0.
TEST(Catalog, FieldsAreNamedOnceWithAWidthWhereTextNeedsOne)
{
    for (const CatalogTable &t : tableCatalog()) {
        // Adds the file name to every failure reported within this pass of the loop.
        SCOPED_TRACE(qPrintable(t.def.fileName));
        ASSERT_FALSE(t.def.fields.isEmpty());
        QSet<QString> names;
        for (const FieldDef &f : t.def.fields) {
            EXPECT_FALSE(f.name.isEmpty());
            // Field names must differ by more than letter case within one table.
            EXPECT_FALSE(names.contains(f.name.toUpper())) << qPrintable(f.name);
            names.insert(f.name.toUpper());
            if (f.type == FieldType::String)
                EXPECT_GT(f.size, 0) << qPrintable(f.name);
            else
                EXPECT_EQ(f.size, 0) << qPrintable(f.name);
        }
    }
}

// An index without a name is the primary one and the reverse, so code may use either sign to
// recognise it.
TEST(Catalog, IndexesNameExistingFieldsAndThePrimaryComesFirst)
{
    for (const CatalogTable &t : tableCatalog()) {
        SCOPED_TRACE(qPrintable(t.def.fileName));
        QSet<QString> names;
        for (qsizetype i = 0; i < t.def.indexes.size(); ++i) {
            const IndexDef &ix = t.def.indexes[i];
            EXPECT_EQ(ix.primary, ix.name.isEmpty());
            // Since a primary index is accepted only at position 0, a table can have at most one.
            // Its fields must also open the record: the key fCD1;fCD2 of Z9KIS.DB needs positions
            // 0 and 1.
            if (ix.primary) {
                EXPECT_EQ(i, 0);
                // The primary key is the leading fields of the table, in order.
                for (qsizetype k = 0; k < ix.fields.size(); ++k)
                    EXPECT_EQ(fieldIndex(t.def, ix.fields[k]), k) << qPrintable(ix.fields[k]);
            } else {
                // Secondary index names are unique within their table only; the set starts anew
                // for each one, so ix2 may occur in several tables.
                EXPECT_FALSE(names.contains(ix.name.toUpper())) << qPrintable(ix.name);
                names.insert(ix.name.toUpper());
            }
            EXPECT_FALSE(ix.fields.isEmpty());
            for (const QString &f : ix.fields)
                EXPECT_GE(fieldIndex(t.def, f), 0) << qPrintable(ix.name) << " " << qPrintable(f);
        }
    }
}

// Tells whether a value can be stored in a field as it is. The variant's type must match exactly
// and nothing is converted, so an int is refused for a Float field.
bool valueFits(const QVariant &v, const FieldDef &f)
{
    // Null has no type to check; it fits wherever the field is not required.
    if (v.isNull())
        return !f.required;
    switch (f.type) {
    case FieldType::String:
        // Length is counted in code page 932 bytes, not characters: 見積書 has three characters but
        // needs a width of at least 6.
        return v.typeId() == QMetaType::QString && cp932::byteLength(v.toString()) <= f.size;
    case FieldType::Memo:
        return v.typeId() == QMetaType::QString;
    case FieldType::Short:
        // 16-bit values are held in an int variant, so the range has to be tested separately:
        // 32767 fits, 32768 does not.
        return v.typeId() == QMetaType::Int && v.toInt() >= -32768 && v.toInt() <= 32767;
    case FieldType::Integer:
    case FieldType::AutoInc:
        return v.typeId() == QMetaType::Int;
    case FieldType::Float:
    case FieldType::Currency:
        return v.typeId() == QMetaType::Double;
    case FieldType::Boolean:
        return v.typeId() == QMetaType::Bool;
    case FieldType::Date:
        return v.typeId() == QMetaType::QDate;
    case FieldType::Time:
        return v.typeId() == QMetaType::QTime;
    case FieldType::DateTime:
        return v.typeId() == QMetaType::QDateTime;
    case FieldType::Blob:
    case FieldType::Graphic:
        return v.typeId() == QMetaType::QByteArray;
    }
    // Reached only for a type with no case above. The switch has no default, which lets a compiler
    // warn when an enumerator is not handled.
    return false;
}

TEST(Catalog, FixedRowsFitTheirTable)
{
    for (const CatalogTable &t : tableCatalog()) {
        SCOPED_TRACE(qPrintable(t.def.fileName));
        for (const QVariantList &row : t.fixedRows) {
            // Values and fields are matched by position, so a row of the wrong length cannot be
            // checked further.
            ASSERT_EQ(row.size(), t.def.fields.size());
            for (qsizetype i = 0; i < row.size(); ++i)
                EXPECT_TRUE(valueFits(row[i], t.def.fields[i]))
                    << qPrintable(t.def.fields[i].name) << " = " << qPrintable(row[i].toString());
        }
    }
}

} // namespace
