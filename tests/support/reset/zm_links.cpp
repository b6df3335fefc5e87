// Where the windows meet, empty after a case: no main window, no current estimate window,
// no guides or their makers, no pick target, no installed commands or open routine.
#include "core/links/EstimateWindow.h"
#include "core/links/GuideLink.h"
#include "core/links/MainWindowHost.h"
#include "support/TestSupport.h"

namespace {

const bool registered = [] {
    testsupport::addCaseReset([] {
        setMainWindowHost(nullptr);
        FrmMis = nullptr;
        guide::setCodeGuide(nullptr);
        guide::setMaterialGuide(nullptr);
        guide::setPickTarget(nullptr);
        guide::CodeGuideMaker = {};
        guide::MaterialGuideMaker = {};
        clearMainCommandInstallers();
        OpenEstimateRoutine = {};
    });
    return true;
}();

} // namespace
