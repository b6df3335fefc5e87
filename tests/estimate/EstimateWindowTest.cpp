#include "EstimateFixture.h"

#include "platform/ui/DbGrid.h"

#include <QAction>
#include <QLabel>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTabBar>
#include <QTreeWidget>

namespace {

class EstimateWindowTest : public EstimateFixture { };

// ---- New estimates -----------------------------------------------------------------------

TEST_F(EstimateWindowTest, NewWindowsTakeTheLowestFreeNameAndTheNextCaption)
{
    TFrmMis *first = NewEstimate();
    TFrmMis *second = NewEstimate();
    EXPECT_EQ(first->Key(), QStringLiteral("FrmMis"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("無題1"));
    EXPECT_EQ(second->Key(), QStringLiteral("FrmMis_1"));
    EXPECT_EQ(second->windowTitle(), QStringLiteral("無題2"));
    EXPECT_EQ(FrmMis, second);

    ASSERT_TRUE(closeWindow(first));
    EXPECT_EQ(rowsOf("Z9KENMEI.DB", QStringLiteral("FrmMis")), 0);
    TFrmMis *third = NewEstimate();
    EXPECT_EQ(third->Key(), QStringLiteral("FrmMis"));
    EXPECT_EQ(third->windowTitle(), QStringLiteral("無題3"));
    EXPECT_EQ(NewEstimate()->Key(), QStringLiteral("FrmMis_2"));
    EXPECT_EQ(rowsOf("Z9KENMEI.DB", QStringLiteral("FrmMis")), 1);
}

// The main window's tree button and menu item show the level tree of the window activated, so
// one press of the button always changes what the window shows.
TEST_F(EstimateWindowTest, TheTreeToggleFollowsTheActiveWindow)
{
    QAction *button = main->findChild<QAction *>(QStringLiteral("SpTree"));
    QAction *item = main->findChild<QAction *>(QStringLiteral("MnTree"));
    const auto subOf = [this](TFrmMis *window) {
        for (QMdiSubWindow *sub : main->MdiClient()->subWindowList()) {
            if (sub->widget() == window)
                return sub;
        }
        return static_cast<QMdiSubWindow *>(nullptr);
    };
    TFrmMis *first = NewEstimate();
    auto *tree = first->findChild<QTreeWidget *>(QStringLiteral("Tree1"));
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(item->isChecked());
    button->trigger();
    EXPECT_TRUE(tree->isHidden());
    EXPECT_FALSE(button->isChecked());

    TFrmMis *second = NewEstimate();
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(item->isChecked());
    main->MdiClient()->setActiveSubWindow(subOf(first));
    EXPECT_FALSE(button->isChecked());
    EXPECT_FALSE(item->isChecked());
    button->trigger();
    EXPECT_FALSE(tree->isHidden());
    EXPECT_FALSE(second->findChild<QTreeWidget *>(QStringLiteral("Tree1"))->isHidden());
}

// A window activated on its cover page leaves the line tools of the main window off: they
// have no line to work on there.
TEST_F(EstimateWindowTest, TheLineToolsAreOffOnTheCoverPage)
{
    NewEstimate();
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

    TFrmMis *window = NewEstimate();
    Table &cover = window->TblKen;
    EXPECT_EQ(cover.FieldByName("fMisNo").AsString(), QStringLiteral("FrmMis"));
    EXPECT_EQ(cover.FieldByName("fKeisyo").AsString(), QStringLiteral("御中"));
    EXPECT_EQ(cover.FieldByName("fHyodai").AsString(), QStringLiteral("御見積書"));
    EXPECT_EQ(cover.FieldByName("fZRitsu").AsInteger(), 8);
    EXPECT_EQ(cover.FieldByName("fTRitsu").AsInteger(), 100);
    EXPECT_EQ(cover.FieldByName("fYY2").AsInteger(), QDate::currentDate().year());
    EXPECT_EQ(cover.FieldByName("fRoumu1").AsString(), QStringLiteral("15000"));
    EXPECT_EQ(cover.FieldByName("fRoumu3").AsString(), QStringLiteral("0"));
    EXPECT_EQ(cover.FieldByName("fTaniPer").AsInteger(), 0);
    EXPECT_EQ(window->PercentUnitRule, 0);
    EXPECT_FALSE(cover.FieldByName("fKin").IsNull());
    const char *const names[] = {"工事名", "工事場所", "有効期限", "備  考", "概　要", "支払条件"};
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(cover.FieldByName(QStringLiteral("fJyo%1").arg(n)).AsString(),
                  QString::fromUtf8(names[n - 1]));
    EXPECT_TRUE(window->TblKbn.FindKey({window->Key(), 0}));
    EXPECT_EQ(window->TblKbn.FieldByName("fFLG").AsInteger(), 1);
    EXPECT_FALSE(window->Modified);
    EXPECT_EQ(window->ui->LTitle1->text(), QStringLiteral("合  計"));
    EXPECT_EQ(window->ui->PgcMis->currentWidget(), window->ui->Tbs1);
    EXPECT_GT(window->LineGrid()->Columns().Count(), 0); // the layout file's columns
}

// ---- Saving --------------------------------------------------------------------------------

TEST_F(EstimateWindowTest, SaveAsWritesTheFileAndRenamesTheWindow)
{
    TFrmMis *window = NewEstimate();
    setCover(window, "fKMei", QStringLiteral("新築工事"));
    const QString path = files + QStringLiteral("見積A.zk7");
    EXPECT_EQ(saveAs(window, path), TFrmMis::SaveResult::Saved);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QDir(files).entryList(QDir::Files), QStringList {QStringLiteral("見積A.zk7")});
    EXPECT_EQ(window->windowTitle(), QStringLiteral("見積A"));
    EXPECT_EQ(window->TblKen.FieldByName("fPass").AsString(), path);
    EXPECT_FALSE(window->Modified);
    // The dialog proposed the estimate number (IniFName 0) with the estimate extension.
    ASSERT_EQ(dialogs.fileDialogs.size(), 1);
    EXPECT_EQ(dialogs.fileDialogs[0].fileName, QStringLiteral(".zk7"));
    EXPECT_EQ(dialogs.fileDialogs[0].filter, QStringLiteral("ｻﾞﾑﾘｵ 7 (*.zk7)|*.zk7|"));
}

// An estimate without subject or number shows the window's name at the root of its level tree;
// saving it under a name renames the root too.
TEST_F(EstimateWindowTest, SaveAsRenamesATreeRootThatShowedTheCaption)
{
    TFrmMis *window = NewEstimate();
    QTreeWidgetItem *root
        = window->findChild<QTreeWidget *>(QStringLiteral("Tree1"))->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->text(0), QStringLiteral("無題1"));
    EXPECT_EQ(saveAs(window, files + QStringLiteral("見積B.zk7")), TFrmMis::SaveResult::Saved);
    EXPECT_EQ(root->text(0), QStringLiteral("見積B"));
}

