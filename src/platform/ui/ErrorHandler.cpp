#include "platform/ui/ErrorHandler.h"

#include "platform/db/Database.h"
#include "platform/sys/SystemErrors.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Fonts.h"

#include <QFont>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QList>
#include <QLocale>
#include <QTranslator>

#include <cerrno>
#include <new>
#include <stdexcept>
#include <system_error>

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
    } catch (const std::bad_alloc &) {
        return syserr::text(ENOMEM);
    } catch (const std::system_error &e) {
        // The library's words are English: the error number says it in the system's language.
        return e.code().category() == std::generic_category()
                || e.code().category() == std::system_category()
            ? syserr::text(e.code().value())
            : QStringLiteral("予期しないエラーが発生しました。");
    } catch (const std::logic_error &) {
        // A fault of the program, in the library's English: the user gets the plain words.
        return QStringLiteral("予期しないエラーが発生しました。");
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

namespace {

// What Qt's Japanese translation lacks: Qt 6 asks for the file dialogs' type column under a
// context its translation does not have yet.
class MissingQtTexts : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const struct {
            const char *source;
            const char *text;
        } texts[] = {{"Folder", "フォルダ"}, {"File Folder", "ファイルフォルダ"},
                     {"Drive", "ドライブ"},  {"Shortcut", "ショートカット"},
                     {"File", "ファイル"},   {"Unknown", "不明"}};
        for (const auto &t : texts) {
            if (qstrcmp(sourceText, t.source) == 0)
                return QString::fromUtf8(t.text);
        }
        return {};
    }
};

// fontconfig reads its configuration when the application object first needs a font.
int &beforeTheApplication(int &argc)
{
    fonts::installFontConfig();
    return argc;
}

} // namespace

Application::Application(int &argc, char **argv) : QApplication(beforeTheApplication(argc), argv)
{
    fonts::installSubstitutions();
    // Windows without a font of their own (boxes, stock dialogs) take the system's.
    setFont(fonts::windowFont());
    stockTexts_ = std::make_unique<StockDialogTexts>();
    // While a folder another machine has locked is waited for, the busy cursor shows.
    Database::SetBusyObserver([](bool waiting) {
        if (waiting)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    });
    Database::SetBusyActionsByInput(true);
}

Application::~Application()
{
    stockTexts_.reset();
    Database::SetBusyActionsByInput(false);
    Database::SetBusyObserver({});
}

StockDialogTexts::StockDialogTexts()
    : qt_(std::make_unique<QTranslator>()), missing_(std::make_unique<MissingQtTexts>())
{
    if (qt_->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qt"),
                  QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt_.get());
    QCoreApplication::installTranslator(missing_.get());
}

StockDialogTexts::~StockDialogTexts()
{
    QCoreApplication::removeTranslator(missing_.get());
    QCoreApplication::removeTranslator(qt_.get());
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        Database::EndBusyWait();
        break;
    default:
        break;
    }
    return notifyGuarded(receiver, event);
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
