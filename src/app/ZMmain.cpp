/*
 * Runs the program's main window: it ties work to menu and tool-bar commands by object name, keeps
 * their enabled states in step with the estimate window in front, and saves the window's layout
 * between runs. The constructor builds the bars, binds the commands and then loads the settings;
 * the first show opens an estimate named on the command line and restores the bars. Activating an
 * estimate window merges its menus into the main menu. Closing goes through the estimate windows
 * first, and only when all have closed does it store settings and clear temporary files.
 */
#include "app/ZMmain.h"
#include "app/ZMmainHyo.h"

#include "app/CoolBar.h"
#include "app/ZM50drv.h"
#include "app/ZMSpr.h"
#include "core/SettingsGlobals.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/controls/myLib50Ui.h"
#include "core/links/EstimateWindow.h"
#include "core/links/GuideLink.h"
#include "core/links/HostRules.h"
#include "exchange/ui/HinLoad.h"
#include "exchange/ui/HinLoadKB.h"
#include "exchange/ui/HinLoadSK.h"
#include "exchange/ui/HinOut.h"
#include "exchange/ui/ZMTaniKB.h"
#include "files/ui/DbMei.h"
#include "masters/ui/MasterMenu.h"
#include "masters/ui/ZMHin.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/FileWrite.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/IoError.h"
#include "platform/sys/SettingsStore.h"
#include "platform/sys/shell/Shell.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EnterKeyHook.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "printing/ZMPg2.h"
#include "printing/ZMPg3.h"

#include "ui_ZMmain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>

// ---- Command line and clean-up ---------------------------------------------------------

std::optional<CommandLineOpen> CommandLineEstimate(const QStringList &arguments)
{
    // The first argument must be the estimate file; an extension in another position is not looked
    // for.
    if (arguments.isEmpty())
        return std::nullopt;
    static const QStringList extensions {
        QStringLiteral("zk7"), QStringLiteral("zk6"), QStringLiteral("zk5"), QStringLiteral("zk4"),
        QStringLiteral("zk3"), QStringLiteral("zka"), QStringLiteral("zxe"), QStringLiteral("zv4")};
    const QString &file = arguments.first();
    const qsizetype dot = file.lastIndexOf(u'.');
    // A slash after the last dot means the dot belongs to a folder: "/data.old/plan" has no
    // extension and is refused. The comparison is in lower case, so "PLAN.ZK7" is accepted.
    if (dot < 0 || file.indexOf(u'/', dot) >= 0
        || !extensions.contains(file.mid(dot + 1).toLower()))
        return std::nullopt;
    // The mode is the third argument, so it counts only when a second one stands before it;
    // OpenEstimateFile passes that second one on as a path.
    const EstimateOpenMode mode = arguments.size() >= 3 && arguments[2] == QStringLiteral("1")
        ? EstimateOpenMode::CommandLine
        : EstimateOpenMode::Normal;
    return CommandLineOpen {file, mode};
}

void PurgeOldBackups(const QString &backupDir, const QDateTime &now)
{
    if (backupDir.isEmpty())
        return;
    // Ages are measured from the start of today, not from the present moment. On 20 March at 15:00
    // a backup of 9 March 23:00 goes, because ten days later is still before 20 March 0:00, while
    // one of 10 March 0:00 stays.
    const QDateTime midnight(now.date(), QTime(0, 0), now.timeSpec());
    QDir dir(backupDir);
    // Hidden and system files are asked for too, since a plain listing would pass over backups
    // that carry those attributes.
    const QStringList names
        = dir.entryList({QStringLiteral("~=*.zk7")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        if (QFileInfo(path).lastModified().addDays(10) < midnight)
            QFile::remove(path);
    }
    // Backups of a program that died while writing them left their work files; each
    // window's backup has a name of its own, so no later backup of the name tidies them.
    filewrite::tidyStaleWorkFilesIn(backupDir);
}

// ---- Pictures --------------------------------------------------------------------------

namespace {

// The tool bars' pictures: the button's first character on the colour of its tool bar.
QIcon glyph(const QString &text, const QColor &colour)
{
    // The half-pixel offset of the rectangle puts its one-pixel outline on whole pixels. A button
    // without text gets the plain coloured tile.
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour.darker(150));
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 17, 17), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text.left(1));
    return QIcon(pixmap);
}

// The program's own picture in every title bar: a sheet with its ruled lines and a yen sign.
QIcon programIcon()
{
    QIcon icon;
    // Each size is drawn anew in sixteenths of its width instead of being scaled, which keeps the
    // lines sharp. At size 32 a unit is 2 pixels, so the sheet starts at 5, 1 and measures 22 by
    // 30.
    for (const int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal unit = size / 16.0;
        painter.setPen(QPen(QColor(0x1f, 0x3f, 0x78), unit));
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(2.5 * unit, 0.5 * unit, 11 * unit, 15 * unit));
        painter.setPen(QPen(QColor(0x9f, 0xb4, 0xd8), unit * 0.75));
        // The ruled lines lie at 3, 5 and 7 units, above the yen label that begins at 8.
        for (int row = 0; row < 3; ++row)
            painter.drawLine(QPointF(4.5 * unit, (3 + 2 * row) * unit),
                             QPointF(11.5 * unit, (3 + 2 * row) * unit));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x1f, 0x5f, 0xa8));
        painter.drawRoundedRect(QRectF(6 * unit, 8 * unit, 10 * unit, 8 * unit), unit, unit);
        QFont font = painter.font();
        font.setPixelSize(qRound(7 * unit));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(6 * unit, 8 * unit, 10 * unit, 8 * unit), Qt::AlignCenter,
                         QStringLiteral("¥"));
        // Painting ends before the pixmap is handed over, so the icon receives the finished
        // drawing.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// A level node printed (0) or left out of the printout (52).
QIcon levelNode(bool leftOut)
{
    // The cross is painted in a block of its own, so the painter is gone before the icon is made
    // from the pixmap.
    QPixmap pixmap = qApp->style()->standardIcon(QStyle::SP_DirClosedIcon).pixmap(18, 18);
    if (leftOut) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::red, 2));
        painter.drawLine(4, 4, 14, 14);
        painter.drawLine(14, 4, 4, 14);
    }
    return QIcon(pixmap);
}

