/*
 * Converts text between CP932 and UTF-16 or UTF-8, and measures, cuts and searches text by its
 * CP932 bytes. Code that needs a character beyond ASCII looks it up in one shared set of tables,
 * which iconv fills on first use and which is only read afterwards. Decoding goes through
 * decodeAt, which marks failure with U+FFFD; encoding goes through Tables::encode, whose 0 the
 * writers turn into '?'. The width functions follow the same rules as the writers, so a counted
 * length matches the bytes written. Functions that take CP932 bytes walk from the start of the
 * text, because a trail byte can have the value of a lead byte or of an ASCII character.
 */
#include "Cp932.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace cp932 {
namespace {

// The code page's mapping, asked of iconv once per character and kept in two tables:
// converting through iconv character by character is far too slow for estimate files.
class Tables {
public:
    // If iconv_open fails, the helpers return 0 for each entry, so ASCII still converts while
    // everything else becomes '?' or U+FFFD. converterAvailable lets a caller find that out
    // beforehand.
    Tables()
    {
        iconv_t enc = iconv_open("CP932", "UTF-16LE");
        iconv_t dec = iconv_open("UTF-16LE", "CP932");
        // Lead bytes are tried here too; alone they are incomplete input, so their entry stays 0.
        for (unsigned b = 0x80; b <= 0xFF; ++b) {
            const char in[1] = {char(b)};
            single_[b - 0x80] = decodeOne(dec, in, 1);
        }
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (!isLeadByte(lead))
                continue;
            for (unsigned trail = 0; trail <= 0xFF; ++trail) {
                const char in[2] = {char(lead), char(trail)};
                // The index is the two bytes as they stand in a file: 0x82 0xA0 is entry 0x82A0,
                // which holds U+3042 (あ).
                double_[(lead << 8) | trail] = decodeOne(dec, in, 2);
            }
        }
        for (unsigned c = 0x80; c <= 0xFFFF; ++c) {
            // Half of a surrogate pair is no character by itself, so its entry keeps the 0 of an
            // unmappable one.
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            encode_[c] = encodeOne(enc, char16_t(c));
        }
        if (enc != reinterpret_cast<iconv_t>(-1))
            iconv_close(enc);
        if (dec != reinterpret_cast<iconv_t>(-1))
            iconv_close(dec);
    }

    // CP932 code of a BMP character: 0 when unmappable, below 0x100 for one byte,
    // else lead byte × 256 + trail byte.
    quint16 encode(char16_t c) const { return c < 0x80 ? c : encode_[c]; }
    // The character of a single byte of 0x80 or more, 0 when the byte is no character.
    char16_t decodeSingle(unsigned char b) const { return single_[b - 0x80]; }
    // The character of a lead and trail byte, 0 when the pair is no character.
    char16_t decodeDouble(unsigned char lead, unsigned char trail) const
    {
        return double_[(lead << 8) | trail];
    }

private:
    static char16_t decodeOne(iconv_t cd, const char *in, size_t len)
    {
        if (cd == reinterpret_cast<iconv_t>(-1))
            return 0;
        // Puts the descriptor back in its initial state, so that a failed conversion before this
        // one cannot affect it.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char out[8];
        char *inp = const_cast<char *>(in);
        char *outp = out;
        size_t outLeft = sizeof out;
        // Accepts the bytes only if they were all consumed and gave exactly one UTF-16 unit. A
        // pair that iconv reads as two characters gives four bytes and is refused.
        if (iconv(cd, &inp, &len, &outp, &outLeft) == size_t(-1) || len != 0 || outp - out != 2)
            return 0;
        // UTF-16LE puts the low byte first: 0x42 0x30 becomes 0x3042.
        return char16_t(uchar(out[0]) | (uchar(out[1]) << 8));
    }

    static quint16 encodeOne(iconv_t cd, char16_t c)
    {
        if (cd == reinterpret_cast<iconv_t>(-1))
            return 0;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in[2] = {char(c & 0xFF), char(c >> 8)};
        char out[8];
        char *inp = in;
        char *outp = out;
        size_t inLeft = 2;
        size_t outLeft = sizeof out;
        // A positive result counts non-reversible conversions and is accepted; only an error or
        // unread input makes the character unmappable.
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1) || inLeft != 0)
            return 0;
        const auto n = outp - out;
        // A single NUL byte is refused because 0 already means unmappable in the table.
        if (n == 1 && out[0] != 0)
            return uchar(out[0]);
        if (n == 2)
            return quint16((uchar(out[0]) << 8) | uchar(out[1]));
        return 0;
    }

    // Indexed by the byte minus 0x80; the other two arrays are indexed by the full 16-bit value
    // and take 128 KB each.
    std::array<char16_t, 0x80> single_ {};
    std::array<char16_t, 0x10000> double_ {};
    std::array<quint16, 0x10000> encode_ {};
};

