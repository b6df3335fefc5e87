#include "Collation.h"

#include "platform/text/Cp932.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace collation {
namespace {

// The CP932 code of a character as a number that sorts like its bytes: a single byte b as
// b << 8, a double byte as lead << 8 | trail. Lead bytes never stand alone, so comparing
// these numbers compares the byte strings character by character.
quint32 codeOf(char32_t ch)
{
    if (ch < 0x80)
        return ch << 8;
    if (ch > 0xFFFF)
        return quint32('?') << 8;
    // Filled as characters turn up, by whichever thread compares (a backup reads behind the
    // window): one conversion per character and process.
    static std::vector<std::atomic<quint16>> codes(0x10000);
    quint16 code = codes[ch].load(std::memory_order_relaxed);
    if (code == 0) {
        const QChar c {char16_t(ch)};
        const QByteArray bytes = cp932::fromUnicode(QStringView(&c, 1));
        code = bytes.size() >= 2 ? quint16(uchar(bytes[0]) << 8 | uchar(bytes[1]))
                                 : quint16(uchar(bytes.isEmpty() ? '?' : bytes[0]) << 8);
        codes[ch].store(code, std::memory_order_relaxed);
    }
    return code;
}

quint32 fold(quint32 code, bool caseInsensitive)
{
    if (caseInsensitive && code >= (quint32('a') << 8) && code <= (quint32('z') << 8))
        return code - (32u << 8);
    return code;
}

char32_t nextUtf8(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t ch = c & (0x3F >> extra);
    while (extra-- > 0 && p < end && (*p & 0xC0) == 0x80)
        ch = ch << 6 | (*p++ & 0x3F);
    return ch;
}

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Two ASCII bytes that are one letter in either case.
bool sameLetter(unsigned char a, unsigned char b)
{
    const unsigned char upper = a & ~0x20;
    return (a ^ b) == 0x20 && upper >= 'A' && upper <= 'Z';
}

// The characters of the texts from byte i on, where the texts may first differ.
[[gnu::noinline]] int compareFrom(const unsigned char *a, int na, const unsigned char *b, int nb,
                                  int i, bool caseInsensitive)
{
    // Bytes alike before i decode alike, and a byte that is no UTF-8 continuation always
    // begins a character: going back to one gives the order of comparing character by
    // character from the start.
    while (i > 0 && ((i < na && isContinuation(a[i])) || (i < nb && isContinuation(b[i]))))
        --i;
    const unsigned char *pa = a + i, *ea = a + na, *pb = b + i, *eb = b + nb;
    while (pa < ea && pb < eb) {
        if (*pa < 0x80 && *pb < 0x80) {
            const quint32 ca = fold(quint32(*pa) << 8, caseInsensitive);
            const quint32 cb = fold(quint32(*pb) << 8, caseInsensitive);
            if (ca != cb)
                return ca < cb ? -1 : 1;
            ++pa;
            ++pb;
            continue;
        }
        const quint32 ca = fold(codeOf(nextUtf8(pa, ea)), caseInsensitive);
        const quint32 cb = fold(codeOf(nextUtf8(pb, eb)), caseInsensitive);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (pa < ea)
        return 1;
    if (pb < eb)
        return -1;
    if (caseInsensitive)
        return 0;
    // Equal in CP932 but not the same text (characters CP932 lacks): keep them apart.
    const int c = std::memcmp(a, b, size_t(qMin(na, nb)));
    return c != 0 ? c : na - nb;
}

// Most keys share a long head (the estimate key, ASCII codes): the bytes both texts have
// alike are passed over before any character is decoded.
inline int compareKeys(const unsigned char *a, int na, const unsigned char *b, int nb,
                       bool caseInsensitive)
{
    const int n = qMin(na, nb);
    int i = 0;
    if (caseInsensitive) {
        while (i < n && (a[i] == b[i] || sameLetter(a[i], b[i])))
            ++i;
    } else {
        while (i < n && a[i] == b[i])
            ++i;
    }
    if (i == n) // one text begins the other
        return na == nb ? 0 : na < nb ? -1 : 1;
    // Two ASCII characters that differ decide at once.
    if (a[i] < 0x80 && b[i] < 0x80)
        return fold(quint32(a[i]) << 8, caseInsensitive) < fold(quint32(b[i]) << 8, caseInsensitive)
            ? -1
            : 1;
    return compareFrom(a, na, b, nb, i, caseInsensitive);
}

} // namespace

int compareUtf8(const unsigned char *a, int na, const unsigned char *b, int nb,
                bool caseInsensitive)
{
    return compareKeys(a, na, b, nb, caseInsensitive);
}

namespace {

int collateCp932(void *, int na, const void *a, int nb, const void *b)
{
    return compareKeys(static_cast<const unsigned char *>(a), na,
                       static_cast<const unsigned char *>(b), nb, false);
}

int collateNoCase(void *, int na, const void *a, int nb, const void *b)
{
    return compareKeys(static_cast<const unsigned char *>(a), na,
                       static_cast<const unsigned char *>(b), nb, true);
}

char32_t nextUtf16(QStringView s, qsizetype &i)
{
    const QChar c = s[i++];
    if (c.isHighSurrogate() && i < s.size() && s[i].isLowSurrogate())
        return QChar::surrogateToUcs4(c, s[i++]);
    return c.unicode();
}

} // namespace

void registerAll(sqlite3 *db)
{
    sqlite3_create_collation(db, kCp932, SQLITE_UTF8, nullptr, collateCp932);
    sqlite3_create_collation(db, kNoCase, SQLITE_UTF8, nullptr, collateNoCase);
}

int compare(QStringView a, QStringView b, bool caseInsensitive)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const quint32 ca = fold(codeOf(nextUtf16(a, i)), caseInsensitive);
        const quint32 cb = fold(codeOf(nextUtf16(b, j)), caseInsensitive);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return caseInsensitive ? 0 : a.compare(b);
}

} // namespace collation
