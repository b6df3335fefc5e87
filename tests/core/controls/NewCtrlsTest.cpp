/*
 * Checks a shell-style file operation on two levels. A subclass that overrides Execute records the
 * operation code and the path lists which Copy, Delete and Rename hand over, so nothing on disk is
 * touched; a fixture then runs real operations on files in a fresh directory, with scripted
 * dialogs answering the questions and keeping the boxes. Between them a table checks how the
 * options and the title become shell flags and a progress title. A true result means that the user
 * aborted, not that the operation failed.
 */
#include "core/controls/NewCtrls.h"

#include "platform/ui/Dialogs.h"
#include "support/CaseNames.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>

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
    // Null is checked here because the table below cannot: a null QString compares equal to an
    // empty one.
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

// The mapping-handle bit is dropped on the way to the shell, as 0x7FF becomes 0x7DF, while the
// others pass. The title is handed on only with fofSimpleProgress set.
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
    FlagCase{0x7FF, "t", 0x7FF & ~0x20, "t"}),
    [](const auto &info) {
        const auto &p = info.param;
        // The name is built from the options alone, so two rows may not share a value: gtest
        // refuses duplicate names.
        return testsupport::caseName("Options", p.options);
    });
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
    // A deletion has no target, so ToFiles is left out although it is set.
    EXPECT_TRUE(op.calls[1].to.isEmpty());
    EXPECT_EQ(op.calls[2].operation, 4);
    EXPECT_EQ(op.calls[2].to, op.ToFiles);
}

class TFileOperationShell : public ::testing::Test {
protected:
    void SetUp() override { dir = testsupport::freshDir("fileop"); }
    QString make(const QString &name)
    {
        QFile f(dir + u'/' + name);
        // An ASSERT needs a void function, hence EXPECT. The empty file is closed when f goes out
        // of scope, before an operation touches it.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return f.fileName();
    }

    // The shell's questions and errors reach the user as the system's boxes.
    int errorBoxes() const
    {
        return int(std::count_if(
            dialogs.boxes.begin(), dialogs.boxes.end(),
            [](const ui::MessageBoxInfo &b) { return b.kind == ui::BoxKind::Error; }));
    }

    QString dir;
    ui::ScriptedDialogs dialogs;
};

TEST_F(TFileOperationShell, DeletingTheFormerVersionGoesToTheTrash)
{
    const QString former = make(QString::fromUtf8("~=変更前_見積.zk7"));
    TFileOperation op;
    // No question is put to the user, while the default undo option stays set and sends the file
    // to the trash instead of erasing it.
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
    dialogs.boxAnswers = {ui::Answer::No};
    TFileOperation op;
    op.FromFiles = {file};
    EXPECT_TRUE(op.Delete());
    EXPECT_TRUE(QFileInfo::exists(file));
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].kind, ui::BoxKind::Confirmation);
    EXPECT_EQ(dialogs.boxes[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(dialogs.boxes[0].text,
              QStringLiteral("'%1' をごみ箱に移動しますか?").arg(QDir::toNativeSeparators(file)));
}

TEST_F(TFileOperationShell, AFailedCopyIsNoAbort)
{
    TFileOperation op;
    op.FromFiles = {dir + "/missing.zk7"};
    op.ToFiles = {dir + "/copy.zk7"};
    EXPECT_FALSE(op.Copy());
    EXPECT_EQ(errorBoxes(), 1);
    // The boxes of both calls are counted together, so a count still at 1 means the second failure
    // was silent.
    op.Options |= fofNoErrorUI;
    EXPECT_FALSE(op.Copy());
    EXPECT_EQ(errorBoxes(), 1);
}
