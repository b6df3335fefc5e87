/*
 * Drives the main window TFrmMain and the functions around it through their visible results:
 * settings loading, commands and their bound work, tool-bar bands, command-line files, closing,
 * merged menus and the Enter key. Tests find actions by object name, trigger them or emit a menu's
 * aboutToShow, then compare widgets, globals and the settings store. Settings a window should
 * start with are written before it is built, and what it stores is read back after close(). Modal
 * dialogs are inspected by a zero timer queued before the action that opens them. FrmMis and
 * OpenEstimateRoutine are globals shared with the application, so they must not outlast the test
 * objects they refer to.
 */
#include "AppFixture.h"

#include "app/CoolBar.h"
#include "app/ZMSpr.h"
#include "app/ZMmain.h"
#include "core/SettingsGlobals.h"
#include "core/ZMGlobals.h"
#include "files/ui/DbMei.h"
#include "platform/db/DbError.h"
#include "platform/sys/IoError.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/ErrorHandler.h"
#include "support/CaseNames.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Searches the window's whole child tree by object name and gives nullptr when nothing matches.
// Callers use the result without a check, so the name must be that of an existing action, spelled
// exactly and in Latin-1.
QAction *action(const TFrmMain &main, const char *name)
{
    return main.findChild<QAction *>(QString::fromLatin1(name));
}

// ---- Settings globals --------------------------------------------------------------------

// A registry value: missing (nullptr), or its text.
struct RegistryCase {
    const char *name;
    // A null pointer and "" are different inputs here: null leaves the value unwritten, "" stores
    // an empty text. TaniPer shows the difference, with 1 expected when it is missing and 0 when
    // it is empty.
    const char *iniFName, *dEdit, *taniPer, *kakeKu;
    int expIniFName, expDEdit, expTaniPer, expKakeKu;
};
class RegistryGlobalsTest : public ::testing::TestWithParam<RegistryCase> { };

TEST_P(RegistryGlobalsTest, MissingAndEmptyValuesHaveTheirOwnStartValues)
{
    const RegistryCase c = GetParam();
    // This suite does not derive from AppFixture, so each case empties the registry itself.
    // Without this, the "3" written by the Stored case could still be there for a later case that
    // expects a missing or different value.
    AppFixture::clearRegistry();
    SettingsStore registry;
    const std::pair<const char *, const char *> values[] {
        {"IniFName", c.iniFName}, {"DEdit", c.dEdit}, {"TaniPer", c.taniPer}, {"KakeKu", c.kakeKu}};
    for (const auto &[name, value] : values) {
        // Tests the pointer, not the text, so an empty string is still written and just the
        // nullptr entries stay missing.
        if (value)
            registry.writeString(QString::fromLatin1(name), QString::fromUtf8(value));
    }
    LoadRegistryGlobals(registry);
    EXPECT_EQ(IniFName, c.expIniFName);
    EXPECT_EQ(DEdit, c.expDEdit);
    EXPECT_EQ(TaniPer, c.expTaniPer);
    EXPECT_EQ(KakeKu, c.expKakeKu);
}

// Text that is no number counts like a missing value: TaniPer is 1 for "%" as for nullptr, though
// 0 for "". KakeKu starts at 1 in all three of those cases, and IniFName and DEdit at 0. Stored
// numbers are taken over as they are, including a stored "0" where the start value is 1.
INSTANTIATE_TEST_SUITE_P(
    Values, RegistryGlobalsTest,
    ::testing::Values(RegistryCase {"Missing", nullptr, nullptr, nullptr, nullptr, 0, 0, 1, 1},
                      RegistryCase {"Empty", "", "", "", "", 0, 0, 0, 1},
                      RegistryCase {"Stored", "3", "1", "0", "0", 3, 1, 0, 0},
                      RegistryCase {"StoredOthers", "4", "0", "1", "5", 4, 0, 1, 5},
                      RegistryCase {"NoNumbers", "x", "y", "%", "z", 0, 0, 1, 1}),
    [](const auto &info) { return std::string(info.param.name); });

class MainWindowTest : public AppFixture {
protected:
    // Runs after the test body, when a TFrmMain created there as a local is already destroyed. The
    // host is therefore cleared first, so that the base class's teardown does not work with a
    // window that is gone.
    void TearDown() override
    {
        setMainWindowHost(nullptr);
        AppFixture::TearDown();
    }
};

struct RecordCase {
    const char *field;
    QVariant value; // null: the field stays null
    // Points at the application's own global, so loading changes the very variable the test then
    // compares. It is a quint8, which limits usable expected values to 0 to 255.
    quint8 *global;
    int expected;
};
// Combines the fixture with WithParamInterface rather than TestWithParam, because TestWithParam
// brings its own ::testing::Test base and the fixture already is a test class.
class RecordGlobalsTest : public MainWindowTest,
                          public ::testing::WithParamInterface<RecordCase> { };

TEST_P(RecordGlobalsTest, ANullFieldGivesTheStartValue)
{
    const RecordCase c = GetParam();
    // A null value skips the write, so the field keeps the null of the fixture's record.
    if (!c.value.isNull())
        setSetting(c.field, c.value);
    *c.global = 99;
    // The global was just set to 99, a value no case expects. A match below therefore proves that
    // this call assigned it, and that it is not a leftover from an earlier test in the same
    // process.
    LoadRecordGlobals(dbm->TblDrv);
    EXPECT_EQ(*c.global, c.expected);
}

// Every field comes twice, once null and once stored, with different results. fTanSyo gives 1 when
// null but 0 for a stored "0", so a null must not be read as zero.
INSTANTIATE_TEST_SUITE_P(Fields, RecordGlobalsTest,
                         ::testing::Values(RecordCase {"fSuSyo", {}, &SuSyo, 3},
                                           RecordCase {"fSuSyo", QStringLiteral("0"), &SuSyo, 0},
                                           RecordCase {"fTanSyo", {}, &TanSyo, 1},
                                           RecordCase {"fTanSyo", QStringLiteral("0"), &TanSyo, 0},
                                           RecordCase {"fSuHa", {}, &SuHa, 1},
                                           RecordCase {"fSuHa", QStringLiteral("3"), &SuHa, 3},
                                           RecordCase {"fKinHa", {}, &KinHa, 1},
                                           RecordCase {"fKinHa", QStringLiteral("2"), &KinHa, 2},
                                           RecordCase {"fGSyori", {}, &GSyori, 1},
                                           RecordCase {"fGSyori", QStringLiteral("2"), &GSyori, 2}),
                         [](const auto &info) {
                             // Two rows share each field name, and GoogleTest needs unique case
                             // names, so the value goes into the name too, with "Null" standing
                             // for the null one.
                             const QVariant &value = info.param.value;
                             return testsupport::caseName(info.param.field,
                                                          value.isNull()
                                                              ? std::string("Null")
                                                              : value.toString().toStdString());
                         });

