#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Mail as the system hands it to the desktop: the desktop's mail program composes a
// message through xdg-email (subject, body and an attachment); without it, a "mailto:"
// address opened by the desktop carries subject and body. Either way the user addresses
// and sends the mail in the mail program.
namespace mail {

// One text as a header value of a "mailto:" address (RFC 6068): its UTF-8 bytes, each
// byte other than a letter, a digit, '-', '.', '_' or '~' written as "%XX", so that no
// text can add a header, a recipient or cut the body short.
QString encodeValue(const QString &text);

// "mailto:?subject=" + the subject + "&body=" + the lines joined by a line break
// (CR LF), both encoded.
QString mailtoUrl(const QString &subject, const QStringList &bodyLines);

struct Message {
    QString subject;
    QStringList body; // the lines of the body; none for a mail that only carries a file
    QString attachment; // a file's path; empty for none
};

// Where mail leaves the program. The desktop's unless another client is installed (tests).
class Client {
public:
    // Runs when what was started ends later with a failure: the caller tells the user then.
    using LateFailure = std::function<void()>;

    virtual ~Client() = default;
    // A mail program that composes messages with attachments is there.
    virtual bool canCompose() const = 0;
    // Opens the mail program's compose window on the message; false when it could not be
    // started or said it failed.
    virtual bool compose(const Message &message, LateFailure failedLater = {}) = 0;
    // Hands a "mailto:" address to the desktop; false when nothing could be started or it
    // said it failed.
    virtual bool openAddress(const QString &url, LateFailure failedLater = {}) = 0;
};

// The installed client.
Client &client();
// Installs a client (nullptr restores the desktop's) and returns the one it replaces.
Client *setClient(Client *replacement);

// The desktop's client: xdg-email when it is on the PATH; openAddress passes the address
// to xdg-email, else to xdg-open, else to the desktop's URL handler. A launcher that ends
// within launcherWaitMs with a status other than 0 failed; one that ends so after that wait
// calls failedLater.
class DesktopClient : public Client {
public:
    int launcherWaitMs = 3000;

    bool canCompose() const override;
    bool compose(const Message &message, LateFailure failedLater = {}) override;
    bool openAddress(const QString &url, LateFailure failedLater = {}) override;
    // The arguments xdg-email gets for a message.
    static QStringList composeArguments(const Message &message);
};

// A client for tests that records what it is given, installed for its lifetime.
class RecordingClient : public Client {
public:
    RecordingClient();
    ~RecordingClient() override;
    RecordingClient(const RecordingClient &) = delete;
    RecordingClient &operator=(const RecordingClient &) = delete;

    bool composes = true; // canCompose()
    bool starts = true; // what compose and openAddress answer
    QList<Message> composed;
    QStringList addresses;
    LateFailure failedLater; // the last one given

    bool canCompose() const override { return composes; }
    bool compose(const Message &message, LateFailure failedLater = {}) override;
    bool openAddress(const QString &url, LateFailure failedLater = {}) override;

private:
    Client *previous_;
};

} // namespace mail
