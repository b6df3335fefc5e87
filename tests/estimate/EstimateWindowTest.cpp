#include "EstimateFixture.h"

#include "files/SaveLeftovers.h"
#include "platform/ui/DbGrid.h"

#include "support/ModalDialogs.h"

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QSet>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <unistd.h>

namespace {

class EstimateWindowTest : public EstimateFixture { };

// ---- New estimates -----------------------------------------------------------------------

TEST_F(EstimateWindowTest, NewWindowsTakeTheLowestFreeNameAndTheNextCaption)
{
    TFrmMis *first = NewEstimate(*FrmDbm);
    TFrmMis *second = NewEstimate(*FrmDbm);
    EXPECT_EQ(first->Key(), QStringLiteral("FrmMis"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("無題1"));
    EXPECT_EQ(second->Key(), QStringLiteral("FrmMis_1"));
    EXPECT_EQ(second->windowTitle(), QStringLiteral("無題2"));
    EXPECT_EQ(FrmMis, second);

    ASSERT_TRUE(closeWindow(first));
    EXPECT_EQ(rowsOf("Z9KENMEI.DB", QStringLiteral("FrmMis")), 0);
    TFrmMis *third = NewEstimate(*FrmDbm);
    EXPECT_EQ(third->Key(), QStringLiteral("FrmMis"));
    EXPECT_EQ(third->windowTitle(), QStringLiteral("無題3"));
    EXPECT_EQ(NewEstimate(*FrmDbm)->Key(), QStringLiteral("FrmMis_2"));
    EXPECT_EQ(rowsOf("Z9KENMEI.DB", QStringLiteral("FrmMis")), 1);
}

// A window activated on its cover page leaves the line tools of the main window off: they
// have no line to work on there.
// A new estimate's lines page takes the keys at once, as an opened estimate's does: Enter, a
// level number and its name make the first level row without a click into the grid.
TEST_F(EstimateWindowTest, ANewEstimatesLinesPageTakesTheFirstKeys)
{
    main->resize(1400, 1000);
    TFrmMis *window = shownNewEstimate();
    window->Item("K3")->trigger(); // 明細 (F11)
    QApplication::processEvents();
    const auto typeKey = [](Qt::Key key) {
        QWidget *keyboard = QApplication::focusWidget();
        ASSERT_NE(keyboard, nullptr);
        QTest::keyClick(keyboard, key);
        QApplication::processEvents();
    };
    typeKey(Qt::Key_Return);
    ASSERT_TRUE(window->LineChanging());
    typeKey(Qt::Key_1);
    typeKey(Qt::Key_Tab);
    QInputMethodEvent name;
    name.setCommitString(QStringLiteral("仮設工事"));
    QApplication::sendEvent(QApplication::focusWidget(), &name);
    typeKey(Qt::Key_Down); // posts the level row and opens its level
    EXPECT_EQ(window->ShownLevel(), 1);
    EXPECT_EQ(window->ui->LKouName->text(), QStringLiteral("仮設工事"));
}

TEST_F(EstimateWindowTest, TheLineToolsAreOffOnTheCoverPage)
{
    NewEstimate(*FrmDbm);
    for (const char *name :
         {"SpBtn24", "SpBtn25", "SpTMoji", "SpSum", "SpZei", "SpRem", "SpNyu", "SBKake1"})
        EXPECT_FALSE(main->findChild<QAction *>(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_TRUE(main->findChild<QAction *>(QStringLiteral("SpSave"))->isEnabled());
}

TEST_F(EstimateWindowTest, ANewCoverTakesTheSettingsAndTheDefaultConditionNames)
{
    Table conditions(folders.masters, QStringLiteral("Z6JYOMEI.DB"));
    conditions.Open();
    while (!conditions.IsEmpty())
        conditions.Delete();
    dbm->TblDrv.Edit();
    dbm->TblDrv.FieldByName("fZRitsu").SetAsInteger(8);
    dbm->TblDrv.FieldByName("fRou1").SetAsString(QStringLiteral("15000"));
    dbm->TblDrv.FieldByName("fRou3").Clear();
    dbm->TblDrv.Post();
    SettingsStore().writeString(QStringLiteral("TaniPer"), QString());

    TFrmMis *window = NewEstimate(*FrmDbm);
    Table &cover = window->Document().TblKen;
    EXPECT_EQ(cover.FieldByName("fMisNo").AsString(), QStringLiteral("FrmMis"));
    EXPECT_EQ(cover.FieldByName("fKeisyo").AsString(), QStringLiteral("御中"));
    EXPECT_EQ(cover.FieldByName("fHyodai").AsString(), QStringLiteral("御見積書"));
    EXPECT_EQ(cover.FieldByName("fZRitsu").AsInteger(), 8);
    EXPECT_EQ(cover.FieldByName("fTRitsu").AsInteger(), 100);
    EXPECT_EQ(cover.FieldByName("fYY2").AsInteger(), QDate::currentDate().year());
    EXPECT_EQ(cover.FieldByName("fRoumu1").AsString(), QStringLiteral("15000"));
    EXPECT_EQ(cover.FieldByName("fRoumu3").AsString(), QStringLiteral("0"));
    EXPECT_EQ(cover.FieldByName("fTaniPer").AsInteger(), 0);
    EXPECT_EQ(windowAccess(window).PercentUnitRule(), 0);
    EXPECT_FALSE(cover.FieldByName("fKin").IsNull());
    const char *const names[] = {"工事名", "工事場所", "有効期限", "備  考", "概　要", "支払条件"};
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(cover.FieldByName(QStringLiteral("fJyo%1").arg(n)).AsString(),
                  QString::fromUtf8(names[n - 1]));
    EXPECT_TRUE(window->Document().TblKbn.FindKey({window->Key(), 0}));
    EXPECT_EQ(window->Document().TblKbn.FieldByName("fFLG").AsInteger(), 1);
    EXPECT_FALSE(window->Document().IsModified());
    EXPECT_EQ(window->ui->LTitle1->text(), QStringLiteral("合  計"));
    EXPECT_EQ(window->ui->PgcMis->currentWidget(), window->ui->Tbs1);
    EXPECT_GT(window->LineGrid()->Columns().Count(), 0); // the layout file's columns
}

// Labour prices of the settings the cover's six characters cannot hold are not cut to other
// digits: one with decimals is rounded until it fits, as a typed one is; one whose whole part
// does not fit is left at 0 and named in a warning; the others are taken whole.
TEST_F(EstimateWindowTest, ANewCoverTakesNoLabourPriceCutToItsWidth)
{
    // Prices beyond the settings' rule (C and E) are an older version's: stored below the table
    // layer.
    dbm->TblDrv.Edit();
    const char *const prices[] = {"999999", "-99999", "0", "25000.5", "0"};
    for (int n = 1; n <= 5; ++n)
        dbm->TblDrv.FieldByName(QStringLiteral("fRou%1").arg(n))
            .SetAsString(QString::fromLatin1(prices[n - 1]));
    dbm->TblDrv.Post();
    testsupport::storeBelowRules(
        folders.work, QStringLiteral("UPDATE \"Z9DRV.DB\" SET fRou3=1234567, fRou5=-123456"));
    dbm->TblDrv.Refresh();

    TFrmMis *window = NewEstimate(*FrmDbm);
    Table &cover = window->Document().TblKen;
    const char *const taken[] = {"999999", "-99999", "0", "25001", "0"};
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(cover.FieldByName(QStringLiteral("fRoumu%1").arg(n)).AsString(),
                  QString::fromLatin1(taken[n - 1]))
            << n;
    ASSERT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
    for (const char *untaken : {"労務単価 C：1234567", "労務単価 E：-123456"})
        EXPECT_TRUE(dialogs.boxes[0].text.contains(QString::fromUtf8(untaken)))
            << dialogs.boxes[0].text.toStdString();
    EXPECT_FALSE(dialogs.boxes[0].text.contains(QStringLiteral("労務単価 D")));
    EXPECT_FALSE(window->Document().IsModified());
}

// ---- Saving --------------------------------------------------------------------------------

TEST_F(EstimateWindowTest, SaveAsWritesTheFileAndRenamesTheWindow)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    setCover(window, "fKMei", QStringLiteral("新築工事"));
    const QString path = files + QStringLiteral("見積A.zk7");
    EXPECT_EQ(saveAs(window, path), TFrmMis::SaveResult::Saved);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QDir(files).entryList(QDir::Files), QStringList {QStringLiteral("見積A.zk7")});
    EXPECT_EQ(window->windowTitle(), QStringLiteral("見積A"));
    EXPECT_EQ(window->Document().TblKen.FieldByName("fPass").AsString(), path);
    EXPECT_FALSE(window->Document().IsModified());
    // The dialog proposed the estimate number (IniFName 0) with the estimate extension.
    ASSERT_EQ(dialogs.fileDialogs.size(), 1);
    EXPECT_EQ(dialogs.fileDialogs[0].fileName, QStringLiteral(".zk7"));
    EXPECT_EQ(dialogs.fileDialogs[0].filter, QStringLiteral("ｻﾞﾑﾘｵ 7 (*.zk7)|*.zk7|"));
}

// An estimate without subject or number shows the window's name at the root of its level tree;
// saving it under a name renames the root too.
TEST_F(EstimateWindowTest, SaveAsRenamesATreeRootThatShowedTheCaption)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    QTreeWidgetItem *root
        = window->findChild<QTreeWidget *>(QStringLiteral("Tree1"))->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->text(0), QStringLiteral("無題1"));
    EXPECT_EQ(saveAs(window, files + QStringLiteral("見積B.zk7")), TFrmMis::SaveResult::Saved);
    EXPECT_EQ(root->text(0), QStringLiteral("見積B"));
}

