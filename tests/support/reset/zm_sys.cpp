// The system layer's process-wide state after a case: file writes and flushes go to the system
// again.
#include "platform/sys/FileWrite.h"
#include "support/TestSupport.h"

namespace {

const bool registered = [] {
    testsupport::addCaseReset([] {
        filewrite::setWriteHook(nullptr);
        filewrite::setFlushHook(nullptr);
    });
    return true;
}();

} // namespace
