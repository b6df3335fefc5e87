#include "ShellPrompts.h"

#include "Dialogs.h"

namespace ui {

shell::Prompts shellPrompts()
{
    return {[](QWidget *owner, const QString &question) {
                return messageDlg(question, BoxKind::Confirmation, Buttons::YesNo, owner)
                    == Answer::Yes;
            },
            [](QWidget *owner, const QString &message) {
                messageDlg(message, BoxKind::Error, Buttons::Ok, owner);
            }};
}

} // namespace ui
