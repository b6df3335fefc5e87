#pragma once

#include "EstimateFixture.h"
#include "support/GridTyping.h"

#include "core/controls/SelKake.h"
#include "core/controls/ZMGrid.h"
#include "platform/ui/DbGrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

// An estimate window shown on its lines page with the grid focused, an item to type, and
// the keys typed into the grid as a user types them.
template<class Host>
class WindowKeysFixture : public EstimateFixtureOn<Host> {
protected:
    using Base = EstimateFixtureOn<Host>;
    using Base::addRow;
    using Base::folders;
    using Base::main;
    using Base::shownNewEstimate;

    void SetUp() override
    {
        Base::SetUp();
        EstimateDocument::Seam.backupDelayMs = 0;
        addRow(folders.items, QStringLiteral("Z9HIMST.DB"), {{"fCD", 12}, {"fHinsyu", 100}});
        addRow(folders.items, QStringLiteral("Z9HINMEI.DB"),
               {{"fCD", 12002},
                {"fMei", QStringLiteral("継手")},
                {"fTani", QStringLiteral("個")},
                {"fTanka", 1500},
                {"fKake2", 1.5},
                {"fHinban", QStringLiteral("12B-1")}});
        main->resize(1400, 1000);
        window = shownNewEstimate();
        window->ui->PgcMis->setCurrentWidget(window->ui->Tbs2);
        window->ShowLevel(0);
        grid = window->ui->DBGrd1;
        grid->setFocus();
        QApplication::processEvents();
    }

    void TearDown() override
    {
        TFrSelKake::ModalHook = nullptr;
        Base::TearDown();
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target
            = grid->InplaceEditor() ? static_cast<QWidget *>(grid->InplaceEditor()) : grid;
        QTest::keyClick(target, Qt::Key(key), modifiers);
        QApplication::processEvents();
    }

    // Types the text into the cell of the field and leaves the cell with Tab.
    void type(const char *field, const QString &text)
    {
        testsupport::typeIntoCell(grid, field, text);
    }

    // An item line typed at the end of the level and posted with Down.
    void postItem(const char *quantity)
    {
        grid->setFocus();
        if (window->Document().TblMei.IsEmpty()) {
            press(Qt::Key_Return);
        } else {
            window->Document().TblMei.Last();
            press(Qt::Key_Down);
        }
        windowAccess(window).SetCodeEntryMode(1);
        type("fHinCD", QStringLiteral("12002"));
        type("fMSu", QString::fromLatin1(quantity));
        postLine();
    }

    // Posts the line with Down, as the user goes on to the next one; the new line is dropped.
    void postLine()
    {
        press(Qt::Key_Down);
        if (window->Document().TblMei.State() == DataSetState::Insert
            && !window->Document().TblMei.Modified())
            press(Qt::Key_Escape);
        ASSERT_FALSE(window->LineChanging());
    }

    QAction *command(const char *name) const
    {
        return main->template findChild<QAction *>(QString::fromLatin1(name));
    }
    QMenu *estimateMenu() const
    {
        for (QMenu *menu : window->MergedMenus()) {
            if (menu->objectName() == u"K1")
                return menu;
        }
        return nullptr;
    }
    QString lineValue(const char *field) const
    {
        return window->Document().TblMei.FieldByName(field).AsString();
    }

    TFrmMis *window = nullptr;
    TZMGrid *grid = nullptr;
};
