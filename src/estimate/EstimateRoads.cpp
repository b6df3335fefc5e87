#include "estimate/EstimateRoads.h"

#include "core/FieldNumbers.h"
#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/controls/myLib50Ui.h"
#include "core/links/GuideLink.h"
#include "core/links/MainWindowHost.h"
#include "core/myLib50.h"
#include "estimate/ColumnLayout.h"
#include "estimate/EstimateHost.h"
#include "estimate/ZM50Mis.h"
#include "files/EstimateReaders.h"
#include "files/SaveLeftovers.h"
#include "files/ui/Zmio4Grid.h"
#include "platform/db/Database.h"
#include "platform/sys/SettingsStore.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"

#include "ui_ZM50Mis.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTreeWidget>

#include <algorithm>

namespace {

QString backupStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("MMdd_hhmmss"));
}

// The file name less its last four characters (its extension and dot).
QString captionOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return name.left(qMax<qsizetype>(0, name.size() - 4));
}

// The file as one path: links and ".." resolved when the file exists.
QString samePath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The part of the estimate area that a new window may take: the whole area less what the
// shown guides cover of its lower part, when that leaves the window room enough.
QRect roomForWindows(const QMdiArea &area)
{
    const QWidget *viewport = area.viewport();
    QRect room = viewport->rect();
    const QRect onScreen(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    int top = onScreen.bottom() + 1;
    for (guide::GuideWindow *shown : {static_cast<guide::GuideWindow *>(guide::codeGuide()),
                                      static_cast<guide::GuideWindow *>(guide::materialGuide())}) {
        if (shown && shown->IsShown() && shown->Window()->frameGeometry().intersects(onScreen))
            top = std::min(top, shown->Window()->frameGeometry().top());
    }
    const int height = top - onScreen.top();
    if (height >= 240 && height < room.height())
        room.setHeight(height);
    return room;
}

// The window at most as large as the room and wholly inside it.
void fitInto(QMdiSubWindow *sub, const QRect &room)
{
    const QSize size = sub->size().boundedTo(room.size());
    const int x
        = std::clamp(sub->x(), room.left(), std::max(room.left(), room.right() + 1 - size.width()));
    const int y
        = std::clamp(sub->y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height()));
    sub->setGeometry(x, y, size.width(), size.height());
}

// A new estimate window in the main window's area, the current estimate from now on.
TFrmMis *createWindow(TFrmDbm &dbm)
{
    InstallEstimateHost(dbm);
    MainWindowHost *main = mainWindowHost();
    if (main)
        main->ShowNewGuides();
    QMdiArea *area = main ? main->MdiClient() : nullptr;
    if (area && area->activeSubWindow() && area->activeSubWindow()->isMaximized())
        area->cascadeSubWindows();
    auto *window = new TFrmMis(dbm, FreeEstimateWindowName());
    FrmMis = window;
    if (area) {
        QMdiSubWindow *sub = area->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->resize(sub->sizeHint().expandedTo(QSize(840, 660)));
        QObject::connect(area, &QMdiArea::subWindowActivated, window,
                         [window, sub](QMdiSubWindow *active) {
                             if (active == sub)
                                 ui::guarded([window] { window->FormActivate(); });
                         });
        sub->show();
        if (area->isVisible())
            fitInto(sub, roomForWindows(*area));
        area->setActiveSubWindow(sub);
    } else {
        window->show();
    }
    FrmMis = window;
    return window;
}

// A window whose estimate could not be made: it goes with its rows, asking nothing.
void discard(TFrmMis *window)
{
    window->Document().SetModified(false);
    QWidget *frame = window->SubWindow() ? static_cast<QWidget *>(window->SubWindow()) : window;
    frame->close();
    delete frame;
    if (FrmMis == window)
        FrmMis = nullptr;
}

// The data module's cover, line, level and memo tables are closed however a road ends.
struct ModuleTablesClosed {
    TFrmDbm &dbm;
    ~ModuleTablesClosed()
    {
        for (Table *table : {&dbm.TblKen, &dbm.TblMei, &dbm.TblKbn, &dbm.TblMem})
            table->Close();
        dbm.TblKbn.SetIndexName(QString());
        dbm.TblJMe.Close();
    }
};

// Every numeric field still null becomes 0.
void zeroNullNumbers(DataSet &row)
{
    for (int i = 0; i < row.FieldCount(); ++i) {
        Field &field = row.Fields(i);
        if (field.IsNull() && isNumberType(field.DataType()) && !field.ReadOnly())
            field.SetAsInteger(0);
    }
}

