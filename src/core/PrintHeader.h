#pragma once

#include <optional>

class Table;

// The line print header (a row of Z8PRH.db, key fCD) whose captions, title and carry texts a
// level's detail pages take, by the one rule of the printed estimate and the spreadsheet
// output: the level's own header (fPNo) when it names one that exists; otherwise 98 when the
// level's first line stands for a sub-level (code 999 or below) or, for level 0 without lines,
// when the settings prefer it (fYusen 1), and 99 in every other case. The table stands on the
// row found; when there is none it stays where it was. True when a row was found.
// `firstLineCode` is the code of the level's first line
// (engine::lineCode of its fHinCD), none when the level has no lines.
bool LocatePrintHeader(Table &headers, int levelHeader, std::optional<int> firstLineCode, int level,
                       bool levelZeroPrefersSubLevelHeader);
