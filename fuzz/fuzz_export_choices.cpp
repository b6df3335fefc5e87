// The estimate export's choices file on arbitrary bytes: reading never crashes and ends in a
// conversion message or in choices whose lists keep a row each; what was read writes and reads
// back to the same rows.
#include "FuzzCheck.h"

#include "exchange/ExportChoices.h"
#include "platform/text/Cp932.h"
#include "platform/text/NumberFormat.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    ExportChoices choices;
    choices.cover = ExportChoiceList(ExportCoverItems());
    try {
        ReadExportChoicesText(bytes, choices, [](int kind) { return kind >= 0 && kind <= 3; });
    } catch (const fmt::ConversionError &) {
        return 0;
    }
    CHECK(!choices.cover.rows().isEmpty() && !choices.lines.rows().isEmpty());
    CHECK(choices.kind >= 0 && choices.kind <= 3);
    QString text;
    for (const QString &line : ExportChoiceLines(choices))
        text += line + QStringLiteral("\r\n");
    const QByteArray written = cp932::fromUnicode(text);
    if (cp932::toUnicode(written) != text)
        return 0; // texts of undecodable bytes
    ExportChoices again;
    again.cover = ExportChoiceList(ExportCoverItems());
    ReadExportChoicesText(written, again);
    CHECK(again.kind == choices.kind && again.coverOption == choices.coverOption);
    CHECK(again.lines.rows() == choices.lines.rows());
    if (!choices.cover.isEmpty())
        CHECK(again.cover.rows() == choices.cover.rows());
    return 0;
}
