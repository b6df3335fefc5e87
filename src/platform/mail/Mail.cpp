#include "platform/mail/Mail.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace mail {

QString encodeValue(const QString &text)
{
    // Everything but RFC 3986's unreserved characters: the delimiters of a mailto address
    // ('&', '=', '?', '#', '%') and the line breaks above all.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

QString mailtoUrl(const QString &subject, const QStringList &bodyLines)
{
    return QStringLiteral("mailto:?subject=") + encodeValue(subject) + QStringLiteral("&body=")
        + encodeValue(bodyLines.join(QStringLiteral("\r\n")));
}

namespace {

DesktopClient g_desktop;
Client *g_client = nullptr;

QString xdgEmail()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
}

// Runs a launcher of the desktop (xdg-email, xdg-open) and waits a moment for its end: a
// launcher hands the mail to the mail program and ends at once, with a status other than 0
// when it found none (3) or the program refused (4). One still running after the wait runs
// a program in its foreground (a mail program that was not yet running, or the browsers it
// tries one after another): it is left to run, and a failure at its end is told then.
bool launch(const QString &program, const QStringList &arguments, int waitMs,
            Client::LateFailure failedLater)
{
    auto *process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(program, arguments);
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    process->closeWriteChannel(); // nothing to read: a text browser tried must not wait
    const auto failed = [process] {
        return process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0;
    };
    if (process->waitForFinished(waitMs)) {
        const bool done = !failed();
        delete process;
        return done;
    }
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed, failedLater = std::move(failedLater)] {
                         if (failed() && failedLater)
                             failedLater();
                         process->deleteLater();
                     });
    return true;
}

} // namespace

Client &client()
{
    return g_client ? *g_client : g_desktop;
}

Client *setClient(Client *replacement)
{
    Client *previous = g_client;
    g_client = replacement;
    return previous;
}

bool DesktopClient::canCompose() const
{
    return !xdgEmail().isEmpty();
}

QStringList DesktopClient::composeArguments(const Message &message)
{
    QStringList arguments {QStringLiteral("--utf8"), QStringLiteral("--subject"), message.subject};
    if (!message.body.isEmpty())
        arguments << QStringLiteral("--body") << message.body.join(u'\n');
    if (!message.attachment.isEmpty())
        arguments << QStringLiteral("--attach") << message.attachment;
    return arguments;
}

bool DesktopClient::compose(const Message &message, LateFailure failedLater)
{
    const QString program = xdgEmail();
    return !program.isEmpty()
        && launch(program, composeArguments(message), launcherWaitMs, std::move(failedLater));
}

bool DesktopClient::openAddress(const QString &url, LateFailure failedLater)
{
    QString program = xdgEmail();
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!program.isEmpty())
        return launch(program, {url}, launcherWaitMs, std::move(failedLater));
    return QDesktopServices::openUrl(QUrl::fromEncoded(url.toLatin1(), QUrl::StrictMode));
}

RecordingClient::RecordingClient() : previous_(setClient(this)) { }

RecordingClient::~RecordingClient()
{
    setClient(previous_);
}

bool RecordingClient::compose(const Message &message, LateFailure failedLater)
{
    composed.append(message);
    this->failedLater = std::move(failedLater);
    return starts;
}

bool RecordingClient::openAddress(const QString &url, LateFailure failedLater)
{
    addresses.append(url);
    this->failedLater = std::move(failedLater);
    return starts;
}

} // namespace mail