using hostrules::LeftOutLevelImage;
using hostrules::LevelNodeImage;
using hostrules::LevelNodeSelectedImage;
// Pictures of the tool buttons fill images_ from this index on, in the order of the bars. Together
// they must stay below LeftOutLevelImage, which is the last place in the list.
constexpr int FirstButtonImage = 2;

} // namespace

// ---- Creation --------------------------------------------------------------------------

TFrmMain::TFrmMain(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::TFrmMain),
      commands_(this, [this](const QString &name) { return Command(name); })
{
    // The lookup given to commands_ above searches the form's menus and bars, so no command can be
    // found before this call.
    ui->setupUi(this);
    QApplication::setWindowIcon(programIcon());
    // The program name is cut off, so index 0 is the first real argument.
    Arguments = QCoreApplication::arguments().mid(1);
    // Kept before FormCreate makes the data folder current: relative paths from the command line
    // are resolved against this folder later.
    StartFolder = QDir::currentPath();
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    setFont(font);
    ui->MdiClient->setBackground(palette().brush(QPalette::Dark));
    // The order of the widths is the panels' numbering: 0 shows the field prompt, 1 the key help,
    // 2 the ｵｰﾄﾏｽﾀ state and 3 the 歩掛 choice.
    for (int width : {600, 320, 80, 200, 50}) {
        auto *panel = new QLabel(ui->StBar1);
        panel->setObjectName(QStringLiteral("Panel%1").arg(panels_.size()));
        panel->setFixedWidth(width);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        ui->StBar1->addWidget(panel);
        panels_.append(panel);
    }
    // The bars come before the bindings, and bindCommands before the installers: it disables
    // whatever has no work yet, and a later BindCommand enables its command again.
    setUpToolBars();
    bindCommands();
    bindToolCommands();
    // The commands whose work lies below the main window (the estimate commands and the
    // tool buttons that run a command of the current estimate window).
    for (const auto &install : mainCommandInstallers())
        install(*this);
    connect(ui->MdiClient, &QMdiArea::subWindowActivated, this, &TFrmMain::SubWindowActivated);
    connect(ui->win1, &QMenu::aboutToShow, this, &TFrmMain::FillWindowList);
    connect(ui->View1, &QMenu::aboutToShow, this, &TFrmMain::View1Popup);
    connect(ui->KR1, &QMenu::aboutToShow, this, &TFrmMain::KR1Popup);
    // Last, because it writes to the status panels and sets the starting states of the estimate
    // buttons and guide commands, which the bindings above may have touched.
    FormCreate();
}

// ---- Commands --------------------------------------------------------------------------

// The commands whose work the program has. A unit that brings the work of another command
// binds it here (or through BindCommand once the window exists); the rest stay disabled.
void TFrmMain::bindCommands()
{
    // Turns a member function without parameters into the work of a command, for the many commands
    // that need neither their sender nor a number.
    const auto bind = [this](QAction *command, void (TFrmMain::*work)()) {
        BindCommand(command, [this, work] { (this->*work)(); });
    };
    bind(ui->Exit1, &TFrmMain::Exit1Click);
    for (QAction *item : {ui->Open1, ui->SpBtn4})
        BindCommand(item, [this] { Open1Click(); });
    bind(ui->MnDrv, &TFrmMain::MnDrvClick);
    QAction *const barItems[] = {ui->SBStnd, ui->SBKai, ui->SBHani, ui->SBTan, ui->SBToku};
    // The position in barItems is the bar's number less one, so the array must keep the order of
    // ToolBar(n).
    for (int n = 1; n <= 5; ++n)
        BindCommand(barItems[n - 1], [this, n] { ToolBarItemClick(n); });
    bind(ui->MnShowCap, &TFrmMain::MnShowCapClick);
    bind(ui->MnStatus, &TFrmMain::MnStatusClick);
    // The menu item and the button pass themselves along because each has a check mark of its own
    // that must follow the other; MnTreeClick needs to know which one was clicked.
    BindCommand(ui->MnTree, [this] { MnTreeClick(ui->MnTree); });
    BindCommand(ui->SpTree, [this] { MnTreeClick(ui->SpTree); });
    bind(ui->MnAutoG, &TFrmMain::MnAutoGClick);
    bind(ui->SpAuto, &TFrmMain::SpAutoClick);
    BindCommand(ui->Cascade1, [this] { ui->MdiClient->cascadeSubWindows(); });
    BindCommand(ui->Tile1, [this] { ui->MdiClient->tileSubWindows(); });
    bind(ui->ArrangeIcons1, &TFrmMain::ArrangeIcons1Click);
    // The help file is not part of every installation; without it there is nothing to open.
    if (QFileInfo::exists(AppFolders::programDir() + QStringLiteral("zmro_v7help.CHM")))
        bind(ui->Contents1, &TFrmMain::Contents1Click);
    // The support page is the one the installation names; without one there is none to open.
    if (!SettingsStore(SettingsStore::ReadOnly)
             .readString(QStringLiteral("SupportURL"))
             .trimmed()
             .isEmpty())
        bind(ui->Support1, &TFrmMain::Support1Click);
    bind(ui->About1, &TFrmMain::About1Click);
    bind(ui->KEN1, &TFrmMain::KEN1Click);
    bind(ui->KBN1, &TFrmMain::KBN1Click);
    bind(ui->MEI1, &TFrmMain::MEI1Click);
    bind(ui->WKen1, &TFrmMain::WKen1Click);
    for (const auto &[command, master] : {std::pair {ui->K8, CodeMaster::Customers},
                                          {ui->K9, CodeMaster::Remarks},
                                          {ui->N18, CodeMaster::LineRemarks},
                                          {ui->K10, CodeMaster::ConstructionItems},
                                          {ui->K11, CodeMaster::Units},
                                          {ui->K12, CodeMaster::Staff},
                                          {ui->K13, CodeMaster::CompositeFormulas},
                                          {ui->K15, CodeMaster::Formulas},
                                          {ui->K2, CodeMaster::ConditionNames},
                                          {ui->KM1, CodeMaster::PrintHeaders},
                                          {ui->MnHat, CodeMaster::Suppliers},
                                          {ui->MnSya, CodeMaster::OwnCompany},
                                          {ui->N24, CodeMaster::CustomerExport}})
        BindCommand(command, [this, master] { OpenCodeMaster(master, this); });
    BindCommand(ui->MnHin, [] { ItemMasterCommand(TFrmHin::Items); });
    BindCommand(ui->MnHme, [] { ItemMasterCommand(TFrmHin::Classes); });
    BindCommand(ui->MnHsy, [] { ItemMasterCommand(TFrmHin::Kinds); });
    BindCommand(ui->MnHik, [] { ItemMasterCommand(TFrmHin::Masters); });
    BindCommand(ui->MnHsy2, [] { ItemMasterCommand(TFrmHin::Kinds); });
    BindCommand(ui->MnHLoad, [this] { ShowItemTextImport(this); });
    BindCommand(ui->MnHOut, [this] { ShowItemTextExport(this); });
    BindCommand(ui->MnTaniKB, [this] { ShowPriceBookUnits(this); });
    BindCommand(ui->MnLoadKB, [this] { ShowConstructionPriceBookImport(this); });
    BindCommand(ui->MnLoadSK, [this] { ShowEstimatingBookImport(this); });
    BindEstimateListCommands(*this, ui->Open2, ui->SpHyo, ui->B1);
    // The lists of the 帳票 menu: the item master through a layout, the code masters in
    // their fixed forms (the kind is the number in the item's name).
    BindCommand(ui->K3, [this] { ShowItemListDialog(this); });
    for (int kind = 5; kind <= 19; ++kind)
        BindCommand(QStringLiteral("MnList%1").arg(kind),
                    [this, kind] { ShowMasterListDialog(kind, this); });
    // Runs after the bindings above, as it judges each command by whether work was bound.
    // Disabling earlier would be undone by BindCommand for most commands and would miss nothing
    // only by luck of order.
    for (QAction *command : Commands()) {
        if (!HasWork(command))
            command->setEnabled(false);
    }
}