TEST_F(EstimateWindowTest, SaveReplacesTheFileAndTrashesTheFormerVersion)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    const QString path = files + QStringLiteral("B.zk7");
    ASSERT_EQ(saveAs(window, path), TFrmMis::SaveResult::Saved);
    setCover(window, "fKMei", QStringLiteral("改修工事"));
    EXPECT_TRUE(window->Document().IsModified());
    EXPECT_EQ(window->Save1Click(), TFrmMis::SaveResult::Saved);
    EXPECT_FALSE(window->Document().IsModified());
    EXPECT_EQ(QDir(files).entryList(QDir::Files), QStringList {QStringLiteral("B.zk7")});
    EXPECT_TRUE(QFileInfo::exists(trashFiles() + QStringLiteral("~=変更前_B.zk7")));
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();

    // The saved file reads back with the same cover.
    ASSERT_TRUE(closeWindow(window));
    TFrmMis *again = OpenEstimate(*FrmDbm, path, EstimateOpenMode::Normal);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Document().TblKen.FieldByName("fKMei").AsString(), QStringLiteral("改修工事"));
    EXPECT_EQ(again->Document().TblKen.FieldByName("fPass").AsString(), path);
    EXPECT_EQ(again->windowTitle(), QStringLiteral("B"));
    EXPECT_FALSE(again->Document().IsModified());
}