// The first start: nothing stored anywhere.
TEST_F(MainWindowTest, FirstStartShowsTheDesignedWindow)
{
    TFrmMain main;
    EXPECT_EQ(main.windowTitle(), QStringLiteral("ザムリオ for Windows Ver.7"));
    EXPECT_EQ(main.StatusPanel(3)->text(), QStringLiteral("歩掛 1"));
    const int widths[] = {600, 320, 80, 200, 50};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(main.StatusPanel(i)->width(), widths[i]);
    EXPECT_FALSE(main.findChild<QStatusBar *>(QStringLiteral("StBar1"))->isHidden());
    EXPECT_FALSE(action(main, "MnAutoG")->isChecked());
    for (const char *name :
         {"SpSave", "SpPrt", "SpTree", "SpDEdit", "SpSort", "SpBtn24", "SBKake1"})
        EXPECT_FALSE(action(main, name)->isEnabled()) << name;
    EXPECT_TRUE(action(main, "SpAuto")->isEnabled());
    // New and open stay enabled without an estimate once their work is bound.
    for (const char *name : {"SpBtn3", "SpBtn4", "SpHyo"}) {
        // Even an empty function counts as work. It has to be bound before DisableEstimateButtons
        // runs, because a command without work would be disabled in any case and the check would
        // say nothing about these three.
        main.BindCommand(action(main, name), [] {});
        main.DisableEstimateButtons();
        EXPECT_TRUE(action(main, name)->isEnabled()) << name;
    }
    EXPECT_EQ(action(main, "MnDrv")->text(), QStringLiteral("初期設定(&I)..."));
    EXPECT_EQ(action(main, "SpTanHen")->toolTip(), QStringLiteral("単価一括変換"));
}

TEST_F(MainWindowTest, RegistryValuesSetTheWindowsState)
{
    SettingsStore registry;
    registry.writeString(QStringLiteral("KakeKu"), QStringLiteral("0"));
    registry.writeString(QStringLiteral("DEdit"), QStringLiteral("1"));
    registry.writeBool(QStringLiteral("AutoG"), true);
    registry.writeBool(QStringLiteral("StBar"), false);
    // Built after the writes on purpose of the checks: they follow construction directly, with no
    // show() between, so the constructor must already have taken the values from the store. The
    // stored KakeKu of 0 turns the panel from 歩掛 1 into 歩掛 選択.
    TFrmMain main;
    EXPECT_EQ(main.StatusPanel(3)->text(), QStringLiteral("歩掛 選択"));
    EXPECT_TRUE(action(main, "SpDEdit")->isChecked());
    EXPECT_TRUE(action(main, "MnAutoG")->isChecked());
    EXPECT_FALSE(action(main, "MIGide1")->isEnabled());
    EXPECT_FALSE(action(main, "MIGide2")->isEnabled());
    EXPECT_TRUE(main.findChild<QStatusBar *>(QStringLiteral("StBar1"))->isHidden());
}

// ---- Commands ----------------------------------------------------------------------------

// The receivers of a command's triggered signal, counted through QObject's protected query.
struct ReceiverCount : QObject {
    static int of(const QAction *action)
    {
        // receivers() is protected, but naming it through the derived struct is allowed. The
        // resulting pointer has the type of a QObject member, so it can be applied to a QAction,
        // which is no ReceiverCount.
        int (QObject::*receivers)(const char *) const = &ReceiverCount::receivers;
        // receivers() expects the signature in the form the SIGNAL macro makes; a plain string
        // would not match the signal.
        return (action->*receivers)(SIGNAL(triggered(bool)));
    }
};

// Something besides the menu or tool bar that shows it listens to the command.
bool hasHandler(QAction *command)
{
    QAction probe;
    // The probe copies the command's checkable state, so that a holder treating checkable actions
    // in its own way treats both alike.
    probe.setCheckable(command->isCheckable());
    // The menus and tool bars that hold the command (its own tool button aside).
    QList<QWidget *> holders;
    // The command's own tool button is left out because the tool bar makes another one for the
    // probe. Adding the probe to the existing button as well would raise the baseline.
    for (QObject *holder : command->associatedObjects()) {
        if (qobject_cast<QMenu *>(holder) || qobject_cast<QToolBar *>(holder))
            holders.append(static_cast<QWidget *>(holder));
    }
    for (QWidget *holder : holders)
        holder->addAction(&probe);
    // Must be read while the probe is still in its holders; removeAction below takes the holders'
    // connections away again and leaves the window's menus and bars as they were.
    const int shown = ReceiverCount::of(&probe);
    for (QWidget *holder : holders)
        holder->removeAction(&probe);
    return ReceiverCount::of(command) > shown;
}

// Walks every item of the menus and tool bars in the window's states a user meets: no
// enabled command may do nothing.
TEST_F(MainWindowTest, EveryEnabledCommandHasItsWork)
{
    TFrmMain main;
    main.show();
    // Checks one state of the window. Disabled commands are passed over, so the same command can
    // be skipped in one state and checked in the next; the state text in the messages tells which
    // walk failed.
    const auto walk = [&main](const char *state) {
        int enabled = 0;
        for (QAction *command : main.Commands()) {
            if (!command->isEnabled())
                continue;
            ++enabled;
            EXPECT_TRUE(hasHandler(command)) << command->objectName().toStdString() << " " << state;
        }
        // Keeps the walk from passing on nothing: if most commands were disabled by mistake, the
        // loop would have little to check.
        EXPECT_GT(enabled, 10) << state;
    };
    walk("at start");
    // The walk tells a command without work from one with it, wherever it stands.
    EXPECT_FALSE(hasHandler(action(main, "Contents1")));
    // Made with new because the sub window takes it over as a child and the MDI area owns the sub
    // window, so it is destroyed together with main.
    auto *estimate = new FakeEstimate;
    QMdiSubWindow *sub = main.MdiClient()->addSubWindow(estimate);
    sub->show();
    main.MdiClient()->setActiveSubWindow(sub);
    FrmMis = estimate;
    main.EnableEstimateButtons();
    // The signal is emitted by hand, so each menu brings its items up to date as if the user had
    // opened it, without a popup appearing.
    for (QMenu *menu : main.findChildren<QMenu *>())
        emit menu->aboutToShow();
    walk("with an estimate open");
    action(main, "MnAutoG")->trigger();
    walk("with the guides shown automatically");
    // The estimate dies with main at the end of this scope, so the global pointer is cleared while
    // it is still valid.
    FrmMis = nullptr;
}

