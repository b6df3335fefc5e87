// The menu walk: every enabled command of the menus and tool bars of the main window, and of
// the estimate window's own pop-up menus, run once with no estimate open and once on each
// page of the sample estimate, each on a sample opened afresh. Every dialog and box answered
// as a user's Esc; afterwards what the command left open is closed, and for the sample its
// stored rows, what closing asks and the backup it left are recorded.
#include "RoadSections.h"
#include "Roads.h"

#include "app/ZMmain.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QToolBar>

#include <algorithm>

namespace roads {

namespace {

// Left out: they end the program (終了; the index repair ends it once done).
const QSet<QString> LeftOut = {QStringLiteral("Exit1"), QStringLiteral("MnMIndex1")};

// Where a command is found again in a window made anew.
struct Place {
    enum Kind { MenuBar, ToolBar, PopUp } kind;
    QStringList path; // the names of its menus from the top, or of its tool bar
    QString name; // its name, or its caption when it has none
    QString label; // as the record names it
};

QString nameOf(const QAction *command)
{
    return command->objectName().isEmpty() ? command->text() : command->objectName();
}

QString captionOf(const QString &text)
{
    QString caption = text;
    return caption.remove(u'&');
}

bool runnable(const QAction *command)
{
    return !command->isSeparator() && command->isVisible() && command->isEnabled()
        && !command->menu() && !LeftOut.contains(command->objectName());
}

QList<QMenu *> barMenus()
{
    QList<QMenu *> menus;
    for (QAction *title : program().main->menuBar()->actions()) {
        if (title->menu() && title->isVisible() && title->isEnabled())
            menus.append(title->menu());
    }
    return menus;
}

// The main window's tool bars (not those of a dialog made on it).
QList<QToolBar *> toolBars()
{
    QList<QToolBar *> bars;
    for (QToolBar *bar : program().main->findChildren<QToolBar *>()) {
        if (bar->window() == program().main.get())
            bars.append(bar);
    }
    std::sort(bars.begin(), bars.end(), [](const QToolBar *a, const QToolBar *b) {
        return a->objectName() < b->objectName();
    });
    return bars;
}

// The estimate window's pop-up menus (of the grid and the level tree): its menus that are not
// in the menu bar, in the order the window made them (they have no names).
QList<QMenu *> popUpMenus(QWidget *estimate)
{
    QList<QMenu *> menus;
    const QList<QMenu *> inBar = barMenus();
    for (QMenu *menu : estimate->findChildren<QMenu *>(Qt::FindDirectChildrenOnly)) {
        if (!inBar.contains(menu))
            menus.append(menu);
    }
    return menus;
}

// A menu's name on the path to its commands; a pop-up menu by its place.
QString menuName(QMenu *menu, QWidget *estimate)
{
    const qsizetype popUp = estimate ? popUpMenus(estimate).indexOf(menu) : -1;
    return popUp >= 0 ? QStringLiteral("#%1").arg(popUp + 1) : menu->objectName();
}

// The commands of the menu and its sub-menus, with their states as the menu opens.
void listMenu(QMenu *menu, Place::Kind kind, QStringList path, QStringList captions,
              QList<Place> &places, QWidget *estimate = nullptr)
{
    emit menu->aboutToShow();
    path.append(menuName(menu, estimate));
    if (!menu->title().isEmpty())
        captions.append(captionOf(menu->title()));
    for (QAction *command : menu->actions()) {
        if (command->isSeparator() || !command->isVisible() || !command->isEnabled())
            continue;
        if (command->menu())
            listMenu(command->menu(), kind, path, captions, places);
        else if (runnable(command))
            places.append({kind, path, nameOf(command),
                           captions.join(QStringLiteral(" > ")) + QStringLiteral(" > ")
                               + commandLabel(command)});
    }
    emit menu->aboutToHide();
}

QList<Place> commandsNow(QWidget *estimate)
{
    QList<Place> places;
    for (QMenu *menu : barMenus())
        listMenu(menu, Place::MenuBar, {}, {}, places);
    for (QToolBar *bar : toolBars()) {
        for (QAction *command : bar->actions()) {
            if (runnable(command))
                places.append({Place::ToolBar,
                               {bar->objectName()},
                               nameOf(command),
                               bar->windowTitle() + QStringLiteral(" > ") + commandLabel(command)});
        }
    }
    if (estimate) {
        for (QMenu *menu : popUpMenus(estimate))
            listMenu(menu, Place::PopUp, {},
                     {QStringLiteral("pop-up %1").arg(menuName(menu, estimate))}, places, estimate);
    }
    return places;
}

// The command at its place now, its menus opened (their states set as they open).
QAction *commandAt(const Place &place, QWidget *estimate, QList<QPointer<QMenu>> &opened)
{
    QList<QAction *> commands;
    if (place.kind == Place::ToolBar) {
        if (auto *bar = program().main->findChild<QToolBar *>(place.path.value(0)))
            commands = bar->actions();
    } else {
        QMenu *menu = nullptr;
        const QList<QMenu *> tops = place.kind == Place::MenuBar
            ? barMenus()
            : (estimate ? popUpMenus(estimate) : QList<QMenu *>());
        for (QMenu *top : tops) {
            if (menuName(top, estimate) == place.path.value(0))
                menu = top;
        }
        for (qsizetype i = 1; menu && i <= place.path.size(); ++i) {
            emit menu->aboutToShow();
            opened.append(menu);
            if (i == place.path.size())
                break;
            QMenu *sub = nullptr;
            for (QAction *command : menu->actions()) {
                if (command->menu() && command->menu()->objectName() == place.path[i])
                    sub = command->menu();
            }
            menu = sub;
        }
        if (menu)
            commands = menu->actions();
    }
    for (QAction *command : commands) {
        if (!command->isSeparator() && nameOf(command) == place.name)
            return command;
    }
    return nullptr;
}

bool isInside(const QObject *object, const QObject *ancestor)
{
    for (; object; object = object->parent()) {
        if (object == ancestor)
            return true;
    }
    return false;
}

QList<QWidget *> visibleWindows()
{
    QList<QWidget *> windows;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            windows.append(window);
    }
    return windows;
}

// Runs the command as a click does. A command that switches a setting of the main window on
// or off is clicked again, so that the next command finds the program as before.
void runOnce(QAction *command, QWidget *estimate)
{
    const bool switches = command->isCheckable();
    QActionGroup *group = command->actionGroup();
    QAction *checkedBefore = group && group->isExclusive() ? group->checkedAction() : nullptr;
    command->trigger();
    settle(50);
    if (!switches)
        return;
    note(command->isChecked() ? QStringLiteral("now on") : QStringLiteral("now off"));
    if (estimate && isInside(command, estimate))
        return;
    QAction *back = command;
    if (group && group->isExclusive())
        back = checkedBefore == command ? nullptr : checkedBefore;
    if (!back)
        return;
    note(QStringLiteral("set back"));
    back->trigger();
    settle(50);
}

// Every command of the stage, each on the program as the stage has it: no estimate (page
// -1), or the sample opened afresh on the page.
void walkStage(const QString &stage, int page)
{
    QList<Place> places;
    {
        Muted muted;
        QWidget *estimate = page >= 0 ? openSample(page) : nullptr;
        places = commandsNow(estimate);
        if (estimate)
            closeEstimate(estimate);
    }
    for (const Place &place : places) {
        heading(stage + u' ' + place.label);
        QPointer<QWidget> estimate;
        Rows before;
        {
            Muted muted;
            removeBackups();
            if (page >= 0) {
                estimate = openSample(page);
                if (estimate)
                    before = storedRows(keyOf(estimate));
            }
        }
        const QString key = estimate ? keyOf(estimate) : QString();
        QList<QPointer<QMenu>> opened;
        QAction *command = commandAt(place, estimate, opened);
        if (!command || !command->isEnabled()) {
            note(command ? QStringLiteral("disabled now") : QStringLiteral("not there now"));
        } else {
            const QList<QWidget *> estimatesBefore = estimates();
            const QList<QWidget *> windowsBefore = visibleWindows();
            runOnce(command, estimate);
            for (qsizetype i = opened.size() - 1; i >= 0; --i) {
                if (opened[i])
                    emit opened[i]->aboutToHide();
            }
            closeLeftOpen(estimatesBefore, windowsBefore);
        }
        if (page >= 0) {
            if (estimate && estimates().contains(estimate.data())) {
                noteChanges(before, storedRows(key));
                closeEstimate(estimate);
            } else {
                note(QStringLiteral("the sample's window has gone"));
            }
        }
        takeBackups(page >= 0);
    }
}

} // namespace

void recordMenuWalk()
{
    section(QStringLiteral("menu walk"));
    walkStage(QStringLiteral("[no estimate]"), -1);
    static const char *const pages[] = {"表紙", "明細", "材料集計"};
    for (int page = 0; page < 3; ++page)
        walkStage(QStringLiteral("[sample, %1]").arg(QString::fromUtf8(pages[page])), page);
}

} // namespace roads
