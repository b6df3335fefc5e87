// The printers of the system again after a case that put its own in their place, and no
// page range or copies left for the next case's run.
#include "platform/print/Printer.h"
#include "platform/print/PrinterList.h"
#include "support/TestSupport.h"

namespace {

const bool registered = [] {
    testsupport::addCaseReset([] {
        print::setPrinterSource(nullptr);
        print::resetPageRange();
    });
    return true;
}();

} // namespace
