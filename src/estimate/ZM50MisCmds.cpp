// Binding the estimate window's line commands to their menu items and building the grid's
// and the level tree's pop-up menus.
#include "estimate/ZM50Mis.h"

#include "core/FieldNumbers.h"
#include "core/LineVocabulary.h"
#include "core/ZMTbl.h"
#include "core/controls/ZMGrid.h"
#include "core/links/MainWindowHost.h"
#include "core/myLib50.h"
#include "estimate/HinFind.h"
#include "estimate/HinHen1.h"
#include "estimate/ZMHani5.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"

#include "ui_ZM50Mis.h"

#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// A shortcut of a menu item acts on the enabled state of the moment: the enabling of the Edit
// and the estimate menus runs before the key is matched, as it runs when the menu opens. An item
// of a disabled sub-menu is out of reach of its shortcut as it is of the mouse.
class ShortcutEnabling : public ui::WindowFilter {
public:
    ShortcutEnabling(TFrmMis *window, const QList<QAction *> &items, std::function<void()> enable)
        : ui::WindowFilter(window), window_(window), enable_(std::move(enable))
    {
        qApp->installEventFilter(this);
        for (QAction *item : items) {
            if (!item->shortcut().isEmpty())
                item->installEventFilter(this);
        }
    }

protected:
    // Two events of one key press matter. ShortcutOverride comes first and refreshes the enabling;
    // it returns false so that the focused widget still gets the key. Shortcut comes when a key
    // has matched an item, and true drops it before the item triggers.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Shortcut) {
            auto *item = qobject_cast<QAction *>(watched);
            return item && inDisabledSubMenu(*item);
        }
        if (event->type() == QEvent::ShortcutOverride) {
            // Keys typed anywhere in the main window reach the current estimate's shortcuts,
            // and so do keys typed in a tool window of it, such as a guide.
            auto *widget = qobject_cast<QWidget *>(watched);
            // Keys typed in the window or its children count in every case; keys typed elsewhere
            // count only while this window is FrmMis. With two estimates open, a key typed in the
            // main window's tool bar thus refreshes the current one alone.
            if (widget
                && (widget == window_ || window_->isAncestorOf(widget)
                    || (FrmMis == window_ && typedInto(widget) == window_->window())))
                ui::guarded(enable_);
        }
        return false;
    }

private:
    // The window whose shortcuts a key typed into the widget reaches.
    static const QWidget *typedInto(const QWidget *widget)
    {
        // For a widget in a tool window, window() is the tool window itself, so one step goes
        // through its parent to the window behind it; a tool window without a parent stands for
        // itself.
        const QWidget *window = widget->window();
        if (window->windowType() == Qt::Tool && window->parentWidget())
            return window->parentWidget()->window();
        return window;
    }

    // Disabling a sub-menu leaves the items in it enabled on their own, so the state is taken from
    // the action that opens each menu holding the item. One disabled holder is enough for true.
    static bool inDisabledSubMenu(const QAction &item)
    {
        for (const QObject *holder : item.associatedObjects()) {
            const auto *menu = qobject_cast<const QMenu *>(holder);
            if (menu && !menu->menuAction()->isEnabled())
                return true;
        }
        return false;
    }

    TFrmMis *window_;
    std::function<void()> enable_;
};

struct PopUpEntry {
    const char *name;
    const char *caption;
    const char *shortcut = nullptr;
};

// The order here is the order on screen. Each name must also be bound at the end of
// ConnectLineCommands, since only a bound command can be enabled.
constexpr PopUpEntry GridPopUp[] = {
    {"Undo2", "元に戻す(&U)", "Ctrl+Z"},
    {nullptr, nullptr},
    {"Cut2", "切り取り(&T)", "Ctrl+X"},
    {"Copy2", "ｺﾋﾟｰ(&C)", "Ctrl+C"},
    {"Paste2", "貼り付け(&P)", "Ctrl+V"},
    {"Delete2", "削除(&D)"},
    {nullptr, nullptr},
    {"MnGIns2", "行挿入(&I)", "Ins"},
    {"SelectAll2", "すべて選択(&A)"},
    {"MnHani2", "範囲指定(&H)"},
    {nullptr, nullptr},
    {"MnHinFnd2", "品名検索..."},
    {"MnPEdit2", "明細ﾌﾟﾛﾊﾟﾃｨ(&M)"},
};

