// The item master window's tools walked on a real X display, every click and key sent by
// xdotool: the window opened from the main menu, the range selection, the bulk price, cost,
// list-price, factor and text changes, the field deletion and the code change from the tool
// row, cut, copy, paste and undo of items in row-select mode, the picture panel and its
// actual-size viewer, 品名ﾊﾞｯｸｱｯﾌﾟ, the master list page and the master chooser; then
// 表示 ▶ 明細の画像 on a typed estimate line. Pictures of every window for a look
// (ZM_SHOTS=folder).
#include "EstimateWindowAccess.h"
#include "TypedRun.h"

#include "app/ZMmain.h"
#include "core/controls/ZMGrid.h"
#include "estimate/EstimateRoads.h"
#include "estimate/ZM50Mis.h"
#include "masters/ItemClipboard.h"
#include "masters/ItemMasterFolders.h"
#include "masters/ui/ZMFld.h"
#include "masters/ui/ZMHin.h"
#include "platform/db/Table.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/Jpeg.h"

#include "ui_ZM50Mis.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {

using namespace typed;

// ---- Seeding -------------------------------------------------------------------------------

void addRow(const QString &folder, const char *table, const QVariantMap &values)
{
    // The row goes straight into the table in the given folder, not through a window, so the
    // seeding works before any window is open.
    Table t(folder, QString::fromLatin1(table));
    t.Open();
    t.Append();
    // A QVariantMap iterates in key order, so the fields are set in the order of their names and
    // not as listed at the call. A field left out of the map is not touched.
    for (auto it = values.begin(); it != values.end(); ++it)
        t.FieldByName(it.key()).SetValue(it.value());
    t.Post();
}

QVariant itemField(const QString &folder, int code, const char *field)
{
    Table t(folder, QStringLiteral("Z9HINMEI.DB"));
    t.Open();
    if (!t.FindKey({code}))
        return QStringLiteral("<none>");
    return t.FieldByName(field).Value();
}

// The codes come in the order the table yields them. The checks on neighbouring codes depend on
// that order, so they are not sorted here.
QList<int> itemCodes(const QString &folder)
{
    Table t(folder, QStringLiteral("Z9HINMEI.DB"));
    t.Open();
    QList<int> codes;
    for (t.First(); !t.Eof(); t.Next())
        codes.append(t.FieldByName("fCD").AsInteger());
    return codes;
}

// The checks look for pieces of this text: {1004, 1101, 1102} gives "1004 1101 1102", which
// contains "1101 1102" only because the two codes stand side by side. An empty list gives an empty
// text.
QString codeList(const QList<int> &codes)
{
    QStringList texts;
    for (int c : codes)
        texts << QString::number(c);
    return texts.join(u' ');
}

// ---- Reaching things -----------------------------------------------------------------------

template<class T>
T *named(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    // A missing widget, or one of another type, is reported under its name and null goes back to
    // the caller. clickWidget() accepts the null; a caller that uses the pointer directly needs
    // the widget to exist.
    if (!found)
        check(false, QStringLiteral("no widget ") + QString::fromLatin1(name));
    return found;
}

// The click goes to a place on the screen, not to the widget, so the widget must be visible and
// uncovered at its centre. Null is passed over because named() has already reported it.
void clickWidget(QWidget *widget)
{
    if (widget)
        clickAt(widget->mapToGlobal(widget->rect().center()));
}

