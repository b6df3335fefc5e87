#include "platform/text/Cp932.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

struct RoundTripCase {
    const char *utf8;
    const char *cp932Hex;
};
class Cp932RoundTrip : public ::testing::TestWithParam<RoundTripCase> { };

TEST_P(Cp932RoundTrip, EncodesAndDecodes)
{
    const auto c = GetParam();
    const QString text = QString::fromUtf8(c.utf8);
    const QByteArray bytes = QByteArray::fromHex(c.cp932Hex);
    EXPECT_EQ(cp932::fromUnicode(text).toHex(), bytes.toHex());
    EXPECT_EQ(cp932::toUnicode(bytes), text);
    EXPECT_EQ(cp932::byteLength(text), bytes.size());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Characters, Cp932RoundTrip, ::testing::Values(
    RoundTripCase{"abc", "616263"},
    RoundTripCase{"見積書", "8CA990CF8F91"},
    RoundTripCase{"①", "8740"},          // NEC special character
    RoundTripCase{"～", "8160"},          // full-width tilde, not the wave dash
    RoundTripCase{"ｻﾞﾑ", "BBDED1"},       // half-width katakana take one byte each
    RoundTripCase{"髙", "FBFC"}),
    [](const auto &info) {
        const auto &p = info.param;
        return testsupport::caseName(p.cp932Hex);
    });        // IBM extension
// clang-format on

TEST(Cp932, LeftBytesNeverSplitsACharacter)
{
    const QString s = QString::fromUtf8("aあいｱ");
    EXPECT_EQ(cp932::leftBytes(s, 0), QString());
    EXPECT_EQ(cp932::leftBytes(s, 2), QStringLiteral("a"));
    EXPECT_EQ(cp932::leftBytes(s, 3), QString::fromUtf8("aあ"));
    EXPECT_EQ(cp932::leftBytes(s, 4), QString::fromUtf8("aあ"));
    EXPECT_EQ(cp932::leftBytes(s, 6), QString::fromUtf8("aあいｱ"));
}

TEST(Cp932, BrokenBytesBecomeReplacementCharacters)
{
    EXPECT_EQ(cp932::toUnicode(QByteArray::fromHex("618C")), QString::fromUtf8("a\uFFFD"));
}

