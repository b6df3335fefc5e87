#pragma once

#include <QDialog>
#include <QPoint>
#include <QVariant>

namespace ui {

// Takes a modal dialog off the screen while work it started shows windows of its own (the
// progress window, the preview, the printer dialog); stepBack() puts it back. QDialog::hide()
// would end the dialog's exec() as well, closing it behind the user's back.
inline void stepAside(QDialog &dialog)
{
    dialog.setProperty("zmSteppedAsideAt", dialog.pos());
    dialog.QWidget::setVisible(false);
}

// Shows the dialog again where it stood when it stepped aside. Shown anew, a dialog would centre
// itself on its parent again: wherever the user had moved it to, and, under a window manager,
// a little lower each time, so that a second click could miss the button of the first.
inline void stepBack(QDialog &dialog)
{
    const QVariant at = dialog.property("zmSteppedAsideAt");
    if (at.isValid())
        dialog.move(at.toPoint());
    dialog.show();
}

} // namespace ui
