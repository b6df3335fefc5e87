/*
 * Makes an estimate window in three ways: empty with defaults, from rows already in the work
 * tables, or from a file. Each road builds the window with createWindow and fills the document's
 * rows first; only then does it refresh the display, apply the grid columns, set up the tree and
 * show level 0. FrmMis points to the window being made, and NewEstimateCount numbers the untitled
 * ones. When filling fails, the road from rows and the road from a file discard the window.
 * Messages raised while a file is read are held until the window is complete or gone.
 */
#include "estimate/EstimateRoads.h"

#include "core/FieldNumbers.h"
#include "core/FieldRules.h"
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
#include "estimate/EstimatePromptBoxes.h"
#include "estimate/ZM50Mis.h"
#include "files/EstimateReaders.h"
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
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// 5 March, 14:07:09 gives "0305_140709"; the year is not part of the stamp.
QString backupStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("MMdd_hhmmss"));
}

// The file name less its last four characters (its extension and dot).
QString captionOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // "house.zv4" gives "house". The lower bound of 0 matters for names under four characters:
    // left() with a negative count would return the whole name instead of nothing.
    return name.left(qMax<qsizetype>(0, name.size() - 4));
}

// The file as one path: links and ".." resolved when the file exists.
QString samePath(const QString &path)
{
    const QFileInfo info(path);
    // canonicalFilePath() is empty for a file that does not exist; the cleaned absolute path then
    // stands in, so a missing file can still be compared.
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
    // QRect::bottom() is the last line inside the rectangle, so one more is the first line below
    // the area: the value top keeps when no guide overlaps.
    int top = onScreen.bottom() + 1;
    for (guide::GuideWindow *shown : {static_cast<guide::GuideWindow *>(guide::codeGuide()),
                                      static_cast<guide::GuideWindow *>(guide::materialGuide())}) {
        // Of the guides that overlap the area the highest one decides, whatever part of the width
        // it covers.
        if (shown && shown->IsShown() && shown->Window()->frameGeometry().intersects(onScreen))
            top = std::min(top, shown->Window()->frameGeometry().top());
    }
    const int height = top - onScreen.top();
    // In an area 700 high, a guide starting 500 below its top leaves a room of 500. One starting
    // at 100 would leave less than 240, so the whole area is kept and the window may lie under the
    // guide.
    if (height >= 240 && height < room.height())
        room.setHeight(height);
    return room;
}

// The window at most as large as the room and wholly inside it.
void fitInto(QMdiSubWindow *sub, const QRect &room)
{
    // The size is cut first, since the position limits depend on it. In a room 1000 wide from 0, a
    // window 840 wide at x = 300 moves to 160. The std::max keeps the upper limit from falling
    // below the lower one, which std::clamp requires.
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
    // Thrown before anything is built, so there is no window to clean up.
    if (!main)
        throw std::logic_error("an estimate window is made in the main window");
    main->ShowNewGuides();
    QMdiArea *area = main->MdiClient();
    // QMdiArea by default passes the maximized state on to the next window made active; cascading
    // first lets the new window keep the size given below.
    if (area && area->activeSubWindow() && area->activeSubWindow()->isMaximized())
        area->cascadeSubWindows();
    auto *window
        = new TFrmMis(std::make_unique<EstimateDocument>(dbm, FreeEstimateWindowName()), *main);
    // Set before the window is shown, so that handlers run by show() and by the activation already
    // find it as the current estimate.
    FrmMis = window;
    if (area) {
        QMdiSubWindow *sub = area->addSubWindow(window);
        // Closing the subwindow deletes it, and the estimate window inside goes with it as its
        // child.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->resize(sub->sizeHint().expandedTo(QSize(840, 660)));
        // The area signals every activation to every window, so each one reacts only to its own
        // subwindow. With window as the context object the connection ends when the window is
        // destroyed.
        QObject::connect(area, &QMdiArea::subWindowActivated, window,
                         [window, sub](QMdiSubWindow *active) {
                             if (active == sub)
                                 ui::guarded([window] { window->FormActivate(); });
                         });
        sub->show();
        // The room is worked out in screen coordinates against the guides' frames, which needs an
        // area that is really on screen; otherwise the preferred size stays.
        if (area->isVisible())
            fitInto(sub, roomForWindows(*area));
        area->setActiveSubWindow(sub);
    } else {
        window->show();
    }
    // Assigned again after showing and activating, so the new window is the current one whatever
    // the handlers run in between did to FrmMis.
    FrmMis = window;
    return window;
}