void appendRootLevel(TFrmDbm &dbm, const QString &key)
{
    Table &levels = dbm.TblKbn;
    levels.Open();
    levels.Append();
    levels.FieldByName("fMisNo").SetAsString(key);
    levels.FieldByName("fKouNo").SetAsInteger(0);
    levels.FieldByName("fFLG").SetAsInteger(1);
    levels.FieldByName("fOKouNo").SetAsInteger(0);
    zeroNullNumbers(levels);
    levels.Post();
}

void setMainButtons()
{
    if (MainWindowHost *main = mainWindowHost()) {
        for (const char *name : {"SpSave", "SpHaba", "SpFuEdit"})
            main->SetCommandEnabled(QString::fromLatin1(name), true);
    }
}

void releaseMainButton(const char *name)
{
    if (QAction *action = mainCommand(QString::fromLatin1(name)))
        action->setChecked(false);
}

} // namespace

// ---- 新規作成 ------------------------------------------------------------------------------

TFrmMis *NewEstimate(TFrmDbm &dbm)
{
    ui::BusyCursor busy;
    ModuleTablesClosed closeTables {dbm};
    TFrmMis *window = createWindow(dbm);
    window->ui->PgcMis->setCurrentWidget(window->ui->Tbs1);
    window->setWindowTitle(QStringLiteral("無題") + QString::number(NewEstimateCount + 1));
    window->Document().SetBackupName(window->windowTitle() + u' ' + backupStamp());
    const QString key = window->Key();

    DataSet &settings = dbm.TblDrv;
    const SettingsStore registry(SettingsStore::ReadOnly);
    auto setting = [&settings](const char *name) -> const Field * {
        return settings.Active() ? settings.FindField(name) : nullptr;
    };
    Table &cover = dbm.TblKen;
    cover.Open();
    {
        Transaction transaction(cover);
        cover.Append();
        auto set = [&cover](const char *name, const QVariant &value) {
            cover.FieldByName(name).SetValue(value);
        };
        auto copy = [&](const char *to, const char *from) {
            if (const Field *field = setting(from); field && !field->IsNull())
                cover.FieldByName(to).SetValue(field->Value());
        };
        const QDate today = QDate::currentDate();
        set("fMisNo", key);
        if (const Field *era = setting("fNengo"))
            set("fNengo2", era->AsString());
        set("fYY2", today.year());
        set("fMM2", today.month());
        set("fDD2", today.day());
        copy("fWa2", "fWa");
        set("fTRitsu", 100);
        set("fHasu", 1);
        set("fKeiCD", QStringLiteral("1"));
        set("fKeisyo", QStringLiteral("御中"));
        copy("fZSyori", "fZSyori");
        copy("fZRitsu", "fZRitsu");
        copy("fZHasu", "fZHasu");
        set("fJyuKu", QStringLiteral("1"));
        set("fPHyo", QStringLiteral("1"));
        set("fHyodai",
            registry.readString(QStringLiteral("Hyodai1Str"), QStringLiteral("御見積書")));
        const QString taniPer = registry.valueExists(QStringLiteral("TaniPer"))
            ? registry.readString(QStringLiteral("TaniPer"))
            : QStringLiteral("1");
        if (!taniPer.isEmpty())
            cover.FieldByName("fTaniPer").SetAsString(taniPer);
        const Field *kinHa = setting("fKinHa");
        set("fKinHa", kinHa && !kinHa->IsNull() ? kinHa->AsInteger() : 0);
        set("fPPatNo", QStringLiteral("1"));
        set("fTanKu", QStringLiteral("1"));

        Table &conditions = dbm.TblJMe;
        conditions.Open();
        if (conditions.FindKey({1})) {
            for (int n = 1; n <= 6; ++n)
                set(QStringLiteral("fJyo%1").arg(n).toLatin1().constData(),
                    conditions.FieldByName(QStringLiteral("fMei%1").arg(n)).AsString());
        } else {
            static const char *const names[]
                = {"工事名", "工事場所", "有効期限", "備  考", "概　要", "支払条件"};
            for (int n = 1; n <= 6; ++n)
                set(QStringLiteral("fJyo%1").arg(n).toLatin1().constData(),
                    QString::fromUtf8(names[n - 1]));
        }
        for (int n = 1; n <= 5; ++n) {
            const Field *price = setting(QStringLiteral("fRou%1").arg(n).toLatin1().constData());
            cover.FieldByName(QStringLiteral("fRoumu%1").arg(n))
                .SetAsString(price && !price->IsNull() ? price->AsString() : QStringLiteral("0"));
        }
        for (int n = 1; n <= 10; ++n)
            copy(QStringLiteral("fPPat%1").arg(n).toLatin1().constData(),
                 QStringLiteral("fPPat%1").arg(n).toLatin1().constData());
        copy("fSyaCD", "fSyaCD");
        copy("fYusen", "fYusen");
        zeroNullNumbers(cover);
        cover.Post();
        appendRootLevel(dbm, key);
        transaction.Commit();
    }

    releaseMainButton("SpFuku");
    releaseMainButton("SpFuEdit");
    window->TblKen.Refresh();
    window->TblKen.First();
    window->TblKbn.Refresh();
    window->TblKbn.FindKey({key, 0});
    window->RefreshDisplay();

    if (mainWindowHost()) {
        const QString work = AliasDir(dbm, ZMROINI7.toString());
        layout::LoadColumnFile(dbm, work + QStringLiteral("Z8DRV2B.DAT"), LayoutKind::Estimate);
        layout::LoadColumnFile(dbm, work + QStringLiteral("Z8DRV2C.DAT"), LayoutKind::Bill);
        layout::ApplyLineGridColumns(dbm, LayoutKind::Estimate);
    }
    // A default layout with the list-price amount shows its total, as an opened one does.
    window->UpdateListPricePanel();
    window->ui->Tree1->clear();
    auto *root = new QTreeWidgetItem(window->ui->Tree1, {window->windowTitle()});
    root->setData(0, Qt::UserRole, 0);
    window->ShowLevel(0);
    window->FormActivate();
    window->Document().SetModified(false);
    setMainButtons();
    window->ShowCalcSettings();
    ++NewEstimateCount;
    return window;
}