// A command of the main menu, as the user reaches it: the menu's title, then the entry.
void menuCommand(QMainWindow *main, const char *actionName)
{
    QAction *action = main->findChild<QAction *>(QString::fromLatin1(actionName));
    QMenuBar *bar = main->menuBar();
    QAction *title = nullptr;
    // Only the direct entries of the top menus are searched. An entry inside a submenu leaves
    // title null and ends in the same failed check as an unknown name.
    for (QAction *top : bar->actions())
        if (top->menu() && top->menu()->actions().contains(action))
            title = top;
    if (!action || !title) {
        check(false, QStringLiteral("no menu entry ") + QString::fromLatin1(actionName));
        return;
    }
    QMenu *menu = title->menu();
    clickAt(bar->mapToGlobal(bar->actionGeometry(title).center()));
    // The entry can be clicked only once its menu is on the screen. If the menu never opens the
    // function returns, since a click now would land on whatever lies below.
    if (!waitFor([menu] { return menu->isVisible(); }, 5000, title->text()))
        return;
    // A disabled entry is reported here but still clicked, so the caller's own check on the dialog
    // fails as well.
    check(action->isEnabled(), action->text() + QStringLiteral(" enabled"));
    clickAt(menu->mapToGlobal(menu->actionGeometry(action).center()));
}

// Into a box of a dialog: clicked, emptied and typed into.
void typeInto(QLineEdit *box, const QString &text)
{
    clickWidget(box);
    // The box may open with a value in it; without emptying it the typed text would be joined to
    // that value.
    key(QStringLiteral("ctrl+a BackSpace"));
    type(text);
}

// A dialog whose centre is the screen's centre (within a few pixels of rounding).
bool centredOnScreen(QWidget *dialog)
{
    // The expected corner is the screen's centre less the dialog's own centre. For a 320×240
    // dialog on a free area of 1920×1080 at the origin that is (959, 539) − (159, 119) = (800,
    // 420). The limit of 4 is for both axes together: a dialog at (802, 422) passes, one at (803,
    // 422) does not.
    const QScreen *screen = dialog->screen();
    return screen
        && (dialog->pos() - (screen->availableGeometry().center() - dialog->rect().center()))
               .manhattanLength()
        <= 4;
}

// Every tool button and push button of the window whose text does not fit.
QStringList cutTexts(QWidget *window)
{
    QStringList cut;
    // The search takes every QAbstractButton, so check boxes and radio buttons are measured too.
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        // isVisibleTo() leaves out what is hidden inside the window, such as the widgets of a tab
        // page not in front. Each page therefore needs its own lookAt() while it is shown.
        if (!b->isVisibleTo(window) || b->text().isEmpty())
            continue;
        // Six pixels are kept for the button's edges: a text 40 pixels wide needs a button of at
        // least 46.
        if (b->fontMetrics().horizontalAdvance(b->text()) + 6 > b->width())
            cut << b->objectName() + u'=' + b->text();
    }
    for (QLabel *l : window->findChildren<QLabel *>()) {
        // A label that wraps is skipped, because the width of its text on one line says nothing
        // about whether it fits. Other labels get no allowance for edges, unlike the buttons.
        if (!l->isVisibleTo(window) || l->text().isEmpty() || l->wordWrap())
            continue;
        if (l->fontMetrics().horizontalAdvance(l->text()) > l->width())
            cut << l->objectName() + u'=' + l->text();
    }
    return cut;
}

// The picture is taken before the texts are measured, so it is there to look at when the check
// fails. The message lists each cut text as object name=text.
void lookAt(QWidget *dialog, const QString &name)
{
    settle(200);
    shot(dialog, name);
    const QStringList cut = cutTexts(dialog);
    check(cut.isEmpty(), name + QStringLiteral(": every text fits ") + cut.join(u' '));
}

// ---- The item master window ----------------------------------------------------------------

struct Walk {
    Program &program;
    // Null until main()'s answer for TFrmHin sets it, which happens before run() is queued. The
    // other methods use it without a test.
    TFrmHin *w = nullptr;

    // This stays the first master's folder, even while masters() has the window showing the second
    // one.
    const QString &items() const { return program.folders.items; }

    QToolButton *tool(const char *name) { return named<QToolButton>(w, name); }

