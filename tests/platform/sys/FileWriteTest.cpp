#include "platform/sys/FileWrite.h"

#include "platform/sys/IoError.h"
#include "support/ChildCase.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

namespace {

class FileWriteTest : public ::testing::Test {
protected:
    void SetUp() override { folder = testsupport::freshDir(QStringLiteral("files")) + u'/'; }

    QString make(const QString &name, const QByteArray &bytes = "x", int ageSeconds = 0)
    {
        const QString path = folder + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        if (ageSeconds > 0) {
            const time_t then = std::time(nullptr) - ageSeconds;
            const utimbuf times {then, then};
            ::utime(QFile::encodeName(path).constData(), &times);
        }
        return path;
    }
    QStringList entries() const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }

    QString folder;
};

// A process that dies while writing leaves its work file; the next write of the same name
// removes it, and leaves the work file another writer still holds, other names' work files
// and earlier-version work files that may still be written.
TEST_F(FileWriteTest, TheNextWriteOfANameRemovesItsStaleWorkFiles)
{
    const QString target = make(QStringLiteral("見積.zk7"), "old");
    const QString prefix = QFile::decodeName(filewrite::workNamePrefix(QStringLiteral("見積.zk7")));
    const QString otherPrefix
        = QFile::decodeName(filewrite::workNamePrefix(QStringLiteral("別.zk7")));
    make(prefix + QStringLiteral("-00dead"));
    make(QStringLiteral("見積.zk7.~1a2b3c"), "x", 3600); // earlier writer, an hour ago
    make(QStringLiteral("見積.zk7.tmp~"), "x", 3600);
    const QString recentOld = make(QStringLiteral("見積.zk7.~4d5e6f")); // may still be written
    const QString otherStale = make(otherPrefix + QStringLiteral("-00beef"));
    const QString notOurs = make(QStringLiteral("見積.zk7.~notes"), "x", 3600);

    filewrite::WorkFile held(target); // a writer that is still at work
    held.write("held");
    const QString heldPath = held.workPath();
    EXPECT_EQ(QFileInfo(heldPath).fileName().toUtf8().size(), 17);

    filewrite::tidyStaleWorkFiles(target, true);
    filewrite::replaceFile(target, "new");
    EXPECT_EQ(contents(target), QByteArray("new"));
    QStringList expected {QStringLiteral("見積.zk7"), QFileInfo(heldPath).fileName(),
                          QFileInfo(recentOld).fileName(), QFileInfo(otherStale).fileName(),
                          QFileInfo(notOurs).fileName()};
    expected.sort();
    EXPECT_EQ(entries(), expected);

    // The backup folder's tidying takes every stale work file, whatever its name.
    EXPECT_EQ(filewrite::tidyStaleWorkFilesIn(folder), 1);
    EXPECT_FALSE(QFileInfo::exists(otherStale));
    EXPECT_TRUE(QFileInfo::exists(heldPath));

    held.finish();
    held.replace();
    EXPECT_EQ(contents(target), QByteArray("held"));
    EXPECT_FALSE(QFileInfo::exists(heldPath));
}

// The work name is short whatever the target's, so the longest name a folder takes saves.
TEST_F(FileWriteTest, NamesUpToTheFileSystemsLimitSave)
{
    for (const int bytes : {246, 250, 255}) {
        // "見" (three bytes) and ASCII letters up to the length, with the extension.
        const int ascii = (bytes - 4) % 3;
        const QString name = QString((bytes - 4) / 3, QChar(0x898B)) + QString(ascii, u'a')
            + QStringLiteral(".zk7");
        ASSERT_EQ(QFile::encodeName(name).size(), bytes);
        const QString target = folder + name;
        filewrite::replaceFile(target, "whole");
        EXPECT_EQ(contents(target), QByteArray("whole")) << bytes;
    }
    EXPECT_EQ(entries().size(), 3);

    // Such a name goes to the trash too (under a shorter name there; the trash's record of
    // it keeps the whole path, so restoring gives the name back).
    const QString trash = filewrite::trashFilesFolderFor(folder);
    for (const QString &name : entries()) {
        EXPECT_TRUE(filewrite::moveToTrash(folder + name)) << name.toStdString();
    }
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(QDir(trash).entryList(QDir::Files).size(), 3);
    const QStringList infos = QDir(trash + QStringLiteral("/../info")).entryList(QDir::Files);
    ASSERT_EQ(infos.size(), 3);
    QStringList paths;
    for (const QString &info : infos) {
        const QString text
            = QString::fromUtf8(contents(trash + QStringLiteral("/../info/") + info));
        paths << QUrl::fromPercentEncoding(text.section(u'\n', 1, 1).mid(5).toUtf8());
    }
    for (const QString &path : paths)
        EXPECT_GE(QFile::encodeName(QFileInfo(path).fileName()).size(), 246) << path.toStdString();
}

