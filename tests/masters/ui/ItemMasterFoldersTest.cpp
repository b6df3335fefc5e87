#include "ItemMasterFixture.h"

#include "core/WorkDbRepair.h"
#include "masters/ItemMasterFolders.h"
#include "masters/ui/ZMFld.h"
#include "masters/ui/ZMHin.h"
#include "platform/db/Database.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/IniFile.h"
#include "support/ModalDialogs.h"

#include "ui_ZMFld.h"
#include "ui_ZMFld2.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace {

class ItemMasterFoldersTest : public ItemMasterFixture {
protected:
    // A second master listed as 2 in a folder of its own with one item.
    QString addSecondMaster()
    {
        const QString folder = root + QStringLiteral("/second/");
        QDir().mkpath(folder);
        hinfolders::CreateMaster(folder);
        addRow(folder, QStringLiteral("Z9HIMST.DB"), {{"fCD", 7}, {"fHinsyu", 100}});
        addRow(folder, QStringLiteral("Z9HINMEI.DB"),
               {{"fCD", 7001}, {"fMei", QStringLiteral("二")}});
        addRow(folders.work, QStringLiteral("Z9hink.DB"),
               {{"fCD", 2}, {"fMei", QStringLiteral("第二")}, {"fPath", folder}});
        return folder;
    }
    static QComboBox *chooser(TFrmHin &w)
    {
        return w.findChild<QComboBox *>(QStringLiteral("Combo2"));
    }
};

// The chooser: a folder without its classification table warns with the full path and
// shows no rows; a whole master is mounted and kept as the one in use.
TEST_F(ItemMasterFoldersTest, ChoosingAMaster)
{
    const QString second = addSecondMaster();
    TFrmHin w;
    w.ShowPage(TFrmHin::Items);
    ASSERT_EQ(chooser(w)->count(), 2);
    w.ChooseMaster(1);
    EXPECT_EQ(dbm->TblDrv.FieldByName("fHikCD").AsInteger(), 2);
    EXPECT_EQ(w.TblHin.RecordCount(), 1);
    EXPECT_EQ(AliasDir(ZMROHIN7), second);
    // Kept outside the work database too, for a repair that cannot read the list.
    const auto kept = KeptItemMasterInUse();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->code, 2);
    EXPECT_EQ(kept->name, QStringLiteral("第二"));
    EXPECT_EQ(kept->folder, second);

    Database::DropUnusedConnections();
    Database::DeleteTable(folders.items, QStringLiteral("Z9HIMST.DB"));
    w.ChooseMaster(0);
    EXPECT_EQ(dialogs.boxTexts(),
              QStringList {QStringLiteral("品名分類ﾌｧｲﾙが見つかりません。'") + folders.items
                           + QStringLiteral("Z9HIMST.DB'")});
    EXPECT_FALSE(w.TblHin.Active());
}

// A master in use that is not listed gives way to the first one listed; the list page
// names the master in use.
TEST_F(ItemMasterFoldersTest, AnUnlistedMasterInUseGivesWayToTheFirst)
{
    addClass(1, 100);
    dbm->TblDrv.Edit();
    dbm->TblDrv.FieldByName("fHikCD").SetAsInteger(99);
    dbm->TblDrv.Post();
    TFrmHin w;
    w.ShowPage(TFrmHin::Items);
    EXPECT_EQ(dbm->TblDrv.FieldByName("fHikCD").AsInteger(), 1);
    w.ShowPage(TFrmHin::Masters);
    EXPECT_TRUE(w.findChild<QLabel *>(QStringLiteral("LHik"))->text().startsWith(u"1 "));
}

// The list page keeps one row at least; 品名ﾏｽﾀ ｺﾋﾟｰ refuses the master in use as target and
// copies into another folder.
TEST_F(ItemMasterFoldersTest, ListRowsAndCopy)
{
    addClass(1, 100);
    addItem(1001);
    TFrmHin w;
    w.ShowPage(TFrmHin::Masters);
    ASSERT_EQ(w.TblHik.RecordCount(), 1);
    EXPECT_ANY_THROW(w.TblHik.Delete());
    EXPECT_EQ(w.TblHik.RecordCount(), 1);
    EXPECT_EQ(dialogs.boxTexts(),
              QStringList {QStringLiteral("このﾚｺｰﾄﾞは削除できません。見積書を作成するには、"
                                          "少なくとも１件の品名ﾏｽﾀが必要です。")});
    dialogs.boxes.clear();

    // 品名ﾏｽﾀ ｺﾋﾟｰ: the dialog stays open after the refusal of the master in use.
    const QString copy = root + QStringLiteral("/copy");
    QDir().mkpath(copy);
    bool shown = false;
    testsupport::whenShown<TFrmFld2>([&](TFrmFld2 *d) {
        shown = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("品名ﾏｽﾀ ｺﾋﾟｰ"));
        EXPECT_EQ(QDir::fromNativeSeparators(d->ui->LdName1->toolTip()) + u'/', folders.items);
        d->ui->Button1->click();
        EXPECT_EQ(dialogs.boxTexts(),
                  QStringList {QStringLiteral("指定したﾌｫﾙﾀﾞの品名ﾏｽﾀは現在使用中です。"
                                              "使用中の品名ﾏｽﾀは入れ替えできません。")});
        EXPECT_TRUE(d->isVisible());
        d->Target->SetDirectory(copy);
        d->ui->Button1->click();
        EXPECT_FALSE(d->isVisible());
    });
    testsupport::child<QPushButton>(&w, "Button5")->click();
    EXPECT_TRUE(shown);
    Table items(copy + u'/', QStringLiteral("Z9HINMEI.DB"));
    items.Open();
    EXPECT_EQ(items.RecordCount(), 1);
    EXPECT_TRUE(w.TblHin.Active());
}