// A command without its work keeps caption, hint and shortcut and stays disabled through
// every enabling; binding it enables it.
TEST_F(MainWindowTest, CommandsWithoutWorkStayDisabledUntilBound)
{
    TFrmMain main;
    QAction *items = action(main, "Contents1");
    ASSERT_FALSE(main.HasWork(items));
    EXPECT_FALSE(items->isEnabled());
    EXPECT_EQ(items->text(), QStringLiteral("ﾄﾋﾟｯｸの検索(&H)"));
    // A bound command keeps its shortcut too.
    EXPECT_EQ(action(main, "MnHin")->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));
    // A tool button of the estimate windows whose work has not come yet.
    QAction *up = nullptr;
    // Takes the first non-separator button without work from tool bars 3 to 5. Which button that
    // is depends on what is bound so far, so the rest of the test uses its name and hint as read,
    // not fixed texts.
    for (int n : {3, 4, 5}) {
        for (QAction *button : main.ToolBar(n)->actions()) {
            if (!up && !button->isSeparator() && !main.HasWork(button))
                up = button;
        }
    }
    // GTEST_SKIP leaves the test here. The checks above have run by then; those below need an
    // unbound button.
    if (!up)
        GTEST_SKIP() << "every estimate tool button has its work";
    const QString name = up->objectName();
    const QString hint = up->toolTip();
    main.EnableEstimateButtons();
    EXPECT_FALSE(up->isEnabled());
    EXPECT_FALSE(hint.isEmpty());

    int runs = 0;
    // The two works add 1 and 10, so the sum shows what ran: 11 means each ran once, while a
    // second run of the first would give 12.
    main.BindCommand(items, [&runs] { ++runs; });
    main.BindCommand(up, [&runs] { runs += 10; });
    // Contents1 is enabled as soon as it is bound. The tool button differs: its state also follows
    // the estimate, so it changes with DisableEstimateButtons and EnableEstimateButtons below.
    EXPECT_TRUE(items->isEnabled());
    main.DisableEstimateButtons();
    EXPECT_FALSE(up->isEnabled()); // no estimate is open
    main.EnableEstimateButtons();
    EXPECT_TRUE(up->isEnabled());
    items->trigger();
    up->trigger();
    EXPECT_EQ(runs, 11);
    main.DisableEstimateButtons();
    EXPECT_FALSE(up->isEnabled());
    // Binding must keep the same action object and its hint, since menus, tool bars and other code
    // refer to the action itself.
    EXPECT_EQ(main.Command(name), up);
    EXPECT_EQ(up->toolTip(), hint);
}

// A command is bound once, by its name: binding it again replaces its work.
TEST_F(MainWindowTest, ACommandHasOneWork)
{
    TFrmMain main;
    QAction *item = action(main, "Contents1");
    int runs = 0;
    main.BindCommand(QStringLiteral("Contents1"), [&runs] { runs += 1; });
    // Binds through the pointer what the line above bound through the name; both have to reach the
    // same command. One trigger then gives 10 if the work was replaced, 11 if both ran and 1 if
    // the second binding was ignored.
    main.BindCommand(item, [&runs] { runs += 10; });
    item->trigger();
    EXPECT_EQ(runs, 10);
    EXPECT_TRUE(main.HasWork(item));
}

// 表示 › ﾂｰﾙ ﾊﾞｰ: each item hides and shows the band of its tool bar, and the menu and the
// screen agree.
TEST_F(MainWindowTest, ToolBarItemsHideAndShowTheirBands)
{
    TFrmMain main;
    main.resize(1200, 700);
    main.show();
    const TCoolBar *bar = main.CoolBar1();
    // The order matters: entry n - 1 is the menu item of tool bar n, so SBTan belongs to tool bar
    // 4 and SBToku to 5.
    const char *const items[] = {"SBStnd", "SBKai", "SBHani", "SBTan", "SBToku"};
    for (int n = 1; n <= 5; ++n) {
        QAction *item = action(main, items[n - 1]);
        // The band index is looked up because it need not follow the tool-bar number: in the
        // designed layout tool bar 5 stands before tool bar 4.
        const int band = bar->BandOf(main.ToolBar(n));
        item->trigger();
        EXPECT_FALSE(item->isChecked()) << items[n - 1];
        EXPECT_FALSE(bar->BandVisible(band)) << items[n - 1];
        EXPECT_TRUE(main.ToolBar(n)->isHidden()) << items[n - 1];
        item->trigger();
        EXPECT_TRUE(item->isChecked()) << items[n - 1];
        EXPECT_TRUE(bar->BandVisible(band)) << items[n - 1];
        EXPECT_FALSE(main.ToolBar(n)->isHidden()) << items[n - 1];
    }
    // The second row goes when both its bands are hidden.
    const int height = bar->height();
    action(main, "SBToku")->trigger();
    action(main, "SBTan")->trigger();
    EXPECT_LT(bar->height(), height);
    // The decimal digits of visibility belong to band positions, the lowest to band 0. Tool bars 5
    // and 4 are bands 3 and 4, so hiding both turns 11111 into 00111, which is 111.
    EXPECT_EQ(main.CurrentBarInfo().visibility, 111);
}

