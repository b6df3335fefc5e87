/*
 * Builds a main window for tests from the program's own Qt Designer form, so that menus, tool bars
 * and command names are those of the form. The form is read into a flat list of nodes, which
 * become actions first and then the menus and bars that hold them. Actions start disabled; the
 * registered installers then bind work to them by name, and the buttons that need an estimate wait
 * until an estimate window is activated. Activation also swaps that window's menus into the menu
 * bar. Callbacks placed in global objects refer to this window and are withdrawn when it is
 * destroyed.
 */
#include "FakeMainWindow.h"

#include "core/SettingsGlobals.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/controls/myLib50Ui.h"
#include "core/links/EstimateWindow.h"
#include "core/links/HostRules.h"
#include "platform/db/DbError.h"
#include "platform/mail/Mail.h"
#include "platform/sys/IoError.h"
#include "platform/sys/SettingsStore.h"
#include "platform/ui/ErrorHandler.h"

#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QXmlStreamReader>

#include <stdexcept>
#include <utility>

namespace {

// One element of the form: a widget (menu bar, menu, tool bar) or an action, with its
// properties and the names of the items it adds, in order.
struct FormNode {
    QString kind; // "widget" or "action"
    QString className;
    QString name;
    // Only string and bool values are kept, both as text; a property of another type is absent
    // here.
    QHash<QString, QString> properties;
    // Names of menus or actions, or "separator"; they are resolved only when the holder is filled.
    QStringList items;
};

// The widgets and actions of a Qt Designer form, in the order they end.
QList<FormNode> readForm(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the main window's form cannot be read: " + path.toStdString());
    QXmlStreamReader xml(&file);
    QList<FormNode> done;
    // A stack of the elements not yet ended: a property or addaction belongs to the innermost one,
    // the last. Moving each to done at its end puts inner menus before the menu or bar around
    // them.
    QList<FormNode> open;
    while (!xml.atEnd()) {
        xml.readNext();
        // The view is good only until the reader moves on; the property branch reads further and
        // therefore asks for the name again.
        const QStringView element = xml.name();
        if (xml.isStartElement()) {
            const auto attribute = [&xml](const char *name) {
                return xml.attributes().value(QLatin1StringView(name)).toString();
            };
            if (element == u"widget" || element == u"action") {
                open.append({element.toString(), attribute("class"), attribute("name"), {}, {}});
            } else if (element == u"addaction" && !open.isEmpty()) {
                open.last().items.append(attribute("name"));
            } else if (element == u"property" && !open.isEmpty()) {
                // Taken before the next read, which moves from the property to its value element.
                const QString property = attribute("name");
                // Both ways of handling the value consume it up to its end tag, so the outer loop
                // goes on right behind it and does not mistake its contents for elements of the
                // form.
                if (xml.readNextStartElement()) {
                    if (xml.name() == u"string" || xml.name() == u"bool")
                        open.last().properties.insert(property, xml.readElementText());
                    else
                        xml.skipCurrentElement();
                }
            }
        } else if (xml.isEndElement() && (element == u"widget" || element == u"action")) {
            done.append(open.takeLast());
        }
    }
    // The loop also ends on a parse error, so without this check a form cut off halfway would pass
    // as a complete one.
    if (xml.hasError())
        throw std::runtime_error("the main window's form is not well formed: "
                                 + xml.errorString().toStdString());
    return done;
}

// A property missing from the form arrives as an empty text and counts as false.
bool isTrue(const QString &value)
{
    return value == QStringLiteral("true");
}

} // namespace

