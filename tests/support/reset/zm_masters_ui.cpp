// The masters' windows known by name and the material guide's registration, none after a case.
#include "core/links/GuideLink.h"
#include "masters/ui/SetHin.h"
#include "masters/ui/ZMHin.h"
#include "support/TestSupport.h"

namespace {

const bool registered = [] {
    testsupport::addCaseReset([] {
        FrmHin = nullptr;
        FrmSet1 = nullptr;
        guide::setMaterialGuide(nullptr);
    });
    return true;
}();

} // namespace
