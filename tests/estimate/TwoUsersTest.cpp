// Two users on one estimates folder: each program has work tables of its own, the estimate
// files are shared. The other user is a program of its own (a process running the case
// below); this program saves with 上書き保存 after the other one did.
#include "EstimateFixture.h"

#include "support/ChildCase.h"

namespace {

const char *const kFileVar = "ZM_SHARED_ESTIMATE";

// ---- The other user: opens the estimate, changes its number and saves -----------------------

class OtherUser : public EstimateFixture { };

TEST_F(OtherUser, DISABLED_ChangesTheNumberAndSaves)
{
    const QString path = qEnvironmentVariable(kFileVar);
    TFrmMis *window = OpenEstimate(*FrmDbm, path, EstimateOpenMode::Normal);
    ASSERT_NE(window, nullptr) << dialogs.boxTexts().join(u'|').toStdString();
    setCover(window, "fMisNo2", QStringLiteral("B-002"));
    ASSERT_EQ(window->Save1Click(), TFrmMis::SaveResult::Saved)
        << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
}

class TwoUsersTest : public EstimateFixture {
protected:
    // The other user's program opens the file, changes it and saves it, to its end.
    static void otherUserSaves(const QString &path)
    {
        auto other = testsupport::startChildCase(
            QStringLiteral("OtherUser.DISABLED_ChangesTheNumberAndSaves"),
            {{QString::fromLatin1(kFileVar), path}});
        ASSERT_TRUE(other->waitForFinished(120000));
        ASSERT_EQ(other->exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(other->exitCode(), 0) << other->readAllStandardOutput().toStdString()
                                        << other->readAllStandardError().toStdString();
    }

    // A cover field of the file as it is on disk.
    QString onDisk(const QString &path, const char *field) const
    {
        const QString key = QStringLiteral("disk");
        zmio::LoadEstimateFile(*FrmDbm, path, key);
        Table covers(folders.work, QStringLiteral("Z9KENMEI.DB"));
        covers.Open();
        const QString value
            = covers.FindKey({key}) ? covers.FieldByName(field).AsString() : QStringLiteral("?");
        covers.Close();
        dbm->DeleteEstimateRows(key);
        return value;
    }

    static bool asksAboutTheOtherChange(const ui::MessageBoxInfo &box)
    {
        return box.kind == ui::BoxKind::Confirmation && box.buttons == ui::Buttons::YesNo
            && box.text.contains(QStringLiteral("ほかの人またはほかのﾌﾟﾛｸﾞﾗﾑが変更しています"));
    }
};

// The file changed by the other user since this window opened it (the same size: only its
// bytes tell) is not written over without a word, whether the other save landed before this
// one began or while it wrote its work file. No keeps the other user's file and this window's
// changes; Yes writes over it, and the next save asks nothing.
TEST_F(TwoUsersTest, ASaveAsksBeforeWritingOverTheOtherUsersChange)
{
    struct Case {
        ui::Answer answer;
        bool whileWriting; // the other save lands while this one writes its work file
    };
    const Case cases[] = {{ui::Answer::No, false},
                          {ui::Answer::Yes, false},
                          {ui::Answer::No, true},
                          {ui::Answer::Yes, true}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(++n);
        const QString path = files + QStringLiteral("共有%1.zk7").arg(n);
        TFrmMis *window = NewEstimate(*FrmDbm);
        setCover(window, "fMisNo2", QStringLiteral("A-001"));
        ASSERT_EQ(saveAs(window, path), TFrmMis::SaveResult::Saved);
        ASSERT_TRUE(closeWindow(window));
        window = OpenEstimate(*FrmDbm, path, EstimateOpenMode::Normal);
        ASSERT_NE(window, nullptr);
        const qint64 size = QFileInfo(path).size();

        QByteArray others; // the file as the other user saved it
        const auto otherSaves = [&] {
            otherUserSaves(path);
            others = bytesOf(path);
            EXPECT_EQ(others.size(), size); // only the bytes tell
        };
        if (c.whileWriting)
            EstimateDocument::Seam.saveStepReached = [&](EstimateDocument::SaveStep step) {
                if (step == EstimateDocument::SaveStep::WorkFileWritten) {
                    EstimateDocument::Seam.saveStepReached = nullptr;
                    otherSaves();
                }
            };
        else
            otherSaves();

        setCover(window, "fKMei", QStringLiteral("A の変更"));
        dialogs.boxes.clear();
        dialogs.boxAnswers = {c.answer};
        const TFrmMis::SaveResult result = window->Save1Click();
        EstimateDocument::Seam.saveStepReached = nullptr;
        ASSERT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
        EXPECT_TRUE(asksAboutTheOtherChange(dialogs.boxes[0]))
            << dialogs.boxes[0].text.toStdString();
        EXPECT_TRUE(dialogs.boxes[0].text.contains(QFileInfo(path).fileName()));
        // Named with its folder: another user's copy of the same name may lie elsewhere.
        EXPECT_TRUE(dialogs.boxes[0].text.endsWith(
            QStringLiteral("\r\nﾌｫﾙﾀﾞ：")
            + QDir::toNativeSeparators(QFileInfo(path).absolutePath())))
            << dialogs.boxes[0].text.toStdString();
        ASSERT_FALSE(others.isEmpty());
        if (c.answer == ui::Answer::No) {
            EXPECT_EQ(result, TFrmMis::SaveResult::Cancelled);
            EXPECT_EQ(bytesOf(path), others);
            EXPECT_EQ(onDisk(path, "fMisNo2"), QStringLiteral("B-002"));
            EXPECT_TRUE(window->Document().IsModified());
            EXPECT_EQ(QDir(files).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("~")),
                      QStringList());
            // Asked again at the next try: nothing has changed its mind.
            dialogs.boxes.clear();
            dialogs.boxAnswers = {ui::Answer::No};
            EXPECT_EQ(window->Save1Click(), TFrmMis::SaveResult::Cancelled);
            EXPECT_EQ(dialogs.boxes.size(), 1);
        } else {
            EXPECT_EQ(result, TFrmMis::SaveResult::Saved);
            EXPECT_EQ(onDisk(path, "fKMei"), QStringLiteral("A の変更"));
            EXPECT_EQ(onDisk(path, "fMisNo2"), QStringLiteral("A-001"));
            EXPECT_FALSE(window->Document().IsModified());
            // The file is this window's own again.
            setCover(window, "fKMei", QStringLiteral("A の次の変更"));
            dialogs.boxes.clear();
            EXPECT_EQ(window->Save1Click(), TFrmMis::SaveResult::Saved);
            EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
        }
        window->Document().ForgetChanges();
        ASSERT_TRUE(closeWindow(window));
    }
}

// A file only touched, or copied back unchanged, loses nobody's work: no question.
TEST_F(TwoUsersTest, AFileTouchedButUnchangedSavesWithoutAsking)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    const QString path = files + QStringLiteral("触れただけ.zk7");
    ASSERT_EQ(saveAs(window, path), TFrmMis::SaveResult::Saved);
    const QByteArray bytes = bytesOf(path);
    ASSERT_TRUE(QFile::remove(path));
    {
        QFile copy(path);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(bytes);
    }
    setCover(window, "fKMei", QStringLiteral("変更"));
    dialogs.boxes.clear();
    EXPECT_EQ(window->Save1Click(), TFrmMis::SaveResult::Saved);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
}

} // namespace