bool mainEnabled(MainWindowHost *main, const char *name)
{
    const QAction *button = main ? main->Command(QString::fromLatin1(name)) : nullptr;
    return button && button->isEnabled();
}

} // namespace

// Computes each item's state afresh, so it can run for a key press as well as when the menu opens.
// A closed or empty table gives kind 0, code 0 and empty cover texts, which the conditions below
// take as plain values.
void TFrmMis::K1Click()
{
    if (MainWindowHost *main = host())
        main->SettleCommands(); // the items follow the buttons as they stand
    const auto enable = [this](const char *name, bool on) { EnableItem(name, on); };
    QWidget *page = ui->PgcMis->currentWidget();
    const bool linesPage = page == ui->Tbs2;
    const Field *selected = ui->DBGrd1->SelectedField();
    const QString column = selected ? selected->FieldName() : QString();
    const bool hasLines = TblMei.Active() && !TblMei.IsEmpty();
    const int kind = hasLines ? engine::intOf(TblMei.FieldByName("fGyoKu")) : 0;
    const int code = hasLines ? engine::lineCode(TblMei.FieldByName("fHinCD").AsString()) : 0;
    const bool browsing = TblMei.State() == DataSetState::Browse;
    const auto cover = [this](const char *field) {
        return TblKen.Active() && !TblKen.IsEmpty() ? TblKen.FieldByName(field).AsString()
                                                    : QString();
    };

    enable("MnToksyu", linesPage && column == QLatin1StringView("fHinCD"));
    enable("MnKake", column == QLatin1StringView("fKake"));
    // The price commands need a code above the range 1 to 999, which MnSitaKai below takes for
    // levels: 999 is refused, 1000 passes. Tax and subtotal rows are ruled out by fGyoKu, not by
    // their code.
    enable("MnTan",
           (column == QLatin1StringView("fMTan") || column == QLatin1StringView("fMGen"))
               && kind != int(LineKind::Tax) && kind != int(LineKind::Subtotal) && code > 999);
    const QString taxMode = cover("fZSyori").trimmed();
    enable("MnZei", !taxMode.isEmpty() && taxMode != QStringLiteral("1"));
    // The conversion gives 0 for an empty text as well, so an fNyuKu left blank counts as 0 and
    // does not turn the item off.
    enable("MnNyu", cover("fPHyo") == QStringLiteral("2") && cover("fNyuKu").toInt() == 0);
    bool range = false;
    bool url = false;
    bool properties = false;
    if (linesPage && hasLines) {
        // Outside grid editing a range can be chosen on any line; in grid editing only under table
        // input and with no line in Edit or Insert state.
        range = !GridEditing() || (TableInput() && browsing);
        url = true;
        properties = !TableInput() && code != int(SpecialLineCode::Subtotal)
            && code != int(SpecialLineCode::Tax);
    }
    enable("MnHani1", range);
    enable("MnURL1", url);
    enable("MnMEdit", properties);
    enable("MnKin", mainEnabled(host(), "SpKinSet"));
    enable("K11", mainEnabled(host(), "SpSai"));
    enable("K6", mainEnabled(host(), "SpKin"));
    // Reads back the state just given to MnHani1, so this line must stay after that call. A line
    // with code 1000 or more is also needed.
    enable("MnTou", Item("MnHani1")->isEnabled() && code >= 1000);
    enable("MnHSet", linesPage);
    if (linesPage && browsing) {
        enable("MnUeKai", ShownLevel() > 0);
        // Under table input the current line decides: code 12 turns the item on, 0 and 1000 turn
        // it off. Otherwise the main window's button decides.
        enable("MnSitaKai",
               TableInput() ? code > 0 && code < 1000 : mainEnabled(host(), "SpSitakai"));
    } else {
        enable("MnUeKai", false);
        enable("MnSitaKai", false);
    }
    enable("MnDEdit", browsing);
    // LKouNo holds the shown level as text; an empty text or "0", the top level, keeps the item
    // off.
    enable("MnLayout",
           linesPage && !ui->LKouNo->text().isEmpty() && ui->LKouNo->text() != QStringLiteral("0"));
    enable("MnKuri", cover("fPHyo") == QStringLiteral("2"));
    const auto *priceChange = findChild<QPushButton *>(QStringLiteral("BtnTan1"));
    enable("MnZaiTan", page == ui->Tbs4 && priceChange && priceChange->isEnabled());
    enable("MnSuSum", column == QLatin1StringView("fMSu"));
}

