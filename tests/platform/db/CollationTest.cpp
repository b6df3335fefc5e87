/*
 * Checks the collation that orders index keys against the byte order of the same texts in CP932.
 * Listed cases pin down single rules with known results, and a random run compares many generated
 * pairs with a slow reference that really converts the texts. Both go through collate, which
 * reduces results to -1, 0 or 1, since just the sign of a comparison carries meaning.
 */
#include "platform/db/Collation.h"
#include "platform/text/Cp932.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The order the indexes promise, computed the long way: the texts' CP932 bytes (ASCII
// letters folded where case-insensitive), then their UTF-8 bytes to keep apart texts that
// CP932 writes alike.
int expectedOrder(const QString &a, const QString &b, bool ci)
{
    // Builds the bytes to compare. The byte after a lead byte is skipped because a CP932 trail
    // byte can have the value of an ASCII letter; folding it would turn one character into
    // another.
    auto key = [ci](const QString &s) {
        QByteArray bytes = cp932::fromUnicode(s);
        for (qsizetype i = 0; ci && i < bytes.size(); ++i) {
            if (cp932::isLeadByte(uchar(bytes[i])))
                ++i;
            else if (bytes[i] >= 'a' && bytes[i] <= 'z')
                bytes[i] = char(bytes[i] - 32);
        }
        return bytes;
    };
    const int c = key(a).compare(key(b));
    // Case-insensitive order has no tie-break, so "PIPE" and "pipe" stay equal. Case-sensitive
    // order goes on to UTF-8, so different texts never compare as equal.
    if (c != 0 || ci)
        return c;
    return a.toUtf8().compare(b.toUtf8());
}

int sign(int n)
{
    return (n > 0) - (n < 0);
}

int collate(const QString &a, const QString &b, bool ci)
{
    // The UTF-8 arrays need names because the raw pointers passed below must stay valid during the
    // call.
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return sign(collation::compareUtf8(
        reinterpret_cast<const uchar *>(ua.constData()), int(ua.size()),
        reinterpret_cast<const uchar *>(ub.constData()), int(ub.size()), ci));
}

struct OrderCase {
    const char *name;
    const char *a;
    const char *b;
    int caseSensitive; // -1, 0, 1
    int caseInsensitive;
};

void PrintTo(const OrderCase &c, std::ostream *os)
{
    *os << c.name;
}

class CollationOrder : public ::testing::TestWithParam<OrderCase> { };

// Swapping the arguments must flip the sign, and the QString form must agree with the UTF-8 form.
// For "pipe_" against "PIPEa" the result is 1 even when folded: '_' is 0x5F and 'A' 0x41, while
// folding to lower case would put 'a' (0x61) after it.
TEST_P(CollationOrder, FollowsCp932Bytes)
{
    const OrderCase &c = GetParam();
    const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
    EXPECT_EQ(collate(a, b, false), c.caseSensitive);
    EXPECT_EQ(collate(b, a, false), -c.caseSensitive);
    EXPECT_EQ(collate(a, b, true), c.caseInsensitive);
    EXPECT_EQ(collate(b, a, true), -c.caseInsensitive);
    EXPECT_EQ(sign(collation::compare(a, b, false)), c.caseSensitive);
    EXPECT_EQ(sign(collation::compare(a, b, true)), c.caseInsensitive);
}

// UTF-8 and CP932 disagree on ー/あ (a difference inside a shared UTF-8 lead byte) and
// on ①/あ; keys of one estimate share their head.
INSTANTIATE_TEST_SUITE_P(
    Cases, CollationOrder,
    ::testing::Values(OrderCase {"Identical", "FrmMis", "FrmMis", 0, 0},
                      OrderCase {"Empty", "", "", 0, 0}, OrderCase {"EmptyFirst", "", "a", -1, -1},
                      OrderCase {"Prefix", "FrmMis", "FrmMis_2", -1, -1},
                      OrderCase {"CaseOnly", "PIPE", "pipe", -1, 0},
                      OrderCase {"CaseThenLetter", "pipeA", "PIPEb", 1, -1},
                      OrderCase {"UnderscoreAfterFoldedLetters", "pipe_", "PIPEa", 1, 1},
                      OrderCase {"NotLettersAreNotFolded", "x@", "x`", -1, -1},
                      OrderCase {"AsciiBeforeKana", "FrmMisz", "FrmMisｱ", -1, -1},
                      OrderCase {"InsideASharedLeadByte", "FrmMisー", "FrmMisあ", -1, -1},
                      OrderCase {"AcrossLeadBytes", "あ", "①", -1, -1},
                      OrderCase {"HalfWidthAfterFullWidthKana", "ア", "ｱ", -1, -1},
                      OrderCase {"KanjiAfterKana", "漢字", "カナ", 1, 1},
                      OrderCase {"PrefixEndingInAMultiByteCharacter", "配管", "配管工事", -1, -1},
                      OrderCase {"FullWidthLettersAreNotFolded", "ａ", "Ａ", 1, 1}),
    [](const auto &info) { return info.param.name; });

// Texts with a common head and tails drawn from every kind of character, against the order
// computed the long way.
TEST(CollationOrderRandom, AgreesWithTheCp932BytesOfTheTexts)
{
    const QString alphabet = QStringLiteral("aAbBzZ09_@`[{ ｱｲﾞｰあいアイー漢字配管①㈱ａＡ");
    // A fixed seed gives the same pairs on every run, so a failure can be repeated.
    std::mt19937 random(5);
    auto text = [&](int maxLength) {
        QString s;
        for (int n = int(random() % (maxLength + 1)); n > 0; --n)
            s += alphabet[qsizetype(random() % alphabet.size())];
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        // The common head of 0 to 4 characters moves the first difference away from the start;
        // tails of 0 to 3 characters also produce equal texts and prefixes.
        const QString head = text(4);
        const QString a = head + text(3), b = head + text(3);
        for (bool ci : {false, true})
            ASSERT_EQ(collate(a, b, ci), sign(expectedOrder(a, b, ci)))
                << a.toStdString() << " / " << b.toStdString() << (ci ? " ci" : "");
    }
}

} // namespace
