// No status-bar view of the field prompts after a case (the main window that set it is gone),
// and no answers left scripted for the factor dialog.
#include "core/controls/SelKake.h"
#include "core/controls/myLib50Ui.h"
#include "support/TestSupport.h"

namespace {

const bool registered = [] {
    testsupport::addCaseReset([] {
        FieldPromptView = {};
        TFrSelKake::ModalHook = {};
    });
    return true;
}();

} // namespace