// The first call pays for thousands of iconv calls, so several functions return early for ASCII
// text before they come here. Initialization of a local static is thread-safe, and callers get a
// const reference.
const Tables &tables()
{
    static const auto t = std::make_unique<Tables>();
    return *t;
}

// Bytes of the character at text[i] and how many UTF-16 units it spans.
int widthAt(const Tables &t, QStringView text, qsizetype i, qsizetype &units)
{
    const QChar c = text[i];
    units = 1;
    // An unpaired high surrogate does not enter here; its code is 0, so it counts as one unit and
    // one byte.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        units = 2;
        return 1; // outside CP932: written as '?'
    }
    const quint16 code = t.encode(c.unicode());
    return code >= 0x100 ? 2 : 1;
}

} // namespace

bool isLeadByte(unsigned char b)
{
    // The gap from 0xA0 to 0xDF holds the half-width katakana, which take one byte: 0xB1 is ｱ.
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

QByteArray fromUnicode(QStringView text)
{
    const Tables &t = tables();
    // Written through a pointer into a buffer of the largest size: estimate files convert
    // thousands of short fields, and appending byte by byte costs more than the lookups.
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    // Two bytes per UTF-16 unit are enough: a unit gives at most two, and a surrogate pair gives
    // one for both its units.
    char *o = out.data();
    const QChar *p = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c < 0x80) {
            *o++ = char(c);
            continue;
        }
        // A whole pair gives one '?'. A lone surrogate falls through to encode, gets 0 and gives
        // its own '?'.
        if (QChar::isHighSurrogate(c) && i + 1 < n && p[i + 1].isLowSurrogate()) {
            *o++ = '?';
            ++i;
            continue;
        }
        const quint16 code = t.encode(c);
        if (code == 0) {
            *o++ = '?';
        } else if (code < 0x100) {
            *o++ = char(code);
        } else {
            *o++ = char(code >> 8);
            *o++ = char(code & 0xFF);
        }
    }
    out.truncate(o - out.constData());
    return out;
}

namespace {

// The character at p[i] and the bytes it takes: U+FFFD for a byte that opens none.
char16_t decodeAt(const Tables &t, const unsigned char *p, qsizetype n, qsizetype i, int &len)
{
    const unsigned char b = p[i];
    // len is at least 1 on every path, which keeps the callers' loops moving.
    len = 1;
    if (b < 0x80)
        return b;
    char16_t c = 0;
    if (isLeadByte(b)) {
        if (i + 1 < n) {
            // Only a pair that decodes takes two bytes. Otherwise the lead byte alone becomes
            // U+FFFD and the next byte is read afresh: 0x81 0x20 gives U+FFFD and a space.
            c = t.decodeDouble(b, p[i + 1]);
            if (c != 0)
                len = 2;
        }
    } else {
        c = t.decodeSingle(b);
    }
    return c != 0 ? c : char16_t(QChar::ReplacementCharacter);
}

// Length of the leading run of ASCII bytes.
qsizetype asciiRun(const unsigned char *p, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        // memcpy reads the word without requiring p + i to be aligned.
        std::memcpy(&word, p + i, sizeof word);
        // The mask tests the top bit of all eight bytes at once, which no ASCII byte has set.
        if (word & 0x8080808080808080ull)
            break;
    }
    // Finds the exact end inside the block that stopped the loop, or goes through the last bytes
    // when fewer than eight remain.
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

} // namespace

QString toUnicode(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    // Most texts of the files (codes, numbers, units) are ASCII.
    const qsizetype ascii = asciiRun(p, n);
    if (ascii == n)
        return QString::fromLatin1(bytes.data(), n);
    const Tables &t = tables();
    // One unit per byte is the upper bound, as each step writes one unit and consumes one or two
    // bytes.
    QString out(n, Qt::Uninitialized);
    QChar *o = out.data();
    for (qsizetype i = 0; i < ascii; ++i)
        *o++ = QChar(p[i]);
    int len = 1;
    for (qsizetype i = ascii; i < n; i += len)
        *o++ = QChar(decodeAt(t, p, n, i, len));
    out.truncate(o - out.constData());
    return out;
}

qsizetype invalidAt(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    const Tables &t = tables();
    int len = 1;
    for (qsizetype i = asciiRun(p, n); i < n; i += len) {
        if (p[i] < 0x80) {
            // Needed because the step before may have left len at 2, which would skip a byte here.
            len = 1;
            continue;
        }
        if (decodeAt(t, p, n, i, len) == QChar::ReplacementCharacter)
            return i;
    }
    return -1;
}