// The window just made takes the keys typed next, in the first box of the page it shows: a
// subwindow made active keeps the focus on its page's tabs otherwise, and the keys are lost.
void takeKeys(TFrmMis *window)
{
    if (QMdiSubWindow *sub = window->SubWindow(); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    // On Tbs2 the keys go to the line grid, on any other page to the number box EditMisNo2.
    QWidget *first = window->ui->PgcMis->currentWidget() == window->ui->Tbs2
        ? static_cast<QWidget *>(window->ui->DBGrd1)
        : window->ui->EditMisNo2;
    first->setFocus(Qt::OtherFocusReason);
}

// A window whose estimate could not be made: it goes with its rows, asking nothing.
void discard(TFrmMis *window)
{
    // Has to come before close(), so that closing finds no changes to ask about.
    window->Document().ForgetChanges();
    QWidget *frame = window->SubWindow() ? static_cast<QWidget *>(window->SubWindow()) : window;
    frame->close();
    // With WA_DeleteOnClose the close only schedules the deletion; deleting here makes the window
    // go at once, and Qt drops the scheduled event along with the object.
    delete frame;
    if (FrmMis == window)
        FrmMis = nullptr;
}

// The data module's cover, line, level and memo tables are closed however a road ends.
struct ModuleTablesClosed {
    // A reference, so the data module must outlive the guard. Each road declares the guard before
    // it opens tables, and the destructor then runs on return and on exception alike.
    TFrmDbm &dbm;
    ~ModuleTablesClosed()
    {
        for (Table *table : {&dbm.TblKen, &dbm.TblMei, &dbm.TblKbn, &dbm.TblMem})
            table->Close();
        // The index name is cleared too, so an order chosen during the road does not carry over to
        // the next use of the level table.
        dbm.TblKbn.SetIndexName(QString());
        dbm.TblJMe.Close();
    }
};

void setMainButtons()
{
    if (MainWindowHost *main = mainWindowHost()) {
        for (const char *name : {"SpSave", "SpHaba", "SpFuEdit"})
            main->SetCommandEnabled(QString::fromLatin1(name), true);
    }
}

void releaseMainButton(const char *name)
{
    // mainCommand may give no action, so the pointer is tested before the button is unchecked.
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
    // With two untitled estimates counted so far the title is "無題3". The backup name below is
    // built from this title, so the title has to be set first.
    window->setWindowTitle(QStringLiteral("無題") + QString::number(NewEstimateCount + 1));
    window->Document().SetBackupName(window->windowTitle() + u' ' + backupStamp());
    const QString key = window->Key();
    QStringList untakenLabour;

    DataSet &settings = dbm.TblDrv;
    const SettingsStore registry(SettingsStore::ReadOnly);
    // Gives null when the settings record is not open or lacks the field; the callers then leave
    // the cover field alone or use a default of their own.
    auto setting = [&settings](const char *name) -> const Field * {
        return settings.Active() ? settings.FindField(name) : nullptr;
    };
    Table &cover = dbm.TblKen;
    cover.Open();
    {
        // The cover row and the root level are written in one transaction and committed together,
        // so an estimate does not end up with one but not the other.
        Transaction transaction(cover);
        cover.Append();
        auto set = [&cover](const char *name, const QVariant &value) {
            cover.FieldByName(name).SetValue(value);
        };
        // A setting outside its rule (the start brings it in; a write it could not make
        // leaves it) gives the rule's default, never a value the cover would not hold.
        auto copy = [&](const char *to, const char *from) {
            if (const Field *field = setting(from); field && !field->IsNull())
                cover.FieldByName(to).SetValue(KeptValue(*field));
        };
        const QDate today = QDate::currentDate();
        set("fMisNo", key);
        if (const Field *era = setting("fNengo"))
            set("fNengo2", KeptValue(*era).toString());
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
        set("fHyodai", KeptSettingsValue(registry, "Hyodai1Str", QStringLiteral("御見積書")));
        const QString taniPer = KeptSettingsValue(registry, "TaniPer", QStringLiteral("1"));
        // An empty setting leaves fTaniPer unset instead of storing an empty text.
        if (!taniPer.isEmpty())
            cover.FieldByName("fTaniPer").SetAsString(taniPer);
        const Field *kinHa = setting("fKinHa");
        set("fKinHa", kinHa && !kinHa->IsNull() ? KeptValue(*kinHa).toInt() : 0);
        set("fPPatNo", QStringLiteral("1"));
        set("fTanKu", QStringLiteral("1"));

        Table &conditions = dbm.TblJMe;
        conditions.Open();
        // Record 1 holds the user's six condition names; without it the built-in names below are
        // used, names[0] going to fJyo1 and names[5] to fJyo6.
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
        // The settings keep the labour prices as numbers, the cover as short texts: a price
        // is kept as a typed one is, its decimals rounded until it fits; one whose whole part
        // the cover cannot hold is not taken (0) and said, never cut to other digits.
        for (int n = 1; n <= 5; ++n) {
            const Field *price = setting(QStringLiteral("fRou%1").arg(n).toLatin1().constData());
            Field &labour = cover.FieldByName(QStringLiteral("fRoumu%1").arg(n));
            const Fixed value = price ? engine::fixedOf(*price) : Fixed();
            // The limit is the size of the cover's own field, with at most three decimals. An
            // absent price counts as zero and goes through the same conversion.
            const std::optional<QString> kept = FitDecimalText(value, labour.Size(), 3);
            labour.SetAsString(kept.value_or(QStringLiteral("0")));
            // The letter follows the number: fRoumu1 is reported as A, fRoumu5 as E. The lines are
            // collected and shown in one box at the end.
            if (!kept)
                untakenLabour << QStringLiteral("労務単価 %1：%2")
                                     .arg(QChar(u'A' + n - 1))
                                     .arg(value.toString());
        }
        for (int n = 1; n <= 10; ++n)
            copy(QStringLiteral("fPPat%1").arg(n).toLatin1().constData(),
                 QStringLiteral("fPPat%1").arg(n).toLatin1().constData());
        copy("fSyaCD", "fSyaCD");
        copy("fYusen", "fYusen");
        engine::zeroNullNumbers(cover);
        cover.Post();
        window->Document().AppendRootLevel();
        transaction.Commit();
    }

    releaseMainButton("SpFuku");
    releaseMainButton("SpFuEdit");
    // The rows were written through the data module's tables, not through the document, so the
    // document has to read them again before the display is refreshed.
    window->Document().ReadAfresh();
    window->RefreshDisplay();

    // Both default layouts are loaded under the new estimate, but only the estimate kind is
    // applied to the grid, the one shown first.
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
    // The item carries its level number in UserRole; 0 is the root level. Code that looks for a
    // level in the tree, such as the search dialog, compares this value.
    root->setData(0, Qt::UserRole, 0);
    window->ShowLevel(0);
    window->FormActivate();
    setMainButtons();
    window->ShowCalcSettings();
    // Counted only once everything above has succeeded, so a creation that throws does not use up
    // a number.
    ++NewEstimateCount;
    // Told after the window is filled and active, so the box stands before the finished estimate.
    if (!untakenLabour.isEmpty())
        ui::alert(
            ui::Beep::Information,
            QStringLiteral("初期設定の労務単価が見積書の労務単価（６文字）に入りきらないため、"
                           "0 としました。\r\n")
                + untakenLabour.join(QStringLiteral("\r\n")),
            ui::BoxKind::Warning);
    takeKeys(window);
    return window;
}

// ---- 新規見積書 of the amount setting -----------------------------------------------------

TFrmMis *EstimateFromRows(TFrmDbm &dbm, const QString &rowsKey,
                          const zmio::EstimateWindowState &state)
{
    ui::BusyCursor busy;
    ModuleTablesClosed closeTables {dbm};
    TFrmMis *window = createWindow(dbm);
    const QString key = window->Key();
    window->setWindowTitle(QStringLiteral("無題") + QString::number(NewEstimateCount + 1));
    window->Document().SetBackupName(window->windowTitle() + u' ' + backupStamp());
    // The window already exists, so it is discarded before the error goes on. Unlike OpenEstimate,
    // this road shows nothing itself: the caller receives the exception.
    try {
        window->Document().TakeRowsOf(rowsKey);
    } catch (...) {
        discard(window);
        throw;
    }
    window->SetMemoCaptions(state.memoCaption1, state.memoCaption2);
    window->RefreshDisplay();
    if (state.treeHidden == 1)
        window->ui->Tree1->hide();
    // Kinds 11 to 15 stand for the patterns 1 to 5, so 13 shows pattern 3; every other value shows
    // pattern 0.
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
    ++NewEstimateCount;
    takeKeys(window);
    return window;
}

// ---- 開く ----------------------------------------------------------------------------------

TFrmMis *WindowOfFile(const QString &fileName)
{
    const QString wanted = samePath(fileName);
    // All widgets of the application are searched, so a window outside the main window's area is
    // found as well.
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *window = qobject_cast<TFrmMis *>(widget);
        // A window without an object name or without a cover row does not count as holding a file.
        if (!window || window->objectName().isEmpty() || !window->Document().HasCover())
            continue;
        const QString &path = window->Document().FilePath();
        // An estimate with no path yet matches no file. Both sides pass through samePath, so the
        // comparison is between resolved paths.
        if (!path.isEmpty() && samePath(path) == wanted)
            return window;
    }
    return nullptr;
}

