// The desktop's mail client again after a case that put its own in its place.
#include "platform/mail/Mail.h"
#include "support/TestSupport.h"

namespace {

const bool registered = [] {
    testsupport::addCaseReset([] { mail::setClient(nullptr); });
    return true;
}();

} // namespace