// 名前を付けて保存 onto a file that exists asks first, and a file another window has open is
// refused; a copy proposes its own caption, not its original's file.
TEST_F(EstimateWindowTest, SaveAsAsksBeforeReplacingAndKeepsAnOpenOriginal)
{
    TFrmMis *original = NewEstimate(*FrmDbm);
    setCover(original, "fMisNo2", QStringLiteral("2025-001"));
    const QString path = files + QStringLiteral("2025-001.zk7");
    ASSERT_EQ(saveAs(original, path), TFrmMis::SaveResult::Saved);
    const auto bytes = [](const QString &file) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    const QByteArray saved = bytes(path);

    chooseItem(original, "MnCopy2");
    auto *copy = dynamic_cast<TFrmMis *>(FrmMis);
    ASSERT_TRUE(copy && copy != original);
    setCover(copy, "fKMei", QStringLiteral("コピーの件名"));
    dialogs.boxes.clear();
    dialogs.fileDialogs.clear();
    dialogs.fileAnswers.append(std::nullopt);
    EXPECT_EQ(windowAccess(copy).SaveAs1Click(), TFrmMis::SaveResult::Cancelled);
    ASSERT_EQ(dialogs.fileDialogs.size(), 1);
    EXPECT_EQ(dialogs.fileDialogs[0].fileName, copy->windowTitle() + QStringLiteral(".zk7"));

    // The original's name typed in: its window has it open.
    EXPECT_EQ(saveAs(copy, path), TFrmMis::SaveResult::Failed);
    EXPECT_EQ(dialogs.boxTexts(),
              QStringList {QStringLiteral("ﾌｧｲﾙ 2025-001.zk7 は既に開かれています")});
    EXPECT_EQ(bytes(path), saved);
    EXPECT_TRUE(copy->Document().TblKen.FieldByName("fPass").AsString().isEmpty());

    // Once its window is closed, the file is replaced only when the user says so.
    original->Document().ForgetChanges();
    ASSERT_TRUE(closeWindow(original));
    for (ui::Answer answer : {ui::Answer::No, ui::Answer::Yes}) {
        dialogs.boxes.clear();
        dialogs.boxAnswers = {answer};
        EXPECT_EQ(saveAs(copy, path),
                  answer == ui::Answer::Yes ? TFrmMis::SaveResult::Saved
                                            : TFrmMis::SaveResult::Cancelled);
        ASSERT_EQ(dialogs.boxes.size(), 1);
        EXPECT_EQ(dialogs.boxes[0].text,
                  QStringLiteral("\r\n2025-001.zk7 は既に存在します。\r\n上書きしますか？"));
        EXPECT_EQ(dialogs.boxes[0].buttons, ui::Buttons::YesNo);
        EXPECT_EQ(bytes(path) == saved, answer == ui::Answer::No);
    }
    EXPECT_EQ(copy->Document().TblKen.FieldByName("fPass").AsString(), path);
}

// The file-name dialog's proposal and the names it refuses.
struct SaveAsNameCase {
    const char *name;
    int iniFName;
    const char *subject; // fKMei
    const char *typed; // the dialog's answer, none: cancelled
    const char *proposed; // what the dialog proposed
    const char *warning; // the box shown, none
    const char *savedAs; // the file written, none
};
class SaveAsNameTest : public EstimateFixture,
                       public ::testing::WithParamInterface<SaveAsNameCase> { };