// The commands of the menus, then those of the tool bars, in their order, until visit answers
// true (and so does this).
bool TFrmMain::visitCommands(const std::function<bool(QAction *)> &visit) const
{
    // Held in a std::function so that it can call itself for submenus. The answer true travels up
    // through all levels and ends the walk.
    const std::function<bool(const QList<QAction *> &)> walk
        = [&](const QList<QAction *> &actions) {
              for (QAction *action : actions) {
                  // Window list entries come and go with the open windows and count as no
                  // commands.
                  if (action->isSeparator() || windowItems_.contains(action))
                      continue;
                  // A submenu is entered but not visited itself, so visit sees only actions that
                  // do something.
                  if (QMenu *menu = action->menu()) {
                      if (walk(menu->actions()))
                          return true;
                  } else if (visit(action)) {
                      return true;
                  }
              }
              return false;
          };
    QList<QAction *> menus;
    // Menus merged in from an estimate window are left out: their actions belong to that window
    // and may share names with commands here.
    for (QAction *menu : ui->MainMenu1->actions()) {
        if (!mergedMenus_.contains(menu))
            menus.append(menu);
    }
    if (walk(menus))
        return true;
    // The bars come after the menus, so an action found in both is met first in its menu.
    for (int n = 1; n <= 5; ++n) {
        if (walk(ToolBar(n)->actions()))
            return true;
    }
    return false;
}

QList<QAction *> TFrmMain::Commands() const
{
    QList<QAction *> commands;
    visitCommands([&](QAction *action) {
        // An action that sits in several places is listed once, at its first position. Answering
        // false keeps the walk going to the end.
        if (!commands.contains(action))
            commands.append(action);
        return false;
    });
    return commands;
}

// Asked at every move in the line grid and several times in every post: answered from the
// index of the commands by name.
QAction *TFrmMain::Command(const QString &name) const
{
    // An empty index means never built or dropped by eventFilter after a menu or bar changed. The
    // next question rebuilds it, so a run of changes costs one rebuild.
    if (commandIndex_.isEmpty()) {
        // The filters of the previous build are taken off first, as a menu may have left the
        // window since. The guarded pointers skip menus that were deleted meanwhile.
        for (const QPointer<QWidget> &bar : std::as_const(indexedBars_)) {
            if (bar)
                bar->removeEventFilter(const_cast<TFrmMain *>(this));
        }
        indexedBars_.clear();
        auto watch = [this](QWidget *bar) {
            // The method is const for its callers, but installing the filter needs the window
            // itself, hence the cast.
            bar->installEventFilter(const_cast<TFrmMain *>(this));
            indexedBars_.append(bar);
        };
        watch(ui->MainMenu1);
        for (int n = 1; n <= 5; ++n)
            watch(ToolBar(n));
        const std::function<void(const QList<QAction *> &)> watchMenus
            = [&](const QList<QAction *> &actions) {
                  for (QAction *action : actions) {
                      if (QMenu *menu = action->menu()) {
                          watch(menu);
                          watchMenus(menu->actions());
                      }
                  }
              };
        // Merged menus are watched as well, although visitCommands leaves their actions out of the
        // index.
        watchMenus(ui->MainMenu1->actions());
        visitCommands([this](QAction *action) {
            const QString key = action->objectName();
            // The first action with a name wins, so a menu command goes before a tool button of
            // the same name. Actions without a name cannot be looked up.
            if (!key.isEmpty() && !commandIndex_.contains(key))
                commandIndex_.insert(key, action);
            return false;
        });
    }
    // The name is compared once more because renaming an action drops no index: a command renamed
    // since the build gives null, as an unknown name does.
    const QPointer<QAction> found = commandIndex_.value(name);
    return found && found->objectName() == name ? found.data() : nullptr;
}

bool TFrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // Only clears the index and lets the event pass; rebuilding here would walk all menus once for
    // each single action added.
    if (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved)
        commandIndex_.clear();
    return QMainWindow::eventFilter(watched, event);
}

bool TFrmMain::HasWork(const QAction *command) const
{
    return commands_.HasWork(command);
}

void TFrmMain::BindCommand(const QString &name, std::function<void()> work)
{
    QAction *command = commands_.Bind(name, std::move(work));
    if (!command)
        return;
    // Bound work normally enables a command at once. Those with a state of their own keep it,
    // except the two guide commands, which are available while the automatic guide is off.
    if (!keepsOwnState(command))
        command->setEnabled(true);
    else if (command == ui->MIGide1 || command == ui->MIGide2)
        SetCommandEnabled(command, !ui->MnAutoG->isChecked());
}

