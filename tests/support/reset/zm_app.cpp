// The program's windows known by name, none after a case.
#include "app/ZMSpr.h"
#include "support/TestSupport.h"

namespace {

const bool registered = [] {
    testsupport::addCaseReset([] { FrmSpr = nullptr; });
    return true;
}();

} // namespace
