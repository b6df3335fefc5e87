/*
 * Positions the header table on the row a level prints with, trying its own header before the two
 * defaults.
 */
#include "core/PrintHeader.h"

#include "platform/db/Table.h"

bool LocatePrintHeader(Table &headers, int levelHeader, std::optional<int> firstLineCode, int level,
                       bool levelZeroPrefersSubLevelHeader)
{
    if (!headers.Active())
        headers.Open();
    if (levelHeader != 0 && headers.FindKey({levelHeader}))
        return true;
    int code = 99;
    // A first line with code 999 gives 98 and 1001 gives 99; the level and the preference count
    // only without lines.
    if (firstLineCode)
        code = *firstLineCode <= 999 ? 98 : 99;
    else if (level == 0 && levelZeroPrefersSubLevelHeader)
        code = 98;
    return headers.FindKey({code});
}
