// The item master folders of the item master window: the master chooser of the items page,
// the list page's 新規作成, 品名ﾏｽﾀ ｺﾋﾟｰ and ﾊﾟｽ参照, and 品名ﾊﾞｯｸｱｯﾌﾟ.

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "masters/ItemMasterFolders.h"
#include "masters/ui/SetHin.h"
#include "masters/ui/ZMFld.h"
#include "masters/ui/ZMHin.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/IniFile.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"

#include "ui_ZMHin.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

// Connects the master list, the four folder buttons and the events of TblHik, the table of listed
// masters. TblHik events handle only the list and the folder in use. A switch to another master
// goes through ChooseMaster.
void TFrmHin::setUpMasterCommands()
{
    connect(ui->Combo2, &QComboBox::activated, this,
            [this](int index) { ui::guarded([this, index] { ChooseMaster(index); }); });
    connect(ui->BtnCre, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtnCreClick(); }); });
    connect(ui->Button5, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button5Click(); }); });
    connect(ui->Button3, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button3Click(); }); });
    connect(ui->BtBackUp, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtBackUpClick(); }); });
    // At least one item master stays listed.
    TblHik.BeforeDelete = [this](DataSet &list) {
        // The count still includes the row about to go: with 2 rows the deletion goes ahead and
        // leaves 1, with 1 row it is stopped here.
        if (list.RecordCount() <= 1) {
            ui::alert(ui::Beep::Information,
                      QStringLiteral("このﾚｺｰﾄﾞは削除できません。見積書を作成するには、"
                                     "少なくとも１件の品名ﾏｽﾀが必要です。"),
                      ui::BoxKind::Warning, ui::Buttons::Ok, this);
            // The alert has already given the reason, so the deletion is called off without a
            // second message.
            abortSilently();
        }
    };
    // A changed row of the master in use mounts its folder again.
    const auto remount = [this](DataSet &list) {
        ShowRecordCount();
        // Code 0 means that no master is in use. A change to a row with another code only alters
        // the list, so the mounted tables stay as they are.
        const int code = hinfolders::MasterInUseCode();
        if (code == 0 || list.IsEmpty() || list.FieldByName("fCD").AsInteger() != code)
            return;
        const QString path = list.FieldByName("fPath").AsString();
        // A row with an empty path leaves the present folder mounted, but the record of the master
        // in use and the class list are still brought up to date.
        if (!path.isEmpty())
            MountItemMaster(hinfolders::Normalized(path));
        hinfolders::KeepMasterInUse();
        FillClassChooser();
    };
    TblHik.AfterPost = remount;
    TblHik.AfterDelete = [this](DataSet &) { ShowRecordCount(); };
}

// Opens the three item tables together or leaves all three closed. It shows no message, unlike
// MountItemMaster. The Reopen destructors below call it, and an exception leaving a destructor
// would end the program, so a DbError must be caught in here.
void TFrmHin::reopenItemTables()
{
    try {
        TblHin2.Open();
        TblHin.Open();
        TblHme.Open();
    } catch (const DbError &) {
        TblHin.Close();
        TblHin2.Close();
        TblHme.Close();
    }
}

// Switches the window and the shared data module to another item master folder. Everything that
// may hold the old folder is closed first, then the alias is pointed at the new one, then the
// tables are opened. Returns false, after a message and with the item tables closed, when they
// cannot be opened.
bool TFrmHin::MountItemMaster(const QString &folder)
{
    // TblSet8 is closed with the others because it must not stay on the old folder, but it is not
    // among the tables opened again below.
    for (Table *t : {&TblHin, &TblHin2, &TblHme, &TblSet8})
        t->Close();
    // Session tables go before the connections: a connection still held by an open table would not
    // count as unused.
    FrmDbm->CloseSessionTables(2);
    Database::DropUnusedConnections();
    FrmDbm->PointAtItemMaster(folder);
    try {
        // The field setup runs once, on the first mount, when the alias already points at a
        // folder. The flag is set only after both calls succeed, so a DbError in either lets the
        // next mount try again.
        if (!itemFieldsReady_) {
            setUpItemFields();
            setUpClassFields();
            itemFieldsReady_ = true;
        }
        TblHin2.Open();
        TblHin.Open();
        TblHme.Open();
    } catch (const DbError &) {
        // One or two tables may have opened before the failure. All are closed so that the window
        // never works with half a master.
        TblHin.Close();
        TblHin2.Close();
        TblHme.Close();
        ui::alert(
            ui::Beep::Information,
            QStringLiteral("\r\n品名ﾏｽﾀが見つかりません。品名管理ﾌｧｲﾙを正しく設定してください。"),
            ui::BoxKind::Error, ui::Buttons::Ok, this);
        return false;
    }
    return true;
}

