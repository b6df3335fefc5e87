/*
 * Runs the shell's copy, move, rename and delete on real files and checks the result, the files
 * left behind and the questions asked. Tests lay out files with make and call run, which places
 * the names under a fresh root folder and passes prompts that record each question and error
 * instead of showing a window. A refused question is expected as aborted, a failure as not ok. The
 * last test passes no prompts at all.
 */
#include "platform/sys/shell/Shell.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace shell;

namespace {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override { root = testsupport::freshDir("shell"); }

    // Creates the folders in `name` as well, so "master/h1.db" needs no setup. The open is checked
    // with EXPECT because ASSERT cannot be used in a function that returns a value.
    QString make(const QString &name, const QByteArray &content = "x")
    {
        const QString path = root + u'/' + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    bool exists(const QString &name) const { return QFileInfo::exists(root + u'/' + name); }
    // A missing file also gives an empty array, so tests compare with text that is not empty.
    QByteArray content(const QString &name) const
    {
        QFile f(root + u'/' + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The lists are taken by value because the root is put in front of every entry. Masks such as
    // "h*.*" pass through and are resolved by fileOperation.
    FileOpResult run(FileOp op, QStringList from, QStringList to, FileOpFlags flags)
    {
        for (QString &p : from)
            p = root + u'/' + p;
        for (QString &p : to)
            p = root + u'/' + p;
        // The question is recorded first, then whileAsking runs with the question still open, and
        // only then is the answer returned.
        Prompts prompts {[this](QWidget *, const QString &q) {
                             questions << q;
                             if (whileAsking)
                                 whileAsking();
                             return answer;
                         },
                         [this](QWidget *, const QString &m) { errors << m; }};
        return fileOperation({op, from, to, flags, QString(), nullptr, prompts});
    }
    // Looks in the trash folder of the user's data location, where files keep their names.
    static bool inTrash(const QString &name)
    {
        return QFileInfo::exists(
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files/"
            + name);
    }

    QString root;
    // Questions are answered with yes unless a test says otherwise.
    bool answer = true;
    std::function<void()> whileAsking; // runs while a question waits for its answer
    // Questions and errors pile up over all runs of a test, so a count after a second run includes
    // the first.
    QStringList questions;
    QStringList errors;
};

} // namespace

TEST_F(ShellTest, CopiesMatchingFilesIntoANewFolder)
{
    make("master/h1.db");
    make("master/HX");
    make("master/zh1.db");
    make("master/hdir/inner.db");
    // Three days back, so a copy stamped with the current time cannot pass for one that kept the
    // time of its source.
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    {
        QFile f(root + "/master/h1.db");
        // ReadWrite keeps the content, and setFileTime needs an open file.
        f.open(QIODevice::ReadWrite);
        f.setFileTime(old, QFileDevice::FileModificationTime);
    }
    // The mask applies to the name alone and ignores case, so HX is taken and zh1.db is not. hdir
    // matches too, but FilesOnly leaves it out.
    const auto r = run(FileOp::Copy, {"master/h*.*"}, {"backup/h20240305"},
                       AllowUndo | FilesOnly | NoConfirmMkdir);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.aborted);
    EXPECT_TRUE(exists("backup/h20240305/h1.db"));
    EXPECT_TRUE(exists("backup/h20240305/HX")); // "h*.*" also matches a name without a dot
    EXPECT_FALSE(exists("backup/h20240305/zh1.db"));
    EXPECT_FALSE(exists("backup/h20240305/hdir")); // files only
    EXPECT_EQ(QFileInfo(root + "/backup/h20240305/h1.db").lastModified().toSecsSinceEpoch(),
              old.toSecsSinceEpoch());
    // The backup folder was missing, yet NoConfirmMkdir lets it be created without a question.
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(ShellTest, AMissingFolderIsCreatedOnlyWhenTheUserAgrees)
{
    make("a.txt");
    make("b.txt");
    answer = false;
    auto r = run(FileOp::Copy, {"a.txt", "b.txt"}, {"new"}, AllowUndo);
    EXPECT_TRUE(r.aborted);
    // One question covers both files, and a no stops the operation before the folder is made.
    EXPECT_EQ(questions.size(), 1);
    EXPECT_FALSE(exists("new"));
    answer = true;
    r = run(FileOp::Copy, {"a.txt", "b.txt"}, {"new"}, AllowUndo);
    EXPECT_FALSE(r.aborted);
    EXPECT_TRUE(exists("new/a.txt") && exists("new/b.txt"));
}

TEST_F(ShellTest, ASingleFileTakesTheDestinationName)
{
    make("a.txt", "data");
    // With one source and no folder called c.txt, the destination is the new file name and not a
    // folder to copy into.
    EXPECT_TRUE(run(FileOp::Copy, {"a.txt"}, {"c.txt"}, {}).ok);
    EXPECT_EQ(content("c.txt"), QByteArray("data"));
    EXPECT_TRUE(run(FileOp::Move, {"c.txt"}, {"d.txt"}, {}).ok);
    EXPECT_FALSE(exists("c.txt"));
    EXPECT_EQ(content("d.txt"), QByteArray("data"));
}

// One way of meeting an existing b.txt: the flags and the answer given, then what must be on disk
// and in the result.
struct CollisionCase {
    const char *name;
    FileOpFlags flags;
    bool answer;
    const char *target; // content of b.txt afterwards
    bool aborted;
    const char *copy; // content of "b - コピー.txt", or null when not made
};
class ShellCollision : public ShellTest, public ::testing::WithParamInterface<CollisionCase> { };

TEST_P(ShellCollision, ExistingTargets)
{
    const auto c = GetParam();
    // The two contents differ, so the content of b.txt tells whether it was replaced.
    make("a.txt", "new");
    make("b.txt", "old");
    answer = c.answer;
    const auto r = run(FileOp::Copy, {"a.txt"}, {"b.txt"}, c.flags);
    EXPECT_EQ(r.aborted, c.aborted);
    EXPECT_EQ(content("b.txt"), QByteArray(c.target));
    // The extra copy may appear only under RenameOnCollision, where b.txt keeps "old" and the new
    // content goes beside it.
    EXPECT_EQ(exists(QString::fromUtf8("b - コピー.txt")), c.copy != nullptr);
    if (c.copy) {
        EXPECT_EQ(content(QString::fromUtf8("b - コピー.txt")), QByteArray(c.copy));
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ShellCollision, ::testing::Values(
    CollisionCase{"AskedYes", {}, true, "new", false, nullptr},
    CollisionCase{"AskedNo", {}, false, "old", true, nullptr},
    CollisionCase{"NoConfirmation", NoConfirmation, false, "new", false, nullptr},
    CollisionCase{"RenameOnCollision", RenameOnCollision, false, "old", false, "new"}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST_F(ShellTest, DeleteGoesToTheTrashWithUndo)
{
    make("~=変更前_a.zk7");
    make("plain.zk7");
    // AllowUndo is what sends the file to the trash. The second delete leaves it out, and
    // plain.zk7 is gone without a trace there.
    EXPECT_TRUE(run(FileOp::Delete, {QString::fromUtf8("~=変更前_a.zk7")}, {},
                    AllowUndo | FilesOnly | Silent | NoConfirmation)
                    .ok);
    EXPECT_FALSE(exists(QString::fromUtf8("~=変更前_a.zk7")));
    EXPECT_TRUE(inTrash(QString::fromUtf8("~=変更前_a.zk7")));

    EXPECT_TRUE(run(FileOp::Delete, {"plain.zk7"}, {}, NoConfirmation).ok);
    EXPECT_FALSE(exists("plain.zk7"));
    EXPECT_FALSE(inTrash("plain.zk7"));
}

TEST_F(ShellTest, DeleteAsksOnceAndAbortsOnNo)
{
    make("_QSQ1.DB");
    make("_qsq2.db");
    make("keep.db");
    answer = false;
    // The mask ignores case, so it takes _QSQ1.DB and _qsq2.db. Both are covered by a single
    // question.
    auto r = run(FileOp::Delete, {"_QSQ*.DB"}, {}, AllowUndo | FilesOnly);
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(questions.size(), 1);
    // A no leaves the files where they are, ready for the second run.
    EXPECT_TRUE(exists("_QSQ1.DB"));
    answer = true;
    r = run(FileOp::Delete, {"_QSQ*.DB"}, {}, AllowUndo | FilesOnly);
    EXPECT_FALSE(r.aborted);
    EXPECT_FALSE(exists("_QSQ1.DB") || exists("_qsq2.db"));
    EXPECT_TRUE(exists("keep.db"));
    // A mask that matches nothing is nothing to do.
    EXPECT_TRUE(run(FileOp::Delete, {"_QSQ*.DB"}, {}, NoConfirmation).ok);
}

// A question the user takes his time over is still the one that takes the answer: no
// progress window comes up over it, and the work is done after it.
struct SlowAnswerCase {
    const char *name;
    FileOp op;
    QStringList from, to;
    const char *done; // a file there afterwards, or gone when the operation deletes
};
class ShellSlowAnswer : public ShellTest, public ::testing::WithParamInterface<SlowAnswerCase> { };

TEST_P(ShellSlowAnswer, NoProgressWindowCoversTheQuestion)
{
    const auto c = GetParam();
    make("a.txt", "new");
    make("b.txt", "new");
    // In the replace case a.txt and b.txt are copied into d, and only b.txt meets an existing
    // file, so the one question comes from that file.
    make("d/b.txt", "old");
    QStringList covering;
    whileAsking = [&] {
        // A progress window made before the question would show itself over it a while later:
        // one there at all, shown or not yet, covers it.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            // A QProgressDialog counts even while hidden, since it shows itself once its minimum
            // duration has passed. Other windows count only when visible and modal.
            if (qobject_cast<QProgressDialog *>(window)
                || (window->isVisible() && window->windowModality() != Qt::NonModal))
                covering << QString::fromLatin1(window->metaObject()->className());
        }
    };
    const auto r = run(c.op, c.from, c.to, {});
    // Exactly one question also proves that whileAsking ran; without it `covering` would be empty
    // for no reason.
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(covering.isEmpty()) << covering.join(u' ').toStdString();
    EXPECT_TRUE(r.ok && !r.aborted);
    const QString done = QString::fromLatin1(c.done);
    // A delete is proved by the missing file, a copy by the content "new", which for d/b.txt means
    // that "old" was replaced.
    if (c.op == FileOp::Delete)
        EXPECT_FALSE(exists(done));
    else
        EXPECT_EQ(content(done), QByteArray("new"));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ShellSlowAnswer, ::testing::Values(
    SlowAnswerCase{"DeleteAsksFirst", FileOp::Delete, {"a.txt"}, {}, "a.txt"},
    SlowAnswerCase{"ReplaceAsksOnTheWay", FileOp::Copy, {"a.txt", "b.txt"}, {"d"}, "d/b.txt"},
    SlowAnswerCase{"NewFolderAsksFirst", FileOp::Copy, {"a.txt"}, {"e/a.txt"}, "e/a.txt"}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST_F(ShellTest, FailuresAreReportedUnlessTheCallerTakesThem)
{
    // A missing source is a failure and not an abort, which is kept for a refused question.
    auto r = run(FileOp::Copy, {"missing.txt"}, {"x.txt"}, {});
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(errors.size(), 1);
    r = run(FileOp::Delete, {"missing.txt"}, {}, NoErrorUI | NoConfirmation);
    EXPECT_FALSE(r.ok);
    // Still 1 from the first run: NoErrorUI keeps the message back, and the caller learns of the
    // failure from `ok` alone.
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(ShellTest, RenameRefusesAnExistingName)
{
    make("a.zk7", "a");
    make("b.zk7", "b");
    // Unlike a copy, a rename onto an existing file fails instead of asking to replace it, and
    // both files keep their content.
    EXPECT_FALSE(run(FileOp::Rename, {"a.zk7"}, {"b.zk7"}, NoErrorUI).ok);
    EXPECT_EQ(content("a.zk7"), QByteArray("a"));
    EXPECT_EQ(content("b.zk7"), QByteArray("b"));
    EXPECT_TRUE(run(FileOp::Rename, {"a.zk7"}, {"c.zk7"}, {}).ok);
    EXPECT_FALSE(exists("a.zk7"));
    EXPECT_EQ(content("c.zk7"), QByteArray("a"));
}

TEST(ShellWithoutPrompts, QuestionsAreDeclinedAndFailuresOnlyReported)
{
    const QString root = testsupport::freshDir("shell-bare");
    QFile f(root + "/a.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Silent does not stand for consent: without NoConfirmation the delete still needs an answer,
    // and with empty prompts that answer is no.
    auto r = fileOperation({FileOp::Delete, {root + "/a.txt"}, {}, Silent, QString(), nullptr, {}});
    EXPECT_TRUE(r.aborted);
    EXPECT_TRUE(QFileInfo::exists(root + "/a.txt"));
    // The failure has no prompt to go to, so it shows only in the result, again as not ok and not
    // aborted.
    r = fileOperation(
        {FileOp::Copy, {root + "/missing.txt"}, {root + "/b.txt"}, Silent, QString(), nullptr, {}});
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.aborted);
}