TEST_P(SaveAsNameTest, ProposesRefusesAndAppendsTheExtension)
{
    const SaveAsNameCase c = GetParam();
    IniFName = quint8(c.iniFName);
    TFrmMis *window = NewEstimate(*FrmDbm);
    setCover(window, "fMisNo2", QStringLiteral("M-12"));
    setCover(window, "fKMei", QString::fromUtf8(c.subject));
    if (c.typed)
        dialogs.fileAnswers.append(
            ui::ScriptedDialogs::FileAnswer {files + QString::fromUtf8(c.typed)});
    const TFrmMis::SaveResult result = windowAccess(window).SaveAs1Click();
    ASSERT_EQ(dialogs.fileDialogs.size(), 1);
    const QString proposed = c.iniFName == 3
        ? QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".zk7")
        : QString::fromUtf8(c.proposed);
    EXPECT_EQ(dialogs.fileDialogs[0].fileName, proposed);
    EXPECT_EQ(dialogs.boxTexts().join(u'|'), QString::fromUtf8(c.warning ? c.warning : ""));
    const QStringList written = QDir(files).entryList(QDir::Files);
    if (c.savedAs) {
        EXPECT_EQ(result, TFrmMis::SaveResult::Saved);
        EXPECT_EQ(written, QStringList {QString::fromUtf8(c.savedAs)});
    } else {
        EXPECT_NE(result, TFrmMis::SaveResult::Saved);
        EXPECT_TRUE(written.isEmpty());
        EXPECT_TRUE(window->Document().TblKen.FieldByName("fPass").AsString().isEmpty());
        EXPECT_TRUE(window->Document().IsModified());
    }
    if (!c.typed) {
        EXPECT_EQ(result, TFrmMis::SaveResult::Cancelled);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, SaveAsNameTest,
    ::testing::Values(
        SaveAsNameCase {"EstimateNumber", 0, "", "x", "M-12.zk7", nullptr, "x.zk7"},
        SaveAsNameCase {"Subject", 1, "体育館.改修", "体育館.zk7", "体育館.zk7", nullptr,
                        "体育館.zk7"},
        SaveAsNameCase {"Nothing", 2, "", "abc.txt", ".zk7", nullptr, "abc.txt.zk7"},
        SaveAsNameCase {"Today", 3, "", "t.zk7", "", nullptr, "t.zk7"},
        SaveAsNameCase {"WindowCaption", 4, "", "c.zk7", "無題1.zk7", nullptr, "c.zk7"},
        SaveAsNameCase {"Cancelled", 0, "", nullptr, "M-12.zk7", nullptr, nullptr},
        SaveAsNameCase {"SubjectWithASlash", 1, "A/B", "無題.zk7", "無題.zk7",
                        "A/B "
                        "にはﾌｧｲﾙ名として使用できない文字が含まれています\r\nﾌｧｲﾙ名には次の文字は使"
                        "用できません\r\n"
                        "    \\ / : , ; * ? \" < > ||\r\n無題 はﾌｧｲﾙ名に使用できません",
                        nullptr},
        SaveAsNameCase {"ExtensionAlone", 0, "", ".zk7", "M-12.zk7", "\r\nﾌｧｲﾙ名を入力してください",
                        nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EstimateWindowTest, SaveOfAnEstimateWithoutACurrentFileAsksForAName)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    const QString old = files + QStringLiteral("古い見積.zk6");
    setFile(window, old);
    dialogs.fileAnswers.append(std::nullopt);
    EXPECT_EQ(window->Save1Click(), TFrmMis::SaveResult::Cancelled);
    ASSERT_EQ(dialogs.fileDialogs.size(), 1);
    EXPECT_EQ(dialogs.fileDialogs[0].fileName, QStringLiteral("古い見積.zk7"));

    // An estimate opened from a backup or work file ("~=" captions) is never saved over it.
    const QString backup = files + QStringLiteral("~=見積.zk7");
    setFile(window, backup);
    window->setWindowTitle(QStringLiteral("~=見積"));
    EXPECT_EQ(window->Save1Click(), TFrmMis::SaveResult::Cancelled);
    EXPECT_EQ(dialogs.fileDialogs.size(), 2);
}

TEST_F(EstimateWindowTest, ReadOnlyTargetsAreRefusedAndNothingIsWritten)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    const QString path = files + QStringLiteral("ro.zk7");
    QFile(path).open(QIODevice::WriteOnly);
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    EXPECT_EQ(saveAs(window, path), TFrmMis::SaveResult::ReadOnly);
    EXPECT_EQ(
        dialogs.boxTexts(),
        QStringList {QStringLiteral(
            "このファイルは読み取り専用ファイルです。読み取り専用ファイルには保存できません。")});
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_EQ(QDir(files).entryList(QDir::Files), QStringList {QStringLiteral("ro.zk7")});
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Each failure ends the save with its box naming the estimate; the estimate's file keeps its
// former content, the window its changes, and no work file stays behind.
struct SaveFailureCase {
    const char *name;
    bool saveAs; // 名前を付けて保存 over an existing file, else 上書き保存
    enum Fault { EmptyWorkFile, TrashFails, FolderUnderFormerName, WorkFileGone } fault;
    const char *message; // followed by the detail the case names
};
class SaveFailureTest : public EstimateFixture,
                        public ::testing::WithParamInterface<SaveFailureCase> { };

TEST_P(SaveFailureTest, EndsTheSaveWithItsMessageAndKeepsTheFile)
{
    const SaveFailureCase c = GetParam();
    TFrmMis *window = NewEstimate(*FrmDbm);
    const QString path = files + QStringLiteral("C.zk7");
    const QString former = files + QStringLiteral("~=変更前_C.zk7");
    ASSERT_EQ(saveAs(window, path), TFrmMis::SaveResult::Saved);
    const QByteArray before = bytesOf(path);
    QString detail;
    switch (c.fault) {
    case SaveFailureCase::EmptyWorkFile:
        EstimateDocument::Seam.writeWorkFile
            = [](const QString &target, const QString &, const zmio::EstimateWindowState &) {
                  auto work = std::make_unique<filewrite::WorkFile>(target);
                  work->finish();
                  return work;
              };
        detail = QDir::toNativeSeparators(path);
        break;
    case SaveFailureCase::TrashFails:
        // The trash takes nothing: the former version stays.
        EstimateDocument::Seam.moveToTrash = [](const QString &) { return false; };
        detail = QDir::toNativeSeparators(former);
        break;
    case SaveFailureCase::FolderUnderFormerName:
        QDir().mkpath(former);
        detail = QDir::toNativeSeparators(former) + zmio::FormerVersionInTheWay(former);
        break;
    case SaveFailureCase::WorkFileGone:
        // Something removes the work file before it is renamed into place.
        EstimateDocument::Seam.saveStepReached = [this](EstimateDocument::SaveStep step) {
            if (step != EstimateDocument::SaveStep::FormerVersionTrashed)
                return;
            for (const QString &name :
                 QDir(files).entryList({QStringLiteral(".~*")}, QDir::Files | QDir::Hidden))
                QFile::remove(files + name);
        };
        // The system's reason in the system's language.
        detail = path
            + QStringLiteral(" に書き込めません。\r\nファイルまたはフォルダが見つかりません。");
        break;
    }
    setCover(window, "fKMei", QStringLiteral("変更"));
    dialogs.boxes.clear();
    const TFrmMis::SaveResult result = c.saveAs ? saveAs(window, path) : window->Save1Click();
    EXPECT_EQ(result, TFrmMis::SaveResult::Failed);
    // 名前を付けて保存 onto the file asks before it replaces it.
    ASSERT_EQ(dialogs.boxes.size(), c.saveAs ? 2 : 1);
    if (c.saveAs)
        dialogs.boxes.removeFirst();
    EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8(c.message) + detail);
    EXPECT_EQ(dialogs.boxes[0].kind, ui::BoxKind::Error);
    EXPECT_TRUE(window->Document().IsModified());
    EXPECT_EQ(bytesOf(path), before);
    QStringList left = QDir(files).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList {QStringLiteral("C.zk7")});
}

