#pragma once

// Internal: the text orders of the table layer. Texts sort by their CP932 bytes (the order
// of the system's table files), with ASCII letters folded for case-insensitive indexes.

#include <QStringView>

struct sqlite3;

namespace collation {

inline constexpr const char *kCp932 = "ZM_CP932";
inline constexpr const char *kNoCase = "ZM_NOCASE";

void registerAll(sqlite3 *db);

// The orders on UTF-8 texts (the collations' own comparison): < 0, 0, > 0.
int compareUtf8(const unsigned char *a, int na, const unsigned char *b, int nb,
                bool caseInsensitive);

// The same orders on UTF-16 texts: < 0, 0, > 0.
int compare(QStringView a, QStringView b, bool caseInsensitive);

} // namespace collation
