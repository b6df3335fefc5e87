#include "platform/text/Cp932.h"

#include <gtest/gtest.h>

struct RoundTripCase { const char *utf8; const char *cp932Hex; };
class Cp932RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(Cp932RoundTrip, EncodesAndDecodes)
{
    const auto c = GetParam();
    const QString text = QString::fromUtf8(c.utf8);
    const QByteArray bytes = QByteArray::fromHex(c.cp932Hex);
    EXPECT_EQ(cp932::fromUnicode(text).toHex(), bytes.toHex());
    EXPECT_EQ(cp932::toUnicode(bytes), text);
    EXPECT_EQ(cp932::byteLength(text), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Characters, Cp932RoundTrip, ::testing::Values(
    RoundTripCase{"abc", "616263"},
    RoundTripCase{"見積書", "8CA990CF8F91"},
    RoundTripCase{"①", "8740"},          // NEC special character
    RoundTripCase{"～", "8160"},          // full-width tilde, not the wave dash
    RoundTripCase{"ｻﾞﾑ", "BBDED1"},       // half-width katakana take one byte each
    RoundTripCase{"髙", "FBFC"}));        // IBM extension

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