INSTANTIATE_TEST_SUITE_P(
    Messages, SaveFailureTest,
    ::testing::Values(
        SaveFailureCase {"EmptyWorkFileOverwrite", false, SaveFailureCase::EmptyWorkFile,
                         "ファイルの上書きに失敗しました。ワークファイルを作成できませんでした。"
                         "\r\n"},
        SaveFailureCase {
            "EmptyWorkFileSaveAs", true, SaveFailureCase::EmptyWorkFile,
            "ファイルの保存に失敗しました。ワークファイルを作成できませんでした。\r\n"},
        SaveFailureCase {
            "FormerNameTakenOverwrite", false, SaveFailureCase::FolderUnderFormerName,
            "修正前ファイルのファイル名の変更に失敗しました。同じ名前のファイルが存在し"
            "ます。\r\n"},
        SaveFailureCase {
            "FormerNameTakenSaveAs", true, SaveFailureCase::FolderUnderFormerName,
            "上書前ファイルのファイル名の変更に失敗しました。同じ名前のファイルが存在し"
            "ます。\r\n"},
        SaveFailureCase {"TrashRefusesTheFormerVersion", false, SaveFailureCase::TrashFails,
                         "古いファイルを削除できませんでした。\r\n"},
        SaveFailureCase {"RenameOfWorkFile", false, SaveFailureCase::WorkFileGone,
                         "ファイル名の変更に失敗しました。\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// Files under "~=" names beside an estimate that no journal of this program names (another
// user's save may be writing them, or the user put them there) are left alone: the save
// writes beside them, and one under the former version's name stops the save, named.
TEST_F(EstimateWindowTest, FilesOfOthersBesideAnEstimateAreLeftAlone)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    const QString path = files + QStringLiteral("D.zk7");
    ASSERT_EQ(saveAs(window, path), TFrmMis::SaveResult::Saved);
    const QString other = files + QStringLiteral("~=D.zk7");
    const QString former = zmio::FormerVersionPath(path);
    const auto put = [](const QString &file) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("someone else's");
    };
    put(other);
    setCover(window, "fKMei", QStringLiteral("次の版"));
    dialogs.boxes.clear();
    window->Item("Save1")->trigger();
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_FALSE(window->Document().IsModified());
    EXPECT_EQ(bytesOf(other), QByteArray("someone else's"));

    put(former);
    const QByteArray saved = bytesOf(path);
    setCover(window, "fKMei", QStringLiteral("その次の版"));
    window->Item("Save1")->trigger();
    EXPECT_EQ(dialogs.boxTexts(),
              QStringList {QStringLiteral("修正前ファイルのファイル名の変更に失敗しました。同じ名前"
                                          "のファイルが存在します。\r\n")
                           + former + zmio::FormerVersionInTheWay(former)});
    EXPECT_TRUE(window->Document().IsModified());
    EXPECT_EQ(bytesOf(path), saved);
    EXPECT_EQ(bytesOf(former), QByteArray("someone else's"));
    EXPECT_EQ(bytesOf(other), QByteArray("someone else's"));
    EXPECT_FALSE(QFileInfo::exists(trashFiles() + QStringLiteral("~=D.zk7")));
    window->Document().ForgetChanges();
}

// What lies under the former version's name when 上書き保存 runs: a second name of the
// estimate (another user's save killed after it linked it) or a copy byte for byte holds
// nothing the estimate does not, and the save takes it to the trash as its own former
// version; a file with other content stops the save with a box that says what it is and what
// to do, and stays as it was.
struct FormerInTheWayCase {
    const char *name;
    enum Kind { SecondName, SameBytes, OtherContent } kind;
};

class FormerInTheWayTest : public EstimateFixture,
                           public ::testing::WithParamInterface<FormerInTheWayCase> { };

TEST_P(FormerInTheWayTest, OnlyAFileHoldingMoreStopsTheSave)
{
    const FormerInTheWayCase c = GetParam();
    TFrmMis *window = NewEstimate(*FrmDbm);
    const QString path = files + QStringLiteral("F.zk7");
    ASSERT_EQ(saveAs(window, path), TFrmMis::SaveResult::Saved);
    const QByteArray before = bytesOf(path);
    const QString former = zmio::FormerVersionPath(path);
    switch (c.kind) {
    case FormerInTheWayCase::SecondName:
        ASSERT_EQ(
            ::link(QFile::encodeName(path).constData(), QFile::encodeName(former).constData()), 0);
        break;
    case FormerInTheWayCase::SameBytes:
        ASSERT_TRUE(QFile::copy(path, former));
        break;
    case FormerInTheWayCase::OtherContent: {
        QFile other(former);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write(before.left(before.size() - 1) + 'x');
        break;
    }
    }
    const QByteArray formerBytes = bytesOf(former);
    setCover(window, "fKMei", QStringLiteral("次の版"));
    dialogs.boxes.clear();
    window->Item("Save1")->trigger();
    if (c.kind == FormerInTheWayCase::OtherContent) {
        ASSERT_EQ(dialogs.boxes.size(), 1);
        const QString text = dialogs.boxes[0].text;
        EXPECT_TRUE(
            text.startsWith(QStringLiteral("修正前ファイルのファイル名の変更に失敗しました。"
                                           "同じ名前のファイルが存在します。\r\n")
                            + QDir::toNativeSeparators(former) + QStringLiteral("\r\n\r\n")))
            << text.toStdString();
        // What it is and what the user can do.
        EXPECT_TRUE(text.contains(QStringLiteral("保存が途中で終わった"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("もう一度保存してください")))
            << text.toStdString();
        EXPECT_TRUE(window->Document().IsModified());
        EXPECT_EQ(bytesOf(path), before);
        EXPECT_EQ(bytesOf(former), formerBytes);
        window->Document().ForgetChanges();
        return;
    }
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_FALSE(window->Document().IsModified());
    EXPECT_NE(bytesOf(path), before);
    EXPECT_EQ(QDir(files).entryList(QDir::Files | QDir::Hidden), QStringList {"F.zk7"});
    EXPECT_EQ(bytesOf(trashFiles() + QFileInfo(former).fileName()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FormerInTheWayTest,
    ::testing::Values(FormerInTheWayCase {"SecondName", FormerInTheWayCase::SecondName},
                      FormerInTheWayCase {"SameBytes", FormerInTheWayCase::SameBytes},
                      FormerInTheWayCase {"OtherContent", FormerInTheWayCase::OtherContent}),
    [](const auto &info) { return std::string(info.param.name); });

// An earlier version of the program, stopped between its renames, left an estimate's name
// empty and its content under "~=" names: opening the estimate offers it back.
TEST_F(EstimateWindowTest, OpeningAnEstimateLeftUnderItsWorkNameOffersItBack)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    setCover(window, "fKMei", QStringLiteral("取り戻す"));
    const QString path = files + QStringLiteral("G.zk7");
    ASSERT_EQ(saveAs(window, path), TFrmMis::SaveResult::Saved);
    ASSERT_TRUE(closeWindow(window));
    ASSERT_TRUE(QFile::copy(path, files + QStringLiteral("~=変更前_G.zk7")));
    ASSERT_TRUE(QFile::rename(path, files + QStringLiteral("~=G.zk7")));
    for (const char *left : {"~=変更前_G.zk7", "~=G.zk7"}) // an hour ago
        ASSERT_TRUE(testsupport::setModifiedAgo(files + QString::fromUtf8(left), 3600));
    dialogs.boxes.clear();
    dialogs.boxAnswers = {ui::Answer::Yes};
    TFrmMis *again = OpenEstimate(*FrmDbm, path, EstimateOpenMode::Normal);
    ASSERT_NE(again, nullptr) << dialogs.boxTexts().join(u'|').toStdString();
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral("見積書 G.zk7 がありません。")));
    EXPECT_EQ(again->Document().TblKen.FieldByName("fKMei").AsString(), QStringLiteral("取り戻す"));
    // The older copy stays: nothing but the user's answer told what it is.
    EXPECT_EQ(QDir(files).entryList(QDir::Files | QDir::Hidden),
              (QStringList {QStringLiteral("G.zk7"), QStringLiteral("~=変更前_G.zk7")}));
}

// A name as long as the file system takes saves and saves again: the work file's name is
// short, and the former version's link name is cut to fit.
TEST_F(EstimateWindowTest, TheLongestNamesSaveAndSaveAgain)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    const QString name = QString(82, QChar(0x898B)) + QStringLiteral(".zk7"); // 250 bytes
    ASSERT_EQ(QFile::encodeName(name).size(), 250);
    const QString path = files + name;
    ASSERT_EQ(saveAs(window, path), TFrmMis::SaveResult::Saved)
        << dialogs.boxTexts().join(u'|').toStdString();
    setCover(window, "fKMei", QStringLiteral("長い名前"));
    EXPECT_EQ(window->Save1Click(), TFrmMis::SaveResult::Saved)
        << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(QDir(files).entryList(QDir::Files | QDir::Hidden), QStringList {name});
    EXPECT_EQ(QDir(trashFiles()).entryList(QDir::Files).size(), 1);
    ASSERT_TRUE(closeWindow(window));
    TFrmMis *again = OpenEstimate(*FrmDbm, path, EstimateOpenMode::Normal);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Document().TblKen.FieldByName("fKMei").AsString(), QStringLiteral("長い名前"));
}

