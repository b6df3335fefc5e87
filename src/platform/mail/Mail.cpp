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

bool DesktopClient::compose(const Message &message)
{
    const QString program = xdgEmail();
    return !program.isEmpty() && QProcess::startDetached(program, composeArguments(message));
}

bool DesktopClient::openAddress(const QString &url)
{
    const QString program = xdgEmail();
    if (!program.isEmpty())
        return QProcess::startDetached(program, {url});
    return QDesktopServices::openUrl(QUrl::fromEncoded(url.toLatin1(), QUrl::StrictMode));
}

RecordingClient::RecordingClient() : previous_(setClient(this)) { }

RecordingClient::~RecordingClient()
{
    setClient(previous_);
}

bool RecordingClient::compose(const Message &message)
{
    composed.append(message);
    return starts;
}

bool RecordingClient::openAddress(const QString &url)
{
    addresses.append(url);
    return starts;
}

} // namespace mail