// The order of the steps matters: the actions must exist and be turned off before the installers
// run, since BindCommand turns on what it binds; the panels and the settings globals must be ready
// before ShowKakeKu shows one in the other. The command lookup is passed as a function because
// byName_ is still empty when commands_ is made.
FakeMainWindow::FakeMainWindow(QWidget *parent)
    : QMainWindow(parent), commands_(this, [this](const QString &name) { return Command(name); })
{
    setObjectName(QStringLiteral("FrmMain"));
    area_ = new QMdiArea(this);
    area_->setObjectName(QStringLiteral("MdiClient"));
    setCentralWidget(area_);
    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StBar1"));
    setStatusBar(status);
    for (int width : {600, 320, 80, 200, 50}) {
        auto *panel = new QLabel(status);
        // The count before appending is the index, so the names run from Panel0 to Panel4.
        panel->setObjectName(QStringLiteral("Panel%1").arg(panels_.size()));
        panel->setFixedWidth(width);
        status->addWidget(panel);
        panels_.append(panel);
    }
    buildFromForm();
    for (QAction *command : std::as_const(byName_))
        command->setEnabled(false); // without work until a unit binds it
    for (const auto &install : mainCommandInstallers())
        install(*this);
    connect(area_, &QMdiArea::subWindowActivated, this, &FakeMainWindow::subWindowActivated);

    // The handlers are registered for the whole process, so the static adds them once, however
    // many windows the tests create.
    static const bool messagesInstalled = [] {
        ui::ErrorHandler::add<DbError>([](const DbError &e) { return e.Message(); });
        ui::ErrorHandler::add<KeyViolation>(
            [](const KeyViolation &) { return QStringLiteral("ｺｰﾄﾞ番号が重複しています"); });
        ui::ErrorHandler::addSilent<SilentAbort>();
        ui::ErrorHandler::add<IoError>([](const IoError &e) { return e.message(); });
        return true;
    }();
    Q_UNUSED(messagesInstalled);
    hook_ = std::make_unique<ui::EnterKeyHook>(
        [this](QWidget *focus) { return hostrules::EnterKeyFor(*this, focus); },
        [this] { hostrules::LeftButtonDown(*this); });
    // FieldPromptView outlives this window while the callback uses its panels; the destructor
    // therefore clears it.
    FieldPromptView.showPanels = [this](const QString &prompt, const QString &keyHelp) {
        panels_[0]->setText(prompt);
        panels_[1]->setText(keyHelp);
    };
    FieldPromptView.lineGridIdle
        = [] { return FrmMis && FrmMis->GridEditing() && !FrmMis->LineChanging(); };
    // The settings globals as the main window loads them.
    if (FrmDbm)
        LoadRecordGlobals(FrmDbm->TblDrv);
    PasteAvailable = false;
    UndoAvailable = false;
    LoadRegistryGlobals(SettingsStore(SettingsStore::ReadOnly));
    DisableEstimateButtons();
    ShowKakeKu();
    Command(QStringLiteral("SpDEdit"))->setChecked(DEdit == 1);
}

FakeMainWindow::~FakeMainWindow()
{
    // The frame's children go after this part of the window; their last signals must not
    // reach it.
    area_->disconnect(this);
    FieldPromptView = {};
    // A window that has since taken over as host stays registered.
    if (mainWindowHost() == this)
        setMainWindowHost(nullptr);
}

// Two passes, because a menu can name an action that ends later in the form: byName_ must be
// complete before anything is filled.
void FakeMainWindow::buildFromForm()
{
    const QList<FormNode> nodes = readForm(QStringLiteral(ZM_MAIN_FORM));
    for (const FormNode &node : nodes) {
        if (node.kind != u"action")
            continue;
        auto *action = new QAction(node.properties.value(QStringLiteral("text")), this);
        action->setObjectName(node.name);
        action->setShortcut(QKeySequence(node.properties.value(QStringLiteral("shortcut"))));
        // Without a tool tip in the form, the one Qt derives from the action's text stays.
        action->setToolTip(node.properties.value(QStringLiteral("toolTip"), action->toolTip()));
        action->setCheckable(isTrue(node.properties.value(QStringLiteral("checkable"))));
        action->setChecked(isTrue(node.properties.value(QStringLiteral("checked"))));
        byName_.insert(node.name, action);
    }
    // Menus end before the menus and bar holding them: each is made before it is added.
    QHash<QString, QMenu *> menus;
    for (const FormNode &node : nodes) {
        if (node.kind != u"widget")
            continue;
        // Generic, since menus, the menu bar and tool bars share no base class with these calls
        // beyond QWidget. A menu is looked up before an action, and a name that is neither is
        // passed over.
        const auto fill = [&](auto *holder) {
            for (const QString &item : node.items) {
                if (item == u"separator")
                    holder->addSeparator();
                else if (QMenu *menu = menus.value(item))
                    holder->addAction(menu->menuAction());
                else if (QAction *action = byName_.value(item))
                    holder->addAction(action);
            }
        };
        if (node.className == u"QMenu") {
            auto *menu = new QMenu(node.properties.value(QStringLiteral("title")), this);
            menu->setObjectName(node.name);
            fill(menu);
            menus.insert(node.name, menu);
        } else if (node.className == u"QMenuBar") {
            menuBar()->setObjectName(node.name);
            fill(menuBar());
        } else if (node.className == u"QToolBar") {
            auto *bar = new QToolBar(node.properties.value(QStringLiteral("windowTitle")), this);
            bar->setObjectName(node.name);
            fill(bar);
            addToolBar(bar);
            bars_.append(bar);
        }
    }
}

QIcon FakeMainWindow::Image(int) const
{
    return {};
}

// Sub-windows holding some other widget, or none, fail the cast and are left out.
QList<EstimateWindow *> FakeMainWindow::EstimateWindows() const
{
    QList<EstimateWindow *> windows;
    for (QMdiSubWindow *sub : area_->subWindowList()) {
        if (auto *window = dynamic_cast<EstimateWindow *>(sub->widget()))
            windows.append(window);
    }
    return windows;
}

EstimateWindow *FakeMainWindow::ActiveEstimateWindow() const
{
    QMdiSubWindow *sub = area_->activeSubWindow();
    return sub ? dynamic_cast<EstimateWindow *>(sub->widget()) : nullptr;
}

// Null for a name the form does not have.
QAction *FakeMainWindow::Command(const QString &name) const
{
    return byName_.value(name);
}