TEST_F(EstimateWindowTest, SaveReplacesTheFileAndTrashesTheFormerVersion)
{
    TFrmMis *window = NewEstimate();
    const QString path = files + QStringLiteral("B.zk7");
    ASSERT_EQ(saveAs(window, path), TFrmMis::SaveResult::Saved);
    setCover(window, "fKMei", QStringLiteral("改修工事"));
    EXPECT_TRUE(window->Modified);
    EXPECT_EQ(window->Save1Click(), TFrmMis::SaveResult::Saved);
    EXPECT_FALSE(window->Modified);
    EXPECT_EQ(QDir(files).entryList(QDir::Files), QStringList {QStringLiteral("B.zk7")});
    EXPECT_TRUE(QFileInfo::exists(trashFiles() + QStringLiteral("~=変更前_B.zk7")));
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();

    // The saved file reads back with the same cover.
    ASSERT_TRUE(closeWindow(window));
    TFrmMis *again = OpenEstimate(path, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->TblKen.FieldByName("fKMei").AsString(), QStringLiteral("改修工事"));
    EXPECT_EQ(again->TblKen.FieldByName("fPass").AsString(), path);
    EXPECT_EQ(again->windowTitle(), QStringLiteral("B"));
    EXPECT_FALSE(again->Modified);
}

