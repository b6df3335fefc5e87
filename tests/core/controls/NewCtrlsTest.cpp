#include "core/NewCtrls.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Records what the operations hand to Execute.
class RecordingFileOperation : public TFileOperation {
public:
    bool Execute(int operation, const QStringList &from, const QStringList &to) override
    {
        calls.push_back({operation, from, to});
        return false;
    }
    struct Call {
        int operation;
        QStringList from;
        QStringList to;
    };
    std::vector<Call> calls;
};

} // namespace

TEST(TFileOperation, DefaultsAllowUndoOnFilesOnly)
{
    TFileOperation op;
    EXPECT_EQ(op.Options.toInt(), 192);
    EXPECT_EQ(op.ShellFlags().toInt(), 192);
    EXPECT_TRUE(op.ProgressTitle().isNull());
    EXPECT_TRUE(op.FromFiles.isEmpty());
    EXPECT_TRUE(op.ToFiles.isEmpty());
}

struct FlagCase {
    int options;
    const char *title;
    int shellFlags;
    const char *progressTitle;
};
class TFileOperationFlags : public ::testing::TestWithParam<FlagCase> { };

TEST_P(TFileOperationFlags, PassesOptionsAndTitleToTheShell)
{
    const auto c = GetParam();
    TFileOperation op;
    op.Options = TFileOpFlags::fromInt(c.options);
    op.Title = QString::fromUtf8(c.title);
    EXPECT_EQ(op.ShellFlags().toInt(), c.shellFlags);
    EXPECT_EQ(op.ProgressTitle(), QString::fromUtf8(c.progressTitle));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Options, TFileOperationFlags, ::testing::Values(
    FlagCase{fofAllowUndo | fofFilesOnly, "コピー中", 192, ""},
    FlagCase{fofAllowUndo | fofFilesOnly | fofWantMappingHandle, "", 192, ""},
    FlagCase{fofAllowUndo | fofFilesOnly | fofSimpleProgress, "コピー中", 448, "コピー中"},
    FlagCase{fofAllowUndo | fofFilesOnly | fofNoConfirmMkdir, "", 704, ""},
    FlagCase{0x7FF, "t", 0x7FF & ~0x20, "t"}));
// clang-format on

TEST(TFileOperation, CopyDeleteAndRenameRunExecuteWithTheShellCodes)
{
    RecordingFileOperation op;
    op.FromFiles = {"/a/x.zk7"};
    op.ToFiles = {"/a/y.zk7"};
    op.Copy();
    op.Delete();
    op.Rename();
    ASSERT_EQ(op.calls.size(), 3u);
    EXPECT_EQ(op.calls[0].operation, 2);
    EXPECT_EQ(op.calls[0].to, op.ToFiles);
    EXPECT_EQ(op.calls[1].operation, 3);
    EXPECT_EQ(op.calls[1].from, op.FromFiles);
    EXPECT_TRUE(op.calls[1].to.isEmpty());
    EXPECT_EQ(op.calls[2].operation, 4);
    EXPECT_EQ(op.calls[2].to, op.ToFiles);
}

class TFileOperationShell : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testsupport::freshDir("fileop");
        shell::setPrompts({[this](QWidget *, const QString &) { return answer; },
                           [this](QWidget *, const QString &) { ++errors; }});
    }
    void TearDown() override { shell::resetPrompts(); }
    QString make(const QString &name)
    {
        QFile f(dir + u'/' + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return f.fileName();
    }

    QString dir;
    bool answer = true;
    int errors = 0;
};

TEST_F(TFileOperationShell, DeletingTheFormerVersionGoesToTheTrash)
{
    const QString former = make(QString::fromUtf8("~=変更前_見積.zk7"));
    TFileOperation op;
    op.Options |= fofSilent | fofNoConfirmation;
    op.FromFiles = {former};
    EXPECT_FALSE(op.Delete());
    EXPECT_FALSE(QFileInfo::exists(former));
    EXPECT_TRUE(
        QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                          + "/Trash/files/" + QFileInfo(former).fileName()));
}

TEST_F(TFileOperationShell, ADeclinedQuestionIsAnAbort)
{
    const QString file = make("a.zk7");
    answer = false;
    TFileOperation op;
    op.FromFiles = {file};
    EXPECT_TRUE(op.Delete());
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST_F(TFileOperationShell, AFailedCopyIsNoAbort)
{
    TFileOperation op;
    op.FromFiles = {dir + "/missing.zk7"};
    op.ToFiles = {dir + "/copy.zk7"};
    EXPECT_FALSE(op.Copy());
    EXPECT_EQ(errors, 1);
    op.Options |= fofNoErrorUI;
    EXPECT_FALSE(op.Copy());
    EXPECT_EQ(errors, 1);
}
