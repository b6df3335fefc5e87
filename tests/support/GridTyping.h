#pragma once

#include "TextTyping.h"

#include "platform/ui/DbGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

namespace testsupport {

// Selects the grid's cell of the field and opens its editor; nullptr (and a failure) when the
// field is not the grid's or no editor opens.
inline QLineEdit *openCell(DBGrid *grid, const char *field)
{
    grid->SetSelectedField(QString::fromLatin1(field));
    if (grid->SelectedField()->FieldName() != QString::fromLatin1(field)) {
        ADD_FAILURE() << "no cell of " << field;
        return nullptr;
    }
    if (!grid->InplaceEditor())
        grid->edit(grid->currentIndex());
    return grid->InplaceEditor();
}

// Types the text into the grid's cell of the field as a user types it, replacing what the
// cell held, and leaves the cell with Tab: keys for ASCII, for anything else what an input
// method commits, one character at a time.
inline void typeIntoCell(DBGrid *grid, const char *field, const QString &text)
{
    QLineEdit *editor = openCell(grid, field);
    ASSERT_NE(editor, nullptr) << field;
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    typeText(editor, text);
    QTest::keyClick(editor, Qt::Key_Tab);
    QApplication::processEvents();
}

// Pastes the text into the grid's cell of the field as a user does (the clipboard, Ctrl+V over
// the cell's whole text) and leaves the cell with Tab.
inline void pasteIntoCell(DBGrid *grid, const char *field, const QString &text)
{
    QLineEdit *editor = openCell(grid, field);
    ASSERT_NE(editor, nullptr) << field;
    QApplication::clipboard()->setText(text);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Tab);
    QApplication::processEvents();
}

} // namespace testsupport