// 名前を付けて保存 onto a file that exists asks first, and a file another window has open is
// refused; a copy proposes its own caption, not its original's file.
TEST_F(EstimateWindowTest, SaveAsAsksBeforeReplacingAndKeepsAnOpenOriginal)
{
    TFrmMis *original = NewEstimate();
    setCover(original, "fMisNo2", QStringLiteral("2025-001"));
    const QString path = files + QStringLiteral("2025-001.zk7");
    ASSERT_EQ(saveAs(original, path), TFrmMis::SaveResult::Saved);
    const auto bytes = [](const QString &file) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    const QByteArray saved = bytes(path);

    original->MnCopy2Click();
    auto *copy = dynamic_cast<TFrmMis *>(FrmMis);
    ASSERT_TRUE(copy && copy != original);
    setCover(copy, "fKMei", QStringLiteral("コピーの件名"));
    dialogs.boxes.clear();
    dialogs.fileDialogs.clear();
    dialogs.fileAnswers.append(std::nullopt);
    EXPECT_EQ(copy->SaveAs1Click(), TFrmMis::SaveResult::Cancelled);
    ASSERT_EQ(dialogs.fileDialogs.size(), 1);
    EXPECT_EQ(dialogs.fileDialogs[0].fileName, copy->windowTitle() + QStringLiteral(".zk7"));

    // The original's name typed in: its window has it open.
    EXPECT_EQ(saveAs(copy, path), TFrmMis::SaveResult::Failed);
    EXPECT_EQ(dialogs.boxTexts(),
              QStringList {QStringLiteral("ﾌｧｲﾙ 2025-001.zk7 は既に開かれています")});
    EXPECT_EQ(bytes(path), saved);
    EXPECT_TRUE(copy->TblKen.FieldByName("fPass").AsString().isEmpty());

    // Once its window is closed, the file is replaced only when the user says so.
    original->Modified = false;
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
    EXPECT_EQ(copy->TblKen.FieldByName("fPass").AsString(), path);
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
    TFrmMis *window = NewEstimate();
    setCover(window, "fMisNo2", QStringLiteral("M-12"));
    setCover(window, "fKMei", QString::fromUtf8(c.subject));
    if (c.typed)
        dialogs.fileAnswers.append(
            ui::ScriptedDialogs::FileAnswer {files + QString::fromUtf8(c.typed)});
    const TFrmMis::SaveResult result = window->SaveAs1Click();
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
        EXPECT_TRUE(window->TblKen.FieldByName("fPass").AsString().isEmpty());
        EXPECT_TRUE(window->Modified);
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
    TFrmMis *window = NewEstimate();
    const QString old = files + QStringLiteral("古い見積.zk6");
    setCover(window, "fPass", old);
    dialogs.fileAnswers.append(std::nullopt);
    EXPECT_EQ(window->Save1Click(), TFrmMis::SaveResult::Cancelled);
    ASSERT_EQ(dialogs.fileDialogs.size(), 1);
    EXPECT_EQ(dialogs.fileDialogs[0].fileName, QStringLiteral("古い見積.zk7"));

    // An estimate opened from a backup or work file ("~=" captions) is never saved over it.
    const QString backup = files + QStringLiteral("~=見積.zk7");
    setCover(window, "fPass", backup);
    window->setWindowTitle(QStringLiteral("~=見積"));
    EXPECT_EQ(window->Save1Click(), TFrmMis::SaveResult::Cancelled);
    EXPECT_EQ(dialogs.fileDialogs.size(), 2);
}

