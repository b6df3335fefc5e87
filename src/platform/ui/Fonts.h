#pragma once

#include <QString>

// The fonts the system's windows and report layouts name, and the installed fonts that stand
// for them.
namespace ui::fonts {

// The installed family for a font name of the system ("ＭＳ Ｐゴシック", "MS Pゴシック",
// "MS PGothic" give "IPAPGothic"); any other name is returned as it is.
QString substitute(const QString &family);

// Makes every QFont built with one of those names use its installed family (screen and
// printer alike). Done once at start.
void installSubstitutions();

} // namespace ui::fonts