// 新規作成: a folder made in ﾌｫﾙﾀﾞ選択 gets empty tables; the folder of the master in use is
// emptied after its question, its files kept; making a folder that exists is refused.
TEST_F(ItemMasterFoldersTest, NewMasterThroughTheFolderDialog)
{
    addClass(1, 100);
    addItem(1001);
    TFrmHin w;
    w.ShowPage(TFrmHin::Masters);
    const QString base = root + QStringLiteral("/masters");
    QDir().mkpath(base + QStringLiteral("/old"));
    dialogs.inputAnswers = {QStringLiteral("old"), QStringLiteral("new")};
    testsupport::whenShown<TFrmFld>([&](TFrmFld *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("ﾌｫﾙﾀﾞ選択"));
        d->Folders->SetDirectory(base);
        d->ui->Button3->click(); // "old" exists
        EXPECT_EQ(dialogs.boxTexts(), QStringList {QStringLiteral("ﾌｫﾙﾀﾞが既に存在します")});
        d->ui->Button3->click();
        EXPECT_EQ(d->Folders->Directory(), base + QStringLiteral("/new"));
        EXPECT_EQ(d->ui->DList1->currentItem()->text().trimmed(), QStringLiteral("new"));
        d->ui->Button1->click();
    });
    testsupport::child<QPushButton>(&w, "BtnCre")->click();
    ASSERT_EQ(dialogs.inputs.size(), 2);
    EXPECT_EQ(dialogs.inputs[0].caption, QStringLiteral("新規ﾌｫﾙﾀﾞ作成"));
    EXPECT_EQ(dialogs.inputs[0].prompt, QStringLiteral("ﾌｫﾙﾀﾞ名を入力して下さい"));
    EXPECT_EQ(dialogs.inputs[0].defaultText, base + u'/');
    for (const char *table : {"Z9HINMEI.DB", "Z9HIMST.DB", "Z9HINSET.DB"})
        EXPECT_TRUE(
            Database::TableExists(base + QStringLiteral("/new/"), QString::fromLatin1(table)))
            << table;
    dialogs.boxes.clear();

    dialogs.boxAnswers = {ui::Answer::Ok};
    testsupport::whenShown<TFrmFld>([&](TFrmFld *d) {
        EXPECT_EQ(d->Folder(), folders.items);
        d->ui->Button1->click();
    });
    testsupport::child<QPushButton>(&w, "BtnCre")->click();
    EXPECT_EQ(dialogs.boxTexts(),
              QStringList {QStringLiteral("指定したﾌｫﾙﾀﾞの品名ﾏｽﾀは現在使用中です。使用中の品名ﾏｽﾀ"
                                          "の内容を全て削除しますか？。")});
    EXPECT_TRUE(itemCodes().isEmpty());
    EXPECT_TRUE(Database::TableExists(folders.items, QStringLiteral("Z9HIMST.DB")));
}

// 品名ﾊﾞｯｸｱｯﾌﾟ into the folder of the settings.
TEST_F(ItemMasterFoldersTest, BackupFromItsButton)
{
    const QString backups = root + QStringLiteral("/backups/");
    QDir().mkpath(backups);
    IniFile(AppFolders::iniFilePath())
        .writeFolder(QStringLiteral("Path"), QStringLiteral("HbkDir"), backups);
    addClass(1, 100);
    TFrmHin w;
    w.ShowPage(TFrmHin::Items);
    testsupport::child<QPushButton>(&w, "BtBackUp")->click();
    const QStringList made = QDir(backups).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(made[0].startsWith(u'h'));
    ASSERT_EQ(dialogs.boxes.size(), 2);
    EXPECT_EQ(dialogs.boxes[1].text, QStringLiteral("コピー終了\r\n") + backups + made[0] + u'/');
}

} // namespace
