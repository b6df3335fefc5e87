/*
 * Pins the numbers and names that line data is built on: which range a line code falls in, the
 * class of an item code, the kind a special code sets, the tax mode captions and the amount field
 * names. The expectations are written out as literals, so renumbering an enum or reordering a
 * field table shows up as a failure here. The parameterized suites name their cases through
 * testsupport::caseName.
 */
#include "core/LineVocabulary.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <QString>

struct RangeCodeCase {
    int code;
    LineCodeRange range;
};
class LineCodeRangeTest : public ::testing::TestWithParam<RangeCodeCase> { };

TEST_P(LineCodeRangeTest, ClassifiesTheCode)
{
    EXPECT_EQ(lineCodeRange(GetParam().code), GetParam().range) << GetParam().code;
}

// Both sides of every boundary are listed. 1000 belongs to neither neighbour: level rows end at
// 999 and items start at 1001. Special codes stop at 91004, so 91005 is refused again.
INSTANTIATE_TEST_SUITE_P(Codes, LineCodeRangeTest,
                         ::testing::Values(RangeCodeCase {-1, LineCodeRange::NeverStored},
                                           RangeCodeCase {0, LineCodeRange::NeverStored},
                                           RangeCodeCase {1, LineCodeRange::LevelRow},
                                           RangeCodeCase {999, LineCodeRange::LevelRow},
                                           RangeCodeCase {1000, LineCodeRange::NeverStored},
                                           RangeCodeCase {1001, LineCodeRange::Item},
                                           RangeCodeCase {90999, LineCodeRange::Item},
                                           RangeCodeCase {91000, LineCodeRange::Special},
                                           RangeCodeCase {91004, LineCodeRange::Special},
                                           RangeCodeCase {91005, LineCodeRange::NeverStored},
                                           RangeCodeCase {99999, LineCodeRange::NeverStored}),
                         [](const auto &info) {
                             const auto &p = info.param;
                             // GoogleTest accepts only letters, digits and underscores in a case
                             // name, so a code such as -1 cannot be used as it stands.
                             return testsupport::caseName(p.code);
                         });

// The class is the code divided by 1000 with the remainder dropped: 1999 is still class 1, 2000
// starts class 2.
TEST(LineVocabulary, ItemClassIsTheThousands)
{
    EXPECT_EQ(itemClassOf(1001), 1);
    EXPECT_EQ(itemClassOf(1999), 1);
    EXPECT_EQ(itemClassOf(2000), 2);
    EXPECT_EQ(itemClassOf(90999), 90);
}

struct SpecialCase {
    int code;
    // The plain number behind the line kind, not its enumerator, so a changed enum value fails the
    // test even if the names stay the same.
    int kind;
};
class SpecialLineTest : public ::testing::TestWithParam<SpecialCase> { };

TEST_P(SpecialLineTest, SetsItsStoredKind)
{
    const auto c = GetParam();
    EXPECT_EQ(int(lineKindOf(SpecialLineCode(c.code))), c.kind) << c.code;
}

// The kinds do not follow the order of the codes (91000 gives 8, 91001 gives 5), so they cannot be
// worked out by an offset from the code.
INSTANTIATE_TEST_SUITE_P(Codes, SpecialLineTest,
                         ::testing::Values(SpecialCase {91000, 8}, SpecialCase {91001, 5},
                                           SpecialCase {91002, 4}, SpecialCase {91003, 6},
                                           SpecialCase {91004, 11}),
                         [](const auto &info) {
                             const auto &p = info.param;
                             return testsupport::caseName(p.code);
                         });

// The modes are built from the numbers 1 to 3, which ties each caption to its number. Both sides
// are decoded from UTF-8 before comparing.
TEST(LineVocabulary, TaxModeCaptions)
{
    EXPECT_EQ(QString::fromUtf8(taxModeCaption(TaxMode(1))), QString::fromUtf8("自動計算する"));
    EXPECT_EQ(QString::fromUtf8(taxModeCaption(TaxMode(2))), QString::fromUtf8("自動計算しない"));
    EXPECT_EQ(QString::fromUtf8(taxModeCaption(TaxMode(3))), QString::fromUtf8("消費税込み"));
}

// Each category's amount and cost at the same slot of the line, level and cover runs.
struct CategoryCase {
    AmountCategory category;
    // In each of the three pairs, index 0 is the amount field and index 1 the cost field.
    const char *line[2];
    const char *level[2];
    const char *cover[2];
};
class AmountFieldsTest : public ::testing::TestWithParam<CategoryCase> { };

TEST_P(AmountFieldsTest, KeepTheCategoryOrderInAllThreeTables)
{
    const auto c = GetParam();
    // The flag doubles as the array index below: false reads element 0, true element 1.
    for (bool cost : {false, true}) {
        // One slot must serve all three tables. For Material with cost set, it has to reach fZGen,
        // fTZGen and fZGen; an entry moved in just one table would pair a line's amount with
        // another category's total.
        const int slot = amountSlot(c.category, cost);
        EXPECT_STREQ(LineAmountFields[slot], c.line[cost]);
        EXPECT_STREQ(LevelAmountFields[slot], c.level[cost]);
        EXPECT_STREQ(CoverAmountFields[slot], c.cover[cost]);
    }
}

// The names follow no single pattern across the tables: the cost of Whole is fGen, fTGen and
// fGenka, and Labour's amount is fRoumu, fTRou and fRKin. Each is therefore spelled out instead of
// being derived from another.
INSTANTIATE_TEST_SUITE_P(
    Categories, AmountFieldsTest,
    ::testing::Values(
        CategoryCase {
            AmountCategory::Whole, {"fKin", "fGen"}, {"fTKin", "fTGen"}, {"fKin", "fGenka"}},
        CategoryCase {
            AmountCategory::Material, {"fZai", "fZGen"}, {"fTZai", "fTZGen"}, {"fZai", "fZGen"}},
        CategoryCase {
            AmountCategory::Labour, {"fRoumu", "fRGen"}, {"fTRou", "fTRGen"}, {"fRKin", "fRGen"}},
        CategoryCase {
            AmountCategory::Expenses, {"fKeihi", "fKGen"}, {"fTKei", "fTKGen"}, {"fKKin", "fKGen"}},
        CategoryCase {AmountCategory::Other,
                      {"fEKei", "fEGen"},
                      {"fTEKei", "fTEGen"},
                      {"fTa0Kin", "fTa0Gen"}},
        CategoryCase {AmountCategory::Other1,
                      {"fEKei1", "fEGen1"},
                      {"fTEKei1", "fTEGen1"},
                      {"fTa1Kin", "fTa1Gen"}},
        CategoryCase {AmountCategory::Other2,
                      {"fEKei2", "fEGen2"},
                      {"fTEKei2", "fTEGen2"},
                      {"fTa2Kin", "fTa2Gen"}},
        CategoryCase {AmountCategory::Other3,
                      {"fEKei3", "fEGen3"},
                      {"fTEKei3", "fTEGen3"},
                      {"fTa3Kin", "fTa3Gen"}},
        CategoryCase {AmountCategory::Other4,
                      {"fEKei4", "fEGen4"},
                      {"fTEKei4", "fTEGen4"},
                      {"fTa4Kin", "fTa4Gen"}}),
    [](const auto &info) {
        const auto &p = info.param;
        // The line's amount field differs in every row, which gives each case the unique name
        // GoogleTest requires.
        return testsupport::caseName(p.line[0]);
    });
