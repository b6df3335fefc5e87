#include "platform/ui/ErrorHandler.h"

#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Fonts.h"

#include <QGuiApplication>
#include <QList>

namespace ui {

namespace {

QList<ErrorHandler::Translator> &translators()
{
    static QList<ErrorHandler::Translator> list;
    return list;
}

} // namespace

void ErrorHandler::addTranslator(Translator translator)
{
    translators().prepend(std::move(translator));
}

QString ErrorHandler::messageFor(const std::exception_ptr &error)
{
    for (const Translator &translate : translators()) {
        if (std::optional<QString> message = translate(error))
            return *message;
    }
    try {
        std::rethrow_exception(error);
    } catch (const Abort &) {
        return {};
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) { }
    return QStringLiteral("予期しないエラーが発生しました。");
}

void ErrorHandler::show(const std::exception_ptr &error)
{
    const QString message = messageFor(error);
    if (message.isEmpty())
        return;
    alert(Beep::Information, QStringLiteral("\r\n") + message, BoxKind::Error);
}

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    fonts::installSubstitutions();
    // While a folder another machine has locked is waited for, the busy cursor shows.
    Database::SetBusyObserver([](bool waiting) {
        if (waiting)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    });
}

Application::~Application()
{
    Database::SetBusyObserver({});
}

bool notifyGuarded(QObject *receiver, QEvent *event)
{
    try {
        return static_cast<QApplication *>(QCoreApplication::instance())
            ->QApplication::notify(receiver, event);
    } catch (...) {
        ErrorHandler::show(std::current_exception());
    }
    return false;
}

} // namespace ui