TEST_F(MainWindowTest, TheStatusBarItemShowsAndHidesTheStatusBar)
{
    TFrmMain main;
    main.show();
    auto *status = main.findChild<QStatusBar *>(QStringLiteral("StBar1"));
    QAction *item = action(main, "MnStatus");
    item->trigger();
    EXPECT_TRUE(status->isHidden());
    // Opening the menu refreshes the item's check mark. It must agree with the hidden status bar
    // and not switch it back on.
    emit main.findChild<QMenu *>(QStringLiteral("View1"))->aboutToShow();
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_FALSE(status->isHidden());
    EXPECT_TRUE(item->isChecked());
    item->trigger();
    main.close();
    // The default passed is the opposite of the expected value, so a setting that close() failed
    // to store makes the check fail as well.
    EXPECT_FALSE(SettingsStore().readBool(QStringLiteral("StBar"), true));
}

// The guide commands are enabled exactly while the guides are not shown automatically, at
// once and at the next start.
TEST_F(MainWindowTest, AutomaticGuidesDisableTheGuideCommands)
{
    for (const bool stored : {false, true}) {
        SettingsStore().writeBool(QStringLiteral("AutoG"), stored);
        TFrmMain main;
        QAction *automatic = action(main, "MnAutoG");
        QList<QAction *> guides {action(main, "MIGide1"), action(main, "MIGide2")};
        // The guide commands get empty work first, because an unbound command stays disabled and
        // could not follow MnAutoG.
        for (QAction *guide : guides)
            main.BindCommand(guide, [] {});
        // Three turns, an odd number, leave the switch opposite to how it started. With stored
        // false the turns see off, on, off, and the last trigger leaves it on, which is the
        // !stored expected both from the action and from the registry after close().
        for (int turn = 0; turn < 3; ++turn) {
            for (QAction *guide : guides)
                EXPECT_EQ(guide->isEnabled(), !automatic->isChecked()) << stored << turn;
            automatic->trigger();
        }
        EXPECT_EQ(automatic->isChecked(), !stored);
        main.close();
        EXPECT_EQ(SettingsStore().readBool(QStringLiteral("AutoG"), stored), !stored);
    }
}

TEST_F(MainWindowTest, TheAutoMasterButtonShowsItsPanelAndSetsTheEstimatesItem)
{
    TFrmMain main;
    main.show();
    auto *estimate = new FakeEstimate;
    QMdiSubWindow *sub = main.MdiClient()->addSubWindow(estimate);
    sub->show();
    main.MdiClient()->setActiveSubWindow(sub);
    QAction *button = action(main, "SpAuto");
    // The button works as a switch: the first trigger fills panel 2 and sets the estimate's
    // autoRegister, the second empties the panel and clears the flag again.
    button->trigger();
    EXPECT_EQ(main.StatusPanel(2)->text(), QStringLiteral("ｵｰﾄﾏｽﾀ ON"));
    EXPECT_TRUE(estimate->autoRegister);
    button->trigger();
    EXPECT_EQ(main.StatusPanel(2)->text(), QString());
    EXPECT_FALSE(estimate->autoRegister);
}

// Captions on: every band is as wide as its buttons, so none hides behind the overflow
// mark; off again, the buttons are 25 × 25.
TEST_F(MainWindowTest, CaptionsWidenTheBandsToTheirButtons)
{
    TFrmMain main;
    main.resize(1600, 700);
    main.show();
    const TCoolBar *bar = main.CoolBar1();
    // Captions start switched off, so the first trigger turns them on and the second off. The loop
    // values merely follow that order and are not passed to the window.
    for (const bool captions : {true, false}) {
        action(main, "MnShowCap")->trigger();
        // Lets posted layout and resize events run first; the sizes measured below would otherwise
        // be the old ones.
        QApplication::processEvents();
        for (int n = 1; n <= 5; ++n) {
            QToolBar *tools = main.ToolBar(n);
            const int band = bar->BandOf(tools);
            // A band's width includes its grip, so the buttons' size hint alone would be too
            // little to compare with.
            EXPECT_GE(bar->BandWidth(band), tools->sizeHint().width() + TCoolBar::GripWidth)
                << n << captions;
            // This is the object name Qt gives a tool bar's extension button. A tool bar that
            // never needed one may have none, so a null result passes too.
            const auto *overflow
                = tools->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
            EXPECT_TRUE(!overflow || !overflow->isVisible()) << n << captions;
            for (QAction *button : tools->actions()) {
                if (button->isSeparator())
                    continue;
                QWidget *widget = tools->widgetForAction(button);
                ASSERT_TRUE(widget);
                EXPECT_TRUE(widget->isVisible()) << button->objectName().toStdString();
                if (!captions)
                    EXPECT_EQ(widget->size(), QSize(25, 25));
                else
                    EXPECT_GT(widget->width(), 25) << button->objectName().toStdString();
            }
        }
    }
}

// 初期設定 opens the settings dialog modally; ﾊﾞｰｼﾞｮﾝ情報 the version box, which a click
// closes; 終了 closes the window.
TEST_F(MainWindowTest, SettingsVersionBoxAndExitDoTheirWork)
{
    TFrmMain main;
    main.show();
    QString shown;
    // trigger() below does not return while the modal dialog is open, so the timer is queued first
    // and fires inside the dialog's event loop. It has to close the dialog to let the test go on.
    // An ASSERT in here leaves just the lambda, which is why the title is checked again outside.
    QTimer::singleShot(0, [&shown] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        shown = dialog->windowTitle();
        qobject_cast<QDialog *>(dialog)->reject();
    });
    action(main, "MnDrv")->trigger();
    EXPECT_EQ(shown, QStringLiteral("初期設定"));

    bool boxShown = false;
    QTimer::singleShot(0, [&boxShown] {
        auto *box = qobject_cast<TFrmSpr *>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        // FrmSpr must point to the box while it is open and be null again afterwards, as the check
        // behind the trigger confirms.
        boxShown = FrmSpr == box;
        QLabel *version = box->findChild<QLabel *>(QStringLiteral("LVersion"));
        ASSERT_TRUE(version);
        EXPECT_EQ(version->text(), QStringLiteral("Version 7.0.7"));
        QWidget *shape = box->findChild<QWidget *>(QStringLiteral("Shape1"));
        ASSERT_TRUE(shape);
        // The press uses the right button and goes to Shape1, a child, not to the box itself. So
        // the box has to close on a press of another button than the left, and on one that lands
        // on what covers it.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5),
                          shape->mapToGlobal(QPointF(5, 5)), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(shape, &press);
    });
    action(main, "About1")->trigger();
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(FrmSpr, nullptr);

    action(main, "Exit1")->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(main.isVisible());
}