    // A tool of the row opens its dialog; the answer runs inside the dialog's own loop.
    void toolDialog(const char *button, const char *dialogClass,
                    std::function<void(QWidget *)> answer)
    {
        step(QStringLiteral("%1 (%2)").arg(QString::fromLatin1(button),
                                           QString::fromLatin1(dialogClass)));
        // The answer has to be in place before the click, because the dialog runs its own loop as
        // soon as it opens and the answer is what closes it.
        whenModal(dialogClass, std::move(answer));
        clickWidget(tool(button));
        waitFor([] { return modalAnswered(); }, 10000, QString::fromLatin1(dialogClass));
        // The item window is modal itself, so the dialog is gone when that window is the active
        // modal widget again, not when there is none. Going on earlier would send the next click
        // to a window still blocked.
        waitFor([this] { return QApplication::activeModalWidget() == w; }, 10000,
                QStringLiteral("back in the item window"));
    }

    void run()
    {
        lookAt(w, QStringLiteral("items-page"));
        for (const char *name :
             {"SpHani", "SpClear", "SpCdAdd", "SpTan1", "SpTan2", "SpTan3", "SpKake1", "SpPic"})
            check(tool(name)->isEnabled(), QString::fromLatin1(name) + QStringLiteral(" enabled"));
        check(named<QPushButton>(w, "BtBackUp")->isEnabled(), QStringLiteral("BtBackUp enabled"));

        // The order of these calls matters. The range leaves row-select mode on for
        // otherBulkDialogs(), clipboard() switches it off again, and masters() comes last because
        // it changes which master the window shows.
        rangeAndPrices();
        otherBulkDialogs();
        codeTools();
        clipboard();
        pictures();
        backup();
        masters();

        step(QStringLiteral("閉じる"));
        clickWidget(named<QPushButton>(w, "Button1"));
    }

    // 範: 1001 to 1003 selected; 単 at 110 % on them, whole numbers.
    void rangeAndPrices()
    {
        toolDialog("SpHani", "TFrmHani2", [](QWidget *d) {
            lookAt(d, QStringLiteral("range-select"));
            check(d->windowTitle() == u"範囲指定", QStringLiteral("title ") + d->windowTitle());
            typeInto(named<QLineEdit>(d, "eStrHin"), QStringLiteral("1001"));
            typeInto(named<QLineEdit>(d, "eEndHin"), QStringLiteral("1003"));
            key(QStringLiteral("Return"));
        });
        // Nothing has clicked SpGyoSel yet, so the mode can only have been switched on by the
        // range selection.
        check(w->RowSelect(), QStringLiteral("row-select mode after the range"));
        check(w->ItemGrid()->SelectedRows().Count() == 3,
              QStringLiteral("three rows selected: %1").arg(w->ItemGrid()->SelectedRows().Count()));

        toolDialog("SpTan1", "TFrmTan5", [](QWidget *d) {
            lookAt(d, QStringLiteral("unit-prices"));
            check(d->windowTitle() == u"単価一括変更", QStringLiteral("title ") + d->windowTitle());
            typeInto(named<QLineEdit>(d, "Edit1"), QStringLiteral("110"));
            auto *position = named<QComboBox>(d, "cKeta");
            // Set in code and not with keys, so the focus stays in Edit1 and Return is typed
            // there.
            position->setCurrentIndex(1); // 整数値
            key(QStringLiteral("Return"));
        });
        // 1234 × 1.10 is 1357.4, stored as 1357 with whole numbers chosen. With decimals kept the
        // check would fail, so it covers the choice in cKeta as well as the percentage.
        check(itemField(items(), 1001, "fTanka").toDouble() == 1357,
              QStringLiteral("1234 × 110 % = ") + itemField(items(), 1001, "fTanka").toString());
        check(w->UndoAvailable, QStringLiteral("undo offered after the price change"));
    }