qsizetype toUtf8(QByteArrayView bytes, char *out, int maxBytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    // ASCII takes one byte in CP932 as well as in UTF-8, so the limit can be applied directly to
    // the leading run.
    const qsizetype limit = maxBytes < 0 ? n : std::min<qsizetype>(n, maxBytes);
    const qsizetype ascii = asciiRun(p, limit);
    std::memcpy(out, p, size_t(ascii));
    if (ascii == n || (maxBytes >= 0 && ascii == maxBytes))
        return ascii;
    const Tables &t = tables();
    char *o = out + ascii;
    qsizetype width = ascii; // in CP932 bytes, as leftBytes counts them
    int len = 1;
    for (qsizetype i = ascii; i < n; i += len) {
        const char16_t c = decodeAt(t, p, n, i, len);
        // Counts what the character would take when written back, not the bytes just read; U+FFFD
        // counts as one, like its '?'. With maxBytes 3, the four bytes of "あい" bring width to 2
        // and then 4, so only あ is written.
        width += t.encode(c) >= 0x100 ? 2 : 1;
        if (maxBytes >= 0 && width > maxBytes)
            break;
        // The tables hold single UTF-16 units, so three bytes are the most a character needs:
        // U+3042 becomes E3 81 82.
        if (c < 0x80) {
            *o++ = char(c);
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        }
    }
    return o - out;
}

