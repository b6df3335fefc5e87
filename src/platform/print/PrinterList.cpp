/*
 * Answers which printers can be chosen and which papers they offer. Names come from the source
 * that current points at, which setPrinterSource swaps; papers are looked up through Qt whichever
 * source is installed.
 */
#include "platform/print/PrinterList.h"

#include <QPrinterInfo>

namespace print {

namespace {

class SystemPrinters : public PrinterSource {
public:
    QStringList printerNames() const override
    {
        QStringList names = QPrinterInfo::availablePrinterNames();
        names.append(pdfPrinterName());
        return names;
    }
};

SystemPrinters systemPrinters;
// Not owned and never null: a source must stay alive for as long as it is installed.
PrinterSource *current = &systemPrinters;

} // namespace

QString pdfPrinterName()
{
    return QStringLiteral("PDF ファイル");
}

QStringList printerNames()
{
    return current->printerNames();
}

QList<QPageSize> paperSizes(const QString &printerName)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    if (printerName != pdfPrinterName() && !info.isNull())
        return info.supportedPageSizes();
    QList<QPageSize> sizes;
    for (QPageSize::PageSizeId id :
         {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B4, QPageSize::B5,
          QPageSize::JisB4, QPageSize::JisB5, QPageSize::Letter, QPageSize::Legal})
        sizes.append(QPageSize(id));
    return sizes;
}

PrinterSource *setPrinterSource(PrinterSource *source)
{
    // The system's own source is reported as null, so handing the result back restores it.
    PrinterSource *previous = current == &systemPrinters ? nullptr : current;
    current = source ? source : &systemPrinters;
    return previous;
}

FakePrinters::FakePrinters(QStringList names)
    : names_(std::move(names)), previous_(setPrinterSource(this))
{ }

// Nested lists must be destroyed in reverse order, as each puts back the source it found.
FakePrinters::~FakePrinters()
{
    setPrinterSource(previous_);
}

} // namespace print