    // 原, 定, 歩, 置 and 消 each show their dialog and are cancelled.
    void otherBulkDialogs()
    {
        struct Tool {
            const char *button, *dialog, *title, *shot;
        };
        // SpTan2 and SpTan3 open the same class as SpTan1, so only the window title shows that the
        // right variant came up. The titles are UTF-8 and are read with fromUtf8; the other texts
        // are plain ASCII.
        const Tool tools[] = {
            {"SpTan2", "TFrmTan5", "原価一括変更", "costs"},
            {"SpTan3", "TFrmTan5", "定価一括変更", "list-prices"},
            {"SpKake1", "TFrmKake1", "歩掛１一括変更", "factors"},
            {"SpRpl", "TFrmRpl", "置換", "replace"},
            {"SpClear", "TFrmHani4", "ﾃﾞｰﾀ削除", "field-deletion"},
        };
        check(w->RowSelect(), QStringLiteral("still in row-select mode"));
        // The entry is copied into the answer. It holds only pointers to string literals, which
        // stay valid however late the answer runs.
        for (const Tool &t : tools)
            toolDialog(t.button, t.dialog, [t](QWidget *d) { answerTool(d, t.title, t.shot); });
    }

    static void answerTool(QWidget *d, const char *title, const char *shotName)
    {
        lookAt(d, QString::fromLatin1(shotName));
        check(d->windowTitle() == QString::fromUtf8(title),
              QStringLiteral("title ") + d->windowTitle());
        // Escape leaves the items as they are; the later steps still need their codes, names and
        // set flags.
        answerWithKeys(d, QStringLiteral("Escape"));
    }

    // 変: 5001 and 5002 moved to 5011; the field deletion's dialog was seen above.
    void codeTools()
    {
        toolDialog("SpCdAdd", "TFrmHani3", [](QWidget *d) {
            lookAt(d, QStringLiteral("code-change"));
            typeInto(named<QLineEdit>(d, "eStrHin"), QStringLiteral("5001"));
            typeInto(named<QLineEdit>(d, "eEndHin"), QStringLiteral("5002"));
            typeInto(named<QLineEdit>(d, "eNewHin"), QStringLiteral("5011"));
            key(QStringLiteral("Return"));
        });
        // Only the first new code is typed and the second follows from it: 5001 becomes 5011 and
        // 5002 becomes 5012. Finding the new codes is not enough, as a copy would also give them,
        // so 5001 must be gone too.
        const QString codes = codeList(itemCodes(items()));
        check(codes.contains(u"5011 5012") && !codes.contains(u"5001"),
              QStringLiteral("codes after the change: ") + codes);
    }

    // Row-select mode: 1004 and 1005 copied (Ctrl+C) and pasted at 1101 through 複写設定
    // (Ctrl+V), undone (Ctrl+Z); the set item 1001 cut (Ctrl+X) and undone.
    void clipboard()
    {
        step(QStringLiteral("row-select mode"));
        // The button is a toggle, so a click with the mode already on would switch it off.
        if (!w->RowSelect())
            clickWidget(tool("SpGyoSel"));
        check(w->RowSelect(), QStringLiteral("row-select mode on"));
        TZMGrid *grid = w->ItemGrid();
        // Locate moves the table's current record and the grid follows, which gives the row to
        // click without counting rows.
        w->TblHin.Locate(QStringLiteral("fCD"), {1004});
        const int row = grid->currentIndex().row();
        clickCell(grid, row, QStringLiteral("fMei"));
        // The selection grows by the row below, so this relies on 1005 following 1004 directly in
        // the grid.
        key(QStringLiteral("shift+Down"));
        check(grid->SelectedRows().Count() == 2,
              QStringLiteral("two rows selected: %1").arg(grid->SelectedRows().Count()));
        key(QStringLiteral("ctrl+c"));
        check(hin::ClipboardCodes() == QList<int>({1004, 1005}),
              QStringLiteral("copied: ") + codeList(hin::ClipboardCodes()));

        step(QStringLiteral("paste"));
        whenModal("TFrmHpt", [](QWidget *d) {
            lookAt(d, QStringLiteral("paste-settings"));
            typeInto(named<QLineEdit>(d, "eStrHin"), QStringLiteral("1101"));
            key(QStringLiteral("Return"));
        });
        key(QStringLiteral("ctrl+v"));
        check(modalAnswered(), QStringLiteral("複写設定 shown"));
        QString codes = codeList(itemCodes(items()));
        // The copied items are numbered on from the code typed: 1004 arrives as 1101 and 1005 as
        // 1102.
        check(codes.contains(u"1101 1102"), QStringLiteral("pasted: ") + codes);
        key(QStringLiteral("ctrl+z"));
        codes = codeList(itemCodes(items()));
        check(!codes.contains(u"1101"), QStringLiteral("paste undone: ") + codes);

        step(QStringLiteral("cut of the set item"));
        // 1001 is the one item seeded with set flag 1 and with rows in Z9HINSET.DB. Undo has to
        // bring it back with that flag, not just its code, and masters() looks for 1001 again at
        // the end.
        w->TblHin.Locate(QStringLiteral("fCD"), {1001});
        clickCell(grid, grid->currentIndex().row(), QStringLiteral("fMei"));
        key(QStringLiteral("ctrl+x"));
        check(itemField(items(), 1001, "fCD").toString() == u"<none>", QStringLiteral("1001 cut"));
        key(QStringLiteral("ctrl+z"));
        check(itemField(items(), 1001, "fSetFlg").toString() == u"1",
              QStringLiteral("1001 back as a set item"));
        clickWidget(tool("SpGyoSel"));
        check(!w->RowSelect(), QStringLiteral("row-select mode off"));
    }

