// The program's windows known by name, none after a case.
#include "app/EstimateWindow.h"
#include "app/ZMSpr.h"
#include "app/ZMmain.h"
#include "support/TestSupport.h"

namespace {

const bool registered = [] {
    testsupport::addCaseReset([] {
        FrmMain = nullptr;
        FrmSpr = nullptr;
        FrmMis = nullptr;
        CodeGuide = nullptr;
        MaterialGuide = nullptr;
        OpenEstimateRoutine = {};
        CodeGuideMaker = {};
        MaterialGuideMaker = {};
    });
    return true;
}();

} // namespace
