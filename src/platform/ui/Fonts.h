#pragma once

#include <QFont>
#include <QString>

// The fonts the system's windows and report layouts name, and the installed fonts that stand
// for them.
namespace ui::fonts {

// The font of every window without one of its own: "ＭＳ Ｐゴシック" at 12 pixels.
QFont windowFont();

// The installed family for a font name of the system ("ＭＳ Ｐゴシック", "MS Pゴシック",
// "MS PGothic" give "IPAPGothic"); any other name is returned as it is.
QString substitute(const QString &family);

// Makes every QFont built with one of those names use its installed family (screen and
// printer alike). Done once at start.
void installSubstitutions();

// The fontconfig rules that make the same names give the installed families to fontconfig
// itself, so that a name resolves to one font for Latin and Japanese text alike.
QByteArray fontConfigAliases(const QString &systemConfig);

// Writes those rules, over the configuration fontconfig would read, into a file of the
// program's folder and points FONTCONFIG_FILE at it. Runs before the application object
// exists (fontconfig reads its configuration once); a folder that cannot be written leaves
// fontconfig as it is.
void installFontConfig();

} // namespace ui::fonts