void TFrmMain::BindCommand(QAction *command, std::function<void()> work)
{
    // Binding goes by object name even when the action is at hand, so both overloads end in the
    // same place; a null action is passed over.
    if (command)
        BindCommand(command->objectName(), std::move(work));
}

void TFrmMain::SetCommandEnabled(QAction *command, bool enabled)
{
    // A state set directly replaces one still waiting for the same command; otherwise
    // SettleCommands would bring the older state back afterwards.
    settlingStates_.remove(command);
    commands_.SetEnabled(command, enabled);
}

void TFrmMain::SetCommandEnabledWhenSettled(QAction *command, bool enabled)
{
    if (!command)
        return;
    // The first waiting state queues one SettleCommands; further ones join it until it runs. A
    // command switched off and on again within one event is therefore set once, to its last state.
    if (settlingStates_.isEmpty())
        QMetaObject::invokeMethod(
            this, [this] { SettleCommands(); }, Qt::QueuedConnection);
    settlingStates_.insert(command, enabled);
}

void TFrmMain::SettleCommands()
{
    // The waiting states are taken out before they are applied, so a state requested meanwhile
    // goes into a new round and does not change the hash being walked.
    const QHash<QAction *, bool> states = std::exchange(settlingStates_, {});
    for (auto state = states.cbegin(); state != states.cend(); ++state)
        commands_.SetEnabled(state.key(), state.value());
}

// Commands whose enabled state follows the window's state rather than their binding.
bool TFrmMain::keepsOwnState(const QAction *command) const
{
    // Names listed here are matched exactly; a command whose state follows the page or window and
    // that sits outside bars 3 to 5 has to be added, or binding it would enable it.
    static const char *const names[]
        = {"SpSave", "SpPrt",   "SpUekai", "SpSitakai", "SpHaba",   "SpKin",    "SpKinSet",
           "SpSai",  "SpFuku",  "SpMail",  "SpDEdit",   "SpTree",   "SpPEdit",  "SpFuEdit",
           "MnTree", "MnImage", "MIGide1", "MIGide2",   "MnLstGen", "MnLstZai", "MnLstHat"};
    for (const char *name : names) {
        if (command->objectName() == QLatin1StringView(name))
            return true;
    }
    // Bars 3, 4 and 5 count as a whole, so their buttons need no entry in the list above.
    for (int n : {3, 4, 5}) {
        if (ToolBar(n)->actions().contains(const_cast<QAction *>(command)))
            return true;
    }
    return false;
}

TFrmMain::~TFrmMain()
{
    // The frame's children go after this part of the window; their last signals must not
    // reach it.
    ui->MdiClient->disconnect(this);
    // The callbacks stored in FieldPromptView capture this window and must not outlive it.
    FieldPromptView = {};
    // The host is cleared only if it is still this window, so another one registered since then
    // stays.
    if (mainWindowHost() == this)
        setMainWindowHost(nullptr);
    ui::releaseForm(this, ui);
}

void TFrmMain::setUpToolBars()
{
    // Sized up to the left-out picture, the highest index used; places between that get no picture
    // stay empty icons.
    images_.resize(LeftOutLevelImage + 1);
    images_[LevelNodeImage] = levelNode(false);
    images_[LevelNodeSelectedImage] = style()->standardIcon(QStyle::SP_DirOpenIcon);
    images_[LeftOutLevelImage] = levelNode(true);
    const QColor colours[]
        = {QColor(0x1f, 0x5f, 0xa8), QColor(0x2e, 0x7d, 0x32), QColor(0x8e, 0x5a, 0x1c),
           QColor(0x6a, 0x3d, 0x9a), QColor(0xa8, 0x2f, 0x2f)};
    int image = FirstButtonImage;
    for (int n = 1; n <= 5; ++n) {
        QToolBar *bar = ToolBar(n);
        for (QAction *action : bar->actions()) {
            if (action->isSeparator())
                continue;
            // The index runs on from bar to bar, while the colour depends on the bar alone.
            images_[image] = glyph(action->text(), colours[n - 1]);
            action->setIcon(images_[image++]);
            if (QWidget *button = bar->widgetForAction(action))
                button->setFixedSize(25, 25);
        }
        // The bar leaves the main window's own tool-bar layout, so that CoolBar1 can take it as a
        // band below.
        removeToolBar(bar);
    }
    // Designed bands: ToolBar1, ToolBar2 and ToolBar3 in the first row, ToolBar5 and
    // ToolBar4 in the second.
    for (int n : {1, 2, 3, 5, 4})
        ui->CoolBar1->AddBand(ToolBar(n), n == 1 || n == 5);
}

void TFrmMain::FormCreate()
{
    NewEstimateCount = 0;
    FirstShow = 1;
    // Without the data module there are no stored settings to check, and the globals keep what
    // they have.
    if (FrmDbm) {
        // Settings left by an older version or edited outside the program are brought into
        // their fields' rules and stored so: said once, at the start that finds them.
        SettingsStore settingsFile;
        if (const QString kept = KeepSettingsInRules(FrmDbm->TblDrv, settingsFile); !kept.isEmpty())
            ui::alert(ui::Beep::Information, kept, ui::BoxKind::Warning);
        // Read after the correction above, so the globals take values that already obey the rules.
        LoadRecordGlobals(FrmDbm->TblDrv);
    }

    // Both callbacks pass the decision to hostrules; the window owns the hook, whose callbacks
    // point back to it.
    hook_ = std::make_unique<ui::EnterKeyHook>(
        [this](QWidget *focus) { return hostrules::EnterKeyFor(*this, focus); },
        [this] { hostrules::LeftButtonDown(*this); });
    // A static initialiser runs once in the process, so a second main window would not register
    // the same handlers again.
    static const bool messagesInstalled = [] {
        ui::ErrorHandler::add<DbError>([](const DbError &e) { return e.Message(); });
        ui::ErrorHandler::add<KeyViolation>(
            [](const KeyViolation &) { return QStringLiteral("ｺｰﾄﾞ番号が重複しています"); });
        ui::ErrorHandler::addSilent<SilentAbort>();
        ui::ErrorHandler::add<IoError>([](const IoError &e) { return e.message(); });
        return true;
    }();
    Q_UNUSED(messagesInstalled);
    FieldPromptView.showPanels = [this](const QString &prompt, const QString &keyHelp) {
        panels_[0]->setText(prompt);
        panels_[1]->setText(keyHelp);
    };
    // Idle means that the current estimate's grid is being edited and its line is not changing at
    // that moment; with no estimate the answer is false.
    FieldPromptView.lineGridIdle
        = [] { return FrmMis && FrmMis->GridEditing() && !FrmMis->LineChanging(); };

    PasteAvailable = false;
    UndoAvailable = false;
    const SettingsStore registry(SettingsStore::ReadOnly);
    LoadRegistryGlobals(registry);
    const QString datDir = IniFile(AppFolders::iniFilePath())
                               .readString(QStringLiteral("Path"), QStringLiteral("DatDir"));
    // From here on relative paths mean the data folder, and the open dialog starts there. Without
    // a DatDir entry the start folder stays current.
    if (!datDir.isEmpty())
        QDir::setCurrent(datDir);
    DisableEstimateButtons();
    // With no stored value the automatic guide is off, so the two commands that open the guides by
    // hand are available.
    ui->MnAutoG->setChecked(registry.readBool(QStringLiteral("AutoG"), false));
    SetCommandEnabled(ui->MIGide1, !ui->MnAutoG->isChecked());
    SetCommandEnabled(ui->MIGide2, !ui->MnAutoG->isChecked());
    ShowKakeKu();
    // With no stored value the status bar is shown.
    const bool statusBar = registry.readBool(QStringLiteral("StBar"), true);
    ui->StBar1->setVisible(statusBar);
    ui->MnStatus->setChecked(statusBar);
    ui->SpDEdit->setChecked(DEdit == 1);
}