// Makes the master at this row of the list the one in use. The new code is recorded only after its
// folder has been mounted, so a failed choice leaves the recorded master unchanged.
void TFrmHin::ChooseMaster(int index)
{
    if (index < 0 || index >= ui->Combo2->count())
        return;
    // Keeps the list in step when the call comes from code. QComboBox::activated is emitted only
    // for user action, so this does not lead back here.
    ui->Combo2->setCurrentIndex(index);
    ui::BusyCursor busy;
    // The code is the number in the first four characters: "12  ..." gives 12. Text without a
    // number there gives 0.
    const int code = ui->Combo2->itemText(index).left(4).trimmed().toInt();
    // A pending change to the item is settled while its table is still open and still on the old
    // folder.
    if (TblHin.Active())
        TblHin.CheckBrowseMode();
    const QString folder = hinfolders::ListedFolder(code);
    if (!folder.isEmpty()) {
        // With tables missing from the folder, the item tables stay closed and the returned text
        // tells the user what is missing.
        if (const auto missing = hinfolders::MissingTables(folder)) {
            for (Table *t : {&TblHin, &TblHin2, &TblHme})
                t->Close();
            ui::alert(ui::Beep::Information, *missing, ui::BoxKind::Warning, ui::Buttons::Ok, this);
        } else {
            if (FrmSet1)
                FrmSet1->close();
            if (MountItemMaster(folder) && FrmDbm->TblDrv.Active()) {
                // The choice is kept in the current row of TblDrv, which is created on first use.
                if (FrmDbm->TblDrv.IsEmpty())
                    FrmDbm->TblDrv.Append();
                else
                    FrmDbm->TblDrv.Edit();
                FrmDbm->TblDrv.FieldByName("fHikCD").SetAsInteger(code);
                FrmDbm->TblDrv.Post();
                hinfolders::KeepMasterInUse();
            }
        }
    }
    // An undo would concern the master shown before, so it is withdrawn whether or not the switch
    // succeeded.
    UndoAvailable = false;
    FillClassChooser();
    Combo1Change();
}

// Empties the master in use without changing folders. The window's own tables and those of the
// data module have the same files open, so both sets are closed before EmptyMaster works on them.
void TFrmHin::EmptyItemMaster()
{
    for (Table *t : {&TblHin, &TblHin2, &TblHme})
        t->Close();
    FrmDbm->TblHin.Close();
    FrmDbm->TblHme.Close();
    hinfolders::EmptyMaster(AliasDir(ZMROHIN7));
    reopenItemTables();
}

