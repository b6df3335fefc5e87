#pragma once

#include <QDialog>

namespace ui {

// Takes a modal dialog off the screen while work it started shows windows of its own (the
// progress window, the preview, the printer dialog); show() puts it back. QDialog::hide()
// would end the dialog's exec() as well, closing it behind the user's back.
inline void stepAside(QDialog &dialog)
{
    dialog.QWidget::setVisible(false);
}

} // namespace ui
