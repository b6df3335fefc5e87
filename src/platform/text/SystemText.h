#pragma once

#include <QString>

// Text operations as the system performs them on its Shift-JIS texts. Every operation
// works on whole characters (a QString holds one unit per CP932 character, so nothing
// here can match the trail byte of a double-byte character).
namespace systext {

// Upper case by the system's rule: only the letters a to z change; full-width letters,
// kana and every other character stay as they are.
QString upper(QStringView text);

// First position of `needle` in `text` at or after `from`, -1 when there is none or the
// needle is empty. Qt::CaseInsensitive compares by `upper` (a to z only).
qsizetype indexOf(QStringView text, QStringView needle, qsizetype from = 0,
                  Qt::CaseSensitivity cs = Qt::CaseSensitive);

bool contains(QStringView text, QStringView needle, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// Every occurrence of `pattern` replaced by `replacement`, searched left to right in the
// text not yet consumed; the parts between keep their own case. An empty pattern
// changes nothing.
QString replaceAll(QStringView text, QStringView pattern, QStringView replacement,
                   Qt::CaseSensitivity cs = Qt::CaseSensitive);

// The system's full-width to half-width mapping: full-width letters, digits, symbols
// and spaces become ASCII, full-width katakana (voiced ones as a letter and a voicing
// mark) and the Japanese punctuation become half-width forms. Characters without a
// half-width form stay. The full-width yen sign becomes the code page's yen, '\'.
QString toHalfWidth(QStringView text);

// The keys a text committed by the input method was typed with: full-width letters, digits
// and signs become ASCII and the ideographic space a space; in a text of keys alone the
// punctuation the input method puts for a key (。、ー・「」 and their half-width forms) also
// becomes that key's character, so that 「１２。５」 reads 12.5 while ケース keeps its ー.
// Every other character stays.
QString plainKeys(QStringView text);

} // namespace systext