namespace {

bool isTrail(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The character of the well-formed UTF-8 sequence at p[i] and its length; -1 for bytes
// that are none (Qt's decoder then has the last word on what they become).
qint32 utf8At(const unsigned char *p, qsizetype n, qsizetype i, int &len)
{
    const unsigned char b = p[i];
    // 0xC0 and 0xC1 are left out because they could only open overlong forms of ASCII.
    if (b >= 0xC2 && b <= 0xDF && i + 1 < n && isTrail(p[i + 1])) {
        len = 2;
        return (b & 0x1F) << 6 | (p[i + 1] & 0x3F);
    }
    if (b >= 0xE0 && b <= 0xEF && i + 2 < n && isTrail(p[i + 1]) && isTrail(p[i + 2])) {
        const qint32 c = (b & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
        len = 3;
        // Refuses overlong forms, which spell a value below 0x800 in three bytes, and encoded
        // surrogates.
        return c < 0x800 || (c >= 0xD800 && c <= 0xDFFF) ? -1 : c;
    }
    if (b >= 0xF0 && b <= 0xF4 && i + 3 < n && isTrail(p[i + 1]) && isTrail(p[i + 2])
        && isTrail(p[i + 3])) {
        const qint32 c = (b & 0x07) << 18 | (p[i + 1] & 0x3F) << 12 | (p[i + 2] & 0x3F) << 6
            | (p[i + 3] & 0x3F);
        len = 4;
        // Refuses overlong forms again, and values past the end of Unicode, which a sequence
        // opened by 0xF4 can reach.
        return c < 0x10000 || c > 0x10FFFF ? -1 : c;
    }
    return -1;
}

} // namespace

qsizetype fromUtf8(QByteArrayView utf8, char *out, int maxBytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const qsizetype n = utf8.size();
    const qsizetype room = maxBytes < 0 ? 2 * n : maxBytes;
    const qsizetype ascii = asciiRun(p, std::min(n, room));
    std::memcpy(out, p, size_t(ascii));
    if (ascii == n || ascii == room)
        return ascii;
    // Starts over from the first byte of utf8 and overwrites whatever the loop below has already
    // put into out, so the result is entirely Qt's reading of the text.
    auto throughQt = [&] {
        const QByteArray bytes = fromUnicode(QString::fromUtf8(utf8));
        const qsizetype written = std::min(bytes.size(), room);
        std::memcpy(out, bytes.constData(), size_t(written));
        return written;
    };
    // Qt drops a byte order mark that opens the text.
    if (utf8.startsWith("\xEF\xBB\xBF"))
        return throughQt();
    const Tables &t = tables();
    char *o = out + ascii;
    char *const end = out + room;
    int len = 1;
    for (qsizetype i = ascii; i < n && o < end; i += len) {
        if (p[i] < 0x80) {
            *o++ = char(p[i]);
            len = 1;
            continue;
        }
        const qint32 c = utf8At(p, n, i, len);
        if (c < 0)
            return throughQt();
        // The range is checked before the cast, which would otherwise turn U+13042 into U+3042 and
        // write あ.
        const quint16 code = c > 0xFFFF ? 0 : t.encode(char16_t(c));
        if (code == 0) {
            *o++ = '?';
        } else if (code < 0x100) {
            *o++ = char(code);
        } else {
            *o++ = char(code >> 8);
            // The cut may leave a lead byte alone: "あい" with maxBytes 3 gives 82 A0 82.
            if (o < end)
                *o++ = char(code & 0xFF);
        }
    }
    return o - out;
}

qsizetype firstUnencodable(QStringView text)
{
    const QChar *p = text.data();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && p[i].unicode() < 0x80)
        ++i;
    // Pure ASCII is answered without building the tables.
    if (i == n)
        return -1;
    const Tables &t = tables();
    for (; i < n; ++i) {
        const char16_t c = p[i].unicode();
        // An emoji is reported at the offset of its high surrogate, counted in UTF-16 units.
        if (c >= 0x80 && (QChar::isSurrogate(c) || t.encode(c) == 0))
            return i;
    }
    return -1;
}

int charByteLength(char32_t ch)
{
    // A character above 0xFFFF counts as its '?'; returning here also keeps it from being cut to
    // 16 bits below.
    if (ch < 0x80 || ch > 0xFFFF)
        return 1;
    return tables().encode(char16_t(ch)) >= 0x100 ? 2 : 1;
}

int byteLength(QStringView text)
{
    const Tables &t = tables();
    int n = 0;
    qsizetype units = 0;
    // widthAt sets units to 1 or 2 before the loop adds it, so the 0 it starts with is never used
    // as a step.
    for (qsizetype i = 0; i < text.size(); i += units)
        n += widthAt(t, text, i, units);
    return n;
}

QString leftBytes(QStringView text, int maxBytes)
{
    const Tables &t = tables();
    int n = 0;
    qsizetype i = 0;
    qsizetype units = 0;
    while (i < text.size()) {
        const int w = widthAt(t, text, i, units);
        // Stops at the first character that does not fit, even if a narrower one follows: "aあb"
        // with maxBytes 2 gives "a". A negative maxBytes gives an empty text.
        if (n + w > maxBytes)
            break;
        n += w;
        i += units;
    }
    return text.left(i).toString();
}

QByteArray fixedField(QStringView text, int width, char pad)
{
    QByteArray bytes = fromUnicode(text);
    // "あい" in a width of 3 keeps the lead byte of い as its last byte; fromField drops such a byte
    // when the field is read.
    if (bytes.size() > width)
        bytes.truncate(width);
    else
        bytes.append(width - bytes.size(), pad);
    return bytes;
}

namespace {
// Shared by converterAvailable and setConverterNameForTest only. Tables opens "CP932" by its own
// literal, so a name set here does not change any conversion.
QByteArray &converterName()
{
    static QByteArray name("CP932");
    return name;
}
} // namespace

bool converterAvailable()
{
    bool available = true;
    for (const auto &[to, from] : {std::pair<QByteArray, QByteArray> {converterName(), "UTF-16LE"},
                                   {"UTF-16LE", converterName()}}) {
        const iconv_t cd = iconv_open(to.constData(), from.constData());
        // The loop goes on after a failure, and each descriptor that did open is closed.
        if (cd == reinterpret_cast<iconv_t>(-1))
            available = false;
        else
            iconv_close(cd);
    }
    return available;
}

void setConverterNameForTest(const QByteArray &name)
{
    converterName() = name.isEmpty() ? QByteArray("CP932") : name;
}

QByteArrayView wholeChars(QByteArrayView bytes)
{
    const qsizetype end = bytes.size();
    qsizetype i = 0;
    // The last byte alone cannot tell whether it is a stray lead byte: ャ is 0x83 0x83. Walking
    // from the start settles it: for 82 A0 82, i reaches 2, the lead byte there has no partner,
    // and two bytes are returned.
    while (i < end) {
        if (!isLeadByte(uchar(bytes[i]))) {
            ++i;
        } else if (i + 2 <= end) {
            i += 2;
        } else {
            break;
        }
    }
    return bytes.first(i);
}

QString fromField(QByteArrayView field)
{
    // Looking for the NUL byte by byte is sound because CP932 trail bytes start at 0x40.
    qsizetype end = field.indexOf('\0');
    if (end < 0)
        end = field.size();
    // The cut at the NUL comes first, so half a character standing just before the NUL is dropped
    // as well.
    return toUnicode(wholeChars(field.first(end)));
}

qsizetype indexOf(QByteArrayView haystack, QByteArrayView needle, qsizetype from)
{
    if (needle.isEmpty())
        return -1;
    qsizetype i = 0;
    // Starts at 0 even when from is larger, since character starts are known only by walking
    // there. In 83 5C 5C (ソ and a backslash), a search for 5C skips the trail byte and returns 2.
    // If from points at a trail byte, the search resumes at the next character.
    while (i < haystack.size()) {
        if (i >= from && haystack.sliced(i).startsWith(needle))
            return i;
        i += (isLeadByte(uchar(haystack[i])) && i + 1 < haystack.size()) ? 2 : 1;
    }
    return -1;
}

} // namespace cp932
