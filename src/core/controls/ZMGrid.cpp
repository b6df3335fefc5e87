#include "core/controls/ZMGrid.h"

#include "platform/ui/PasteCheck.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

TZMGrid::TZMGrid(QWidget *parent) : DBGrid(parent) { }

void TZMGrid::CopyToClipboard()
{
    if (QLineEdit *editor = InplaceEditor())
        editor->copy();
}

void TZMGrid::CutToClipboard()
{
    if (QLineEdit *editor = InplaceEditor())
        editor->cut();
}

// Judged as a paste typed into the editor is (ui::PasteCheck).
void TZMGrid::PasteFromClipboard()
{
    if (QLineEdit *editor = InplaceEditor())
        ui::PasteCheck::paste(editor);
}

void TZMGrid::Undo()
{
    if (QLineEdit *editor = InplaceEditor())
        editor->undo();
}

bool TZMGrid::CanUndo() const
{
    const QLineEdit *editor = InplaceEditor();
    return editor && editor->isUndoAvailable();
}

void TZMGrid::ClearSelection()
{
    QLineEdit *editor = InplaceEditor();
    if (editor && editor->hasSelectedText())
        editor->del();
}

void TZMGrid::SelectAll()
{
    if (QLineEdit *editor = InplaceEditor())
        editor->selectAll();
}

int TZMGrid::SelLength() const
{
    const QLineEdit *editor = InplaceEditor();
    return editor ? int(editor->selectedText().size()) : -1;
}

// One notch or many in one message, the row moves by one, as a key press of Up or Down.
void TZMGrid::wheelEvent(QWheelEvent *event)
{
    const int key = event->angleDelta().y() > 0 ? Qt::Key_Up : Qt::Key_Down;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(this, &press);
    QApplication::sendEvent(this, &release);
    event->accept();
}
