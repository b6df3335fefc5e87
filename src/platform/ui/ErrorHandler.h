#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QTranslator;

// The application-wide error handler: an error that escapes an event handler is shown in an
// error box after the information beep, and the program goes on.
namespace ui {

// Ends an operation that has already shown its message: unwinds without a box.
struct Abort : std::exception {
    const char *what() const noexcept override { return "silent abort"; }
};

class ErrorHandler {
public:
    // Returns the message for an error it knows, nothing for one it does not; an empty
    // message keeps the error silent.
    using Translator = std::function<std::optional<QString>(const std::exception_ptr &)>;

    // Errors of type E (and derived types) are shown with message(error); a later
    // registration wins over an earlier one for the same error.
    template<class E, class F>
    static void add(F message)
    {
        addTranslator([message](const std::exception_ptr &error) -> std::optional<QString> {
            try {
                std::rethrow_exception(error);
            } catch (const E &e) {
                return QString(message(e));
            } catch (...) { }
            return std::nullopt;
        });
    }

    template<class E>
    static void addSilent()
    {
        add<E>([](const E &) { return QString(); });
    }

    static void addTranslator(Translator translator);

    // The message the error is shown with; empty for a silent one.
    static QString messageFor(const std::exception_ptr &error);

    // The information beep and "\r\n" + the message in an error box with OK; nothing for a
    // silent error.
    static void show(const std::exception_ptr &error);
};

// Runs the operation and shows what escapes from it.
template<class F>
void guarded(F operation)
{
    try {
        operation();
    } catch (...) {
        ErrorHandler::show(std::current_exception());
    }
}

// Delivers an event like QApplication::notify and shows an error its handler throws.
bool notifyGuarded(QObject *receiver, QEvent *event);

class StockDialogTexts;

// The program's application object: every event is delivered through notifyGuarded, and
// the system's font names stand for the installed fonts, and the busy cursor shows while a
// folder another machine has locked is waited for. The user's every key and click begins an
// action with a wait of its own for such a folder (Database::SetBusyActionsByInput).
class Application : public QApplication {
public:
    Application(int &argc, char **argv);
    ~Application() override;
    bool notify(QObject *receiver, QEvent *event) override;

private:
    std::unique_ptr<StockDialogTexts> stockTexts_;
};

// The stock dialogs (colours, files, folders, input) in the system's language whatever the
// locale of the session: Qt's Japanese translation, and the texts it lacks (the type column
// of the file dialogs names a folder in English otherwise). Installed into the application
// for the object's lifetime.
class StockDialogTexts {
public:
    StockDialogTexts();
    ~StockDialogTexts();
    StockDialogTexts(const StockDialogTexts &) = delete;
    StockDialogTexts &operator=(const StockDialogTexts &) = delete;

private:
    std::unique_ptr<QTranslator> qt_;
    std::unique_ptr<QTranslator> missing_;
};

} // namespace ui
