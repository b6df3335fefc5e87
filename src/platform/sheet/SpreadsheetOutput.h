#pragma once

// Whether the program can write spreadsheet workbooks: always, since it writes them itself
// (no spreadsheet application is driven), so the export dialogs always offer the kind
// "ｴｸｾﾙﾌｧｲﾙ .xls".
inline bool IsExcelInstalled()
{
    return true;
}
