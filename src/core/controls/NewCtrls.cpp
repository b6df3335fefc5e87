/*
 * Packs paths, options and title into one shell request, runs it and reports only whether any part
 * was aborted.
 */
#include "NewCtrls.h"

#include "platform/ui/ShellPrompts.h"

#include <QApplication>
#include <QWidget>

TFileOperation::TFileOperation(QObject *owner) : QObject(owner) { }

shell::FileOpFlags TFileOperation::ShellFlags() const
{
    return shell::FileOpFlags::fromInt(Options.toInt() & ~int(fofWantMappingHandle));
}

QString TFileOperation::ProgressTitle() const
{
    return Options.testFlag(fofSimpleProgress) ? Title : QString();
}

bool TFileOperation::Execute(int operation, const QStringList &from, const QStringList &to)
{
    shell::FileOpRequest request;
    request.op = shell::FileOp(operation);
    request.from = from;
    request.to = to;
    request.flags = ShellFlags();
    request.progressTitle = ProgressTitle();
    auto *ownerWidget = qobject_cast<QWidget *>(parent());
    // A widget as parent lends its top-level window as owner. With any other parent, or none, the
    // active window is used, which can be null.
    request.owner = ownerWidget ? ownerWidget->window() : QApplication::activeWindow();
    request.prompts = ui::shellPrompts();
    return shell::fileOperation(request).aborted;
}
