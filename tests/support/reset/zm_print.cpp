// The printers of the system again after a case that put its own in their place.
#include "platform/print/PrinterList.h"
#include "support/TestSupport.h"

namespace {

const bool registered = [] {
    testsupport::addCaseReset([] { print::setPrinterSource(nullptr); });
    return true;
}();

} // namespace
