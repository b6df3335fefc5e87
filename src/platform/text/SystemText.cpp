/*
 * Implements the text operations as single passes over UTF-16 units, with no state between calls.
 * Searching rests on one comparison: indexOf tries one start position after another with
 * matchesAt, and contains and replaceAll are built on indexOf. The conversions map one character
 * at a time: toHalfWidth by arithmetic for the full-width ASCII block, then by the kana table,
 * then by a punctuation switch, while plainKeys first looks over the whole text to decide whether
 * punctuation may be converted as well.
 */
#include "SystemText.h"

#include <algorithm>

namespace systext {
namespace {

// QChar::toUpper would change full-width and accented letters too; here ａ (U+FF41) is outside the
// range and stays.
char16_t upperChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - 0x20) : c;
}

// Reads text[at + k] without a test, so the caller must make sure that at + needle.size() does not
// pass the end of the text; the loop bound in indexOf does so.
bool matchesAt(QStringView text, qsizetype at, QStringView needle, Qt::CaseSensitivity cs)
{
    for (qsizetype k = 0; k < needle.size(); ++k) {
        char16_t a = text[at + k].unicode();
        char16_t b = needle[k].unicode();
        if (cs == Qt::CaseInsensitive) {
            a = upperChar(a);
            b = upperChar(b);
        }
        if (a != b)
            return false;
    }
    return true;
}

// Half-width forms of the full-width katakana U+30A1 (ァ) to U+30F6 (ヶ): the base letter
// and, for voiced letters, the voicing mark; 0 where there is no half-width form.
struct HalfKana {
    char16_t base;
    char16_t mark;
};

constexpr char16_t kDaku = 0xFF9E; // ﾞ
constexpr char16_t kHandaku = 0xFF9F; // ﾟ

// clang-format off
constexpr HalfKana kKana[] = {
    {0xFF67, 0}, {0xFF71, 0}, {0xFF68, 0}, {0xFF72, 0}, {0xFF69, 0},        // ァアィイゥ
    {0xFF73, 0}, {0xFF6A, 0}, {0xFF74, 0}, {0xFF6B, 0}, {0xFF75, 0},        // ウェエォオ
    {0xFF76, 0}, {0xFF76, kDaku}, {0xFF77, 0}, {0xFF77, kDaku},             // カガキギ
    {0xFF78, 0}, {0xFF78, kDaku}, {0xFF79, 0}, {0xFF79, kDaku},             // クグケゲ
    {0xFF7A, 0}, {0xFF7A, kDaku}, {0xFF7B, 0}, {0xFF7B, kDaku},             // コゴサザ
    {0xFF7C, 0}, {0xFF7C, kDaku}, {0xFF7D, 0}, {0xFF7D, kDaku},             // シジスズ
    {0xFF7E, 0}, {0xFF7E, kDaku}, {0xFF7F, 0}, {0xFF7F, kDaku},             // セゼソゾ
    {0xFF80, 0}, {0xFF80, kDaku}, {0xFF81, 0}, {0xFF81, kDaku},             // タダチヂ
    {0xFF6F, 0}, {0xFF82, 0}, {0xFF82, kDaku}, {0xFF83, 0}, {0xFF83, kDaku}, // ッツヅテデ
    {0xFF84, 0}, {0xFF84, kDaku},                                           // トド
    {0xFF85, 0}, {0xFF86, 0}, {0xFF87, 0}, {0xFF88, 0}, {0xFF89, 0},        // ナニヌネノ
    {0xFF8A, 0}, {0xFF8A, kDaku}, {0xFF8A, kHandaku},                       // ハバパ
    {0xFF8B, 0}, {0xFF8B, kDaku}, {0xFF8B, kHandaku},                       // ヒビピ
    {0xFF8C, 0}, {0xFF8C, kDaku}, {0xFF8C, kHandaku},                       // フブプ
    {0xFF8D, 0}, {0xFF8D, kDaku}, {0xFF8D, kHandaku},                       // ヘベペ
    {0xFF8E, 0}, {0xFF8E, kDaku}, {0xFF8E, kHandaku},                       // ホボポ
    {0xFF8F, 0}, {0xFF90, 0}, {0xFF91, 0}, {0xFF92, 0}, {0xFF93, 0},        // マミムメモ
    {0xFF6C, 0}, {0xFF94, 0}, {0xFF6D, 0}, {0xFF95, 0}, {0xFF6E, 0}, {0xFF96, 0}, // ャヤュユョヨ
    {0xFF97, 0}, {0xFF98, 0}, {0xFF99, 0}, {0xFF9A, 0}, {0xFF9B, 0},        // ラリルレロ
    {0, 0}, {0xFF9C, 0}, {0, 0}, {0, 0}, {0xFF66, 0}, {0xFF9D, 0},          // ヮワヰヱヲン
    {0xFF73, kDaku}, {0, 0}, {0, 0},                                        // ヴヵヶ
};
// clang-format on
static_assert(std::size(kKana) == 0x30F6 - 0x30A1 + 1);