// A full disk says so with the file's name; where the trash on that disk holds files, it
// also says that emptying the trash frees space.
TEST_F(FileWriteTest, AFullDiskPointsAtTheTrashWhenItHoldsFiles)
{
    const QString target = make(QStringLiteral("a.zk7"), "old");
    const auto fullDisk = [](int, const void *, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    const QString base
        = target + QStringLiteral(" に書き込めません。\r\nディスクの空き容量が足りません。");
    const QString hint
        = QStringLiteral("\r\nごみ箱にあるファイルも同じディスクの容量を使っています。"
                         "ごみ箱を空にすると空き容量が増えます。");
    for (const bool trashHoldsFiles : {false, true}) {
        if (trashHoldsFiles) {
            ASSERT_TRUE(filewrite::moveToTrash(make(QStringLiteral("former.zk7"))));
        }
        filewrite::setWriteHook(fullDisk);
        try {
            filewrite::replaceFile(target, "new");
            ADD_FAILURE() << "no error";
        } catch (const IoError &e) {
            EXPECT_EQ(e.message(), trashHoldsFiles ? base + hint : base);
            EXPECT_EQ(e.systemError(), ENOSPC);
        }
        filewrite::setWriteHook(nullptr);
        EXPECT_EQ(contents(target), QByteArray("old"));
        EXPECT_EQ(entries(), QStringList {QStringLiteral("a.zk7")});
    }
}

// What Qt writes and the system refuses for want of space says so in the same words, whether
// the file tells it (a Qt file, a copy) or the disk is asked again (Qt's PDF writer, which
// tells nothing): /dev/full refuses every write as a full disk does.
TEST_F(FileWriteTest, AFullDiskSaysSoForWhatQtWrites)
{
    const QString full = QStringLiteral("/dev/full");
    QFile file(full);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    EXPECT_EQ(file.write("page"), -1);
    EXPECT_EQ(filewrite::writeFailure(full, file),
              full + QStringLiteral(" に書き込めません。\r\nディスクの空き容量が足りません。"));
    EXPECT_EQ(filewrite::furtherWriteError(full), ENOSPC);
    EXPECT_EQ(filewrite::furtherWriteError(make(QStringLiteral("whole.pdf"))), 0);
}

// ---- A writer ended at each instant of its work file

const char *const kJournalVar = "ZM_JOURNAL_DIR";
const char *const kKillVar = "ZM_KILL_AT";

// Where the writer is ended: while it writes the body, as its last byte goes out, before its
// flush to the disk, after it, and once the file is finished.
enum class KillAt { Body, LastByte, BeforeFlush, AfterFlush, Finished };

// The writer of "abc" + "defg" under a journal, killed where ZM_KILL_AT says.
TEST(FileWriteChild, DISABLED_WritesAndIsKilled)
{
    const QString folder = qEnvironmentVariable(kJournalVar);
    filewrite::keepJournalIn(folder);
    const auto at = KillAt(qEnvironmentVariableIntValue(kKillVar));
    const auto kill = [](int, const void *, size_t) -> ssize_t {
        std::raise(SIGKILL);
        return -1;
    };
    filewrite::WorkFile file(folder + QStringLiteral("target.dat"));
    file.write("abc");
    if (at == KillAt::Body)
        filewrite::setWriteHook(kill);
    file.write("defg");
    if (at == KillAt::LastByte)
        filewrite::setWriteHook(kill);
    if (at == KillAt::BeforeFlush)
        filewrite::setFlushHook([](int) -> int {
            std::raise(SIGKILL);
            return -1;
        });
    if (at == KillAt::AfterFlush)
        filewrite::setFlushHook([](int fd) -> int {
            ::fsync(fd);
            std::raise(SIGKILL);
            return -1;
        });
    file.finish();
    std::raise(SIGKILL);
}

// Whatever instant the writer was ended at, the start after it knows its work file for cut
// short or complete: complete from the instant its last byte is written, flushed to the disk
// by the tidying where the writer did not get that far.
TEST(FileWriteKilled, AWorkFileLeftBehindIsCutShortOrCompleteForCertain)
{
    struct Row {
        KillAt at;
        qint64 size; // of the work file left behind
        bool complete;
    };
    const Row rows[] = {
        {KillAt::Body, 2, false},      {KillAt::LastByte, 6, false}, {KillAt::BeforeFlush, 7, true},
        {KillAt::AfterFlush, 7, true}, {KillAt::Finished, 7, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(int(row.at));
        const QString folder = testsupport::freshDir(QStringLiteral("journal")) + u'/';
        auto child = testsupport::startChildCase(
            QStringLiteral("FileWriteChild.DISABLED_WritesAndIsKilled"),
            {{QString::fromLatin1(kJournalVar), folder},
             {QString::fromLatin1(kKillVar), QString::number(int(row.at))}});
        ASSERT_TRUE(child->waitForFinished(60000));
        ASSERT_EQ(child->exitStatus(), QProcess::CrashExit)
            << child->readAllStandardError().toStdString();
        QList<filewrite::LeftFile> left;
        filewrite::tidyLeftByEndedProcesses(
            folder, [&](const QList<filewrite::LeftFile> &files) { left = files; });
        ASSERT_EQ(left.size(), 1);
        EXPECT_TRUE(left[0].workFile);
        EXPECT_EQ(left[0].target, folder + QStringLiteral("target.dat"));
        EXPECT_EQ(QFileInfo(left[0].path).size(), row.size);
        EXPECT_EQ(left[0].complete, row.complete);
        if (row.complete) {
            QFile work(left[0].path);
            ASSERT_TRUE(work.open(QIODevice::ReadOnly));
            EXPECT_EQ(work.readAll(), QByteArray("abcdefg"));
        }
    }
}

} // namespace