    // 画: the panel beside the grid; 実 shows the viewer centred on the screen.
    void pictures()
    {
        step(QStringLiteral("picture panel"));
        // 1002 is the only item seeded with a picture, which is what enables SpGDsp.
        w->TblHin.Locate(QStringLiteral("fCD"), {1002});
        if (!tool("SpPic")->isChecked())
            clickWidget(tool("SpPic"));
        check(named<QWidget>(w, "PnImage")->isVisible(), QStringLiteral("the panel shown"));
        check(tool("SpGDsp")->isEnabled(), QStringLiteral("実寸大 enabled for 1002"));
        lookAt(w, QStringLiteral("picture-panel"));
        toolDialog("SpGDsp", "TFrImage", [](QWidget *d) {
            lookAt(d, QStringLiteral("picture-viewer"));
            // Here the viewer is exactly as large as the seeded picture, with no room for tools;
            // linePicture() meets the same class with a taller window.
            check(d->size() == QSize(320, 240),
                  QStringLiteral("viewer at the picture's size: %1×%2")
                      .arg(d->width())
                      .arg(d->height()));
            check(centredOnScreen(d), QStringLiteral("viewer centred on the screen"));
            answerWithKeys(d, QStringLiteral("Escape"));
        });
        clickWidget(tool("SpPic"));
    }

    void backup()
    {
        step(QStringLiteral("品名ﾊﾞｯｸｱｯﾌﾟ"));
        const QString root = program.folders.work + QStringLiteral("backups/");
        // Two boxes are expected, so two answers are queued before the click that brings them up.
        program.dialogs.boxAnswers = {ui::Answer::Ok, ui::Answer::Ok};
        // The list of boxes grows over the whole run. Its length now marks where this step's boxes
        // start.
        const qsizetype before = program.dialogs.boxes.size();
        clickWidget(named<QPushButton>(w, "BtBackUp"));
        const QStringList made = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // main() made this folder empty and entered it in the settings file, so a single backup
        // must leave exactly one folder in it.
        check(made.size() == 1 && made[0].startsWith(u'h'),
              QStringLiteral("backup folder: ") + made.join(u' '));
        const QStringList texts = program.dialogs.boxTexts().mid(before);
        check(texts.size() == 2 && texts.last().startsWith(u"コピー終了"),
              QStringLiteral("backup boxes: ") + texts.join(u'|'));
    }

