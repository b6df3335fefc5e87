// The document's process-wide state after a case: the test seam as a program has it (the
// estimate-file writer, no watch of a save's steps, the backup after the usual pause).
#include "document/EstimateDocument.h"
#include "support/TestSupport.h"

namespace {

const bool registered = [] {
    testsupport::addCaseReset([] { EstimateDocument::Seam = {}; });
    return true;
}();

} // namespace