// ---- Parts other windows reach ---------------------------------------------------------

QMdiArea *TFrmMain::MdiClient() const
{
    return ui->MdiClient;
}

TCoolBar *TFrmMain::CoolBar1() const
{
    return ui->CoolBar1;
}

QToolBar *TFrmMain::ToolBar(int n) const
{
    // n runs from 1 to 5, as in the bars' names, while the array counts from 0.
    QToolBar *const bars[] = {ui->ToolBar1, ui->ToolBar2, ui->ToolBar3, ui->ToolBar4, ui->ToolBar5};
    return bars[n - 1];
}

QLabel *TFrmMain::StatusPanel(int panel) const
{
    // Panels count from 0, so the valid numbers are 0 to 4.
    return panels_[panel];
}

QIcon TFrmMain::Image(int index) const
{
    // An index outside the list gives an empty icon, so callers need not check it.
    return index >= 0 && index < images_.size() ? images_[index] : QIcon();
}

QList<EstimateWindow *> TFrmMain::EstimateWindows() const
{
    QList<EstimateWindow *> windows;
    for (QMdiSubWindow *sub : ui->MdiClient->subWindowList()) {
        // The cast picks out the subwindows that hold an estimate; any other content is passed
        // over.
        if (auto *window = dynamic_cast<EstimateWindow *>(sub->widget()))
            windows.append(window);
    }
    return windows;
}

EstimateWindow *TFrmMain::ActiveEstimateWindow() const
{
    // Null both when no subwindow is active and when the active one holds something other than an
    // estimate.
    QMdiSubWindow *sub = ui->MdiClient->activeSubWindow();
    return sub ? dynamic_cast<EstimateWindow *>(sub->widget()) : nullptr;
}

void TFrmMain::DisableEstimateButtons()
{
    for (QAction *button : hostrules::EstimateButtons(*this))
        SetCommandEnabled(button, false);
    // Disabling leaves a check mark standing, so the tree button's mark is cleared separately.
    ui->SpTree->setChecked(false);
}

void TFrmMain::EnableEstimateButtons()
{
    for (QAction *button : hostrules::EstimateButtons(*this))
        SetCommandEnabled(button, true);
}

void TFrmMain::ShowKakeKu()
{
    // Zero stands for no choice and shows the prompt to select; any other value is shown as a
    // number.
    panels_[3]->setText(KakeKu != 0 ? QStringLiteral("歩掛 %1").arg(KakeKu)
                                    : QStringLiteral("歩掛 選択"));
}

void TFrmMain::MarkLevelNode(int level, int flag)
{
    hostrules::MarkLevelNode(*this, level, flag);
}

void TFrmMain::OpenEstimateFile(EstimateOpenMode mode)
{
    // The routine is set from outside this class; until then opening does nothing. The file comes
    // from OpenDialog1.fileName, which both callers fill first.
    if (!OpenEstimateRoutine)
        return;
    // An absent second argument stays empty. Resolving it would turn the empty text into the start
    // folder's own path.
    const QString second = Arguments.value(1);
    OpenEstimateRoutine(OpenDialog1.fileName, mode,
                        second.isEmpty() ? second : QDir(StartFolder).absoluteFilePath(second));
}

// ---- Estimate windows ------------------------------------------------------------------

void TFrmMain::Open1Click()
{
    // The dialog is shared with the command-line start, so its fields are set anew at each use and
    // an earlier file name is cleared.
    OpenDialog1.initialDir = QDir::currentPath();
    OpenDialog1.fileName.clear();
    OpenDialog1.defaultExt = QStringLiteral("zk7");
    OpenDialog1.fileMustExist = true;
    OpenDialog1.filter = QStringLiteral(
        "ｻﾞﾑﾘｵ ﾌｧｲﾙ "
        "(*.zk7;*.zk6;*.zk5;*.zk4;*.zk3;*.zka;*.zxe)|*.zk7;*.zk6;*.zk5;*.zk4;*.zk3;*.zka;*.zxe|"
        "ｻﾞﾑﾘｵ 7 (*.zk7)|*.zk7|ｻﾞﾑﾘｵ 6 (*.zk6)|*.zk6|"
        "ｻﾞﾑﾘｵ 1-5 (*.zk5;*.zk4;*.zk3;*.zka;*.zxe)|*.zk5;*.zk4;*.zk3;*.zka;*.zxe|"
        "ｻﾞﾑﾘｵDOSﾌｧｲﾙ(*.zv4)|*.zv4");
    if (OpenDialog1.execute(this))
        ui::guarded([this] { OpenEstimateFile(EstimateOpenMode::Normal); });
}

// ---- Menus -----------------------------------------------------------------------------