// ---- Command line ------------------------------------------------------------------------

struct CommandCase {
    QStringList arguments;
    bool opens;
    // Compared as a number with the open mode; unused when opens is false.
    int mode;
};
class CommandLineTest : public ::testing::TestWithParam<CommandCase> { };

TEST_P(CommandLineTest, OpensEstimateFilesByExtension)
{
    const CommandCase c = GetParam();
    const std::optional<CommandLineOpen> open = CommandLineEstimate(c.arguments);
    // Must be an ASSERT: what follows is meant for matching results only. When a file is opened,
    // the argument list is not empty, so first() below is valid.
    ASSERT_EQ(open.has_value(), c.opens);
    if (open) {
        EXPECT_EQ(open->path, c.arguments.first());
        EXPECT_EQ(int(open->mode), c.mode);
    }
}

// The first argument decides by its extension, in any case: X.ZK7 and old.Zka open, a.txt does
// not, and the dot in the folder of /d.zk7/file does not count. Mode 1 needs exactly "1" as third
// argument, so "01" gives 0, and so does "1" in second place. An empty list opens nothing.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(
        CommandCase {{QStringLiteral("X.ZK7")}, true, 0},
        CommandCase {
            {QStringLiteral("/d/見積.zk7"), QStringLiteral("/d"), QStringLiteral("1")}, true, 1},
        CommandCase {{QStringLiteral("a.zk7"), QStringLiteral("b"), QStringLiteral("01")}, true, 0},
        CommandCase {{QStringLiteral("a.zv4"), QStringLiteral("1")}, true, 0},
        CommandCase {{QStringLiteral("old.Zka")}, true, 0},
        CommandCase {{QStringLiteral("a.txt"), QStringLiteral("b"), QStringLiteral("1")}, false, 0},
        CommandCase {{QStringLiteral("/d.zk7/file")}, false, 0}, CommandCase {{}, false, 0}),
    [](const auto &info) {
        // GoogleTest allows just ASCII letters, digits and underscores in case names, so the
        // joined arguments with their dots, slashes and Japanese text go through caseName.
        return testsupport::caseName(info.param.arguments.join(u' ').toStdString());
    });

TEST_F(MainWindowTest, TheFirstShowHandsTheFileToTheOpenRoutineOnce)
{
    QList<std::pair<QString, int>> opened;
    TFrmMain main;
    // The routine is a global that captures the local list by reference, so it must be set before
    // the first show() and emptied before the list goes out of scope.
    OpenEstimateRoutine = [&](const QString &fileName, EstimateOpenMode mode, const QString &) {
        opened.append({fileName, int(mode)});
    };
    // Set after construction, so it is show() that has to read them. Hiding and showing again must
    // not open the file a second time, hence a single entry in the expected list.
    main.Arguments = {QStringLiteral("/d/X.ZK7"), QStringLiteral("/d"), QStringLiteral("1")};
    main.show();
    main.hide();
    main.show();
    OpenEstimateRoutine = {};
    EXPECT_EQ(opened, (QList<std::pair<QString, int>> {{QStringLiteral("/d/X.ZK7"), 1}}));
}

// ---- Tool-bar layout ---------------------------------------------------------------------

TEST_F(MainWindowTest, TheDesignedLayoutHasTwoRows)
{
    TFrmMain main;
    const BarInfo info = main.CurrentBarInfo();
    EXPECT_EQ(info.captions, 0);
    // One decimal digit per band position, the lowest for band 0: 1001 means that bands 0 and 3
    // begin a row. With the order below, the first row holds tool bars 1, 2 and 3 and the second 5
    // and 4.
    EXPECT_EQ(info.rowBreaks, 1001);
    EXPECT_EQ(info.visibility, 11111);
    const int numbers[] = {1, 2, 3, 5, 4};
    // A band entry is the tool-bar number times 10000 plus the width, so the division leaves the
    // number. The index is the band's position from the left and top.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(info.bands[size_t(i)] / 10000, numbers[i]);
}

