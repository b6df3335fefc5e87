/*
 * Checks the text helpers for upper case, search, replacement, half-width forms and typed keys.
 * The helpers are called with literal texts that mix ASCII, full-width and half-width characters,
 * because much of what is checked is what must stay unchanged. Search, width and key cases come
 * from tables; upper case and replacement have plain tests.
 */
#include "platform/text/SystemText.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

namespace {
QString fromUtf8(const char *s)
{
    return QString::fromUtf8(s);
}
} // namespace

TEST(SystemText, UpperChangesOnlyAToZ)
{
    // The full-width ａ and the accented é have capitals too, yet they must come back as they were.
    EXPECT_EQ(systext::upper(fromUtf8("abc xyz_Ａａあｱé")), fromUtf8("ABC XYZ_Ａａあｱé"));
}

struct SearchCase {
    const char *text;
    const char *needle;
    // Counts QString units, not bytes: 工事 in 配管工事 is at 2. A start of 1 in "Pipe pipe" skips the
    // match at 0 and finds the one at 5.
    qsizetype from;
    bool ignoreCase;
    // Is -1 when nothing is found, and also for an empty needle.
    qsizetype at;
};
class SystemTextIndexOf : public ::testing::TestWithParam<SearchCase> { };

TEST_P(SystemTextIndexOf, FindsWholeCharacters)
{
    const auto c = GetParam();
    EXPECT_EQ(systext::indexOf(fromUtf8(c.text), fromUtf8(c.needle), c.from,
                               c.ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive),
              c.at);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, SystemTextIndexOf, ::testing::Values(
    SearchCase{"配管工事", "工事", 0, false, 2},
    SearchCase{"Pipe pipe", "PIPE", 1, true, 5},
    SearchCase{"Pipe", "PIPE", 0, false, -1},
    SearchCase{"ａｂｃ", "ＡＢＣ", 0, true, -1},   // full-width letters keep their case
    SearchCase{"ソ表", "\\", 0, false, -1},         // no trail byte is a backslash
    SearchCase{"abc", "", 0, false, -1}),
    [](const auto &info) {
        const auto &p = info.param;
        return testsupport::caseName(p.text, p.needle, "From", p.from, p.ignoreCase ? "AnyCase" : "SameCase");
    });
// clang-format on

TEST(SystemText, ReplaceAllKeepsTheCaseOfTheRest)
{
    EXPECT_EQ(
        systext::replaceAll(fromUtf8("aBcabC"), fromUtf8("b"), fromUtf8("x"), Qt::CaseInsensitive),
        fromUtf8("axcaxC"));
    EXPECT_EQ(systext::replaceAll(fromUtf8("aBcabC"), fromUtf8("b"), fromUtf8("x")),
              fromUtf8("aBcaxC"));
    // Matches are taken from the left without overlap: the first two letters of aaa become b, and
    // the one left over is copied.
    EXPECT_EQ(systext::replaceAll(fromUtf8("aaa"), fromUtf8("aa"), fromUtf8("b")), fromUtf8("ba"));
    EXPECT_EQ(systext::replaceAll(fromUtf8("配管配管"), fromUtf8("管"), fromUtf8("線")),
              fromUtf8("配線配線"));
    // An empty needle leaves the text as it is, in line with indexOf, which finds none.
    EXPECT_EQ(systext::replaceAll(fromUtf8("abc"), fromUtf8(""), fromUtf8("x")), fromUtf8("abc"));
}

struct HalfCase {
    const char *in;
    // May be longer than the input: a voiced kana such as ガ has no single half-width form and
    // becomes ｶ followed by its mark ﾞ. Characters without a half-width form pass through.
    const char *out;
};
class SystemTextHalfWidth : public ::testing::TestWithParam<HalfCase> { };

TEST_P(SystemTextHalfWidth, MapsFullWidthForms)
{
    EXPECT_EQ(systext::toHalfWidth(fromUtf8(GetParam().in)).toStdString(), GetParam().out);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, SystemTextHalfWidth, ::testing::Values(
    HalfCase{"ＡＢＣｘｙｚ０１２９", "ABCxyz0129"},
    HalfCase{"（１，２３４．５）－＋！＠", "(1,234.5)-+!@"},
    HalfCase{"ｶﾞ", "ｶﾞ"},
    HalfCase{"ガギグゲゴ", "ｶﾞｷﾞｸﾞｹﾞｺﾞ"},
    HalfCase{"パピプペポ", "ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ"},
    HalfCase{"ヴァイオリン", "ｳﾞｧｲｵﾘﾝ"},
    HalfCase{"ッャュョヲー", "ｯｬｭｮｦｰ"},
    HalfCase{"「ア」、。・゛゜", "｢ｱ｣､｡･ﾞﾟ"},
    HalfCase{"全角　空白", "全角 空白"},
    HalfCase{"ヵヶヮヰヱ", "ヵヶヮヰヱ"},   // no half-width forms
    HalfCase{"ひらがな漢字", "ひらがな漢字"},
    HalfCase{"～＼￥", "~\\\\"}),
    [](const auto &info) {
        const auto &p = info.param;
        return testsupport::caseName(p.in);
    });
// clang-format on

struct KeysCase {
    const char *in;
    const char *out;
};
class SystemTextPlainKeys : public ::testing::TestWithParam<KeysCase> { };

// What the input method put for a key reads as the key; punctuation among words stays theirs.
TEST_P(SystemTextPlainKeys, ReadsTheKeysTyped)
{
    // The neighbours decide about punctuation: 。 between digits becomes a point and ー before
    // digits a minus, but ー in ケース and 、 after 型 stay. Letters and digits are narrowed either way,
    // so Ａ型、１２ gives A型、12.
    EXPECT_EQ(systext::plainKeys(fromUtf8(GetParam().in)).toStdString(), GetParam().out);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, SystemTextPlainKeys, ::testing::Values(
    KeysCase{"１２。５", "12.5"},
    KeysCase{"ー３、０００", "-3,000"},
    KeysCase{"１２｡５ｰ", "12.5-"},
    KeysCase{"２０２７　年", "2027 年"},
    KeysCase{"「Ａ」・ｂ", "[A]/b"},
    KeysCase{"かなカナ漢字", "かなカナ漢字"},
    KeysCase{"ケース", "ケース"},
    KeysCase{"ﾒｰﾄﾙ・ｾｯﾄ", "ﾒｰﾄﾙ・ｾｯﾄ"},
    KeysCase{"Ａ型、１２", "A型、12"}),
    [](const auto &info) {
        return testsupport::caseName(info.param.in);
    });
// clang-format on