void TFrmMain::SubWindowActivated(QMdiSubWindow *sub)
{
    // Menus of the previous window go first. The pointers are guarded because that window may be
    // deleted already, and its menus with it.
    for (const QPointer<QAction> &menu : std::as_const(mergedMenus_)) {
        if (menu)
            ui->MainMenu1->removeAction(menu);
    }
    mergedMenus_.clear();
    // Shown again before the early returns below, so that the frame has its own ﾌｧｲﾙ menu whenever
    // no estimate supplies one.
    ui->file1->menuAction()->setVisible(true);
    auto *window = sub ? dynamic_cast<EstimateWindow *>(sub->widget()) : nullptr;
    if (!window)
        return;
    EnableEstimateButtons(); // the window's activation narrows them to its page
    const QList<QMenu *> menus = window->MergedMenus();
    if (menus.isEmpty())
        return;
    // The estimate's ﾌｧｲﾙ stands in place of the main window's; 編集 and 見積書 follow it.
    ui->file1->menuAction()->setVisible(false);
    for (QMenu *menu : menus) {
        // Each menu is inserted before the same fixed one, which keeps their order: A, B and C end
        // up as A, B, C and then Hin1.
        ui->MainMenu1->insertAction(ui->Hin1->menuAction(), menu->menuAction());
        // Remembered for removal at the next activation, and so that visitCommands can tell these
        // menus from the window's own.
        mergedMenus_.append(menu->menuAction());
    }
}

void TFrmMain::FillWindowList()
{
    // The list is rebuilt each time the menu opens, so titles and the active mark are never out of
    // date. The separator is part of it and goes too.
    for (QAction *item : std::as_const(windowItems_)) {
        ui->win1->removeAction(item);
        delete item;
    }
    windowItems_.clear();
    const QList<QMdiSubWindow *> windows = ui->MdiClient->subWindowList();
    if (windows.isEmpty())
        return;
    windowItems_.append(ui->win1->addSeparator());
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow *sub = windows[i];
        // The number is filled in before the title, so a percent sign in a title cannot be taken
        // for a place to fill. The first window reads "&1" and its title, which makes the digit
        // its access key.
        QAction *item
            = ui->win1->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(sub->windowTitle()));
        item->setCheckable(true);
        item->setChecked(sub == ui->MdiClient->activeSubWindow());
        // The guarded pointer covers a window that closes between the opening of the menu and the
        // click.
        connect(item, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub)
                ui->MdiClient->setActiveSubWindow(sub);
        });
        windowItems_.append(item);
    }
}

