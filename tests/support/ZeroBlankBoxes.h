#pragma once

#include "platform/db/Field.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/DbGrid.h"

#include <QApplication>
#include <QLineEdit>

#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

namespace testsupport {

// The field holds a zero, as a number or as the text of one.
inline bool holdsZero(const Field &field)
{
    if (field.IsNull())
        return false;
    bool isNumber = false;
    const double value = field.AsString().trimmed().toDouble(&isNumber);
    return isNumber && value == 0;
}

// Every box of the window that takes entry and shows nothing while its field holds a zero,
// typed into as the user does: a click near its left edge (where the caret goes before a 0
// nobody sees), the digit, Tab. Each box must look blank before and after the click. Returns
// the names of the fields typed into.
inline QStringList typeIntoZeroBlankBoxes(QWidget *window, const QString &digit)
{
    QStringList typed;
    for (DBEdit *box : window->findChildren<DBEdit *>()) {
        const Field *f = box->field();
        if (!f || !box->isVisible() || !box->isEnabled() || box->isReadOnly()
            || box->focusPolicy() == Qt::NoFocus || !holdsZero(*f) || !box->text().isEmpty())
            continue;
        const std::string name = box->objectName().toStdString();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        EXPECT_TRUE(box->hasFocus()) << name;
        EXPECT_EQ(box->text(), QString()) << name;
        QTest::keyClicks(box, digit);
        QTest::keyClick(box, Qt::Key_Tab);
        typed << f->FieldName();
    }
    return typed;
}

// The same for the cells of the grid's current row: each that takes entry and shows nothing
// while its field holds a zero is opened with F2, the caret put before what the editor holds,
// the digit typed and the cell left with Tab.
inline QStringList typeIntoZeroBlankCells(DBGrid *grid, const QString &digit)
{
    QStringList typed;
    const int row = grid->currentIndex().row();
    for (int column = 0; column < grid->Columns().Count(); ++column) {
        const DBGridColumn &c = grid->Columns()[column];
        const Field *f = c.field();
        if (!f || c.ReadOnly() || f->ReadOnly() || !holdsZero(*f)
            || !grid->model()->index(row, column).data().toString().isEmpty())
            continue;
        const std::string name = f->FieldName().toStdString();
        grid->SetSelectedIndex(column);
        if (!grid->InplaceEditor())
            QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit *editor = grid->InplaceEditor();
        EXPECT_NE(editor, nullptr) << name;
        if (!editor)
            continue;
        EXPECT_EQ(editor->text(), QString()) << name;
        editor->home(false);
        QTest::keyClicks(editor, digit);
        QTest::keyClick(editor, Qt::Key_Tab);
        QApplication::processEvents();
        typed << f->FieldName();
    }
    return typed;
}

} // namespace testsupport
