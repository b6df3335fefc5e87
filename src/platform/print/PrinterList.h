#pragma once

#include <QList>
#include <QPageSize>
#include <QString>
#include <QStringList>

// The printers a user can print to: the system's (CUPS) printers and, always, a printer
// that writes PDF files, so that a machine without any system printer can still print.
namespace print {

// The name under which the PDF-file printer is listed.
QString pdfPrinterName();

// Where the list of printers comes from; the system's unless another source is installed.
class PrinterSource {
public:
    virtual ~PrinterSource() = default;
    virtual QStringList printerNames() const = 0;
};

// The printers of the installed source (the system's printers, then the PDF-file printer).
QStringList printerNames();

// The papers a printer offers, in its own order; the common sizes for the PDF-file printer
// and for a name the system does not know.
QList<QPageSize> paperSizes(const QString &printerName);

// Installs a source (nullptr restores the system's) and returns the one it replaces.
PrinterSource *setPrinterSource(PrinterSource *source);

// A fixed printer list for tests, installed for its lifetime.
class FakePrinters : public PrinterSource {
public:
    explicit FakePrinters(QStringList names);
    ~FakePrinters() override;
    FakePrinters(const FakePrinters &) = delete;
    FakePrinters &operator=(const FakePrinters &) = delete;

    QStringList printerNames() const override { return names_; }

private:
    QStringList names_;
    PrinterSource *previous_;
};

} // namespace print