void TFrmMain::MnShowCapClick()
{
    const bool captions = ui->MnShowCap->isChecked();
    for (int n = 1; n <= 5; ++n) {
        QToolBar *bar = ToolBar(n);
        bar->setToolButtonStyle(captions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
        for (QAction *action : bar->actions()) {
            QWidget *button = bar->widgetForAction(action);
            if (!button || action->isSeparator())
                continue;
            // The fixed size of 25 sets both minimum and maximum; both have to be released before
            // a button can grow to hold its caption.
            if (captions) {
                button->setMinimumSize(0, 0);
                button->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            } else {
                button->setFixedSize(25, 25);
            }
        }
    }
    // The hints stand in for the captions, so they are shown only while the captions are off.
    ui->CoolBar1->SetShowHint(!captions);
    // Each band as wide as its buttons, so that none hides behind the overflow mark.
    for (int band = 0; band < ui->CoolBar1->BandCount(); ++band)
        fitBand(band);
}

namespace {

void showTableViewer(QWidget *parent, const char *tableName)
{
    // The viewer lives on the stack and exec blocks, so it is gone when the command returns.
    TFrDbMei viewer(QString::fromLatin1(tableName), parent);
    viewer.exec();
}

} // namespace

void TFrmMain::KEN1Click()
{
    showTableViewer(this, "Z9KENMEI.DB");
}

void TFrmMain::KBN1Click()
{
    showTableViewer(this, "Z9KBN.DB");
}

void TFrmMain::MEI1Click()
{
    showTableViewer(this, "Z9MEISAI.DB");
}

void TFrmMain::WKen1Click()
{
    showTableViewer(this, "Z9WKEN.DB");
}

void TFrmMain::Exit1Click()
{
    // Closing deletes the estimate windows, and the ﾌｧｲﾙ menu running this command may be
    // one of theirs: the close waits until that menu has finished.
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

// ---- 表示 ------------------------------------------------------------------------------

void TFrmMain::View1Popup()
{
    // The tree item needs some estimate window; the line picture item further down needs the
    // current one on its lines page.
    const QList<EstimateWindow *> windows = EstimateWindows();
    SetCommandEnabled(ui->MnTree, !windows.isEmpty());
    ui->MnImage->setEnabled(false);
    EstimateWindow *active = ActiveEstimateWindow();
    // FrmMis is the estimate the program works on; it must also be the active subwindow before its
    // page and tree can speak for the menu.
    if (active && active == FrmMis) {
        // isHidden asks about the tree's own setting, whereas isVisible would also be false when a
        // window around it is not shown.
        if (QTreeWidget *tree = active->LevelTree())
            ui->MnTree->setChecked(!tree->isHidden());
        SetCommandEnabled(ui->MnImage, active->ShownPage() == EstimateWindow::Page::Lines);
    }
    // A guide that was never created counts as not shown.
    ui->MIGide1->setChecked(guide::codeGuide() && guide::codeGuide()->Window()->isVisible());
    ui->MIGide2->setChecked(guide::materialGuide()
                            && guide::materialGuide()->Window()->isVisible());
    ui->MnStatus->setChecked(!ui->StBar1->isHidden());
}

void TFrmMain::KR1Popup()
{
    EstimateWindow *active = ActiveEstimateWindow();
    const bool current = active && active == FrmMis;
    SetCommandEnabled(ui->MnLstGen, current);
    SetCommandEnabled(ui->MnLstZai, current);
    // The order list needs more than the other two: the summary page must be in front and the
    // window must allow printing orders.
    SetCommandEnabled(ui->MnLstHat,
                      current && active->ShownPage() == EstimateWindow::Page::Summary
                          && active->OrderPrintEnabled());
}

void TFrmMain::fitBand(int band)
{
    TCoolBar *bar = ui->CoolBar1;
    QToolBar *tools = bar->BandControl(band);
    // The bar takes its new natural size first; the band then gets that width plus the grip at its
    // left.
    tools->adjustSize();
    bar->SetBandWidth(band, tools->sizeHint().width() + TCoolBar::GripWidth);
}

void TFrmMain::ToolBarItemClick(int n)
{
    QAction *const items[] = {ui->SBStnd, ui->SBKai, ui->SBHani, ui->SBTan, ui->SBToku};
    TCoolBar *bar = ui->CoolBar1;
    // Widths are noted before the band is switched, because showing or hiding it may change its
    // neighbours.
    QList<int> remembered;
    for (int i = 0; i < bar->BandCount(); ++i)
        remembered.append(bar->BandWidth(i));
    const bool shown = items[n - 1]->isChecked();
    const int band = bar->BandOf(ToolBar(n));
    bar->SetBandVisible(band, shown);
    // A band that collapsed while its neighbour was away gets its width back, and the band
    // before it the width of its buttons.
    const int s = shown ? band : band + 1;
    // s is the band that may have collapsed: the one just shown, or the one after a hidden band.
    // Hiding band 2 gives s = 3 and b = 2; showing it gives s = 2 and b = 1.
    const int b = s - 1;
    // Nothing is repaired when no band stands before s, when s lies past the last band, or when s
    // has not shrunk to the minimum.
    if (b < 0 || s >= bar->BandCount() || bar->BandWidth(s) != TCoolBar::MinBandWidth)
        return;
    QToolBar *before = bar->BandControl(b);
    int buttons = 0;
    // Used when the bar has no button widget to measure; otherwise the last button's width stands
    // for all of them.
    int buttonWidth = 25;
    for (QAction *action : before->actions()) {
        if (action->isSeparator())
            continue;
        ++buttons;
        if (const QWidget *button = before->widgetForAction(action))
            buttonWidth = button->width();
    }
    // Six buttons of 25 with a left margin of 4 give 150 + 4 + 16 = 170.
    bar->SetBandWidth(b, buttons * buttonWidth + before->contentsMargins().left() + 16);
    for (int i = s; i < bar->BandCount(); ++i) {
        // Only bands at the minimum get their earlier width back; one that has kept a width of its
        // own is left alone.
        if (bar->BandWidth(i) == TCoolBar::MinBandWidth)
            bar->SetBandWidth(i, remembered[i]);
    }
}

void TFrmMain::MnStatusClick()
{
    ui->StBar1->setVisible(ui->MnStatus->isChecked());
}

void TFrmMain::MnTreeClick(QAction *sender)
{
    // A click on the menu item has already changed its mark, so only the button has to flip it
    // here. From then on MnTree holds the wanted state for both.
    if (sender == ui->SpTree)
        ui->MnTree->setChecked(!ui->MnTree->isChecked());
    const bool shown = ui->MnTree->isChecked();
    if (sender == ui->MnTree)
        ui->SpTree->setChecked(shown);
    // With no estimate or no tree the marks still change, but there is nothing to show or hide.
    if (!FrmMis || !FrmMis->LevelTree())
        return;
    FrmMis->ShowLevelTree(shown);
    // Hiding the tree may take the focus away with it; on the lines page the grid takes it, so
    // that typing can go on.
    if (!shown && FrmMis->LineGrid() && FrmMis->ShownPage() == EstimateWindow::Page::Lines)
        FrmMis->LineGrid()->setFocus();
}

void TFrmMain::MnAutoGClick()
{
    const bool automatic = ui->MnAutoG->isChecked();
    SetCommandEnabled(ui->MIGide1, !automatic);
    SetCommandEnabled(ui->MIGide2, !automatic);
    // Only switching on is passed to the estimate; switching off just makes the two guide commands
    // available again.
    if (automatic && FrmMis)
        FrmMis->AutoGuideTurnedOn();
}

void TFrmMain::SpAutoClick()
{
    const bool on = ui->SpAuto->isChecked();
    panels_[2]->setText(on ? QStringLiteral("ｵｰﾄﾏｽﾀ ON") : QString());
    // Only the active estimate window is told of the change; other open windows are not touched
    // here.
    if (EstimateWindow *window = ActiveEstimateWindow())
        window->SetAutoRegister(on);
}

// ---- ﾏｽﾀ登録, ｳｲﾝﾄﾞｳ and ﾍﾙﾌﾟ ------------------------------------------------------------

void TFrmMain::MnDrvClick()
{
    TFrmDrv dialog(this);
    dialog.exec();
}

void TFrmMain::About1Click()
{
    auto box = std::make_unique<TFrmSpr>(this);
    // The global points to the box only while exec runs and is cleared before the box is
    // destroyed, so no one is left with a dead pointer.
    FrmSpr = box.get();
    box->exec();
    FrmSpr = nullptr;
}

void TFrmMain::Contents1Click()
{
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(AppFolders::programDir() + QStringLiteral("zmro_v7help.CHM")));
}

void TFrmMain::Support1Click()
{
    // Read again at the click, so an address changed since the start is the one used; if it has
    // been emptied meanwhile, nothing happens.
    const QString address
        = SettingsStore(SettingsStore::ReadOnly).readString(QStringLiteral("SupportURL")).trimmed();
    if (!address.isEmpty() && !shell::openDocument(address))
        ui::showMessage(QStringLiteral("ｻﾎﾟｰﾄ ﾎｰﾑﾍﾟｰｼﾞを開けませんでした。\r\n") + address, this);
}

// Minimised estimate windows in a row along the bottom edge of the frame.
void TFrmMain::ArrangeIcons1Click()
{
    int x = 0;
    // The viewport's height is the inner lower edge. Each window starts where the one before
    // ended: at a width of 160 they lie at 0, 160 and 320.
    const int bottom = ui->MdiClient->viewport()->height();
    for (QMdiSubWindow *sub : ui->MdiClient->subWindowList()) {
        if (!sub->isMinimized())
            continue;
        sub->move(x, bottom - sub->height());
        x += sub->width();
    }
}

// ---- Tool-bar layout -------------------------------------------------------------------

BarInfo TFrmMain::CurrentBarInfo() const
{
    BarInfo info;
    info.captions = ui->MnShowCap->isChecked() ? 1 : 0;
    const TCoolBar *bar = ui->CoolBar1;
    int place = 1;
    for (int i = 0; i < 5; ++i) {
        const QString name = bar->BandControl(i)->objectName();
        const int number = name.right(1).toInt();
        // Bar number and width share one number: bar 3 at width 250 becomes 30250. The width is
        // capped at 9999 so that it cannot spill into the bar's digit, and the largest value,
        // 59999, fits 16 bits.
        info.bands[i] = quint16(number * 10000 + qMin(bar->BandWidth(i), 9999));
        // Breaks and visibility take one decimal digit per band, the first band in the ones place:
        // breaks at bands 0 and 3 give 1001. The largest value, 11111, fits the signed 16 bits.
        if (bar->BandBreak(i))
            info.rowBreaks = qint16(info.rowBreaks + place);
        if (bar->BandVisible(i))
            info.visibility = qint16(info.visibility + place);
        place *= 10;
    }
    return info;
}

void TFrmMain::RestoreBarInfo(const BarInfo &info)
{
    if (info.captions == 1) {
        ui->MnShowCap->setChecked(!ui->MnShowCap->isChecked());
        // Captions come before the bands because this call fits every band to its buttons; the
        // stored widths set below then replace those.
        MnShowCapClick();
    }
    TCoolBar *bar = ui->CoolBar1;
    int breaks = info.rowBreaks;
    int visible = info.visibility;
    for (int i = 0; i < 5; ++i) {
        // The reverse of CurrentBarInfo: 30250 yields width 250 and bar 3.
        bar->SetBandWidth(i, info.bands[i] % 10000);
        const int number = info.bands[i] / 10000;
        // A stored number outside 1 to 5 names no bar, so the band keeps the one it has.
        if (number >= 1 && number <= 5)
            bar->SetBandControl(i, ToolBar(number));
        bar->SetBandBreak(i, breaks % 10 == 1);
        bar->SetBandVisible(i, visible % 10 == 1);
        // Dropping the last digit moves on to the next band; the digits must be taken in the order
        // in which CurrentBarInfo wrote them.
        breaks /= 10;
        visible /= 10;
    }
    QAction *const items[] = {ui->SBStnd, ui->SBKai, ui->SBHani, ui->SBTan, ui->SBToku};
    // The bars may have changed bands, so each item looks up the band that now holds its bar
    // instead of using its own number.
    for (int n = 1; n <= 5; ++n)
        items[n - 1]->setChecked(bar->BandVisible(bar->BandOf(ToolBar(n))));
}

// ---- First show ------------------------------------------------------------------------

void TFrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The window can be shown more than once, for instance after being hidden; the work of the
    // first show must not be repeated.
    if (FirstShow == 1)
        FormShow();
}