// ---- 新規見積書 of the amount setting -----------------------------------------------------

namespace {

// Every row of the five work tables under one key passes to another, the cover's file path
// emptied, in one transaction.
void rekeyRows(TFrmDbm &dbm, const QString &from, const QString &to)
{
    Table *tables[] = {&dbm.TblKen, &dbm.TblKbn, &dbm.TblMei, &dbm.TblMem, &dbm.TblGrd};
    for (Table *table : tables) {
        table->Open();
        table->CancelRange();
    }
    Transaction transaction(dbm.TblMei);
    for (Table *table : tables) {
        table->SetRange({from}, {from});
        for (table->First(); !table->IsEmpty(); table->First()) {
            table->Edit();
            table->FieldByName("fMisNo").SetAsString(to);
            if (table == &dbm.TblKen)
                table->FieldByName("fPass").SetAsString(QString());
            table->Post();
        }
        table->CancelRange();
    }
    transaction.Commit();
    dbm.TblGrd.Close();
}

} // namespace

TFrmMis *EstimateFromRows(TFrmDbm &dbm, const QString &rowsKey,
                          const zmio::EstimateWindowState &state)
{
    ui::BusyCursor busy;
    ModuleTablesClosed closeTables {dbm};
    TFrmMis *window = createWindow(dbm);
    const QString key = window->Key();
    window->setWindowTitle(QStringLiteral("無題") + QString::number(NewEstimateCount + 1));
    window->Document().SetBackupName(window->windowTitle() + u' ' + backupStamp());
    try {
        rekeyRows(dbm, rowsKey, key);
    } catch (...) {
        discard(window);
        throw;
    }
    window->SetMemoCaptions(state.memoCaption1, state.memoCaption2);
    window->TblKen.Refresh();
    window->TblKen.First();
    window->TblKbn.Refresh();
    window->TblKbn.FindKey({key, 0});
    window->TblMem.Refresh();
    window->RefreshDisplay();
    if (state.treeHidden == 1)
        window->ui->Tree1->hide();
    if (state.layoutKind > 10 && state.layoutKind <= 15)
        window->SetShownPattern(state.layoutKind - 10);
    else
        window->SetShownPattern(0);
    if (mainWindowHost()) {
        AsCurrentEstimate current(window);
        layout::ApplyLineGridColumns(dbm, window->LayoutKind());
    }
    window->FillTree();
    window->ShowLevel(0);
    setMainButtons();
    window->UpdateListPricePanel();
    window->ShowCalcSettings();
    window->FormActivate();
    window->Document().SetModified(true);
    ++NewEstimateCount;
    return window;
}

// ---- 開く ----------------------------------------------------------------------------------

