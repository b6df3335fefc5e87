#pragma once

#include "core/links/EstimateWindow.h"
#include "core/links/MainWindowHost.h"
#include "platform/ui/DbGrid.h"

#include <QAction>
#include <QApplication>
#include <QList>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidget>

// What every main-window host does the same way for the estimate windows: which tool buttons
// need an open estimate, the rule of the Enter key hook (ui::EnterKeyHook), and the pictures
// of the level tree's nodes.
namespace hostrules {

// ImageList1: the level nodes' pictures (a level left out of the print: 52).
constexpr int LevelNodeImage = 0;
constexpr int LevelNodeSelectedImage = 1;
constexpr int LeftOutLevelImage = 52;

// The tool buttons that need an open estimate: these of ToolBar1 and ToolBar2, and every
// button of ToolBar3 … ToolBar5.
inline QList<QAction *> EstimateButtons(const MainWindowHost &host)
{
    QList<QAction *> buttons;
    for (const char *name :
         {"SpSave", "SpPrt", "SpUekai", "SpSitakai", "SpHaba", "SpKin", "SpKinSet", "SpSai",
          "SpFuku", "SpMail", "SpDEdit", "SpTree", "SpPEdit", "SpFuEdit"}) {
        if (QAction *button = host.Command(QString::fromLatin1(name)))
            buttons.append(button);
    }
    for (int n : {3, 4, 5}) {
        for (QAction *button : host.ToolBar(n)->actions()) {
            if (!button->isSeparator())
                buttons.append(button);
        }
    }
    return buttons;
}

inline bool isWithin(QWidget *widget, QWidget *container)
{
    return widget && container && (widget == container || container->isAncestorOf(widget));
}

// The estimate window the hook serves: the host's active one while it is the current estimate
// window and the host has the keyboard.
inline EstimateWindow *hookedEstimate(MainWindowHost &host)
{
    EstimateWindow *window = host.ActiveEstimateWindow();
    if (!window || window != FrmMis || QApplication::activeWindow() != host.Window())
        return nullptr;
    return window;
}

// The key Enter becomes for the focused widget: Tab in the estimate's fields, Down or Tab
// while its line grid edits (Down by 表入力, unless a row is inserted); the window notes it.
inline int EnterKeyFor(MainWindowHost &host, QWidget *focus)
{
    EstimateWindow *window = hookedEstimate(host);
    if (!window || !isWithin(focus, window->Window()) || window->PendingErrorColumn() != 999)
        return Qt::Key_Return;
    int key = Qt::Key_Return;
    if (isWithin(focus, window->LineGrid())) {
        if (window->GridEditing())
            key = window->TableInput() && !window->LineInserting() ? Qt::Key_Down : Qt::Key_Tab;
    } else if (focus->inherits("DBEdit") || qobject_cast<QRadioButton *>(focus)) {
        key = Qt::Key_Tab;
    }
    window->SetLastKey(key == Qt::Key_Down ? 40 : key == Qt::Key_Tab ? 9 : 13);
    return key;
}

// A left mouse press while the estimate's line grid has the focus: the last key is none.
inline void LeftButtonDown(MainWindowHost &host)
{
    EstimateWindow *window = hookedEstimate(host);
    if (window && isWithin(window->Window()->focusWidget(), window->LineGrid()))
        window->SetLastKey(0);
}

// MarkLevelNode: the node of the level in the current estimate's level tree (its caption
// starts with the level's number) takes picture 52 (flag not 0) or 0.
inline void MarkLevelNode(const MainWindowHost &host, int level, int flag)
{
    if (!FrmMis || !FrmMis->LevelTree())
        return;
    QTreeWidgetItemIterator node(FrmMis->LevelTree());
    if (*node)
        ++node; // the root
    for (; *node; ++node) {
        bool isNumber = false;
        const int number = (*node)->text(0).left(3).trimmed().toInt(&isNumber);
        if (!isNumber || number != level)
            continue;
        const int image = flag != 0 ? LeftOutLevelImage : LevelNodeImage;
        (*node)->setData(0, ImageIndexRole, image);
        (*node)->setData(0, SelectedIndexRole, image);
        (*node)->setIcon(0, host.Image(image));
        return;
    }
}

} // namespace hostrules