// Zero means no half-width form, which lets toHalfWidth use the result directly as its condition.
char16_t halfPunctuation(char16_t c)
{
    switch (c) {
    case 0x3000:
        return u' ';
    case 0x3002:
        return 0xFF61; // 。
    case 0x300C:
        return 0xFF62; // 「
    case 0x300D:
        return 0xFF63; // 」
    case 0x3001:
        return 0xFF64; // 、
    case 0x30FB:
        return 0xFF65; // ・
    case 0x30FC:
        return 0xFF70; // ー
    case 0x309B:
        return kDaku; // ゛
    case 0x309C:
        return kHandaku; // ゜
    case 0xFFE5:
        return u'\\'; // ￥: the code page's yen is the byte of the backslash
    default:
        return 0;
    }
}

} // namespace

QString upper(QStringView text)
{
    QString out = text.toString();
    for (QChar &c : out)
        c = QChar(upperChar(c.unicode()));
    return out;
}

qsizetype indexOf(QStringView text, QStringView needle, qsizetype from, Qt::CaseSensitivity cs)
{
    if (needle.isEmpty() || from < 0)
        return -1;
    // When the needle no longer fits behind the start, a `from` beyond the end included, the loop
    // does not run and the result is -1.
    for (qsizetype i = from; i + needle.size() <= text.size(); ++i) {
        if (matchesAt(text, i, needle, cs))
            return i;
    }
    return -1;
}

bool contains(QStringView text, QStringView needle, Qt::CaseSensitivity cs)
{
    return indexOf(text, needle, 0, cs) >= 0;
}

QString replaceAll(QStringView text, QStringView pattern, QStringView replacement,
                   Qt::CaseSensitivity cs)
{
    if (pattern.isEmpty())
        return text.toString();
    QString out;
    qsizetype done = 0;
    // The search goes over the source, not the result, so a replacement that contains the pattern
    // is not replaced again. With "aa" to "b", "aaa" gives "ba": the hit at 0 moves done to 2,
    // where only one letter is left.
    for (qsizetype at = indexOf(text, pattern, 0, cs); at >= 0;
         at = indexOf(text, pattern, done, cs)) {
        out += text.sliced(done, at - done);
        out += replacement;
        done = at + pattern.size();
    }
    out += text.sliced(done);
    return out;
}

QString toHalfWidth(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c >= 0xFF01 && c <= 0xFF5E) {
            // Ａ (U+FF21) gives 0xFF21 - 0xFF01 + 0x21 = 0x41, 'A'.
            out.append(QChar(char16_t(c - 0xFF01 + 0x21)));
        } else if (c >= 0x30A1 && c <= 0x30F6 && kKana[c - 0x30A1].base != 0) {
            // ガ (U+30AC) is entry 11, {0xFF76, kDaku}, and becomes two characters, so the result
            // can be longer than the text. Kana with a zero base, such as ヵ, fail the condition
            // and reach the last branch unchanged.
            const HalfKana &k = kKana[c - 0x30A1];
            out.append(QChar(k.base));
            if (k.mark != 0)
                out.append(QChar(k.mark));
        } else if (const char16_t p = halfPunctuation(c)) {
            out.append(QChar(p));
        } else {
            out.append(qc);
        }
    }
    return out;
}

namespace {

// The key a character of the input method stands for: full-width letters, digits and signs,
// the ideographic space, and (when punctuation) 。、ー・「」 and their half-width forms; 0 for
// any other character.
char16_t keyOf(char16_t c, bool punctuation)
{
    // Full-width signs become keys here whatever `punctuation` says: － (U+FF0D) gives '-' even
    // beside kana.
    if (c >= 0xFF01 && c <= 0xFF5E)
        return char16_t(c - 0xFF01 + 0x21);
    if (c == 0x3000)
        return u' ';
    if (!punctuation)
        return 0;
    switch (c) {
    case 0x3002:
    case 0xFF61:
        return u'.';
    case 0x3001:
    case 0xFF64:
        return u',';
    case 0x30FC:
    case 0xFF70:
    case 0x2212:
        return u'-';
    case 0x30FB:
    case 0xFF65:
        return u'/';
    case 0x300C:
    case 0xFF62:
        return u'[';
    case 0x300D:
    case 0xFF63:
        return u']';
    default:
        return 0;
    }
}

} // namespace

QString plainKeys(QStringView text)
{
    // Beside kana or kanji the punctuation belongs to the words (the ー of ケース).
    const bool keysOnly = std::all_of(text.begin(), text.end(), [](QChar ch) {
        // One character without a key, such as ケ, makes the whole text count as words: ケース１ keeps
        // its ー and still gets a plain 1, whereas １ー２ becomes 1-2.
        return ch.unicode() < 0x80 || keyOf(ch.unicode(), true) != 0;
    });
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t key = keyOf(ch.unicode(), keysOnly);
        out.append(key ? QChar(key) : ch);
    }
    return out;
}

} // namespace systext