namespace {

// The columns of the grid at positions first … first + count - 1 go.
void removeColumns(DBGrid *grid, int first, int count)
{
    // The following columns move left after each deletion, so the same position is deleted
    // repeatedly. With 30 columns, first 17 and count 18, the loop ends after 13 deletions, when
    // nothing is left at position 17.
    for (int i = 0; i < count && first < grid->Columns().Count(); ++i)
        grid->Columns().Delete(first);
}

// What reading a file tells (values changed as they were read, a recalculation that failed)
// waits until the window shows the estimate under its name, or is gone: a box never stands
// before an empty window. Questions are asked when they come.
class HeldPrompts final : public EstimatePrompts {
public:
    explicit HeldPrompts(EstimatePrompts &shown) : shown_(shown) { }
    // Whatever is still held is told at destruction, so an early return or an exception loses no
    // message. The prompts referred to must therefore outlive this object.
    ~HeldPrompts() override { release(); }
    HeldPrompts(const HeldPrompts &) = delete;
    HeldPrompts &operator=(const HeldPrompts &) = delete;

    void release()
    {
        // The list is emptied before the first box opens, so a second release() repeats nothing
        // and a message added meanwhile does not disturb the loop.
        for (const std::function<void()> &tell : std::exchange(held_, {}))
            tell();
    }