TEST_F(EstimateWindowTest, ReadOnlyTargetsAreRefusedAndNothingIsWritten)
{
    TFrmMis *window = NewEstimate();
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

// A file operation that fails the chosen step: the nth rename does nothing (or copies, so
// the source stays), deletions do nothing.
class FailingFileOperation : public TFileOperation {
public:
    int failRename = 0; // 1 the first rename, 2 the second
    bool renameCopies = false;
    bool failDelete = false;
    bool Execute(int operation, const QStringList &from, const QStringList &to) override
    {
        if (operation == FO_RENAME && ++renames == failRename) {
            if (renameCopies)
                QFile::copy(from.first(), to.first());
            return false;
        }
        if (operation == FO_DELETE && failDelete)
            return false;
        return TFileOperation::Execute(operation, from, to);
    }
    int renames = 0;
};

struct SaveFailureCase {
    const char *name;
    bool saveAs; // 名前を付けて保存 over an existing file, else 上書き保存
    int failRename;
    bool renameCopies;
    bool failDelete;
    bool formerExists;
    bool emptyWorkFile;
    const char *message;
};
class SaveFailureTest : public EstimateFixture,
                        public ::testing::WithParamInterface<SaveFailureCase> { };

TEST_P(SaveFailureTest, EndsTheSaveWithItsMessageAndKeepsTheWindowModified)
{
    const SaveFailureCase c = GetParam();
    TFrmMis *window = NewEstimate();
    const QString path = files + QStringLiteral("C.zk7");
    ASSERT_EQ(saveAs(window, path), TFrmMis::SaveResult::Saved);
    if (c.formerExists) {
        QFile former(files + QStringLiteral("~=変更前_C.zk7"));
        ASSERT_TRUE(former.open(QIODevice::WriteOnly));
    }
    FailingFileOperation operations;
    operations.failRename = c.failRename;
    operations.renameCopies = c.renameCopies;
    operations.failDelete = c.failDelete;
    TFrmMis::FileOperations = &operations;
    if (c.emptyWorkFile) {
        TFrmMis::WriteWorkFile
            = [](const QString &name, const QString &, const zmio::EstimateWindowState &) {
                  QFile file(name);
                  file.open(QIODevice::WriteOnly);
              };
    }
    setCover(window, "fKMei", QStringLiteral("変更"));
    dialogs.boxes.clear();
    const TFrmMis::SaveResult result = c.saveAs ? saveAs(window, path) : window->Save1Click();
    EXPECT_EQ(result, TFrmMis::SaveResult::Failed);
    // 名前を付けて保存 onto the file asks before it replaces it.
    ASSERT_EQ(dialogs.boxes.size(), c.saveAs ? 2 : 1);
    if (c.saveAs)
        dialogs.boxes.removeFirst();
    const QString expected = c.formerExists
        ? QString::fromUtf8(c.saveAs ? "上書前" : "修正前")
            + QStringLiteral(
                "ファイルのファイル名の変更に失敗しました。同じ名前のファイルが存在します。\r\n")
            + QDir::toNativeSeparators(files + QStringLiteral("~=変更前_C.zk7"))
        : QString::fromUtf8(c.message);
    EXPECT_EQ(dialogs.boxes[0].text, expected);
    EXPECT_EQ(dialogs.boxes[0].kind, ui::BoxKind::Error);
    EXPECT_TRUE(window->Modified);
    // Nothing is lost: the good file, its former version or the work file is on disk.
    EXPECT_TRUE(QFileInfo::exists(path)
                || QFileInfo::exists(files + QStringLiteral("~=変更前_C.zk7"))
                || QFileInfo::exists(trashFiles() + QStringLiteral("~=変更前_C.zk7")));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, SaveFailureTest,
    ::testing::Values(
        SaveFailureCase {"EmptyWorkFileOverwrite", false, 0, false, false, false, true,
                         "ファイルの上書きに失敗しました。ワークファイルを作成できませんでした。"},
        SaveFailureCase {"EmptyWorkFileSaveAs", true, 0, false, false, false, true,
                         "ファイルの保存に失敗しました。ワークファイルを作成できませんでした。"},
        SaveFailureCase {"FormerVersionLeftOverwrite", false, 0, false, false, true, false,
                         nullptr},
        SaveFailureCase {"FormerVersionLeftSaveAs", true, 0, false, false, true, false, nullptr},
        SaveFailureCase {"RenameOfTargetOverwrite", false, 1, false, false, false, false,
                         "修正前ファイルのファイル名の変更に失敗しました。"},
        SaveFailureCase {"RenameOfTargetSaveAs", true, 1, false, false, false, false,
                         "上書前ファイルのファイル名の変更に失敗しました。"},
        SaveFailureCase {"DeletionOfFormer", false, 0, false, true, false, false,
                         "古いファイルを削除できませんでした。"},
        SaveFailureCase {"TargetStillThereOverwrite", false, 1, true, false, false, false,
                         "古いファイルを削除できませんでした。上書き保存を中止します。"},
        SaveFailureCase {"TargetStillThereSaveAs", true, 1, true, false, false, false,
                         "古いファイルを削除できませんでした。名前を付けて保存を中止します。"},
        SaveFailureCase {"RenameOfWorkFile", false, 2, false, false, false, false,
                         "ファイル名の変更に失敗しました。"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Guides --------------------------------------------------------------------------------

// Stand-ins for the two guides: shown or hidden, nothing else.
template<class Link>
struct ShownGuide : Link {
    bool shown = true;
    QWidget window;
    QWidget *Window() override { return &window; }
    bool IsShown() const override { return shown; }
    void ShowWithoutActivating() override { shown = true; }
    void HideGuide() override { shown = false; }
    void ApplyLook(const QFont &, QColor, QColor, QColor) override { }
    int ColumnCount() override { return 0; }
    void CloseList() override { }
    void ReopenList() override { }
};
struct ShownCodeGuide : ShownGuide<guide::CodeGuideLink> {
    int ListKind() const override { return 0; }
    void SetListKind(int) override { }
    void ShowCodeList() override { }
    void FocusTiles() override { }
};
struct ShownMaterialGuide : ShownGuide<guide::MaterialGuideLink> {
    void GoToCode(int) override { }
    int LookUpPartNumber(const QString &) override { return 0; }
    bool ShowsClassList() const override { return false; }
    void FocusList() override { }
};

// Turning ｶﾞｲﾄﾞ自動表示 on places the guides as the shown page would: the material summary
// shows neither guide, the cover page no material guide and the code guide where the focused
// box has a list.
TEST_F(EstimateWindowTest, TurningTheGuidesOnPlacesThemForTheShownPage)
{
    TFrmMis *window = NewEstimate();
    ShownCodeGuide codes;
    ShownMaterialGuide materials;
    guide::setCodeGuide(&codes);
    guide::setMaterialGuide(&materials);
    QAction *automatic = main->findChild<QAction *>(QStringLiteral("MnAutoG"));
    ASSERT_NE(automatic, nullptr);
    const struct {
        QWidget *page;
        QWidget *focus;
        bool codeShown, materialShown;
    } cases[] = {{window->ui->Tbs4, window->ui->EditMemo, false, false},
                 {window->ui->Tbs1, window->ui->EditMemo, false, false},
                 {window->ui->Tbs1, window->ui->DbSyaCD, true, false}};
    for (const auto &c : cases) {
        if (automatic->isChecked())
            automatic->trigger();
        window->ui->PgcMis->setCurrentWidget(c.page);
        c.focus->setFocus();
        codes.shown = materials.shown = true;
        automatic->trigger();
        ASSERT_TRUE(automatic->isChecked());
        const std::string where = c.focus->objectName().toStdString();
        EXPECT_EQ(codes.shown, c.codeShown) << where;
        EXPECT_EQ(materials.shown, c.materialShown) << where;
    }
    guide::setCodeGuide(nullptr);
    guide::setMaterialGuide(nullptr);
}

} // namespace