// As the main window: a command bound outside the buttons that need an estimate is on.
void FakeMainWindow::BindCommand(const QString &name, std::function<void()> work)
{
    QAction *command = commands_.Bind(name, std::move(work));
    if (command && !hostrules::EstimateButtons(*this).contains(command))
        command->setEnabled(true);
}

void FakeMainWindow::SetCommandEnabled(QAction *command, bool enabled)
{
    // A direct change overrides one still waiting; otherwise the older request would undo it
    // later.
    settling_.remove(command);
    commands_.SetEnabled(command, enabled);
}

// Collects changes until control returns to the event loop. Asking for on, off and on again for
// one button leaves a single entry, on, and so one change.
void FakeMainWindow::SetCommandEnabledWhenSettled(QAction *command, bool enabled)
{
    if (!command)
        return;
    // Tested before the insert, so only the first waiting request posts a call. If the map was
    // emptied meanwhile by SetCommandEnabled, a second call may be posted; the later one then
    // finds nothing to do.
    if (settling_.isEmpty())
        QMetaObject::invokeMethod(
            this, [this] { SettleCommands(); }, Qt::QueuedConnection);
    settling_.insert(command, enabled);
}

void FakeMainWindow::SettleCommands()
{
    // The map is emptied before the states are applied, so a request made during the loop goes
    // into a fresh map with its own call and does not disturb the iteration.
    const QHash<QAction *, bool> states = std::exchange(settling_, {});
    for (auto state = states.cbegin(); state != states.cend(); ++state)
        commands_.SetEnabled(state.key(), state.value());
}

void FakeMainWindow::DisableEstimateButtons()
{
    for (QAction *button : hostrules::EstimateButtons(*this))
        SetCommandEnabled(button, false);
}

void FakeMainWindow::EnableEstimateButtons()
{
    for (QAction *button : hostrules::EstimateButtons(*this))
        SetCommandEnabled(button, true);
}

void FakeMainWindow::ShowKakeKu()
{
    // 0 means that none is chosen; a value of 2 shows as 歩掛 2.
    panels_[3]->setText(KakeKu != 0 ? QStringLiteral("歩掛 %1").arg(KakeKu)
                                    : QStringLiteral("歩掛 選択"));
}

void FakeMainWindow::MarkLevelNode(int level, int flag)
{
    hostrules::MarkLevelNode(*this, level, flag);
}

bool FakeMainWindow::SelectPrinter()
{
    return print::choosePrinter(this);
}

// A content other than Body or Attachment sends the subject alone. Nothing is returned, so the
// error box is the only sign of failure.
void FakeMainWindow::SendMapiMail(const QStringList &lines, const QString &subject,
                                  MailContent content, const QString &filePath)
{
    mail::Message message;
    message.subject = subject;
    if (content == MailContent::Body)
        message.body = lines;
    else if (content == MailContent::Attachment)
        message.attachment = filePath;
    if (!mail::client().canCompose() || !mail::client().compose(message))
        ui::messageDlg(QStringLiteral("MAPIﾛｸﾞｵﾝ ｴﾗｰ"), ui::BoxKind::Error, ui::Buttons::Ok, this);
}

// The content kind and the file path are ignored: only the subject and the lines go into the
// address.
bool FakeMainWindow::SendMailto(const QStringList &lines, const QString &subject, MailContent,
                                const QString &)
{
    if (mail::client().openAddress(mail::mailtoUrl(subject, lines)))
        return true;
    ui::showMessage(QStringLiteral("メール送信に失敗しました。"), this);
    return false;
}

// As the main window: the active estimate window's menus stand in the menu bar, its ﾌｧｲﾙ in
// place of the main window's, and the buttons that need an estimate are on.
void FakeMainWindow::subWindowActivated(QMdiSubWindow *sub)
{
    // The guarded pointers turn null when a closed window has taken its menus with it; those need
    // no removal.
    for (const QPointer<QAction> &menu : std::as_const(merged_)) {
        if (menu)
            menuBar()->removeAction(menu);
    }
    merged_.clear();
    QMenu *file = findChild<QMenu *>(QStringLiteral("file1"));
    QMenu *items = findChild<QMenu *>(QStringLiteral("Hin1"));
    // Shown again before the early returns, so that the window's own ﾌｧｲﾙ is back when no estimate
    // is active or it brings no menus.
    file->menuAction()->setVisible(true);
    auto *window = sub ? dynamic_cast<EstimateWindow *>(sub->widget()) : nullptr;
    if (!window)
        return;
    EnableEstimateButtons();
    const QList<QMenu *> menus = window->MergedMenus();
    if (menus.isEmpty())
        return;
    file->menuAction()->setVisible(false);
    for (QMenu *menu : menus) {
        // Each menu goes directly before Hin1, which keeps their order: A and B end up as A, B,
        // Hin1.
        menuBar()->insertAction(items->menuAction(), menu->menuAction());
        merged_.append(menu->menuAction());
    }
}
