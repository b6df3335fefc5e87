#include "platform/ui/Fonts.h"

#include <QFont>

namespace ui::fonts {

namespace {

struct Substitution {
    const char16_t *name;
    const char *family;
};

// The full-width names the windows use, the half-width forms report layouts and older
// settings hold, and the Latin names.
constexpr Substitution kTable[] = {
    {u"ＭＳ Ｐゴシック", "IPAPGothic"}, {u"MS Pゴシック", "IPAPGothic"},
    {u"MS PGothic", "IPAPGothic"},      {u"ＭＳ ゴシック", "IPAGothic"},
    {u"MS ゴシック", "IPAGothic"},      {u"MS Gothic", "IPAGothic"},
    {u"ＭＳ Ｐ明朝", "IPAPMincho"},     {u"MS P明朝", "IPAPMincho"},
    {u"MS PMincho", "IPAPMincho"},      {u"ＭＳ 明朝", "IPAMincho"},
    {u"MS 明朝", "IPAMincho"},          {u"MS Mincho", "IPAMincho"},
};

} // namespace

QString substitute(const QString &family)
{
    for (const Substitution &s : kTable) {
        if (family.compare(QString::fromUtf16(s.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(s.family);
    }
    return family;
}

void installSubstitutions()
{
    for (const Substitution &s : kTable)
        QFont::insertSubstitution(QString::fromUtf16(s.name), QString::fromLatin1(s.family));
}

} // namespace ui::fonts
