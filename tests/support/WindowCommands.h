#pragma once

#include "estimate/ZM50Mis.h"

#include "ui_ZM50Mis.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

// The window's commands as a user gives them: a menu item is chosen from its menu, opened
// first (with the menus above it) so that the menu enables its items as it shows; an item of
// the grid's pop-up is chosen from the pop-up opened on the grid. A disabled item is not run
// and fails the test: the window was not in a state where the user could choose it.
inline void openMenuOf(QAction *item)
{
    QList<QMenu *> chain;
    for (QObject *holder : item->associatedObjects()) {
        for (auto *menu = qobject_cast<QMenu *>(holder); menu;) {
            chain.prepend(menu);
            QMenu *above = nullptr;
            for (QObject *outer : menu->menuAction()->associatedObjects()) {
                if ((above = qobject_cast<QMenu *>(outer)))
                    break;
            }
            menu = above;
        }
        if (!chain.isEmpty())
            break;
    }
    for (QMenu *menu : chain)
        emit menu->aboutToShow();
}

// Opens the window's menu of that name (Edit1, K1, file1, or a sub-menu such as MnTanMenu).
inline void openMenu(TFrmMis &window, const char *name)
{
    QMenu *menu = window.findChild<QMenu *>(QString::fromLatin1(name));
    if (!menu) {
        for (QMenu *merged : window.MergedMenus()) {
            if (merged->objectName() == QLatin1StringView(name))
                menu = merged;
            else if (!menu)
                menu = merged->findChild<QMenu *>(QString::fromLatin1(name));
        }
    }
    ASSERT_TRUE(menu) << name;
    if (menu->menuAction())
        openMenuOf(menu->menuAction());
    emit menu->aboutToShow();
}

// Chooses the window's menu item; false (and a failure) when it was disabled.
inline bool chooseItem(TFrmMis &window, const char *name)
{
    QAction *item = window.Item(name);
    EXPECT_TRUE(item) << name;
    if (!item)
        return false;
    openMenuOf(item);
    EXPECT_TRUE(item->isEnabled()) << name << " is disabled";
    if (!item->isEnabled())
        return false;
    item->trigger();
    return true;
}

// Opens the grid's pop-up as a right click on the grid does (it enables its items as it
// opens), and closes it again.
inline void openPopUp(TFrmMis &window)
{
    emit window.ui->DBGrd1->customContextMenuRequested(QPoint(10, 10));
    if (window.PopMn2)
        window.PopMn2->hide();
}

// Opens the grid's pop-up and chooses its item.
inline bool choosePopUpItem(TFrmMis &window, const char *name)
{
    openPopUp(window);
    QAction *item
        = window.PopMn2 ? window.PopMn2->findChild<QAction *>(QString::fromLatin1(name)) : nullptr;
    EXPECT_TRUE(item) << name;
    if (!item)
        return false;
    EXPECT_TRUE(item->isEnabled()) << name << " is disabled";
    if (!item->isEnabled())
        return false;
    item->trigger();
    return true;
}

template<class Pointer>
auto chooseItem(const Pointer &window, const char *name) -> decltype(chooseItem(*window, name))
{
    return chooseItem(*window, name);
}
template<class Pointer>
auto choosePopUpItem(const Pointer &window, const char *name)
    -> decltype(choosePopUpItem(*window, name))
{
    return choosePopUpItem(*window, name);
}
template<class Pointer>
auto openPopUp(const Pointer &window) -> decltype(openPopUp(*window))
{
    openPopUp(*window);
}
template<class Pointer>
auto openMenu(const Pointer &window, const char *name) -> decltype(openMenu(*window, name))
{
    openMenu(*window, name);
}
