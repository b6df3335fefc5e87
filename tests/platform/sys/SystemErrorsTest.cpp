/*
 * Checks that system error numbers and failed QFile operations are turned into Japanese sentences.
 * The first test walks a range of numbers through syserr::text; the second provokes real failures
 * on disk and passes the failed QFile to syserr::fileText.
 */
#include "platform/sys/SystemErrors.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// No box shows the C library's or Qt's English: every error number has a reason in the
// system's language.
TEST(SystemErrorsTest, EveryErrorNumberHasAReasonInTheSystemsLanguage)
{
    // One Latin letter is enough to show that an untranslated message came through.
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (int n = 1; n <= 133; ++n) {
        const QString text = syserr::text(n);
        EXPECT_FALSE(text.contains(latin)) << n << ' ' << text.toStdString();
        EXPECT_TRUE(text.endsWith(u'。')) << n;
    }
}

// What Qt's files say goes back to the error number behind it, or to the kind of failure
// where it tells none.
TEST(SystemErrorsTest, FileErrorsAreShownInTheSystemsLanguage)
{
    const QString folder = testsupport::freshDir(QStringLiteral("files")) + u'/';
    // The temporary QFile closes at the end of the statement and leaves an empty file that later
    // cases use as their source.
    QFile(folder + QStringLiteral("there")).open(QIODevice::WriteOnly);
    QDir().mkpath(folder + QStringLiteral("dir"));
    struct Case {
        const char *what;
        // The failure must happen on the QFile passed in, because its error state is what fileText
        // reads afterwards.
        std::function<void(QFile &)> fail;
        QString reason;
    };
    const Case cases[] = {
        {"open of a missing file",
         [&](QFile &f) {
             f.setFileName(folder + QStringLiteral("missing"));
             f.open(QIODevice::ReadOnly);
         },
         QStringLiteral("ファイルまたはフォルダが見つかりません。")},
        {"copy into a missing folder",
         [&](QFile &f) {
             f.setFileName(folder + QStringLiteral("there"));
             f.copy(folder + QStringLiteral("no/such/copy"));
         },
         QStringLiteral("ファイルまたはフォルダが見つかりません。")},
        {"a name too long",
         [&](QFile &f) {
             // 300 characters exceed the 255 that common file systems allow for one name.
             f.setFileName(folder + QString(300, u'x'));
             f.open(QIODevice::WriteOnly);
         },
         QStringLiteral("ファイル名が長すぎます。")},
        {"rename onto a file",
         [&](QFile &f) {
             // The target must exist first: QFile::rename refuses to overwrite it on its own
             // account, so there is no system error number and only the kind of failure is left to
             // describe.
             QFile(folder + QStringLiteral("other")).open(QIODevice::WriteOnly);
             f.setFileName(folder + QStringLiteral("there"));
             f.rename(folder + QStringLiteral("other"));
         },
         QStringLiteral("ファイル名を変更できません。")},
    };
    for (const Case &c : cases) {
        // A new QFile for each case, so that no error carries over from the one before.
        QFile file;
        c.fail(file);
        ASSERT_NE(file.error(), QFileDevice::NoError) << c.what;
        EXPECT_EQ(syserr::fileText(file), c.reason)
            << c.what << ": " << file.errorString().toStdString();
    }
}

} // namespace
