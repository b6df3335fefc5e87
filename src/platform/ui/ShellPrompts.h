#pragma once

#include "platform/sys/shell/Shell.h"

namespace ui {

// The questions and error reports of the shell's file operations as the system's boxes
// (a confirmation with Yes and No, an error box), through the dialog hook like every
// other box.
shell::Prompts shellPrompts();

} // namespace ui