// A path longer than the cover's fPass keeps (255 characters): 上書き保存 writes the file the
// window saved or opened, with no file dialog, and the file is the window's own for 開く.
TEST_F(EstimateWindowTest, APathLongerThanTheCoverKeepsSavesOverItself)
{
    const QString folder = files + QString(20, u'd') + u'/';
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString name = QString(300 - folder.size() - 4, u'a') + QStringLiteral(".zk7");
    ASSERT_LE(QFile::encodeName(name).size(), 255);
    const QString path = folder + name;
    ASSERT_EQ(path.size(), 300);

    TFrmMis *window = NewEstimate(*FrmDbm);
    ASSERT_EQ(saveAs(window, path), TFrmMis::SaveResult::Saved);
    EXPECT_LT(window->Document().TblKen.FieldByName("fPass").AsString().size(), path.size());
    for (const QString &subject : {QStringLiteral("一回目"), QStringLiteral("二回目")}) {
        SCOPED_TRACE(subject.toStdString());
        dialogs.fileDialogs.clear();
        setCover(window, "fKMei", subject);
        window->Item("Save1")->trigger();
        EXPECT_TRUE(dialogs.fileDialogs.isEmpty());
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList {name});
        ASSERT_TRUE(closeWindow(window)) << dialogs.boxTexts().join(u'|').toStdString();
        window = OpenEstimate(*FrmDbm, path, EstimateOpenMode::Normal);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Document().TblKen.FieldByName("fKMei").AsString(), subject);
        EXPECT_EQ(WindowOfFile(path), window);
    }
}

