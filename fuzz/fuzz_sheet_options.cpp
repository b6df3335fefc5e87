// The spreadsheet output's options file on arbitrary bytes: reading never crashes, gives a
// layout and a title source of the lists, and what was read writes and reads back unchanged.
#include "FuzzCheck.h"

#include "platform/text/Cp932.h"
#include "spreadsheet/SheetOptions.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const SheetOptions o = ReadSheetOptions(bytes, &error);
    CHECK(o.layout >= 0 && o.layout < SheetLayoutCount);
    CHECK(o.titleSource >= 0 && o.titleSource < TitleSourceCount);
    // Texts that came from undecodable bytes are written as '?'; the rest writes back whole.
    const QString all = o.title + o.sentences[0] + o.sentences[1] + o.sentences[2]
        + o.carriedForward + o.total + o.broughtForward;
    if (!all.contains(QChar(0xFFFD)) && cp932::toUnicode(cp932::fromUnicode(all)) == all) {
        QString again;
        CHECK(ReadSheetOptions(SheetOptionsText(o), &again) == o);
        CHECK(again.isEmpty());
    }
    return 0;
}