// Creates an item master in a chosen folder. A folder without one gets new tables at once, another
// folder's master is replaced after a confirmation, and the master in use is emptied in place by
// EmptyItemMaster after a stronger warning.
void TFrmHin::BtnCreClick()
{
    TFrmFld chooser(AliasDir(ZMROHIN7), this);
    if (chooser.exec() != QDialog::Accepted)
        return;
    const QString folder = chooser.Folder();
    if (hinfolders::ReservedFolder(folder)) {
        ui::alert(ui::Beep::Information,
                  QStringLiteral("指定したﾌｫﾙﾀﾞには品名ﾏｽﾀを作成できません。"),
                  ui::BoxKind::Warning, ui::Buttons::Ok, this);
        return;
    }
    const bool current = folder == hinfolders::Normalized(AliasDir(ZMROHIN7));
    if (hinfolders::HoldsItemMaster(folder)) {
        if (!current) {
            if (ui::alert(ui::Beep::Information,
                          QStringLiteral("品名ﾏｽﾀが既に存在します。この品名ﾏｽﾀの内容を全て削除"
                                         "しますか？"),
                          ui::BoxKind::Confirmation, ui::Buttons::OkCancel, this)
                != ui::Answer::Ok)
                return;
        } else {
            if (ui::alert(ui::Beep::Information,
                          QStringLiteral("指定したﾌｫﾙﾀﾞの品名ﾏｽﾀは現在使用中です。使用中の品名ﾏｽﾀ"
                                         "の内容を全て削除しますか？。"),
                          ui::BoxKind::Warning, ui::Buttons::OkCancel, this)
                != ui::Answer::Ok)
                return;
            ui::BusyCursor busy;
            EmptyItemMaster();
            FillClassChooser();
            Combo1Change();
            return;
        }
    }
    ui::BusyCursor busy;
    for (Table *t : {&TblHin, &TblHin2, &TblHme})
        t->Close();
    // Brings the window back at the end of the method, even when CreateMaster throws. It is
    // declared after the busy cursor and so destroyed before it, which keeps the cursor busy while
    // the tables open again.
    struct Reopen {
        TFrmHin *window;
        ~Reopen()
        {
            window->reopenItemTables();
            window->FillClassChooser();
            window->Combo1Change();
        }
    } reopen {this};
    // The branch above returns after emptying a master in use, so this is reached only when the
    // folder in use holds no item master. The session's hold on that folder is then released
    // before tables are created in it.
    if (current) {
        FrmDbm->CloseSessionTables(2);
        Database::DropUnusedConnections();
    }
    hinfolders::CreateMaster(folder);
}

// Runs the copy dialog with the item tables closed. The guard is declared before the dialog, so
// the dialog is destroyed first and the tables reopen after it, whatever its result.
void TFrmHin::Button5Click()
{
    if (TblHin.Active())
        TblHin.CheckBrowseMode();
    for (Table *t : {&TblHin, &TblHin2})
        t->Close();
    struct Reopen {
        TFrmHin *window;
        ~Reopen()
        {
            window->reopenItemTables();
            window->Combo1Change();
        }
    } reopen {this};
    TFrmFld2 copy(AliasDir(ZMROHIN7), this);
    copy.exec();
}

// Puts a chosen folder into the path of the current list row. The row is not posted here; once it
// is posted, the AfterPost handler mounts the folder if the row is the master in use.
void TFrmHin::Button3Click()
{
    if (!TblHik.Active())
        return;
    const QString start = TblHik.IsEmpty() ? QString() : TblHik.FieldByName("fPath").AsString();
    TFrmFld chooser(start, this);
    if (chooser.exec() != QDialog::Accepted)
        return;
    // A row already being edited or inserted keeps its state and its other unsaved values.
    if (TblHik.State() == DataSetState::Browse)
        TblHik.Edit();
    TblHik.FieldByName("fPath").SetAsString(chooser.Folder());
}

void TFrmHin::BtBackUpClick()
{
    QString root = IniFile(AppFolders::iniFilePath())
                       .readString(QStringLiteral("Path"), QStringLiteral("HbkDir"));
    // Without a configured backup folder the program's own folder is used.
    root = root.isEmpty() ? AppFolders::programDir() : hinfolders::Normalized(root);
    if (!QFileInfo(root).isDir()) {
        ui::alert(ui::Beep::Information,
                  QStringLiteral("退避先フォルダが見つかりません。初期設定の品名退避フォルダを"
                                 "確認してください。"),
                  ui::BoxKind::Warning, ui::Buttons::Ok, this);
        return;
    }
    if (ui::alert(ui::Beep::Information,
                  QStringLiteral("品名、分類、セット品番ファイルを退避フォルダにコピーします。"),
                  ui::BoxKind::Information, ui::Buttons::OkCancel, this)
        != ui::Answer::Ok)
        return;
    // The backup reads the files on disk, so a pending change to the item is settled before the
    // copy starts.
    if (TblHin.Active())
        TblHin.CheckBrowseMode();
    QString done;
    {
        // The inner block ends the busy cursor before the closing message waits for the user.
        ui::BusyCursor busy;
        done = hinfolders::BackupMaster(AliasDir(ZMROHIN7), root, QDateTime::currentDateTime());
    }
    ui::alert(ui::Beep::Information, QStringLiteral("コピー終了\r\n") + done,
              ui::BoxKind::Information, ui::Buttons::Ok, this);
}