TFrmMis *WindowOfFile(const QString &fileName)
{
    const QString wanted = samePath(fileName);
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *window = qobject_cast<TFrmMis *>(widget);
        if (!window || window->objectName().isEmpty() || !window->TblKen.Active()
            || window->TblKen.IsEmpty())
            continue;
        const QString &path = window->Document().FilePath();
        if (!path.isEmpty() && samePath(path) == wanted)
            return window;
    }
    return nullptr;
}

namespace {

// Repairs and settings after a file of version V was read into the estimate's rows.
void repairAfterLoading(TFrmDbm &dbm, TFrmMis *window, int version)
{
    const QString key = window->Key();
    Table &cover = dbm.TblKen;
    Table &levels = dbm.TblKbn;
    cover.Open();
    levels.Open();
    if (!levels.FindKey({key, 0}))
        appendRootLevel(dbm, key);
    auto onCover = [&cover, &key] {
        cover.Open();
        return cover.FindKey({key});
    };
    if (version >= 100 && version <= 109) {
        dbm.RecalcEstimate(key, 0);
    }
    if (version >= 600) {
        if (window->property("loadedTreeHidden").toInt() == 1)
            window->ui->Tree1->hide();
        const int kind = window->property("loadedLayoutKind").toInt();
        if (kind < 2)
            window->SetShownPattern(0);
        else if (kind > 10 && kind <= 15)
            window->SetShownPattern(kind - 10);
    }
    if (version < 600 && onCover()) {
        cover.Edit();
        if (dbm.TblDrv.Active())
            cover.FieldByName("fYusen").SetAsString(dbm.TblDrv.FieldByName("fYusen").AsString());
        cover.FieldByName("fTanKu").SetAsString(QStringLiteral("1"));
        if (version < 500) {
            const int y = cover.FieldByName("fYY1").AsInteger();
            const int m = cover.FieldByName("fMM1").AsInteger();
            const int d = cover.FieldByName("fDD1").AsInteger();
            if (y >= 1 && y <= 9999 && QDate::isValid(y, m, d))
                cover.FieldByName("fCrDate").SetAsDateTime(QDateTime(QDate(y, m, d), QTime(0, 0)));
        }
        cover.Post();
        levels.SetRange({key}, {key});
        for (levels.First(); !levels.Eof(); levels.Next()) {
            if (levels.FieldByName("fOKouNo").AsInteger() != 999)
                continue;
            levels.Edit();
            levels.FieldByName("fOKouNo").SetAsInteger(1000);
            levels.Post();
            engine::CursorKeeper keep(levels);
            dbm.SetChildFlags(key, levels.FieldByName("fKouNo").AsInteger(), 0);
        }
        levels.CancelRange();
    }
    if (onCover()) {
        const Field &created = cover.FieldByName("fCrDate");
        const Field &edited = cover.FieldByName("fEdDate");
        if ((created.IsNull() || created.AsFloat() == 0) && !edited.IsNull()
            && edited.AsFloat() != 0) {
            cover.Edit();
            cover.FieldByName("fCrDate").SetValue(edited.Value());
            cover.Post();
        }
    }
    if (version < 500)
        dbm.RecalcAfterLoad(key, 0);
    if (version < 700 && onCover()) {
        cover.Edit();
        cover.FieldByName("fKinHa").SetAsInteger(KinHa);
        cover.FieldByName("fTaniPer").SetAsInteger(TaniPer);
        cover.Post();
        dbm.UpgradeBuKin(key);
        dbm.UpgradeSubtotalBuKin(key);
        dbm.UpgradeNullFields(key);
    }
    if (version < 703)
        dbm.UpgradeParentKake(key);
    dbm.ClearFlagsByAncestors(key);
}

// The columns of the grid at positions first … first + count - 1 go.
void removeColumns(DBGrid *grid, int first, int count)
{
    for (int i = 0; i < count && first < grid->Columns().Count(); ++i)
        grid->Columns().Delete(first);
}

} // namespace