    // 品名ﾏｽﾀ管理: the master in use named; the second master chosen on the items page and
    // the first one again.
    void masters()
    {
        step(QStringLiteral("品名ﾏｽﾀ管理"));
        auto *pages = named<QTabWidget>(w, "PgcHin");
        clickAt(pages->tabBar()->mapToGlobal(pages->tabBar()->tabRect(TFrmHin::Masters).center()));
        waitFor([pages] { return pages->currentIndex() == TFrmHin::Masters; }, 5000,
                QStringLiteral("the list page"));
        lookAt(w, QStringLiteral("masters-page"));
        // The label starts with the number of the master in use, here the 1 stored in fHikCD while
        // seeding.
        const QString inUse = named<QLabel>(w, "LHik")->text();
        check(inUse.startsWith(u"1 "), QStringLiteral("master in use: ") + inUse);
        for (const char *name : {"BtnCre", "Button5", "Button3"})
            check(named<QPushButton>(w, name)->isEnabled(),
                  QString::fromLatin1(name) + QStringLiteral(" enabled"));

        step(QStringLiteral("ﾊﾟｽ参照"));
        whenModal("TFrmFld", [](QWidget *d) {
            lookAt(d, QStringLiteral("folder-choice"));
            check(centredOnScreen(d), QStringLiteral("ﾌｫﾙﾀﾞ選択 centred on the screen"));
            answerWithKeys(d, QStringLiteral("Escape"));
        });
        clickWidget(named<QPushButton>(w, "Button3"));
        check(modalAnswered(), QStringLiteral("ﾌｫﾙﾀﾞ選択 shown"));

        step(QStringLiteral("新規作成 in a folder made for it"));
        const QString base = program.folders.work;
        // The name for the new folder is queued first, because Button3 of the folder dialog asks
        // for it while the answer below is running.
        program.dialogs.inputAnswers = {QStringLiteral("new-master")};
        whenModal("TFrmFld", [base](QWidget *d) {
            static_cast<TFrmFld *>(d)->Folders->SetDirectory(base);
            clickWidget(named<QPushButton>(d, "Button3"));
            // The folder just made must become the current one, since Button1 takes the folder the
            // list stands on.
            check(static_cast<TFrmFld *>(d)->Folders->Directory().endsWith(u"/new-master"),
                  QStringLiteral("the list on the folder made"));
            clickWidget(named<QPushButton>(d, "Button1"));
        });
        clickWidget(named<QPushButton>(w, "BtnCre"));
        check(hinfolders::HoldsItemMaster(base + QStringLiteral("new-master/")),
              QStringLiteral("a new master made"));

        step(QStringLiteral("品名ﾏｽﾀ ｺﾋﾟｰ"));
        const QString copy = base + QStringLiteral("copy/");
        // The target is made beforehand so that the dialog's list can be set to it.
        QDir().mkpath(copy);
        whenModal("TFrmFld2", [copy](QWidget *d) {
            lookAt(d, QStringLiteral("master-copy"));
            check(centredOnScreen(d), QStringLiteral("品名ﾏｽﾀ ｺﾋﾟｰ centred on the screen"));
            static_cast<TFrmFld2 *>(d)->Target->SetDirectory(copy);
            clickWidget(named<QPushButton>(d, "Button1"));
        });
        clickWidget(named<QPushButton>(w, "Button5"));
        check(hinfolders::HoldsItemMaster(copy), QStringLiteral("the master copied"));
        // The chooser steps below read TblHin, so the copy must not leave it closed.
        check(w->TblHin.Active(), QStringLiteral("the items open again after the copy"));

        step(QStringLiteral("the master chooser"));
        clickAt(pages->tabBar()->mapToGlobal(pages->tabBar()->tabRect(TFrmHin::Items).center()));
        waitFor([pages] { return pages->currentIndex() == TFrmHin::Items; }, 5000,
                QStringLiteral("the items page"));
        auto *chooser = named<QComboBox>(w, "Combo2");
        // Just the two masters seeded in Z9hink.DB are expected; the ones made in new-master/ and
        // copy/ do not join the list.
        check(chooser->count() == 2, QStringLiteral("two masters listed"));
        clickWidget(chooser);
        key(QStringLiteral("Down Return"));
        // The second master was seeded with the single item 7001, so the count and the code
        // together show that no item of the first master is left in view.
        check(w->TblHin.RecordCount() == 1 && w->TblHin.FieldByName("fCD").AsInteger() == 7001,
              QStringLiteral("the second master's item shown"));
        lookAt(w, QStringLiteral("second-master"));
        // Going back matters beyond this check: linePicture() types code 1002, which was seeded
        // only in the first master.
        clickWidget(chooser);
        key(QStringLiteral("Up Return"));
        check(w->TblHin.Locate(QStringLiteral("fCD"), {1001}),
              QStringLiteral("the first master again"));
    }
};

