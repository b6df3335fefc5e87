#pragma once

#include "platform/ui/ErrorHandler.h"

#include <QAction>
#include <QHash>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>

// The commands of one window (the items of its menus, its tool buttons), each bound to its
// work once, by its component name: the one place that knows whether a command has work. A
// command without work keeps its caption, hint and shortcut and stays disabled whatever
// enables it, because every enabling of the window's commands goes through SetEnabled.
class CommandRegistry {
public:
    using Finder = std::function<QAction *(const QString &name)>;

    // `find` returns the window's command of a name, or nullptr; `owner` is the window.
    CommandRegistry(QObject *owner, Finder find) : owner_(owner), find_(std::move(find)) { }
    CommandRegistry(const CommandRegistry &) = delete;
    CommandRegistry &operator=(const CommandRegistry &) = delete;

    QAction *Command(const QString &name) const { return find_(name); }

    // Binds the command of that name to its work, in place of any work it had; the work runs
    // guarded (what escapes it is shown in the error box). Returns the command, or nullptr
    // (and binds nothing) when the window has no command of that name. Leaves the command's
    // enabled state to the window.
    QAction *Bind(const QString &name, std::function<void()> work)
    {
        QAction *command = find_(name);
        if (!command)
            return nullptr;
        works_.insert(name, std::move(work));
        if (!connected_.contains(command)) {
            connected_.append(command);
            QObject::connect(command, &QAction::triggered, owner_, [this, name] {
                const auto work = works_.constFind(name);
                if (work != works_.cend())
                    ui::guarded(*work);
            });
        }
        return command;
    }
    QAction *Bind(QAction *command, std::function<void()> work)
    {
        return command && !command->objectName().isEmpty()
            ? Bind(command->objectName(), std::move(work))
            : nullptr;
    }

    bool HasWork(const QString &name) const { return works_.contains(name); }
    // A sub-menu has work once one of its items has.
    bool HasWork(const QAction *command) const
    {
        if (!command)
            return false;
        if (works_.contains(command->objectName()))
            return true;
        if (const QMenu *menu = command->menu()) {
            for (const QAction *item : menu->actions()) {
                if (!item->isSeparator() && HasWork(item))
                    return true;
            }
        }
        return false;
    }

    // Enables the command when asked and it has its work; disables it otherwise.
    void SetEnabled(QAction *command, bool enabled) const
    {
        if (command)
            command->setEnabled(enabled && HasWork(command));
    }
    void SetEnabled(const QString &name, bool enabled) const { SetEnabled(find_(name), enabled); }

private:
    QObject *owner_;
    Finder find_;
    QHash<QString, std::function<void()>> works_;
    QList<QPointer<QAction>> connected_;
};
