#include "Cp932.h"


#include <iconv.h>

namespace cp932 {
namespace {

// One converter per direction and thread: iconv_open is far dearer than a conversion.
class Converter {
public:
    Converter(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (cd_ != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd_);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts one whole unit; false when iconv refuses it.
    bool convert(const char *in, size_t inLen, QByteArray &out)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buf[16];
        char *inp = const_cast<char *>(in);
        char *outp = buf;
        size_t outLeft = sizeof buf;
        if (iconv(cd_, &inp, &inLen, &outp, &outLeft) == static_cast<size_t>(-1) || inLen != 0)
            return false;
        out.append(buf, int(outp - buf));
        return true;
    }

private:
    iconv_t cd_;
};

Converter &toCp932()
{
    thread_local Converter c("CP932", "UTF-8");
    return c;
}

Converter &fromCp932()
{
    thread_local Converter c("UTF-8", "CP932");
    return c;
}

bool isLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

} // namespace

QByteArray fromUnicode(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    Converter &conv = toCp932();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            out.append(char(c.unicode()));
            continue;
        }
        char32_t cp = c.unicode();
        qsizetype len = 1;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, text[i + 1]);
            len = 2;
        }
        const QByteArray utf8 = text.mid(i, len).toUtf8();
        if (!conv.valid() || !conv.convert(utf8.constData(), size_t(utf8.size()), out))
            out.append('?');
        i += len - 1;
        (void)cp;
    }
    return out;
}

QString toUnicode(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    Converter &conv = fromCp932();
    QByteArray utf8;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out.append(QChar(b));
            continue;
        }
        const qsizetype len = (isLeadByte(b) && i + 1 < bytes.size()) ? 2 : 1;
        utf8.clear();
        if (conv.valid() && conv.convert(bytes.data() + i, size_t(len), utf8)) {
            out.append(QString::fromUtf8(utf8));
            i += len - 1;
        } else {
            out.append(QChar(QChar::ReplacementCharacter));
        }
    }
    return out;
}

int charByteLength(char32_t ch)
{
    if (ch < 0x80)
        return 1;
    if (ch >= 0xFF61 && ch <= 0xFF9F) // half-width katakana
        return 1;
    if (ch >= 0x10000) // outside the BMP: not in CP932, written as '?'
        return 1;
    return 2;
}

int byteLength(QStringView text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++n;
            ++i;
            continue;
        }
        n += charByteLength(c.unicode());
    }
    return n;
}

QString leftBytes(QStringView text, int maxBytes)
{
    int n = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        int w;
        qsizetype len = 1;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            w = 1;
            len = 2;
        } else {
            w = charByteLength(c.unicode());
        }
        if (n + w > maxBytes)
            break;
        n += w;
        i += len;
    }
    return text.left(i).toString();
}

} // namespace cp932