void TFrmMain::FormShow()
{
    // Cleared before anything else, so a show event that arrives while the estimate opens does not
    // start this again.
    FirstShow = 0;
    if (const std::optional<CommandLineOpen> open = CommandLineEstimate(Arguments)) {
        // The current folder may be the data folder by now, so a relative path is resolved against
        // the folder the program was started in.
        OpenDialog1.fileName = QDir(StartFolder).absoluteFilePath(open->path);
        ui::guarded([this, mode = open->mode] { OpenEstimateFile(mode); });
    }
    const QByteArray stored
        = SettingsStore(SettingsStore::ReadOnly).readBinary(QStringLiteral("BarInfo"));
    // Without a usable stored layout the bars stay as setUpToolBars placed them.
    if (const std::optional<BarInfo> info = BarInfo::fromBytes(stored))
        RestoreBarInfo(*info);
}

// ---- Closing ---------------------------------------------------------------------------

void TFrmMain::closeEvent(QCloseEvent *event)
{
    // Each estimate window may ask whether to save; a refusal keeps everything open.
    while (!ui->MdiClient->subWindowList().isEmpty()) {
        QMdiSubWindow *active = ui->MdiClient->activeSubWindow();
        // With no active subwindow the first in the list is taken. The guarded pointer matters
        // because closing may already delete the subwindow.
        QPointer<QMdiSubWindow> sub = active ? active : ui->MdiClient->subWindowList().first();
        if (!sub->close()) {
            event->ignore();
            return;
        }
        // Deleted at once, so the list shrinks with each round and the loop comes to an end; after
        // a deletion by close itself the pointer is null and this does nothing.
        delete sub.data();
    }

    const QString work = AliasDir(ZMROINI7);
    // With an empty folder the bare names would refer to files in the current folder.
    if (!work.isEmpty()) {
        QFile::remove(work + QStringLiteral("temp00") + QStringLiteral("1.dat"));
        QFile::remove(work + QStringLiteral("temp00") + QStringLiteral("2.dat"));
    }
    SettingsStore registry;
    if (guide::CodeGuideLink *code = guide::codeGuide()) {
        registry.writeRect(QStringLiteral("Gide1Rect"), code->Window()->geometry());
        // The link is cleared before its window is deleted, so code that runs during the deletion
        // finds no guide. The position has to be stored before that; the material guide below
        // follows the same order.
        guide::setCodeGuide(nullptr);
        delete code->Window();
    }
    if (guide::MaterialGuideLink *material = guide::materialGuide()) {
        registry.writeRect(QStringLiteral("Gide2Rect"), material->Window()->geometry());
        registry.writeInteger(QStringLiteral("Gide2Col"), material->ColumnCount());
        guide::setMaterialGuide(nullptr);
        delete material->Window();
    }
    registry.writeBinary(QStringLiteral("BarInfo"), CurrentBarInfo().toBytes());
    registry.writeBool(QStringLiteral("AutoG"), ui->MnAutoG->isChecked());
    // isVisible also depends on the frame being shown, so this must be read before the accepted
    // close hides the window.
    registry.writeBool(QStringLiteral("StBar"), ui->StBar1->isVisible());
    PurgeOldBackups(BackupDir, Now());
    // Temporary query tables, quietly; a file that cannot go stays.
    const TFileOpFlags options = FileOperation1.Options;
    FileOperation1.Options |= fofSilent | fofNoConfirmation | fofNoErrorUI;
    FileOperation1.FromFiles = {AppFolders::programDir() + QStringLiteral("_QSQ*.DB")};
    FileOperation1.Delete();
    FileOperation1.Options = options;
    // Accepted last, after all settings are written; the only way out before this is an estimate
    // window that refuses to close.
    event->accept();
}
