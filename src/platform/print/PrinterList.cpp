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
PrinterSource *current = &systemPrinters;

} // namespace

QString pdfPrinterName()
{
    return QStringLiteral("PDF file");
}

QStringList printerNames()
{
    return current->printerNames();
}

PrinterSource *setPrinterSource(PrinterSource *source)
{
    PrinterSource *previous = current == &systemPrinters ? nullptr : current;
    current = source ? source : &systemPrinters;
    return previous;
}

FakePrinters::FakePrinters(QStringList names)
    : names_(std::move(names)), previous_(setPrinterSource(this))
{ }

FakePrinters::~FakePrinters()
{
    setPrinterSource(previous_);
}

} // namespace print