    bool askRestoreLeftover(const zmio::SaveLeftovers &leftovers) override
    {
        return shown_.askRestoreLeftover(leftovers);
    }
    void warn(const QString &text, bool yesButton) override
    {
        // The text is captured by value, since the caller's string may be gone by the time the box
        // is shown.
        held_.push_back([this, text, yesButton] { shown_.warn(text, yesButton); });
    }
    void error(const QString &text) override
    {
        held_.push_back([this, text] { shown_.error(text); });
    }
    void failed(const std::exception_ptr &error) override
    {
        // The copied exception_ptr keeps the exception alive after the handler that caught it has
        // ended.
        held_.push_back([this, error] { shown_.failed(error); });
    }
    bool askOverwriteChanged(const QString &file, const QString &folder) override
    {
        return shown_.askOverwriteChanged(file, folder);
    }
    bool askChangeTaxRate() override { return shown_.askChangeTaxRate(); }

private:
    EstimatePrompts &shown_;
    std::vector<std::function<void()>> held_;
};

EstimateDocument::OpenMode documentMode(EstimateOpenMode mode)
{
    switch (mode) {
    case EstimateOpenMode::CommandLine:
        return EstimateDocument::OpenMode::CommandLine;
    case EstimateOpenMode::Untitled:
        return EstimateDocument::OpenMode::Untitled;
    case EstimateOpenMode::Normal:
        break;
    }
    return EstimateDocument::OpenMode::Normal;
}

} // namespace

