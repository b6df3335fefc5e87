// The engine's process-wide state after a case: no data module, the settings globals at
// the values the process started with.
#include "core/FieldRules.h"
#include "core/WorkDbRepair.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "support/TestSupport.h"

#include <tuple>

namespace {

// Every settings global, as one tuple of references.
auto settingsGlobals()
{
    return std::tie(SuSyo, TanSyo, SuHa, SouTanDigits, KinHa, GSyori, IniFName, DEdit, KakeKu,
                    TaniPer, PasteAvailable, UndoAvailable, NewEstimateCount, BackupDir);
}

const bool registered = [] {
    // The table layer keeps the fields' rules in every test, as in the program.
    installFieldRules();
    // The globals are constant-initialised, so they hold their start values here.
    auto start
        = std::apply([](const auto &...v) { return std::make_tuple(v...); }, settingsGlobals());
    testsupport::addCaseReset([start] {
        FrmDbm = nullptr;
        WorkDbRepairStepReached = nullptr;
        settingsGlobals() = start;
    });
    return true;
}();

} // namespace
