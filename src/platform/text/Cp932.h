#pragma once

#include <QByteArray>
#include <QString>

// Shift-JIS as Windows writes it (code page 932, with the NEC and IBM extensions), the
// encoding of every file, table width and byte count of the system. Inside the program
// text is UTF-16 (QString); it becomes CP932 only at file boundaries and where widths
// are counted.
namespace cp932 {

// UTF-16 to CP932. A character that CP932 cannot hold becomes '?'.
QByteArray fromUnicode(QStringView text);

// CP932 to UTF-16. A byte sequence that is not CP932 (a lone lead byte at the end, an
// undefined code) becomes U+FFFD for that byte, never an error.
QString toUnicode(QByteArrayView bytes);

// Where the bytes stop being CP932: the offset of the first byte that opens no character (a
// lead byte alone at the end included), or -1 when every byte decodes.
qsizetype invalidAt(QByteArrayView bytes);

// The same text straight as UTF-8 (the form the tables keep), and with maxBytes of 0 or
// more cut as leftBytes cuts it: whole characters of at most maxBytes bytes in CP932.
// Writes to out, which has room for three bytes per byte given, and returns the bytes
// written.
qsizetype toUtf8(QByteArrayView bytes, char *out, int maxBytes = -1);

// UTF-8 (the form the tables keep) straight to CP932, as fromUnicode(QString::fromUtf8(utf8))
// gives it, and with maxBytes of 0 or more only its first maxBytes bytes: the cut may fall
// inside a double-byte character, as fixed file fields cut. Writes to out, which has room for
// two bytes per byte given (or for maxBytes), and returns the bytes written.
qsizetype fromUtf8(QByteArrayView utf8, char *out, int maxBytes = -1);

// Bytes the text takes in CP932: one for ASCII and half-width katakana, two otherwise
// (a character outside CP932 counts as the one '?' it would be written as).
int byteLength(QStringView text);

// Where the first character that CP932 cannot hold stands (an en dash, an emoji: what would
// be written as '?'), -1 when it holds every one.
qsizetype firstUnencodable(QStringView text);

// Bytes one character takes in CP932.
int charByteLength(char32_t ch);

// The longest leading part of the text that fits in maxBytes CP932 bytes, never
// splitting a character (for entries limited in bytes and table fields).
QString leftBytes(QStringView text, int maxBytes);

// A fixed-width file field: the first `width` bytes of the text in CP932, padded with
// `pad` up to the width. The cut counts bytes and may fall inside a double-byte
// character, as the file formats do.
QByteArray fixedField(QStringView text, int width, char pad = '\0');

// The text of a fixed-width field as the readers take it: the bytes up to the first NUL.
// A double-byte character cut in half by the field's width is dropped, not shown as a
// broken character.
QString fromField(QByteArrayView field);

// The bytes up to the end of their last whole character: a double-byte character cut in
// half at the end (its lead byte alone) is left out.
QByteArrayView wholeChars(QByteArrayView bytes);

// True when the system's converter of the code page opens both ways. Without it every
// character beyond ASCII would be written as '?', so the program refuses to start.
bool converterAvailable();
// Tests: the code-page name converterAvailable asks the system for instead of "CP932"
// (empty: "CP932" again), standing for a system without the converter.
void setConverterNameForTest(const QByteArray &name);

// True when byte b opens a double-byte character.
bool isLeadByte(unsigned char b);

// Position of the first occurrence of `needle` in CP932 bytes at or after `from`,
// matching only at character starts (never at the trail byte of a double-byte
// character); -1 when there is none or the needle is empty.
qsizetype indexOf(QByteArrayView haystack, QByteArrayView needle, qsizetype from = 0);

} // namespace cp932