// The order of the steps matters: the pop-up items are created and named before their names are
// bound, and the shortcut filter is made from the items known before the grid's pop-up exists.
void TFrmMis::ConnectLineCommands()
{
    const auto bind
        = [this](const char *name, std::function<void()> work) { BindItem(name, std::move(work)); };

    bind("Undo1", [this] { Undo1Click(); });
    bind("Cut1", [this] { Cut1Click(); });
    bind("Copy1", [this] { Copy1Click(); });
    bind("Paste1", [this] { Paste1Click(); });
    bind("Delete1", [this] { Delete1Click(); });
    bind("SelectAll1", [this] { SelectAll1Click(); });
    bind("M1", [this] { M1Click(); });
    bind("K11", [this] { K11Click(true); });

    // 品名検索, 品名置換, 数量合計.
    const auto find = [this] {
        TFrHinFnd dialog(this, this);
        dialog.exec();
    };
    bind("MnHinFnd", find);
    bind("MnHinHen", [this] {
        TFrHinHen1 dialog(this, this);
        dialog.exec();
    });
    bind("MnSuSum", [this] {
        TFrmHani5 dialog(this, this);
        dialog.SetMaxLine(TblMei.RecordCount());
        const int above
            = TblMei.State() == DataSetState::Edit ? CurrentLineNo() - 1 : nextInsertLine_ - 1;
        dialog.SetRange(QStringLiteral("1"), QString::number(above));
        dialog.exec();
    });
    bind("MnZai1", [this] { MnZai1Click(1); });
    bind("MnZai2", [this] { MnZai1Click(2); });
    bind("MnTMoji", [this] { MnTMojiClick(); });
    Item("MnTMoji")->setCheckable(true);
    if (QMenu *prices = Item("MnTan")->menu())
        connect(prices, &QMenu::aboutToShow, this,
                [this] { ui::guarded([this] { MnTanClick(); }); });
    bind("MnSyou", [this] { SpecialLineClick(SpecialLineCode::Subtotal); });
    bind("MnZei", [this] { SpecialLineClick(SpecialLineCode::Tax); });
    bind("MnRem", [this] { SpecialLineClick(SpecialLineCode::Note); });
    bind("MnNyu", [this] { SpecialLineClick(SpecialLineCode::Payment); });
    bind("MnFuk", [this] { MnFukClick(); });
    bind("MnAuto", [this] { MnAutoClick(); });
    bind("MnDEdit", [this] { MnDEditClick(); });
    bind("MnKake", [this] { MnKakeClick(); });
    bind("MnMEdit", [this] { MnMEditClick(); });
    bind("MnSelFuku", [this] { MnSelFukuClick(); });
    bind("MnCopy2", [this] { MnCopy2Click(); });
    bind("MnKuri", [this] { MnKuriClick(); });
    bind("MnKin", [this] { MnKinClick(); });
    bind("K6", [this] { K6Click(); });
    bind("MnLayout", [this] { MnLayoutClick(); });
    bind("MnPrtYes", [this] { MnPrtYesClick(Item("MnPrtYes")); });
    bind("MnPrtNo", [this] { MnPrtYesClick(Item("MnPrtNo")); });
    bind("A1", [this] { A1Click(); });
    ConnectToolCommands();

    for (QMenu *menu : MergedMenus()) {
        if (menu->objectName() == QLatin1StringView("Edit1"))
            connect(menu, &QMenu::aboutToShow, this,
                    [this] { ui::guarded([this] { Edit1Click(); }); });
        if (menu->objectName() == QLatin1StringView("file1"))
            connect(menu, &QMenu::aboutToShow, this,
                    [this] { ui::guarded([this] { FileMenuOpened(); }); });
        if (menu->objectName() == QLatin1StringView("K1"))
            connect(menu, &QMenu::aboutToShow, this,
                    [this] { ui::guarded([this] { K1Click(); }); });
    }
    if (QMenu *flags = Item("MnPrtFlg")->menu())
        connect(flags, &QMenu::aboutToShow, this,
                [this] { ui::guarded([this] { MnPrtFlgClick(); }); });
    // The sub-menu opens on every page; its items enable themselves as it opens.
    EnableItem("MnPrtFlg", true);

    // The level tree's pop-up: the print flag of the shown level.
    PopMn3 = new QMenu(this);
    PopMn3->setObjectName(QStringLiteral("PopMn3"));
    auto *treeFlags = new QActionGroup(PopMn3);
    for (const auto &[name, caption] :
         {std::pair {"MnPrtYes2", "印刷する(&Y)"}, std::pair {"MnPrtNo2", "印刷しない(&N)"}}) {
        QAction *item = PopMn3->addAction(QString::fromUtf8(caption));
        item->setObjectName(QString::fromLatin1(name));
        item->setParent(PopMn3);
        item->setCheckable(true);
        treeFlags->addAction(item);
    }
    // The handler is given MnPrtYes or MnPrtNo to tell the two choices apart, so the pop-up's
    // items pass their counterparts and not themselves.
    bind("MnPrtYes2", [this] { MnPrtYesClick(Item("MnPrtYes")); });
    bind("MnPrtNo2", [this] { MnPrtYesClick(Item("MnPrtNo")); });
    ui->Tree1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->Tree1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        ui::guarded([this] { PopMn3Popup(); });
        // A scroll area reports the requested position in viewport coordinates, so it is mapped
        // from the viewport and not from the tree itself, whose frame and header would shift the
        // menu.
        PopMn3->popup(ui->Tree1->viewport()->mapToGlobal(at));
    });
    // The list of items is a copy made now; items added to items_ later are not in it. Both
    // handlers run because a key may belong to either menu.
    new ShortcutEnabling(this, items_.values(), [this] {
        Edit1Click();
        K1Click();
    });

    // The grid's pop-up: its items share the Edit menu's handlers; their shortcuts are the
    // Edit menu's, shown here only.
    PopMn2 = new QMenu(this);
    PopMn2->setObjectName(QStringLiteral("PopMn2"));
    for (const PopUpEntry &entry : GridPopUp) {
        if (!entry.name) {
            PopMn2->addSeparator();
            continue;
        }
        QAction *item = PopMn2->addAction(QString::fromUtf8(entry.caption));
        item->setObjectName(QString::fromLatin1(entry.name));
        item->setParent(PopMn2);
        if (entry.shortcut) {
            item->setShortcut(QKeySequence(QString::fromLatin1(entry.shortcut)));
            // With this context the key counts only while the menu itself has the focus. With a
            // wider one Ctrl+Z would belong to two actions at once, and Qt triggers neither when a
            // shortcut is ambiguous.
            item->setShortcutContext(Qt::WidgetShortcut);
        }
        item->setEnabled(false);
    }
    bind("Undo2", [this] { Undo1Click(true); });
    bind("Cut2", [this] { Cut1Click(true); });
    bind("Copy2", [this] { Copy1Click(true); });
    bind("Paste2", [this] { Paste1Click(true); });
    bind("Delete2", [this] { Delete1Click(true); });
    bind("SelectAll2", [this] { SelectAll1Click(true); });
    bind("MnHinFnd2", find);
    bind("MnHani2", [this] { MnHani2Click(); });
    bind("MnPEdit2", [this] { MnMEditClick(); });
    // Insertion is left to the grid's own handling of the Ins key: the command sends it a press
    // and a release as if typed. On another page it does nothing, so no line is inserted out of
    // sight.
    bind("MnGIns2", [this] {
        if (ui->PgcMis->currentWidget() != ui->Tbs2)
            return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Insert, Qt::NoModifier);
        QApplication::sendEvent(ui->DBGrd1, &press);
        QApplication::sendEvent(ui->DBGrd1, &release);
    });
    ui->DBGrd1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->DBGrd1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The enabling runs first, since the menu appears with the states its items have at that
        // moment.
        ui::guarded([this] { PopMn2Popup(); });
        PopMn2->popup(ui->DBGrd1->viewport()->mapToGlobal(at));
    });
}
