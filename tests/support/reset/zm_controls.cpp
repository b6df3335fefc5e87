// No status-bar view of the field prompts after a case (the main window that set it is gone).
#include "core/controls/myLib50Ui.h"
#include "support/TestSupport.h"

namespace {

const bool registered = [] {
    testsupport::addCaseReset([] { FieldPromptView = {}; });
    return true;
}();

} // namespace