// Every name that saves gets its automatic backup, written once a change is backed up: where
// the backup's name would grow too long, it keeps the time the window opened and as much of
// the caption as fits, cut at a character (UTF-8 bytes, whatever the name's CP932 length),
// and two long names that begin alike keep backups of their own.
TEST_F(EstimateWindowTest, EveryNameThatSavesGetsItsBackup)
{
    BackupDir = testsupport::freshDir(QStringLiteral("backup")) + u'/';
    const QString stems[] = {
        QString(83, QChar(0x898B)) + QStringLiteral("ab"), // 見: 3 bytes
        QString(83, QChar(0xFF71)) + QStringLiteral("ab"), // ｱ: 3 bytes, 1 in CP932
        QString::fromUcs4(U"\U0002000B").repeated(62) + QStringLiteral("abc"), // 4 bytes
        QString(80, QChar(0x898B)) + QStringLiteral("ab"), // 246 bytes with the extension
        QString(80, QChar(0x898B)) + QChar(0x898B), // as the one before for 240 bytes
    };
    const QRegularExpression stamped(QStringLiteral(" \\d{4}_\\d{6}\\.zk7$"));
    QSet<QString> backups;
    for (const QString &stem : stems) {
        const QString name = stem + QStringLiteral(".zk7");
        SCOPED_TRACE(QFile::encodeName(name).size());
        ASSERT_LE(QFile::encodeName(name).size(), 255);
        const QString path = files + name;
        TFrmMis *window = NewEstimate(*FrmDbm);
        ASSERT_EQ(saveAs(window, path), TFrmMis::SaveResult::Saved);
        ASSERT_TRUE(closeWindow(window));
        window = OpenEstimate(*FrmDbm, path, EstimateOpenMode::Normal);
        ASSERT_NE(window, nullptr);
        const QStringList before = QDir(BackupDir).entryList(QDir::Files | QDir::Hidden);
        setCover(window, "fKMei", QStringLiteral("控え"));
        window->Document().FlushBackup(); // as when the user pauses
        dialogs.boxes.clear();
        EXPECT_EQ(window->Save1Click(), TFrmMis::SaveResult::Saved);
        EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
        window->Document().FinishBackup(); // the backup the cover's post took, in place
        QStringList made = QDir(BackupDir).entryList(QDir::Files | QDir::Hidden);
        for (const QString &old : before)
            made.removeOne(old);
        ASSERT_EQ(made.size(), 1);
        const QString backup = made[0];
        backups.insert(backup);
        EXPECT_TRUE(backup.startsWith(QStringLiteral("~=") + stem.left(8)));
        const QByteArray bytes = QFile::encodeName(backup);
        EXPECT_LE(bytes.size(), 255);
        EXPECT_EQ(QFile::encodeName(QFile::decodeName(bytes)), bytes); // whole characters
        EXPECT_TRUE(stamped.match(backup).hasMatch()) << bytes.toStdString();
        EXPECT_TRUE(zmio::IsWholeEstimateFile(BackupDir + backup));
        ASSERT_TRUE(closeWindow(window));
    }
    EXPECT_EQ(backups.size(), std::size(stems)); // each its own
    BackupDir.clear();
}