// ---- An estimate line's picture ------------------------------------------------------------

void linePicture(Program &program)
{
    step(QStringLiteral("a new estimate with one line"));
    TFrmMis *window = NewEstimate(*FrmDbm);
    window->SubWindow()->showMaximized();
    settle(300);
    key(QStringLiteral("F11")); // 明細
    TZMGrid *grid = window->ui->DBGrd1;
    clickCell(grid, 0, QStringLiteral("fHinCD"));
    key(QStringLiteral("Return"));
    waitFor(
        [grid] { return grid->SelectedField() && grid->SelectedField()->FieldName() == u"fHinCD"; },
        5000, QStringLiteral("the code column"));
    // Home is pressed until the code entry mode is 1, at most twice, so the loop ends even if that
    // mode is never reached. The digits are typed only after this.
    for (int i = 0; i < 2 && windowAccess(window).CodeEntryMode() != 1; ++i)
        key(QStringLiteral("Home"));
    type(QStringLiteral("1002"));
    key(QStringLiteral("Tab Down"));
    // Down may have started a change on another line. Escape drops it, so that the move to the
    // first line below has no half-typed line to deal with.
    if (window->LineChanging())
        key(QStringLiteral("Escape"));
    window->Document().TblMei.First();
    // The name was never typed: it has to come from item 1002 of the master, which shows that the
    // code was looked up.
    check(window->Document().TblMei.FieldByName("fMei").AsString() == u"継手",
          QStringLiteral("the line: ") + window->Document().TblMei.FieldByName("fMei").AsString());

    step(QStringLiteral("表示 ▶ 明細の画像"));
    // The line took its item's picture: 実寸 widens the dialog to it.
    whenModal("TFrImage", [](QWidget *d) {
        lookAt(d, QStringLiteral("line-picture"));
        check(d->windowTitle() == u"継手", QStringLiteral("caption ") + d->windowTitle());
        for (const char *name : {"BtReal", "BtDelete", "BtCopy", "BtSelect"})
            check(named<QToolButton>(d, name)->isEnabled(),
                  QString::fromLatin1(name) + QStringLiteral(" enabled with a picture"));
        clickWidget(named<QToolButton>(d, "BtReal"));
        // The picture's 320×240 plus 32 pixels of height for the rest of the dialog gives 320×272.
        check(d->size() == QSize(320, 32 + 240),
              QStringLiteral("実寸: %1×%2").arg(d->width()).arg(d->height()));
        lookAt(d, QStringLiteral("line-picture-real-size"));
        answerWithKeys(d, QStringLiteral("Escape"));
    });
    menuCommand(program.main.get(), "MnImage");
    check(modalAnswered(), QStringLiteral("the picture dialog shown"));
    window->Document().ForgetChanges();
}

} // namespace