// Where a text stops being CP932: a lead byte alone at the end, a pair that is no character,
// a byte no character starts with.
TEST(Cp932, InvalidAtFindsTheFirstByteThatIsNoCharacter)
{
    const struct {
        const char *what;
        const char *hex;
        qsizetype at;
    } cases[] = {
        {"nothing", "", -1},
        {"ASCII", "616263", -1},
        {"現場ｱ", "8CBB8FEAB1", -1},
        {"a lead byte alone at the end", "618C", 1},
        {"0x80, no character", "8CBB80", 2},
        {"a trail byte no pair takes", "8CBB817F", 2},
        {"0xA0, no character", "61A0", 1},
        {"UTF-8 空白: CP932 pairs and katakana by chance", "E7A9BAE799BD", -1},
        {"UTF-8 か: a pair, then a lead byte alone", "E3818B", 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cp932::invalidAt(QByteArray::fromHex(c.hex)), c.at) << c.what;
}

TEST(Cp932, ByteLengthCountsWhatIsWritten)
{
    // é is not in CP932 and is written as the one byte '?'; ｱ is a single byte.
    const QString s = QString::fromUtf8("éｱ見");
    EXPECT_EQ(cp932::fromUnicode(s), QByteArray("?\xB1\x8C\xA9"));
    EXPECT_EQ(cp932::byteLength(s), 4);
    EXPECT_EQ(cp932::leftBytes(s, 2), QString::fromUtf8("éｱ"));
}

// The straight CP932 to UTF-8 conversion must agree with decoding and then cutting with
// leftBytes, for every cut and for bytes that are no CP932.
TEST(Cp932, ToUtf8AgreesWithToUnicodeAndLeftBytes)
{
    const char *hexes[]
        = {"",       "616263", "8CA990CF8F91",         "61BBDED18740", "618C",  "8C",
           "80A0FD", "FBFC41", "41424344454647488CA9", "0061FF",       "8C618C"};
    for (const char *hex : hexes) {
        const QByteArray bytes = QByteArray::fromHex(hex);
        const QString text = cp932::toUnicode(bytes);
        for (int max = -1; max <= bytes.size() + 1; ++max) {
            QByteArray out(bytes.size() * 3, '\0');
            out.truncate(cp932::toUtf8(bytes, out.data(), max));
            const QString expected = max < 0 ? text : cp932::leftBytes(text, max);
            EXPECT_EQ(QString::fromUtf8(out), expected) << hex << " cut at " << max;
        }
    }
}

// The straight UTF-8 to CP932 conversion must agree with decoding by Qt and then encoding,
// for every byte cut, for characters CP932 lacks and for bytes that are no UTF-8.
TEST(Cp932, FromUtf8AgreesWithFromUnicode)
{
    // ASCII, kanji, half-width kana, NEC and IBM extensions; the euro, an emoji, the yen and
    // minus signs; byte order marks, NULs, non-characters; bytes that are no UTF-8.
    const char *hexes[] = {"",
                           "616263",
                           "E8A68BE7A98D",
                           "EFBDB1EFBE9E41",
                           "E291A0E388B1E9AB99",
                           "E282AC41",
                           "F09F9880E6BCA2",
                           "C2A5E28892",
                           "EFBBBF41",
                           "41EFBBBF",
                           "00E6BCA200",
                           "EFBFBFEFBFBE",
                           "41FF42",
                           "E6BC",
                           "C0AF",
                           "EDA080",
                           "F4908080",
                           "80E6BCA2",
                           "41424344454647E6BCA2E5AD97"};
    for (const char *hex : hexes) {
        const QByteArray utf8 = QByteArray::fromHex(hex);
        const QByteArray expected = cp932::fromUnicode(QString::fromUtf8(utf8));
        for (int max = -1; max <= expected.size() + 1; ++max) {
            QByteArray out(utf8.size() * 2 + 2, '\x55');
            out.truncate(cp932::fromUtf8(utf8, out.data(), max));
            const QByteArray cut
                = max < 0 ? expected : expected.first(std::min<qsizetype>(max, expected.size()));
            EXPECT_EQ(out.toHex(), cut.toHex()) << hex << " cut at " << max;
        }
    }
}

struct FieldCase {
    const char *utf8;
    int width;
    char pad;
    const char *hex;
};
class Cp932FixedField : public ::testing::TestWithParam<FieldCase> { };

TEST_P(Cp932FixedField, CutsAtTheByteWidth)
{
    const auto c = GetParam();
    EXPECT_EQ(cp932::fixedField(QString::fromUtf8(c.utf8), c.width, c.pad).toHex(),
              QByteArray(c.hex));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Fields, Cp932FixedField, ::testing::Values(
    FieldCase{"ab", 4, '\0', "61620000"},
    FieldCase{"ab", 4, ' ', "61622020"},
    FieldCase{"あいう", 5, '\0', "82a082a282"},   // the cut splits う, as the files do
    FieldCase{"あいう", 6, '\0', "82a082a282a4"},
    FieldCase{"", 2, '\0', "0000"}),
    [](const auto &info) {
        const auto &p = info.param;
        return testsupport::caseName(p.hex);
    });
// clang-format on

TEST(Cp932, FromFieldStopsAtNulAndDropsAHalfCharacter)
{
    EXPECT_EQ(cp932::fromField(QByteArray("ab\0cd", 5)), QStringLiteral("ab"));
    EXPECT_EQ(cp932::fromField(QByteArray::fromHex("82a082a282")), QString::fromUtf8("あい"));
    EXPECT_EQ(cp932::fromField(QByteArray::fromHex("82a082a2820000")), QString::fromUtf8("あい"));
    EXPECT_EQ(cp932::fromField(QByteArray::fromHex("82a082a282a4")), QString::fromUtf8("あいう"));
}

TEST(Cp932, IndexOfNeverMatchesATrailByte)
{
    // ソ is 83 5C and 表 is 95 5C: their trail byte is the code of '\'.
    const QByteArray text = cp932::fromUnicode(QString::fromUtf8("ソ表\\_"));
    EXPECT_EQ(cp932::indexOf(text, "\\"), 4);
    EXPECT_EQ(cp932::indexOf(text, "_"), 5);
    EXPECT_EQ(cp932::indexOf(text, "\\", 5), -1);
    EXPECT_EQ(cp932::indexOf(cp932::fromUnicode(QString::fromUtf8("ソ")), "\\"), -1);
    EXPECT_EQ(cp932::indexOf(text, ""), -1);
}
