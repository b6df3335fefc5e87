// The user-interface layer's process-wide state after a case: no dialog hook, the normal
// cursor.
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "support/TestSupport.h"

namespace {

const bool registered = [] {
    testsupport::addCaseReset([] {
        ui::setDialogHook(nullptr);
        ui::setBusyCursor(false);
    });
    return true;
}();

} // namespace