// The next start shows the bands as the last one left them, and stores the same bytes.
TEST_F(MainWindowTest, BarInfoRestoresAndStoresTheSameBytes)
{
    BarInfo stored;
    stored.captions = 1;
    stored.rowBreaks = 10001;
    stored.visibility = 11011;
    // Band 3 is 20380, tool bar 2 at width 380. Visibility 11011 has its 0 in the hundreds, so
    // band 2, tool bar 5, is hidden, and rowBreaks 10001 starts rows at bands 0 and 4. The hidden
    // band's width of 120 must survive as well, or the bytes compared at the end would differ.
    stored.bands = {30250, 10300, 50120, 20380, 40200};
    SettingsStore().writeBinary(QStringLiteral("BarInfo"), stored.toBytes());
    {
        TFrmMain main;
        main.show();
        const TCoolBar *bar = main.CoolBar1();
        EXPECT_EQ(bar->BandControl(0), main.ToolBar(3));
        EXPECT_EQ(bar->BandControl(2), main.ToolBar(5));
        EXPECT_EQ(bar->BandWidth(3), 380);
        EXPECT_FALSE(bar->BandVisible(2));
        EXPECT_TRUE(bar->BandBreak(4));
        EXPECT_TRUE(main.ToolBar(5)->isHidden());
        EXPECT_FALSE(action(main, "SBToku")->isChecked());
        EXPECT_TRUE(action(main, "SBStnd")->isChecked());
        EXPECT_TRUE(action(main, "MnShowCap")->isChecked());
        EXPECT_EQ(main.ToolBar(1)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        main.close();
    }
    EXPECT_EQ(SettingsStore().readBinary(QStringLiteral("BarInfo")), stored.toBytes());
}

// ---- Closing -----------------------------------------------------------------------------

TEST_F(MainWindowTest, ACancelledSaveQuestionKeepsTheRestOpenAndStoresNothing)
{
    TFrmMain main;
    main.show();
    auto *first = new FakeEstimate(QStringLiteral("FrmMis"));
    auto *second = new FakeEstimate(QStringLiteral("FrmMis_1"));
    // Makes this window answer a close with a refusal, as if the user had cancelled the question
    // about saving.
    second->refuseClose = true;
    main.MdiClient()->addSubWindow(second)->show();
    main.MdiClient()->addSubWindow(first)->show();
    // subWindowList() gives creation order, so the last entry is the window of first. It is the
    // active one, and second is left to stop the closing.
    main.MdiClient()->setActiveSubWindow(main.MdiClient()->subWindowList().last());
    BackupDir = testsupport::freshDir(QStringLiteral("BACKUP")) + u'/';
    const QString backup = BackupDir + QStringLiteral("~=無題1 0101_090000.zk7");
    // The age of a backup comes from its file time, not from its name. The file is created with
    // the real date of the run, and this clock, set ahead, makes it old enough for the purge.
    main.Now = [] { return QDateTime(QDate(2030, 1, 1), QTime(8, 0)); };
    for (const QString &path : {work + QStringLiteral("temp001.dat"), backup,
                                AppFolders::programDir() + QStringLiteral("_QSQ12.DB")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // A refusal ends the closing halfway: first is already gone, second stays. Deleting work
    // files, purging backups and storing settings must wait until every estimate has agreed, so
    // nothing of that may have happened yet.
    EXPECT_FALSE(main.close());
    EXPECT_EQ(main.EstimateWindows(), QList<EstimateWindow *> {second});
    EXPECT_TRUE(QFile::exists(work + QStringLiteral("temp001.dat")));
    EXPECT_TRUE(QFile::exists(backup));
    EXPECT_FALSE(SettingsStore().valueExists(QStringLiteral("BarInfo")));

    second->refuseClose = false;
    // With no refusal left, the same call finishes the job: the work files in both folders and the
    // old backup go, and the settings are stored. The readBool defaults are again the opposite of
    // the expected values.
    EXPECT_TRUE(main.close());
    EXPECT_TRUE(main.EstimateWindows().isEmpty());
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("temp001.dat")));
    EXPECT_FALSE(QFile::exists(AppFolders::programDir() + QStringLiteral("_QSQ12.DB")));
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_EQ(SettingsStore().readBinary(QStringLiteral("BarInfo")).size(), 16);
    EXPECT_FALSE(SettingsStore().readBool(QStringLiteral("AutoG"), true));
    EXPECT_TRUE(SettingsStore().readBool(QStringLiteral("StBar"), false));
    BackupDir.clear();
}

struct BackupCase {
    const char *name;
    // Whole calendar days before the test's fixed date; the time of day comes from the next field.
    int daysAgo;
    QTime time;
    bool survives;
};
class PurgeOldBackupsTest : public ::testing::TestWithParam<BackupCase> { };

// Written 10 days ago at any hour survives; 11 days ago at any hour goes; work files nobody
// writes go.
TEST_P(PurgeOldBackupsTest, KeepsTenDays)
{
    const BackupCase c = GetParam();
    const QString folder = testsupport::freshDir(QStringLiteral("BACKUP")) + u'/';
    const QDateTime now(QDate(2024, 3, 12), QTime(9, 30));
    QFile file(folder + QString::fromUtf8(c.name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Qt sets a file's time through an open file, so this comes before close(). Nothing is written
    // to the file, so closing has no data to flush that would renew the time.
    ASSERT_TRUE(file.setFileTime(QDateTime(now.date().addDays(-c.daysAgo), c.time),
                                 QFileDevice::FileModificationTime));
    file.close();
    PurgeOldBackups(folder, now);
    EXPECT_EQ(QFile::exists(file.fileName()), c.survives);
}

// Dates are compared, not elapsed hours. Seen from 12 March 9:30, 2 March 0:00 is 10 days 9:30 old
// and stays, while 1 March 23:59 is one minute older and goes. A backup needs both the ~= prefix
// and the zk7 extension, in any case, so 見積.zk7 and ~=見積.zk6 stay at 30 days.
INSTANTIATE_TEST_SUITE_P(
    Ages, PurgeOldBackupsTest,
    ::testing::Values(BackupCase {"~=無題1 0301_101010.zk7", 10, QTime(0, 0), true},
                      BackupCase {"~=無題1 0301_101010.zk7", 10, QTime(23, 59), true},
                      BackupCase {"~=無題1 0301_101010.zk7", 11, QTime(23, 59), false},
                      BackupCase {"~=無題1 0301_101010.zk7", 11, QTime(0, 0), false},
                      BackupCase {"~=OLD.ZK7", 30, QTime(12, 0), false},
                      BackupCase {"見積.zk7", 30, QTime(12, 0), true},
                      BackupCase {"~=見積.zk6", 30, QTime(12, 0), true},
                      // The work file of a backup whose writer died, however new.
                      BackupCase {".~0123abcd-00beef", 0, QTime(9, 0), false}),
    [](const auto &info) {
        // Four rows share one file name, so days and time are needed to keep the case names
        // unique.
        const BackupCase &p = info.param;
        return testsupport::caseName(p.name, p.daysAgo,
                                     p.time.toString(QStringLiteral("hhmm")).toStdString());
    });

// The estimate's ﾌｧｲﾙ, 編集 and 見積書 stand first while it is active.
TEST_F(MainWindowTest, TheActiveEstimatesMenusMergeIntoTheMenuBar)
{
    TFrmMain main;
    main.show();
    auto *estimate = new FakeEstimate;
    QMenu file(QStringLiteral("ﾌｧｲﾙ(&F)"));
    QMenu edit(QStringLiteral("編集(&E)"));
    estimate->menus = {&file, &edit};
    QMenuBar *bar = main.menuBar();
    // Gives the first three visible titles. The window's own file menu and the estimate's have the
    // same caption, so the list alone cannot tell them apart; the checks on file1 show which of
    // them is visible.
    const auto visibleTitles = [bar] {
        QStringList titles;
        for (QAction *menu : bar->actions()) {
            if (menu->isVisible())
                titles << menu->text();
        }
        return titles.mid(0, 3);
    };
    QMdiSubWindow *sub = main.MdiClient()->addSubWindow(estimate);
    sub->show();
    main.MdiClient()->setActiveSubWindow(sub);
    EXPECT_EQ(visibleTitles(),
              (QStringList {QStringLiteral("ﾌｧｲﾙ(&F)"), QStringLiteral("編集(&E)"),
                            QStringLiteral("品名管理(&K)")}));
    EXPECT_FALSE(main.findChild<QMenu *>(QStringLiteral("file1"))->menuAction()->isVisible());
    sub->close();
    // Deletes the sub window at once, and the estimate, its child, with it. That way the estimate
    // is gone before the two local menus it refers to.
    delete sub;
    EXPECT_EQ(visibleTitles(),
              (QStringList {QStringLiteral("ﾌｧｲﾙ(&F)"), QStringLiteral("品名管理(&K)"),
                            QStringLiteral("ﾏｽﾀ登録(&N)")}));
    EXPECT_TRUE(main.findChild<QMenu *>(QStringLiteral("file1"))->menuAction()->isVisible());
}

// 明細の画像 needs the lines page of the current estimate shown; 発注書 its summary page with
// the order print enabled; neither follows an estimate that is not the current one.
struct PageCommandCase {
    const char *name;
    EstimateWindow::Page page;
    // The first line of flags is input, the second the expected state of MnImage and MnLstHat.
    bool orderPrint, current;
    bool image, order;
};

class PageCommandTest : public MainWindowTest,
                        public ::testing::WithParamInterface<PageCommandCase> { };

TEST_P(PageCommandTest, TheShownPageEnablesTheImageAndOrderCommands)
{
    const PageCommandCase &c = GetParam();
    TFrmMain main;
    main.show();
    // Bound first, since a command without work stays disabled whatever the page is.
    for (const char *name : {"MnImage", "MnLstHat", "MnLstGen", "MnLstZai"})
        main.BindCommand(action(main, name), [] {});
    auto *estimate = new FakeEstimate;
    estimate->page = c.page;
    estimate->orderPrint = c.orderPrint;
    QMdiSubWindow *sub = main.MdiClient()->addSubWindow(estimate);
    sub->show();
    main.MdiClient()->setActiveSubWindow(sub);
    FakeEstimate other;
    // When the case is not current, another estimate takes the global while this one stays the
    // active sub window, so the two notions of "the estimate" come apart. The other one is a
    // local, which is why the pointer is cleared at the end.
    FrmMis = c.current ? static_cast<EstimateWindow *>(estimate) : &other;
    emit main.findChild<QMenu *>(QStringLiteral("View1"))->aboutToShow();
    emit main.findChild<QMenu *>(QStringLiteral("KR1"))->aboutToShow();
    EXPECT_EQ(action(main, "MnImage")->isEnabled(), c.image);
    EXPECT_EQ(action(main, "MnLstHat")->isEnabled(), c.order);
    // This command depends on the current estimate alone: it is enabled on the cover page too.
    EXPECT_EQ(action(main, "MnLstZai")->isEnabled(), c.current);
    FrmMis = nullptr;
}

using Page = EstimateWindow::Page;
// Taken together the rows vary one condition at a time: SummaryOrder and SummaryNoSupplier differ
// in the order print, SummaryOrder and NotCurrentSummary in being current. MnLstHat is expected
// enabled in just one row, where page, print and current all fit.
INSTANTIATE_TEST_SUITE_P(
    Pages, PageCommandTest,
    ::testing::Values(
        PageCommandCase {"Cover", Page::Cover, true, true, false, false},
        PageCommandCase {"Lines", Page::Lines, true, true, true, false},
        PageCommandCase {"SummaryNoSupplier", Page::Summary, false, true, false, false},
        PageCommandCase {"SummaryOrder", Page::Summary, true, true, false, true},
        PageCommandCase {"NotCurrentLines", Page::Lines, true, false, false, false},
        PageCommandCase {"NotCurrentSummary", Page::Summary, true, false, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Error handler, level nodes and the Enter key ----------------------------------------

TEST_F(MainWindowTest, TheErrorBoxShowsTheDuplicateCodeText)
{
    TFrmMain main;
    // A key violation shows the fixed duplicate text and not its own, a DbError shows its own
    // text, and a SilentAbort shows nothing and makes no sound. Three calls thus leave two boxes
    // and two beeps.
    ui::ErrorHandler::show(std::make_exception_ptr(KeyViolation(QStringLiteral("Z8TIS.DB"))));
    ui::ErrorHandler::show(std::make_exception_ptr(DbError(QStringLiteral("壊れています"))));
    ui::ErrorHandler::show(std::make_exception_ptr(SilentAbort()));
    EXPECT_EQ(dialogs.boxTexts(),
              (QStringList {QStringLiteral("\r\nｺｰﾄﾞ番号が重複しています"),
                            QStringLiteral("\r\n壊れています")}));
    EXPECT_EQ(dialogs.beeps, (QList<ui::Beep> {ui::Beep::Information, ui::Beep::Information}));
}

// The hidden maintenance items open the table viewer modally on their work table; closing
// it posts the row being edited and closes the table.
TEST_F(MainWindowTest, HiddenItemsShowTheirWorkTableInTheViewer)
{
    for (const char *table : {"Z9KENMEI.DB", "Z9KBN.DB", "Z9MEISAI.DB", "Z9WKEN.DB"})
        Database::CreateTable(work, catalogDef(table));
    {
        // The inner scope ends the use of this table before the viewer opens the same file.
        Table cover(work, QStringLiteral("Z9KENMEI.DB"));
        cover.Open();
        cover.Append();
        cover.FieldByName(QStringLiteral("fMisNo")).SetValue(QStringLiteral("FrmMis1"));
        cover.Post();
    }
    TFrmMain main;
    const struct {
        const char *item;
        const char *table;
        int rows;
    } cases[] = {{"KEN1", "Z9KENMEI.DB", 1},
                 {"KBN1", "Z9KBN.DB", 0},
                 {"MEI1", "Z9MEISAI.DB", 0},
                 {"WKen1", "Z9WKEN.DB", 0}};
    for (const auto &c : cases) {
        QAction *item = action(main, c.item);
        EXPECT_FALSE(item->isVisible()) << c.item;
        bool shown = false;
        // Queued before trigger() for the same reason as with the other modal dialogs. Capturing
        // by reference works because trigger() returns while the loop's variables still exist.
        QTimer::singleShot(0, [&] {
            auto *viewer = qobject_cast<TFrDbMei *>(QApplication::activeModalWidget());
            ASSERT_TRUE(viewer) << c.item;
            shown = true;
            EXPECT_EQ(viewer->windowTitle(), QStringLiteral("FrDbMei"));
            EXPECT_EQ(viewer->Table1.TableName(), QString::fromLatin1(c.table));
            EXPECT_TRUE(viewer->Table1.Active());
            auto *grid = viewer->findChild<DBGrid *>(QStringLiteral("DBGrid1"));
            ASSERT_TRUE(grid);
            EXPECT_EQ(grid->model()->rowCount(), c.rows) << c.item;
            if (c.rows > 0) {
                // Leaves the row in edit state without a Post, so the new text reaches the file
                // just if closing the viewer posts it. The table opened again at the end of the
                // test reads it back.
                viewer->Table1.Edit();
                viewer->Table1.FieldByName(QStringLiteral("fKMei"))
                    .SetValue(QStringLiteral("改修工事"));
            }
            viewer->reject();
        });
        item->trigger();
        EXPECT_TRUE(shown) << c.item;
    }
    Table cover(work, QStringLiteral("Z9KENMEI.DB"));
    cover.Open();
    EXPECT_EQ(cover.FieldByName(QStringLiteral("fKMei")).AsString(), QStringLiteral("改修工事"));
}

TEST_F(MainWindowTest, MarkLevelNodeSetsThePictureOfTheFirstMatchingNode)
{
    TFrmMain main;
    FakeEstimate estimate;
    FrmMis = &estimate;
    // A node's text starts with its level number, right-aligned in three places, and that number
    // is what MarkLevelNode searches for in the tree of FrmMis.
    auto *root = new QTreeWidgetItem(&estimate.tree, {QStringLiteral("  0 工事")});
    auto *one = new QTreeWidgetItem(root, {QStringLiteral("  1 基礎")});
    auto *twelve = new QTreeWidgetItem(one, {QStringLiteral(" 12 型枠")});
    main.MarkLevelNode(12, 1);
    EXPECT_EQ(twelve->data(0, ImageIndexRole).toInt(), 52);
    EXPECT_EQ(twelve->data(0, SelectedIndexRole).toInt(), 52);
    main.MarkLevelNode(12, 0);
    EXPECT_EQ(twelve->data(0, ImageIndexRole).toInt(), 0);
    // Neither call may mark anything: no node has number 7, and the node with number 0 is left
    // alone. isValid() is false for a role that was never set, which is stricter than comparing
    // with 0.
    main.MarkLevelNode(0, 1);
    main.MarkLevelNode(7, 1);
    EXPECT_FALSE(root->data(0, ImageIndexRole).isValid());
    EXPECT_FALSE(one->data(0, ImageIndexRole).isValid());
}

// Where the focus is, the estimate window's state, and the key the control receives.
enum class Focus { Grid, Edit, Radio, Plain };
struct EnterCase {
    const char *name;
    Focus focus;
    bool gridEditing, tableInput, inserting;
    // The rows use 999 where Enter is handled and 3 for the row in which an error waits and the
    // key must pass untouched.
    int pending;
    int key;
    // The key code the estimate window is told about, as a Windows virtual key: 9 Tab, 13 Enter,
    // 40 Down. It is -1 when the window is told nothing.
    int lastKey;
};
class EnterKeyTest : public MainWindowTest, public ::testing::WithParamInterface<EnterCase> { };

// Records the keys a widget receives.
class KeyLog : public QObject {
public:
    QList<int> keys;
    // Returns false so that the key goes on to the widget; the log watches without changing the
    // result.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys << static_cast<QKeyEvent *>(event)->key();
        return false;
    }
};

TEST_P(EnterKeyTest, EnterBecomesTheKeyOfTheControl)
{
    const EnterCase c = GetParam();
    TFrmMain main;
    auto *estimate = new FakeEstimate;
    auto *edit = new DBEdit(estimate);
    auto *radio = new QRadioButton(estimate);
    auto *plain = new QLineEdit(estimate);
    estimate->layout()->addWidget(edit);
    estimate->layout()->addWidget(radio);
    estimate->layout()->addWidget(plain);
    main.MdiClient()->addSubWindow(estimate)->show();
    main.show();
    // Keyboard focus exists only in the active window, so without this setFocus() would not make
    // the target the focus widget that is asserted below.
    QApplication::setActiveWindow(&main);
    FrmMis = estimate;
    estimate->gridEditing = c.gridEditing;
    estimate->tableInput = c.tableInput;
    estimate->inserting = c.inserting;
    estimate->pending = c.pending;
    QWidget *target = c.focus == Focus::Grid ? static_cast<QWidget *>(&estimate->grid)
        : c.focus == Focus::Edit             ? static_cast<QWidget *>(edit)
        : c.focus == Focus::Radio            ? static_cast<QWidget *>(radio)
                                             : static_cast<QWidget *>(plain);
    target->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), target);
    KeyLog log;
    target->installEventFilter(&log);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(target, &enter);
    target->removeEventFilter(&log);
    // The list must hold exactly one key. A translated Enter therefore has to replace the Return,
    // not arrive in addition to it.
    EXPECT_EQ(log.keys, QList<int> {c.key});
    EXPECT_EQ(estimate->lastKey, c.lastKey);
    FrmMis = nullptr;
}

// In a grid being edited, table input gives Down, but Tab while a row is inserted, and row input
// gives Tab. A DBEdit or radio button gives Tab; a plain line edit and a grid not being edited
// keep Return and report 13. With an error waiting Return passes too, but lastKey stays -1, which
// separates it from the plain case.
INSTANTIATE_TEST_SUITE_P(
    Controls, EnterKeyTest,
    ::testing::Values(
        EnterCase {"GridTableInputEditing", Focus::Grid, true, true, false, 999, Qt::Key_Down, 40},
        EnterCase {"GridTableInputInserting", Focus::Grid, true, true, true, 999, Qt::Key_Tab, 9},
        EnterCase {"GridRowInput", Focus::Grid, true, false, false, 999, Qt::Key_Tab, 9},
        EnterCase {"GridNotEditing", Focus::Grid, false, true, false, 999, Qt::Key_Return, 13},
        EnterCase {"CoverEdit", Focus::Edit, false, false, false, 999, Qt::Key_Tab, 9},
        EnterCase {"Radio", Focus::Radio, false, false, false, 999, Qt::Key_Tab, 9},
        EnterCase {"PlainEdit", Focus::Plain, false, false, false, 999, Qt::Key_Return, 13},
        EnterCase {"ErrorWaiting", Focus::Edit, true, true, false, 3, Qt::Key_Return, -1}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