TFrmMis *OpenEstimate(TFrmDbm &dbm, const QString &fileName, EstimateOpenMode mode,
                      const QString &commandPath)
{
    ui::BusyCursor busy;
    ModuleTablesClosed closeTables {dbm};
    const QString name = QFileInfo(fileName).fileName();
    // Tested before any window or row is made, so a refusal here has nothing to undo.
    if (WindowOfFile(fileName)) {
        ui::alert(ui::Beep::Information,
                  QStringLiteral("ﾌｧｲﾙ ") + name + QStringLiteral(" は既に開かれています"),
                  ui::BoxKind::Warning, ui::Buttons::Yes);
        return nullptr;
    }
    EstimatePromptBoxes prompts;
    // Comes before OpenFile, so the file is read in the state the user's answer leaves it in. The
    // prompts are used directly, because this question cannot wait.
    EstimateDocument::OfferLeftover(fileName, prompts);

    HeldPrompts reading(prompts);
    TFrmMis *window = createWindow(dbm);
    EstimateDocument &document = window->Document();
    const QString key = window->Key();
    const bool characterMode = zmio::FileExtension(fileName) == QLatin1StringView(".zv4");
    std::optional<EstimateDocument::OpenedFile> opened;
    try {
        opened = document.OpenFile(fileName, documentMode(mode), commandPath, reading);
    } catch (...) {
        // The order counts: the empty window goes first, then the held messages are shown, and
        // last the error that ended the reading.
        discard(window);
        reading.release();
        ui::ErrorHandler::show(std::current_exception());
        return nullptr;
    }
    // No value means the file was refused without an exception. Messages still held are shown by
    // the destructor of reading, after the window has gone.
    if (!opened) {
        discard(window);
        return nullptr;
    }
    const int version = opened->version;
    const zmio::EstimateWindowState &loaded = opened->loaded;
    window->SetMemoCaptions(loaded.memoCaption1, loaded.memoCaption2);
    if (characterMode) {
        DBGrid *grid = window->LineGrid();
        // Takes out positions 17 to 34, or as many of them as the grid has.
        removeColumns(grid, 17, 18);
        for (int p = 0; p < 34 && p < grid->Columns().Count(); ++p) {
            // Once fSouTan is deleted, the column after it stands at position p, so the second
            // test catches an fSouKin that follows directly. The count is tested again because the
            // deletion may have removed the last column.
            if (grid->Columns()[p].FieldName() == QLatin1StringView("fSouTan"))
                grid->Columns().Delete(p);
            if (p < grid->Columns().Count()
                && grid->Columns()[p].FieldName() == QLatin1StringView("fSouKin"))
                grid->Columns().Delete(p);
        }
    }
    // Here kinds below 2 give pattern 0 and 11 to 15 give 1 to 5, while any other value leaves the
    // window's pattern as it is; EstimateFromRows resets it to 0 instead.
    if (version >= 600) {
        if (loaded.treeHidden == 1)
            window->ui->Tree1->hide();
        if (loaded.layoutKind < 2)
            window->SetShownPattern(0);
        else if (loaded.layoutKind > 10 && loaded.layoutKind <= 15)
            window->SetShownPattern(loaded.layoutKind - 10);
    }

    if (mode == EstimateOpenMode::CommandLine) {
        if (document.FilePath().isEmpty())
            removeColumns(window->LineGrid(), 15, 12);
        window->setWindowTitle(captionOf(commandPath));
        // Going to the other page and back makes the page change happen even if Tbs1 is already
        // showing; setting the page that is current would signal nothing.
        window->ui->PgcMis->setCurrentWidget(window->ui->Tbs2);
        window->ui->PgcMis->setCurrentWidget(window->ui->Tbs1);
    } else {
        window->setWindowTitle(captionOf(fileName));
    }
    // Waits until the title is settled in either branch above, because the title is its first
    // part: "house" becomes "house 0305_140709".
    document.SetBackupName(window->windowTitle() + u' ' + backupStamp());
    if (characterMode) {
        window->ui->PgcMis->setCurrentWidget(window->ui->Tbs2);
        window->ui->PgcMis->setCurrentWidget(window->ui->Tbs1);
    }
    window->RefreshDisplay();

    if (mainWindowHost()) {
        AsCurrentEstimate current(window);
        if (version >= 500) {
            // Runs before the test for stored layout rows below, so that test sees the layout
            // under its new keys.
            if (version == 500 && window->Document().CoverText("fPHyo") == QStringLiteral("3"))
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
            // Stores the columns the grid has now, whether they came from the file or from the
            // default layout, so that they exist as layout rows under this estimate's key.
            window->SaveGridLayout();
            // Shown again from the rows just stored, as every layout is: the line-number
            // column takes its colours.
            layout::ApplyLineGridColumns(dbm, kind);
            Table grid(ZMROINI7.toString(), QStringLiteral("Z7Grid.DB"));
            grid.SetSessionName(QStringLiteral("Session0"));
            grid.Open();
            // Delete() acts on the current row, so it runs only when the bill row of this key has
            // been found.
            if (grid.FindKey({key, LayoutKind::Bill, 1}))
                grid.Delete();
        }
    }
    window->FillTree();
    window->ShowLevel(0);
    setMainButtons();
    window->UpdateListPricePanel();
    window->ShowCalcSettings();
    if (window->Document().OpeningMemoPage() == 1)
        window->ui->TabCtl1->setCurrentIndex(1);
    window->FormActivate();
    // The window now has its title, lines and tree, so the held messages can be shown.
    // FinishOpening follows with the direct prompts: its own questions and messages come after
    // these and are not held.
    reading.release();
    document.FinishOpening(documentMode(mode), prompts);
    // Comes last, because the boxes shown before it take the keyboard focus away.
    takeKeys(window);
    return window;
}
