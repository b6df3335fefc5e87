// The readers of the imports on arbitrary bytes: item text files of every kind, estimate-line
// CSV and both price books' lines and side files. The first byte chooses the reader and its
// settings; the rest is the file. Reading never crashes, and what it gives keeps its promises.
#include "FuzzCheck.h"

#include "exchange/CommaText.h"
#include "exchange/ItemText.h"
#include "exchange/LineImport.h"
#include "exchange/PriceBook.h"
#include "exchange/TextLines.h"
#include "platform/text/Cp932.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void itemText(const QByteArray &file, std::uint8_t choice)
{
    const itemtext::Detection d = itemtext::Detect(file, file.size());
    CHECK(d.preview.size() <= 5);
    itemtext::ImportOptions options;
    options.kind = itemtext::Kind(choice % 3);
    options.quotedCsv = (choice & 4) != 0;
    options.recordLength = (choice >> 3) + 1;
    const QList<QByteArray> records = itemtext::Records(file, options.kind, options.recordLength);
    for (const QByteArray &record : records) {
        if (options.kind == itemtext::Fixed)
            CHECK(record.size() == options.recordLength);
        const itemtext::ParsedRecord parsed = itemtext::Parse(record, options);
        for (int position = 1; position <= 40; position += 3) {
            const itemtext::ImportRow row {QStringLiteral("fMei"), position, (position * 7) % 300};
            if (const std::optional<QString> text = itemtext::FieldText(parsed, row, options, true))
                CHECK(text->isEmpty() || text->back().unicode() > u' ');
        }
    }
    commatext::split(cp932::toUnicode(file));
    commatext::splitCsv(cp932::toUnicode(file));
    // A file the imports take as Shift-JIS decodes without a broken character.
    const qsizetype notShiftJis = exchange::NotShiftJisAt(file);
    CHECK(notShiftJis < file.size());
    if (notShiftJis < 0)
        CHECK(!cp932::toUnicode(file).contains(QChar(QChar::ReplacementCharacter)));
    else
        CHECK(exchange::LineAt(file, notShiftJis) <= exchange::TextLines(file).size() + 1);
}

void estimateLines(const QByteArray &file)
{
    const QString text = cp932::toUnicode(file);
    for (bool quoted : {true, false}) {
        for (const QString &item : lineimport::SplitLine(text, quoted)) {
            if (const std::optional<QString> number = lineimport::NormalizeNumber(item)) {
                const qsizetype point = number->indexOf(u'.');
                CHECK(number->size() - (point < 0 ? number->size() : point + 1) <= 3);
                // The whole part is digits alone (its field's range is the field's matter).
                const QStringView digits
                    = QStringView(*number).first(point < 0 ? number->size() : point);
                CHECK(std::all_of(digits.begin() + (digits.startsWith(u'-') ? 1 : 0), digits.end(),
                                  [](QChar c) { return c >= u'0' && c <= u'9'; }));
            }
        }
    }
}

void priceBooks(const QByteArray &file, std::uint8_t choice)
{
    const pricebook::Layout layout = pricebook::LayoutOf(file, choice & 1);
    for (pricebook::Layout each : {layout, pricebook::Layout::CsvLong, pricebook::Layout::CsvShort,
                                   pricebook::Layout::Fixed14, pricebook::Layout::Fixed74}) {
        try {
            pricebook::ReadLine(file, each, QStringLiteral("_"));
        } catch (const pricebook::LineError &) { }
    }
    const QString text = cp932::toUnicode(file);
    pricebook::ConvertName(text, choice % 3);

    // The dialogs' side files (hinload_KB.dat, hinload_SK.dat) as the side-file reader splits
    // them: what was read writes and reads back to the same lines, unless a text holds a line
    // end (no edit of the dialogs gives one).
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    const QStringList settings = pricebook::SettingsLines(pricebook::ReadSettings(lines));
    const QStringList keySettings = pricebook::KeySettingsLines(pricebook::ReadKeySettings(lines));
    const auto lineEnds = [](const QStringList &written) {
        return std::any_of(written.begin(), written.end(), [](const QString &line) {
            return line.contains(u'\r') || line.contains(u'\n');
        });
    };
    if (!lineEnds(settings))
        CHECK(pricebook::SettingsLines(pricebook::ReadSettings(settings)) == settings);
    if (!lineEnds(keySettings))
        CHECK(pricebook::KeySettingsLines(pricebook::ReadKeySettings(keySettings)) == keySettings);
    QList<pricebook::KeyRow> rows {pricebook::MakeKeyRow(text.left(4), text.mid(4, 5),
                                                         text.mid(9, 4), text.mid(13, 5),
                                                         QStringLiteral("1"), QStringLiteral("3"))};
    try {
        pricebook::NewKeyItemCode(
            text, rows, [](int) { return true; }, [](int code) { return code % 3 == 0; }, {});
    } catch (const pricebook::LineError &) { }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t choice = data[0];
    const QByteArray file(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (choice % 3) {
    case 0:
        itemText(file, choice / 3);
        break;
    case 1:
        estimateLines(file);
        break;
    default:
        priceBooks(file, choice / 3);
        break;
    }
    return 0;
}