int main(int argc, char **argv)
{
    Home home;
    QApplication app(argc, argv);
    Program program(200);
    const InstallFolders &folders = program.folders;
    {
        for (int c : {1, 5})
            addRow(folders.items, "Z9HIMST.DB",
                   {{"fCD", c}, {"fHinsyu", 100}, {"fMei", QStringLiteral("分類%1").arg(c)}});
        // The size is what the checks on both picture dialogs compare with, so a change here must
        // be made there too.
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(QColor(40, 120, 200));
        const QVariantMap items[] = {
            {{"fCD", 1001},
             {"fMei", QStringLiteral("配管セット")},
             {"fTanka", 1234},
             {"fSetFlg", QStringLiteral("1")}},
            {{"fCD", 1002},
             {"fMei", QStringLiteral("継手")},
             {"fTanka", 50},
             {"fSetFlg", QStringLiteral("2")},
             {"fImage", jpeg::encode(picture)}},
            {{"fCD", 1003},
             {"fMei", QStringLiteral("接着剤")},
             {"fTanka", 300},
             {"fSetFlg", QStringLiteral("2")}},
            {{"fCD", 1004}, {"fMei", QStringLiteral("塩ビ管")}, {"fTanka", 800}},
            {{"fCD", 1005}, {"fMei", QStringLiteral("バルブ")}, {"fTanka", 2500}},
            {{"fCD", 5001}, {"fMei", QStringLiteral("電線")}, {"fTanka", 90}},
            {{"fCD", 5002}, {"fMei", QStringLiteral("スイッチ")}, {"fTanka", 400}},
        };
        for (const QVariantMap &item : items)
            addRow(folders.items, "Z9HINMEI.DB", item);
        // The rows tie set 1001 to its two parts: row 1 to 1002 and row 2 to 1003, the items
        // seeded with set flag 2.
        for (int row : {1, 2})
            addRow(folders.items, "Z9HINSET.DB",
                   {{"fCD", 1001},
                    {"fGyo", row},
                    {"fHinCD", 1001 + row},
                    {"fbai", 1},
                    {"foCD", 1001},
                    {"foHinCD", 1001 + row},
                    {"fKu1", 0}});
        // The installed master listed as 1 and in use, as the first run leaves it; a second
        // master listed as 2.
        addRow(folders.work, "Z9hink.DB",
               {{"fCD", 1}, {"fMei", QStringLiteral("標準")}, {"fPath", folders.items}});
        DataSet &settings = program.dbm.TblDrv;
        // The settings are kept in one row. It is edited if it exists and appended only when the
        // table is empty, so no second row comes about.
        if (settings.IsEmpty())
            settings.Append();
        else
            settings.Edit();
        settings.FieldByName("fHikCD").SetAsInteger(1);
        settings.Post();
        const QString second = folders.work + QStringLiteral("second/");
        QDir().mkpath(second);
        // The master has to be created before the next lines, which open its tables to add a class
        // and an item.
        hinfolders::CreateMaster(second);
        addRow(second, "Z9HIMST.DB", {{"fCD", 7}, {"fHinsyu", 100}});
        addRow(second, "Z9HINMEI.DB", {{"fCD", 7001}, {"fMei", QStringLiteral("二")}});
        addRow(folders.work, "Z9hink.DB",
               {{"fCD", 2}, {"fMei", QStringLiteral("第二")}, {"fPath", second}});
        QDir().mkpath(folders.work + QStringLiteral("backups"));
        IniFile(AppFolders::iniFilePath())
            .writeFolder(QStringLiteral("Path"), QStringLiteral("HbkDir"),
                         folders.work + QStringLiteral("backups/"));
    }

    step(QStringLiteral("品名管理 from the menu"));
    // Both lambdas below hold walk by reference. It lives in main() and outlasts them, because
    // main() waits for the item window to close before it goes on.
    Walk walk {program};
    // The walk runs in the window's own loop, outside the answer: the dialogs it opens are
    // answered in their turn.
    whenModal("TFrmHin", [&walk](QWidget *d) {
        walk.w = static_cast<TFrmHin *>(d);
        d->resize(1200, 760);
        // A delay of 0 only queues the call: this answer returns first, and run() starts once the
        // window's loop is back in control.
        QTimer::singleShot(0, [&walk] { walk.run(); });
    });
    menuCommand(program.main.get(), "MnHin");
    check(modalAnswered(), QStringLiteral("the item window shown"));
    // The walk ends by clicking the window's close button. While the modal item window is open the
    // main window takes no clicks, so linePicture() cannot start before this.
    waitFor([] { return !QApplication::activeModalWidget(); }, 10000,
            QStringLiteral("the item window closed"));

    linePicture(program);
    return finish();
}
