#include "platform/ui/Fonts.h"

#include "platform/sys/AppFolders.h"

#include <QFile>
#include <QFont>
#include <QSaveFile>

namespace ui::fonts {

namespace {

struct Substitution {
    const char16_t *name;
    const char *family;
};

// The full-width names the windows use, the half-width forms report layouts and older
// settings hold, and the Latin names.
constexpr Substitution kTable[] = {
    {u"ＭＳ Ｐゴシック", "IPAPGothic"},  {u"MS Pゴシック", "IPAPGothic"},
    {u"ＭＳ　Ｐゴシック", "IPAPGothic"}, {u"MS PGothic", "IPAPGothic"},
    {u"ＭＳ ゴシック", "IPAGothic"},     {u"MS ゴシック", "IPAGothic"},
    {u"ＭＳ　ゴシック", "IPAGothic"},    {u"MS Gothic", "IPAGothic"},
    {u"ＭＳ Ｐ明朝", "IPAPMincho"},      {u"MS P明朝", "IPAPMincho"},
    {u"ＭＳ　Ｐ明朝", "IPAPMincho"},     {u"MS PMincho", "IPAPMincho"},
    {u"ＭＳ 明朝", "IPAMincho"},         {u"MS 明朝", "IPAMincho"},
    {u"ＭＳ　明朝", "IPAMincho"},        {u"MS Mincho", "IPAMincho"},
};

QByteArray xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

} // namespace

QFont windowFont()
{
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    return font;
}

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

QByteArray fontConfigAliases(const QString &systemConfig)
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                     "<fontconfig>\n";
    if (!systemConfig.isEmpty())
        xml += "  <include ignore_missing=\"yes\">" + xmlEscaped(systemConfig) + "</include>\n";
    // Each name is taken by its installed family as strongly as the name itself, ahead of
    // the generic families the system rules add after it.
    for (const Substitution &s : kTable) {
        xml += "  <alias binding=\"same\"><family>" + xmlEscaped(QString::fromUtf16(s.name))
            + "</family><prefer><family>" + s.family + "</family></prefer></alias>\n";
    }
    xml += "</fontconfig>\n";
    return xml;
}

void installFontConfig()
{
    QString system = qEnvironmentVariable("FONTCONFIG_FILE");
    const QString path = AppFolders::programDir() + QStringLiteral("fonts.conf");
    if (system == path)
        return; // a child of this program inherits the file
    if (system.isEmpty())
        system = QStringLiteral("/etc/fonts/fonts.conf");
    const QByteArray xml = fontConfigAliases(system);
    QFile current(path);
    if (!current.open(QIODevice::ReadOnly) || current.readAll() != xml) {
        current.close();
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size() || !file.commit())
            return;
    }
    qputenv("FONTCONFIG_FILE", QFile::encodeName(path));
}

} // namespace ui::fonts
