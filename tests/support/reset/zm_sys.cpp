// The system layer's process-wide state after a case: file writes go to the system again.
#include "platform/sys/FileWrite.h"
#include "support/TestSupport.h"

namespace {

const bool registered = [] {
    testsupport::addCaseReset([] { filewrite::setWriteHook(nullptr); });
    return true;
}();

} // namespace
