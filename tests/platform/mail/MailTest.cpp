#include "platform/mail/Mail.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <QUrlQuery>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

namespace {

struct MailtoCase {
    const char *name;
    const char *subject;
    QStringList lines;
    const char *url;
};

class MailtoUrlTest : public ::testing::TestWithParam<MailtoCase> { };

TEST_P(MailtoUrlTest, EncodesEveryDelimiterOfTheAddress)
{
    const MailtoCase &c = GetParam();
    EXPECT_EQ(mail::mailtoUrl(QString::fromUtf8(c.subject), c.lines).toStdString(), c.url);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MailtoUrlTest,
    ::testing::Values(
        MailtoCase {
            "ThreeLines", "No.12", {"a", "b", "c"}, "mailto:?subject=No.12&body=a%0D%0Ab%0D%0Ac"},
        MailtoCase {"NoBody", "subject", {}, "mailto:?subject=subject&body="},
        // An ampersand, a question mark or a hash in estimate text can neither add a
        // header nor cut the body short.
        MailtoCase {"Delimiters",
                    "A&B?",
                    {"x=1&to=evil@example.com", "#tail"},
                    "mailto:?subject=A%26B%3F&body=x%3D1%26to%3Devil%40example.com%0D%0A%23tail"},
        MailtoCase {
            "PercentAndBlank", "100% off", {"a b"}, "mailto:?subject=100%25%20off&body=a%20b"},
        MailtoCase {"Japanese",
                    "見積書",
                    {"ｶﾅ"},
                    "mailto:?subject=%E8%A6%8B%E7%A9%8D%E6%9B%B8&body=%EF%BD%B6%EF%BE%85"},
        MailtoCase {"LineBreakInsideALine",
                    "s",
                    {"a\r\nBcc: x"},
                    "mailto:?subject=s&body=a%0D%0ABcc%3A%20x"}),
    [](const auto &info) { return std::string(info.param.name); });

// What the mail program gets back out of the address is the text as it was.
TEST(MailtoUrl, DecodesToTheOriginalTexts)
{
    const QString subject = QStringLiteral("見積 No.5 & 請求?#");
    const QStringList lines {QStringLiteral("工事 = 100%"), QStringLiteral("&body=x")};
    const QUrl url(mail::mailtoUrl(subject, lines), QUrl::StrictMode);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_TRUE(url.path().isEmpty());
    const QUrlQuery query(url);
    ASSERT_EQ(query.queryItems().size(), 2);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), subject);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              lines.join(QStringLiteral("\r\n")));
}

TEST(DesktopClient, PassesSubjectBodyAndAttachmentAsSeparateArguments)
{
    mail::Message body {QStringLiteral("見積 -x"), {QStringLiteral("a"), QStringLiteral("b")}, {}};
    EXPECT_EQ(mail::DesktopClient::composeArguments(body),
              (QStringList {"--utf8", "--subject", "見積 -x", "--body", "a\nb"}));
    mail::Message file {QStringLiteral("s"), {}, QStringLiteral("/tmp/a b.zk7")};
    EXPECT_EQ(mail::DesktopClient::composeArguments(file),
              (QStringList {"--utf8", "--subject", "s", "--attach", "/tmp/a b.zk7"}));
}

// Puts a launcher's script alone on the PATH for the lifetime of the object.
class LaunchersOnPath {
public:
    LaunchersOnPath(const char *name, const QByteArray &body)
        : kept_(qgetenv("PATH")), folder_(testsupport::freshDir(QStringLiteral("launchers")))
    {
        QFile script(folder_ + u'/' + QLatin1String(name));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + body + '\n');
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        qputenv("PATH", folder_.toLocal8Bit());
    }
    ~LaunchersOnPath() { qputenv("PATH", kept_); }
    QString folder() const { return folder_; }

private:
    QByteArray kept_;
    QString folder_;
};

// Counts the processes let go (deleted later) while it lives: a launcher left running is, once
// it has ended and its end was handled.
class ProcessesLetGo : public QObject {
public:
    ProcessesLetGo() { QCoreApplication::instance()->installEventFilter(this); }
    ~ProcessesLetGo() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::DeferredDelete && qobject_cast<QProcess *>(watched))
            ++count;
        return false;
    }
};

// A launcher that ends with a failure within the wait failed. One still running after it
// runs a program in its foreground: the mail counts as open, and a failure at its end is told
// then (a text browser tried, say, that could not take the address). Decided by what the
// launchers do, never by the clock: one that ends at once has a wait far longer than it needs,
// one in its foreground runs until the test lets it end (a file appears), and the test then
// waits until the launcher's end has been handled.
TEST(DesktopClient, ALauncherFailsByItsExitStatus)
{
    const QString release
        = testsupport::freshDir(QStringLiteral("release")) + QStringLiteral("/go");
    const struct {
        const char *name;
        int status;
        bool foreground;
        bool composed;
        bool failedLater;
    } cases[] = {
        {"Composed", 0, false, true, false},
        {"NoMailProgram", 3, false, false, false},
        {"Refused", 4, false, false, false},
        {"ForegroundThenClosed", 0, true, true, false},
        {"ForegroundThenFailed", 3, true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(release);
        const QByteArray foreground
            = "while [ ! -e '" + QFile::encodeName(release) + "' ]; do /bin/sleep 0.01; done; ";
        const LaunchersOnPath path("xdg-email",
                                   (c.foreground ? foreground : QByteArray()) + "exit "
                                       + QByteArray::number(c.status));
        mail::DesktopClient client;
        client.launcherWaitMs = c.foreground ? 0 : 120000;
        EXPECT_TRUE(client.canCompose());
        const ProcessesLetGo letGo;
        int failedLater = 0;
        EXPECT_EQ(client.compose({QStringLiteral("s"), {}, QStringLiteral("/tmp/a.zk7")},
                                 [&failedLater] { ++failedLater; }),
                  c.composed);
        if (c.foreground) {
            EXPECT_EQ(letGo.count, 0);
            QFile go(release);
            ASSERT_TRUE(go.open(QIODevice::WriteOnly));
            go.close();
            EXPECT_TRUE(QTest::qWaitFor([&letGo] { return letGo.count == 1; }, 120000));
        }
        EXPECT_EQ(failedLater, c.failedLater ? 1 : 0);
    }
}

// Without xdg-email an address goes to xdg-open, whose failure is the address's.
TEST(DesktopClient, AnAddressFailsWithItsLauncher)
{
    {
        const LaunchersOnPath path("xdg-open", "exit 3");
        mail::DesktopClient client;
        EXPECT_FALSE(client.canCompose());
        EXPECT_FALSE(client.compose({QStringLiteral("s"), {}, {}}));
        EXPECT_FALSE(client.openAddress(mail::mailtoUrl(QStringLiteral("s"), {})));
    }
    const LaunchersOnPath path("xdg-open", "[ \"$1\" = 'mailto:?subject=s&body=' ]");
    EXPECT_TRUE(mail::DesktopClient().openAddress(mail::mailtoUrl(QStringLiteral("s"), {})));
}

} // namespace