TFrmMis *OpenEstimate(TFrmDbm &dbm, const QString &fileName, EstimateOpenMode mode,
                      const QString &commandPath)
{
    ui::BusyCursor busy;
    ModuleTablesClosed closeTables {dbm};
    const QString name = QFileInfo(fileName).fileName();
    if (WindowOfFile(fileName)) {
        ui::alert(ui::Beep::Information,
                  QStringLiteral("ﾌｧｲﾙ ") + name + QStringLiteral(" は既に開かれています"),
                  ui::BoxKind::Warning, ui::Buttons::Yes);
        return nullptr;
    }
    // A missing estimate that an interrupted save left under a "~=" name is brought back once
    // the user agrees; "~=" files beside an estimate that is there are not ours to touch.
    if (const zmio::SaveLeftovers leftovers = zmio::SaveLeftoversOf(fileName);
        !leftovers.restoreFrom.isEmpty()
        && ui::alert(ui::Beep::Information,
                     QStringLiteral("見積書 %1 がありません。\r\n保存が途中で終わった"
                                    "ときのファイルから元に戻しますか？\r\n%2")
                         .arg(name, QDir::toNativeSeparators(leftovers.restoreFrom)),
                     ui::BoxKind::Confirmation, ui::Buttons::YesNo)
            == ui::Answer::Yes)
        zmio::RestoreSaveLeftover(leftovers);
    const zmio::EstimateReader reader = zmio::ReaderForFile(fileName);
    // Taken before the file is read: a save by someone else meanwhile is then a change.
    const FileStamp read = FileStamp::of(fileName);

    TFrmMis *window = createWindow(dbm);
    const QString key = window->Key();
    const QString extension = QFileInfo(fileName).suffix().toLower();
    int version = 0;
    zmio::EstimateWindowState loaded;
    try {
        QStringList warnings;
        version = reader(dbm, fileName, key, &loaded, &warnings);
        for (const QString &warning : std::as_const(warnings))
            ui::alert(ui::Beep::Information, warning, ui::BoxKind::Warning);
        window->SetMemoCaptions(loaded.memoCaption1, loaded.memoCaption2);
        window->setProperty("loadedTreeHidden", loaded.treeHidden);
        window->setProperty("loadedLayoutKind", loaded.layoutKind);
        if (version == 1) {
            discard(window);
            return nullptr;
        }
        if (version == 2) {
            ui::alert(
                ui::Beep::Information,
                QStringLiteral(
                    "選択したｻﾞﾑﾘｵのﾌｧｲﾙはﾊﾞｰｼﾞｮﾝが違います。このｱﾌﾟﾘｹｰｼｮﾝでは使用できません。"),
                ui::BoxKind::Warning);
            discard(window);
            return nullptr;
        }
        if (extension == QLatin1StringView("zv4")) {
            DBGrid *grid = window->LineGrid();
            removeColumns(grid, 17, 18);
            for (int p = 0; p < 34 && p < grid->Columns().Count(); ++p) {
                if (grid->Columns()[p].FieldName() == QLatin1StringView("fSouTan"))
                    grid->Columns().Delete(p);
                if (p < grid->Columns().Count()
                    && grid->Columns()[p].FieldName() == QLatin1StringView("fSouKin"))
                    grid->Columns().Delete(p);
            }
            version = 0;
        }
        repairAfterLoading(dbm, window, version);
    } catch (const zmio::EstimateFileRefused &refused) {
        discard(window);
        ui::alert(ui::Beep::Information, refused.message(), ui::BoxKind::Warning,
                  refused.reason() == zmio::EstimateFileRefused::NotAnEstimateFile
                      ? ui::Buttons::Yes
                      : ui::Buttons::Ok);
        return nullptr;
    } catch (...) {
        // Whatever the reader wrote goes with the window: a later save would otherwise
        // write a half-read estimate over the good file.
        discard(window);
        ui::ErrorHandler::show(std::current_exception());
        return nullptr;
    }

    window->setWindowTitle(captionOf(fileName));
    window->Document().SetBackupName(window->windowTitle() + u' ' + backupStamp());
    window->TblKen.Refresh();
    window->TblKen.First();
    if (mode == EstimateOpenMode::CommandLine) {
        const QString own = !commandPath.isEmpty() && QFileInfo::exists(commandPath)
            ? QFileInfo(commandPath).absoluteFilePath()
            : QString();
        window->TblKen.Edit();
        if (!own.isEmpty()) {
            window->TblKen.FieldByName("fPass").SetAsString(own);
        } else {
            window->TblKen.FieldByName("fPass").Clear();
            removeColumns(window->LineGrid(), 15, 12);
        }
        window->TblKen.Post();
        window->Document().SetFilePath(own);
        if (!own.isEmpty())
            window->Document().SetFileOnDisk(FileStamp::of(own));
        window->setWindowTitle(captionOf(commandPath));
        window->Document().SetBackupName(window->windowTitle() + u' ' + backupStamp());
        window->ui->PgcMis->setCurrentWidget(window->ui->Tbs2);
        window->ui->PgcMis->setCurrentWidget(window->ui->Tbs1);
    } else if (mode == EstimateOpenMode::Untitled) {
        window->TblKen.Edit();
        window->TblKen.FieldByName("fPass").SetAsString(QString());
        window->TblKen.Post();
    } else {
        window->Document().SetFilePath(fileName);
        window->Document().SetFileOnDisk(read);
    }
    window->TblKbn.Refresh();
    window->TblKbn.FindKey({key, 0});
    if (extension == QLatin1StringView("zv4")) {
        window->ui->PgcMis->setCurrentWidget(window->ui->Tbs2);
        window->ui->PgcMis->setCurrentWidget(window->ui->Tbs1);
    }
    window->RefreshDisplay();

    ui::guarded([&] {
        if (window->TblKen.FieldByName("fKeiKu").AsString() == QStringLiteral("1")
            || mode == EstimateOpenMode::CommandLine) {
            window->Recalculate();
            UndoAvailable = false;
            window->TblKen.Refresh();
        }
    });

    if (mainWindowHost()) {
        AsCurrentEstimate current(window);
        if (version >= 500) {
            if (version == 500
                && window->TblKen.FieldByName("fPHyo").AsString() == QStringLiteral("3"))
                layout::RekeyOldGridLayout(dbm);
            // A file that keeps no columns of the kind shows the user's default layout of it,
            // not every field of the line.
            const int kind = window->LayoutKind();
            if (const QString file = ColumnLayoutFile::defaultFileName(kind);
                !file.isEmpty() && !HasLayoutRows(key, kind))
                layout::LoadColumnFile(dbm, AliasDir(dbm, ZMROINI7.toString()) + file, kind);
            layout::ApplyLineGridColumns(dbm, kind);
        } else {
            // Files of versions 4 and 3 keep the columns the grid showed; without them the
            // grid shows the user's default layout of its kind.
            const int kind = window->LayoutKind();
            if (loaded.lineGridColumns) {
                zmio::ApplyLineGridColumns(window->LineGrid()->Columns(), *loaded.lineGridColumns);
            } else {
                if (const QString file = ColumnLayoutFile::defaultFileName(kind); !file.isEmpty())
                    layout::LoadColumnFile(dbm, AliasDir(dbm, ZMROINI7.toString()) + file, kind);
                layout::ApplyLineGridColumns(dbm, kind);
            }
            window->SaveGridLayout();
            // Shown again from the rows just stored, as every layout is: the line-number
            // column takes its colours.
            layout::ApplyLineGridColumns(dbm, kind);
            Table grid(ZMROINI7.toString(), QStringLiteral("Z7Grid.DB"));
            grid.SetSessionName(QStringLiteral("Session0"));
            grid.Open();
            if (grid.FindKey({key, LayoutKind::Bill, 1}))
                grid.Delete();
        }
    }
    window->FillTree();
    window->ShowLevel(0);
    setMainButtons();
    window->UpdateListPricePanel();
    window->ShowCalcSettings();
    if (window->TblMem.Active() && !window->TblMem.IsEmpty()
        && window->TblMem.FieldByName("fPage").AsInteger() == 1)
        window->ui->TabCtl1->setCurrentIndex(1);
    window->FormActivate();
    // Reading and repairing moved the window's tables; only the command line's mode makes
    // a fresh estimate one with changes.
    window->Document().SetModified(mode == EstimateOpenMode::CommandLine);

    if (dbm.TblDrv.Active()) {
        const Field &current = dbm.TblDrv.FieldByName("fZRitsu");
        const Field &own = window->TblKen.FieldByName("fZRitsu");
        if (!current.IsNull() && current.AsInteger() != own.AsInteger()) {
            const ui::Answer answer = ui::alert(
                ui::Beep::Information,
                QStringLiteral("\r\n消費税率が現在の値と違います。消費税率を変更しますか？"),
                ui::BoxKind::Confirmation, ui::Buttons::YesNo);
            if (answer == ui::Answer::Yes) {
                // The rate's validator offers the recalculation.
                ui::guarded([window, rate = current.AsInteger()] {
                    window->TblKen.Edit();
                    try {
                        window->TblKen.FieldByName("fZRitsu").SetAsInteger(rate);
                        window->TblKen.Post();
                    } catch (...) {
                        window->TblKen.Cancel();
                        throw;
                    }
                });
            }
        }
    }
    return window;
}