// A save stopped at any step, as a kill would stop it: the estimate's name holds the old or
// the new file byte for byte, and the next save leaves nothing behind but a complete work
// file, the stopped save's whole new file, which that program's next start offers.
TEST_F(EstimateWindowTest, ASaveStoppedAtAnyStepLosesNothing)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    const QString path = files + QStringLiteral("E.zk7");
    ASSERT_EQ(saveAs(window, path), TFrmMis::SaveResult::Saved);
    const QByteArray oldBytes = bytesOf(path);

    // What a kill at each step would leave: a copy of the folder as it is then (the copy of
    // a work file is held by nobody, as after a kill).
    QStringList stops;
    const auto stopHere = [&](const QString &stop) {
        const QString copy = testsupport::freshDir(QStringLiteral("stop-") + stop) + u'/';
        for (const QString &entry : QDir(files).entryList(QDir::Files | QDir::Hidden))
            QFile::copy(files + entry, copy + entry);
        stops.append(copy);
    };
    EstimateDocument::Seam.saveStepReached
        = [&](EstimateDocument::SaveStep step) { stopHere(QString::number(int(step))); };
    // While the work file is being written: a part of it on disk.
    {
        filewrite::WorkFile partial(path);
        partial.write(oldBytes.left(1000));
        stopHere(QStringLiteral("writing"));
    }
    setCover(window, "fKMei", QStringLiteral("新しい版"));
    ASSERT_EQ(window->Save1Click(), TFrmMis::SaveResult::Saved);
    EstimateDocument::Seam.saveStepReached = nullptr;
    const QByteArray newBytes = bytesOf(path);
    ASSERT_NE(newBytes, oldBytes);
    ASSERT_EQ(stops.size(), 5);

    for (int i = 0; i < stops.size(); ++i) {
        const QString stopped = stops[i] + QStringLiteral("E.zk7");
        const QByteArray held = bytesOf(stopped);
        EXPECT_TRUE(held == oldBytes || held == newBytes) << i;
        EXPECT_EQ(held == newBytes, i == 4) << i; // only once renamed
        setFile(window, stopped);
        // The former version's link outlives a kill only until the next start, which the
        // killed program's journal tells (SaveKillTest); found by a save before that, it holds
        // nothing the estimate does not, and the save takes it as its own.
        EXPECT_EQ(QFileInfo::exists(zmio::FormerVersionPath(stopped)), i == 2) << i;
        const QStringList work
            = QDir(stops[i]).entryList({QStringLiteral(".~*")}, QDir::Files | QDir::Hidden);
        ASSERT_EQ(work.size(), i == 4 ? 0 : 1) << i;
        EXPECT_EQ(window->Save1Click(), TFrmMis::SaveResult::Saved) << i;
        EXPECT_NE(bytesOf(stopped), held) << i;
        // A work file cut short goes; a complete one stays for its program's next start.
        const bool complete = i >= 1 && i <= 3;
        QStringList left {QStringLiteral("E.zk7")};
        if (complete)
            left.prepend(work.constFirst());
        EXPECT_EQ(QDir(stops[i]).entryList(QDir::Files | QDir::Hidden), left) << i;
        if (complete) {
            EXPECT_EQ(bytesOf(stops[i] + work.constFirst()), newBytes) << i;
        }
    }
}

} // namespace
